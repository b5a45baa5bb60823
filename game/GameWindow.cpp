/*
 * Holds one play session together: a quest world, the scene stack that shows it, the screen
 * panels, the mini-games, the cut-scene player and the save buffer. Input goes from widgets to the
 * cut scene, the screen, the mini-games and last the scene stack, and each may stop it there.
 * Update runs the script first, then what it drives, then the autosave timer and the fade. The
 * world's idle notice fills the save buffer, and WriteSaveFile later puts that buffer on disk.
 * World changes follow a fixed order, since the stack points into the world: release the scenes,
 * detach, replace, attach, open a scene.
 */
#include "game/GameWindow.h"

#include "core/Application.h"
#include "core/FileHelpers.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/TimeManager.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/MenuLinks.h"
#include "game/menus/ProfileManager.h"
#include "game/window/SoundCalls.h"
#include "graphics/TextureManager.h"
#include "gui/CursorManager.h"
#include "quest/QuestData.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"
#include "sound/AudioManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace game {

using kw::core::CLog;
using kw::core::CPoint;

namespace {

// Set by each constructor, so the newest window wins. The destructor clears it only when it still
// points to the window being destroyed.
CGameWindow* g_GameWindow = nullptr;

// A function-local static is built on first use, so the setter works however early it is called.
// While the prefix is empty, UpdateObjectVisibility treats no object as a developer object.
std::string& DeveloperObjectPrefix() {
    static std::string prefix;
    return prefix;
}

// True when text begins with prefix, whatever the case: "Light_3" matches "light_". A text shorter
// than the prefix fails at its terminator, and an empty prefix matches everything. The casts are
// needed because std::tolower is undefined for negative char values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// The fade start times are kept on this clock, so they may be compared only with values from it.
int32_t GameTime() { return kw::core::CTimeManager::Instance().GetTime(); }

// May be null, which is why the callers test it before each use. Without a manager the difficulty
// counts as comfort and the flags read as false.
CProfileManager* Profiles() { return CProfileManager::GetInstance(); }

}  // namespace

CGameWindow* GetGameWindow() { return g_GameWindow; }

// Constructing the window already makes it the current one, before the load is known to succeed.
// On success MakeActiveWindow gets a handle to it; on failure the local reference is dropped
// before the main menu is built, so the menu does not start beside a game window without a world.
void ContinueSavedGame() {
    boost::intrusive_ptr<CGameWindow> game(new CGameWindow());
    if (game->LoadGame()) {
        MakeActiveWindow(kw::core::GuiWindowHandle(game.get()));
        return;
    }
    CLog::Instance().Print("game", kw::core::kLogWarning, "the saved game does not load; back to the main menu");
    game.reset();
    MakeActiveWindow(kw::core::GuiWindowHandle(NewMainMenuWindow().get()));
}

void SetDeveloperObjectPrefix(const std::string& prefix) { DeveloperObjectPrefix() = prefix; }

// Several members receive *this while the window is still under construction, so they may store
// the reference but must not call back through it until the constructor body runs. No world exists
// yet: IsScriptBusy reports busy and Update returns early until a game is started.
CGameWindow::CGameWindow(const qe::CQuestData* data, CGameAudio* audio)
    : m_Screen(*this, audio),
      m_Journal(m_Screen, audio),
      m_Saved(*this),
      m_Cutscene(*this, CAudioManagerCalls::Instance(), CreateWebMCutsceneVideo()),
      m_Data(data) {
    // From here GetGameWindow returns this window, so the setup below can already be reached
    // through it.
    g_GameWindow = this;
    m_SmallPanels.Install(m_Screen);
    LoadWindowLayout(*this, "main_game_window");
    SetMoveable(false);
    UpdateLayout();
    // The lambda keeps a bare this. That holds because m_Cursors is a member declared after
    // m_Minigames and is therefore destroyed before it.
    m_Cursors.SetMinigameHost([this](const qe::CScene* scene) { return m_Minigames.HasActiveInScene(scene); });
    m_Screen.SetOwners(&m_Stack);
    m_Journal.SetSceneStack(&m_Stack);
    m_Journal.Install();
    // The stack gets its owner now and its world only in StartLevel or LoadSavedGame.
    m_Stack.SetWorld(nullptr, this);
    // If the texture is not found, the stack keeps the button size it already has.
    if (kw::graphics::CDrawableImage* button =
            kw::graphics::CTextureManager::Instance().GetImage("windows_miniframe_button_closed_normal"))
        m_Stack.SetButtonSize(button->GetWidth(), button->GetHeight());
    m_Cutscene.Stop();
    m_DeveloperKeys = false;
}

CGameWindow::~CGameWindow() {
    // The stack forgets the world before it goes; its views are never read again.
    m_Stack.SetWorld(nullptr, nullptr);
    // The mini-games go while the world whose script blocks created them still exists.
    m_Minigames.DestroyAll();
    // Members are destroyed in reverse order of declaration, so m_World would otherwise go after
    // the screen, the stack and the save object. Resetting it here ends the world while those are
    // still alive.
    m_World.reset();
    // A newer window may have taken the pointer already, as when ContinueSavedGame builds one
    // before the old one is gone; clearing it then would hide the new window.
    if (g_GameWindow == this) g_GameWindow = nullptr;
}

bool CGameWindow::IsScriptBusy() const { return !m_World || m_World->IsScriptBusy(); }

// Data passed to the constructor takes precedence over the process-wide instance. It is not owned
// and has to outlive the window.
const qe::CQuestData& CGameWindow::Data() const { return m_Data ? *m_Data : qe::CQuestData::GetInstance(); }

// ---------------------------------------------------------------- profile

bool CGameWindow::IsComfortDifficulty() const { return !Profiles() || Profiles()->GetDifficulty() == 0; }
bool CGameWindow::GetCustomCursors() const { return Profiles() && Profiles()->GetCustomCursors(); }
void CGameWindow::SetCustomCursors(bool on) {
    if (Profiles()) Profiles()->SetCustomCursors(on);
}
bool CGameWindow::GetTutorialFlag() const { return Profiles() && Profiles()->GetTutorial(); }
bool CGameWindow::GetMapFlag() const { return Profiles() && Profiles()->GetMap(); }

// The buffer must hold kMaxSavePathLength characters. On false, with no manager or no current
// profile, its content must not be used.
bool CGameWindow::SavePath(char16_t* path) const {
    CProfileManager* profiles = Profiles();
    if (!profiles || !profiles->GetCurrentProfile()) return false;
    return profiles->GetSavePath(profiles->GetCurrentProfile(), path, kMaxSavePathLength);
}

// ---------------------------------------------------------------- games

bool CGameWindow::NewGame() {
    // Set before the checks below, so Update and Render treat the window as started even when this
    // returns false.
    m_Started = true;
    if (Profiles()) Profiles()->SetTutorial(false);
    if (Data().GetLevelCount() <= 0) return false;
    qe::CRecordRef level = Data().GetLevel(0);
    if (!level) return false;
    // LoadSavedGame reads this flag back into m_LevelComplete; left set, the new game's save would
    // open in the credits.
    if (Profiles()) Profiles()->SetEndGame(false);
    return StartLevel(level, nullptr);
}

// Replaces the current world with a new one for the level and opens sceneName, or the main scene
// when the name is null or not found. The mini-games and the screen are reset before the new world
// is created, because they still refer to the old one. A false return can come before or after the
// swap, so callers should not count on the old level still being playable.
bool CGameWindow::StartLevel(const qe::CRecordRef& level, const char* sceneName) {
    m_Minigames.DestroyAll();
    m_Screen.Reset();
    CFixedString name = level ? level.Name(qe::level::kName) : CFixedString();
    std::unique_ptr<qe::CQuestWorld> world(Data().CreateQuestWorld(name.c_str(), this, this));
    if (!world) return false;
    // The scene stack lets go of the old world's scenes before it goes.
    m_Stack.ReleaseScenes();
    // The stack must hold no pointer to the old world at the next line, where the assignment
    // destroys it.
    m_Stack.SetWorld(nullptr, this);
    m_World = std::move(world);
    m_Stack.SetWorld(m_World.get(), this);
    // The arrows read the new world, so this has to wait until m_World holds it.
    m_Screen.GetPanel(PanelId::NavigationArrows).LoadLevel(m_World.get());
    qe::CScene* start = sceneName ? m_World->FindScene(sceneName) : nullptr;
    if (!start) start = m_World->GetMainScene();
    if (!start) return false;
    m_Saved.ResetBuffer(*m_World);
    m_Stack.OpenSceneRecord(start);
    // The world's idle notice leads to SaveState, which fills the buffer just reset, so a fresh
    // level gets its file at once. The scene must be open by now, because SaveState records the
    // main view's scene name.
    m_World->NotifyScriptIdle();
    if (m_Saved.IsFilled()) WriteSaveFile();
    TrimMemoryAfterLoad();
    return true;
}

// Loads into a separate LoadedGame and swaps the world in only after the whole load succeeded. The
// result tells a profile without a save from one whose files exist but cannot be read.
LoadResult CGameWindow::LoadSavedGame() {
    m_Started = true;
    // The tutorial's mode comes from the profile and is set before the saved records are read.
    m_Screen.GetTutorial().SetMode(!IsComfortDifficulty(), GetTutorialFlag());
    m_LevelComplete = Profiles() && Profiles()->GetEndGame();
    char16_t path[kMaxSavePathLength];
    if (!SavePath(path)) return LoadResult::Missing;
    LoadedGame loaded;
    if (!m_Saved.LoadGame(path, Data(), this, this, loaded)) {
        // The load failed, so either file being present means Invalid. The backup counts too: a
        // lone backup that does not load is not Missing.
        bool present = kw::core::PathExists(path) || kw::core::PathExists(BackupPath(path).c_str());
        return present ? LoadResult::Invalid : LoadResult::Missing;
    }
    // A game saved after its end returns to the credits: in mode 6 Update runs only the credits
    // and the screen.
    if (m_LevelComplete) m_Screen.PushMode(6);
    m_Stack.ReleaseScenes();
    m_Stack.SetWorld(nullptr, this);
    m_World = std::move(loaded.world);
    m_Stack.SetWorld(m_World.get(), this);
    m_Saved.ResetBuffer(*m_World);
    m_Stack.OpenSceneRecord(m_World->FindScene(loaded.mainScene.c_str()));
    // The map's record leaves out where the Workshop leads: a workshop
    // already visited was found through the tea window.
    if (const qe::CScene* workshop = m_World->FindScene("Workshop1"); workshop && workshop->GetVisits() > 0)
        m_Screen.GetMap().SetWorkshopScene("Workshop1");
    // The steps played in the table's close-up resume there: at step 4 the
    // oil to take lies in it, and the step lets no click reach the table.
    int32_t step = m_Screen.GetTutorial().GetStep();
    if (step >= 2 && step <= 4 && m_World->FindScene("Bedroom_Closeup_Table")) m_Stack.OpenScene("Bedroom_Closeup_Table");
    TrimMemoryAfterLoad();
    return LoadResult::Loaded;
}

// The trim is put off until after the next frame. Without an application object nothing happens.
void CGameWindow::TrimMemoryAfterLoad() {
    if (kw::core::TheApplication) kw::core::TheApplication->TrimMemoryAfterNextFrame();
}

bool CGameWindow::LoadScreenState(qe::CSaveReader& reader, qe::CQuestWorld& world) {
    // The blocks active in the saved state create their mini-games before
    // the host's records are read.
    world.RefreshScript();
    return m_Screen.LoadState(reader, world);
}

// Finished mini-games are dropped first, so the record holds only those still being played.
void CGameWindow::SaveMinigameState(qe::CSaveWriter& writer) {
    m_Minigames.RemoveFinished();
    m_Minigames.SaveState(writer);
}

// Marks the level complete and starts the credits. The next level is not started here: Update does
// that once the screen has left mode 6.
void CGameWindow::CompleteLevel() {
    m_LevelComplete = true;
    FinishGame();
}

// The profile's end-game flag outlasts this window; a later LoadSavedGame reads it and goes back
// to the credits.
void CGameWindow::FinishGame() {
    m_Screen.GetPanel(PanelId::Credits).Start(false);
    m_Screen.PushMode(6);
    if (Profiles()) Profiles()->SetEndGame(true);
}

// Needs no world: m_Started lets Update run and m_LevelComplete keeps it on the credits. Unlike
// FinishGame, it leaves the profile's end-game flag alone.
void CGameWindow::StartCredits(bool continueAfter) {
    m_Screen.PushMode(6);
    m_LevelComplete = true;
    m_Started = true;
    m_Screen.GetPanel(PanelId::Credits).Start(continueAfter);
}

// Lifts the pause that makes Update return before the script, the scenes and the autosave.
void CGameWindow::ResumeGame() { ClearGamePausedByOptions(); }

// ---------------------------------------------------------------- saving

int32_t CGameWindow::GetSaveSize() const { return m_World ? m_Saved.GetSaveSize(*m_World) : 0; }

// Fills the buffer in memory and writes no file. The name recorded is the main view's scene, not
// that of an open close-up, and it is empty when there is no main scene.
void CGameWindow::SaveState() {
    if (m_FromEditor) return;
    qe::CScene* main = m_Stack.GetMainView().GetScene();
    m_Saved.SaveState(m_World.get(), main ? main->GetName() : CFixedString());
}

// Writes what SaveState last captured, not the state at this moment. A caller that needs the
// present state first calls NotifyScriptIdle, as OpenOptions does.
void CGameWindow::WriteSaveFile() {
    if (m_FromEditor || !m_Saved.IsFilled()) return;
    char16_t path[kMaxSavePathLength];
    if (!SavePath(path)) return;
    m_Saved.WriteSaveFile(path, Data());
}

// ---------------------------------------------------------------- tutorial

bool CGameWindow::IsTutorialNotAtMapStep() const { return m_Screen.GetTutorial().IsNotAtStep10(); }
void CGameWindow::ResetTutorialNotepadStep() { m_Screen.GetTutorial().ResetNotepadFlag(); }
void CGameWindow::NextTutorialStep() { m_Screen.GetTutorial().NextStep(); }

// ---------------------------------------------------------------- scene stack

void CGameWindow::OnSceneChanged() {
    // The cursors, mini-games and panels each hear of the new top view. The fades are then redone,
    // since UpdateObjectVisibility works on the top scene alone.
    qe::CSceneView& top = m_Stack.GetTopView();
    m_Cursors.OnSceneChanged(TopHover());
    m_Minigames.OnSceneChanged(top);
    m_Screen.OnSceneChanged(top);
    UpdateObjectVisibility();
    m_DeveloperClickIndex = 0;
}

void CGameWindow::OnCloseScene(const char* name) { m_Screen.GetTutorial().OnCloseScene(name); }

void CGameWindow::OnCloseupClosed() { m_Screen.GetHintButton().SetRefreshFlag(); }

void CGameWindow::PlayClick() { kw::sound::CAudioManager::Instance().PlayInGroup("click", "sound"); }

// Without a top scene the result is a default HoverInfo. OnSceneChanged passes that on, while
// ChooseCursor leaves the cursor as it is.
HoverInfo CGameWindow::TopHover() {
    HoverInfo hover;
    qe::CScene* scene = m_Stack.GetTopView().GetScene();
    if (!scene) return hover;
    qe::CSceneObject* object = nullptr;
    hover.kind = scene->GetHoverInfo(object);
    hover.object = object;
    hover.opens = scene->GetHoverScene();
    return hover;
}

void CGameWindow::ChooseCursor() {
    if (m_Stack.GetTopView().GetScene()) m_Cursors.OnMouseMove(TopHover());
}

// A script may have changed the scene under a mouse that has not moved. Replaying a move at the
// present cursor position brings the hover, the cursor and the object fades up to date.
void CGameWindow::OnScriptIdle() {
    CFixedString held;
    m_Screen.GetHeldItem().GetName(held);
    m_Stack.OnMouseMove(kw::gui::CCursorManager::Instance().GetCursorPosition(), held.c_str());
    ChooseCursor();
    UpdateObjectVisibility();
}

// Sets the fades of specially named objects in the top scene, each frame and on scene changes.
// Names starting with "light_" or "HOG_", in either case, show only at comfort difficulty. Names
// with the developer prefix, matched case-sensitively, are hidden, and the first two are then
// shown for the developer profile. With three such objects the count stops at 2 and the third
// stays hidden.
void CGameWindow::UpdateObjectVisibility() {
    qe::CScene* scene = m_Stack.GetTopView().GetScene();
    m_DeveloperObjectCount = 0;
    if (!scene) return;
    const float shown = IsComfortDifficulty() ? 1.0f : 0.0f;
    const std::string& prefix = DeveloperObjectPrefix();
    qe::CSceneObject* developer[2] = {nullptr, nullptr};
    for (int i = 0; i < scene->GetObjectCount(); ++i) {
        qe::CSceneObject* object = scene->GetObject(i);
        if (!object) continue;
        const char* name = object->GetName().c_str();
        if (StartsWithNoCase(name, "light_") || StartsWithNoCase(name, "HOG_")) {
            object->SetFadeState(shown);
        } else if (!prefix.empty() && std::strncmp(name, prefix.c_str(), prefix.size()) == 0) {
            object->SetFadeState(0.0f);
            if (m_DeveloperObjectCount < 2) developer[m_DeveloperObjectCount++] = object;
        }
    }
    if (IsDeveloperProfileCurrent())
        for (qe::CSceneObject* object : developer)
            if (object) object->SetFadeState(1.0f);
}

// ---------------------------------------------------------------- input

bool CGameWindow::OnClick(CPoint point) {
    // A playing cut scene swallows the click, so nothing beneath it reacts.
    if (m_Cutscene.IsPlaying()) return true;
    if (m_Screen.OnClick(point)) return true;
    if (m_LevelComplete || IsFading()) return false;
    CHeldItem& held = m_Screen.GetHeldItem();
    // While a script runs, the click reaches neither mini-games nor scenes, yet a held item is
    // still dropped below.
    if (!IsScriptBusy()) {
        if (m_Minigames.OnClick(point)) return true;
        CFixedString name;
        held.GetName(name);
        if (m_Stack.OnClick(point, name.c_str())) {
            // If the click started no script, the hover is refreshed now. Otherwise Update does it
            // when the autosave timer reports the script idle again.
            if (!IsScriptBusy()) OnScriptIdle();
            held.Clear();
            return true;
        }
    }
    if (!held.IsEmpty()) {
        unsigned draw = m_Random ? m_Random() : unsigned(std::rand());
        m_Screen.GetPanel(PanelId::SayBubble).Say(215 + int(draw % 4));
    }
    held.Clear();
    return false;
}

bool CGameWindow::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    // Widgets get the press even during a fade; only the game beneath is blocked then. The
    // double-click and move handlers test the fade first.
    if (CWindow::OnMouseDown(pt, button, mods, phase)) return true;
    if (IsFading()) return false;
    if (button != 0 || phase) return false;
    if (m_Cutscene.OnClick(pt)) return true;
    return OnClick(pt);
}

// The second press of a quick pair arrives here and counts as an ordinary click, so fast clicking
// loses none.
bool CGameWindow::OnMouseDoubleClick(const CPoint& pt, int mods, bool phase) {
    if (IsFading()) return false;
    if (CWindow::OnMouseDoubleClick(pt, mods, phase)) return true;
    if (phase) return false;
    return OnClick(pt);
}

bool CGameWindow::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    if (IsFading()) return false;
    if (CWindow::OnMouseMove(pt, mods, phase)) return true;
    if (phase) return false;
    // While a cut scene plays, the move stops here even if the player did not take it.
    if (m_Cutscene.OnMouseMove(pt) || m_Cutscene.IsPlaying()) return true;
    if (m_Screen.OnMouseMove(pt)) return true;
    if (m_LevelComplete || IsScriptBusy()) return false;
    if (m_Minigames.OnMouseMove(pt)) return true;
    CFixedString held;
    m_Screen.GetHeldItem().GetName(held);
    // The held item's name goes along, so the scene can judge the hover for that item. The cursor
    // and tooltip follow, because they read the hover this call has just updated.
    bool taken = m_Stack.OnMouseMove(pt, held.c_str());
    ChooseCursor();
    m_Screen.GetPanel(PanelId::Tooltip).OnSceneChanged(m_Stack.GetTopView());
    return taken;
}

bool CGameWindow::OnKeyDown(int key, int mods, uint32_t raw, bool phase) {
    // The widgets' answer is what gets returned; a developer key acts without claiming the press.
    bool taken = CWindow::OnKeyDown(key, mods, raw, phase);
    unsigned debug = kw::core::TheApplication ? kw::core::TheApplication->GetDebugLevel() : 0;
    if (!m_DeveloperKeys || debug <= 1) return taken;
    switch (key) {
    case 10010: m_Cutscene.Stop(); break;
    case 10015:
        m_Screen.GetMap().UnlockAll();
        // Each press flips the markers, while the map stays unlocked after the first.
        m_CheatMarkers = !m_CheatMarkers;
        if (m_World) m_World->SetCheatMarkersVisible(m_CheatMarkers);
        break;
    case 10016: m_Screen.GetHintButton().SetState(CHintButton::kReady); break;
    default: break;
    }
    return taken;
}

// ---------------------------------------------------------------- menus

void CGameWindow::OpenOptions() {
    if (m_World) {
        // Refills the save buffer first, so the file written next holds the present state and not
        // that of the last idle moment.
        m_World->NotifyScriptIdle();
        WriteSaveFile();
    }
    kw::sound::CAudioManager::Instance().PauseAll(true);
    ShowChildWindow(NewGameOptionsWindow());
}

void CGameWindow::OpenTeaWindow() { ShowChildWindow(NewTeaWindow()); }

// Asked only at comfort difficulty; otherwise the call does nothing.
void CGameWindow::AskTutorialMode() {
    if (IsComfortDifficulty()) ShowChildWindow(NewTutorialModeWindow());
}

void CGameWindow::ReturnToMainMenu() {
    // Marks this window for removal before the main menu becomes the active one.
    AddFlags(kw::gui::kWidgetRemoved);
    MakeActiveWindow(kw::core::GuiWindowHandle(NewMainMenuWindow().get()));
}

void CGameWindow::OnMenuButton() {
    if (Profiles()) Profiles()->Save();
    PlayClick();
    // After completion the button skips the options, and with them the save that OpenOptions
    // writes.
    if (m_LevelComplete)
        ReturnToMainMenu();
    else
        OpenOptions();
}

void CGameWindow::OnChildEvent(const char* name) {
    if (name && std::strcmp(name, "pressed") == 0) OnMenuButton();
}

// The widget path of the menu button takes the child-event path: opening
// the options there and closing would leave the game paused for the next
// game window.
void CGameWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (!name || !sender || std::strcmp(name, "pressed") != 0) return;
    if (std::strcmp(sender->GetName().c_str(), "menu_button") == 0) OnMenuButton();
}

void CGameWindow::OnShow() {
    CWindow::OnShow();
    m_Stack.Resize();
    m_Screen.Layout();
}

// ---------------------------------------------------------------- frame

void CGameWindow::Update() {
    if (m_PendingNewGame) {
        // Cleared before the start, so a failed NewGame is not tried again every frame.
        m_PendingNewGame = false;
        NewGame();
    }
    if (!m_Started) return;
    // Finds the current level by name and starts the one after it. With three levels, a match at
    // index 1 starts level 2, and a match at index 2 returns to the credits through FinishGame.
    if (m_LevelComplete) {
        const qe::CQuestData& data = Data();
        int count = data.GetLevelCount();
        for (int i = 0; i < count; ++i) {
            qe::CRecordRef level = data.GetLevel(i);
            if (!level) {
                OpenOptions();
                return;
            }
            // While the credits are up, only they and the screen are updated. Returning here also
            // keeps the level search from running until mode 6 is left.
            if (m_Screen.GetMode() == 6) {
                m_Screen.GetPanel(PanelId::Credits).Resume();
                m_Screen.Update();
                return;
            }
            if (m_World && level.Name(qe::level::kName).Equals(m_World->GetName())) {
                if (i == count - 1) {
                    FinishGame();
                    return;
                }
                qe::CRecordRef next = data.GetLevel(i + 1);
                if (!next || !StartLevel(next, nullptr)) {
                    kw::core::ShowMessageBox("Error", "Error while initializing the next level.");
                    return;
                }
                m_LevelComplete = false;
                // m_World is the next level by now, so going on would match it at i + 1 and skip
                // past it.
                break;
            }
        }
    }
    CWindow::Update();
    // Child windows were updated above, so the options stay usable while script, scenes, autosave
    // and fade stand still.
    if (IsGamePausedByOptions()) return;
    UpdateObjectVisibility();
    if (m_World) m_World->UpdateScript();
    if (m_Screen.GetMode() != 4) m_Stack.Update();
    // The panels and mini-games wait during a cut scene, but the script above runs on, which lets
    // a waiting cut-scene command notice the end.
    if (!m_Cutscene.IsPlaying()) {
        m_Screen.Update();
        m_Minigames.Update();
    }
    m_Cutscene.Update();
    // The timer turns frame time and the busy state into two signals: write the file, or the
    // script has just become idle.
    CAutosaveTimer::Step step = m_Autosave.Update(GetFrameDelta(), IsScriptBusy());
    if (step.write) WriteSaveFile();
    if (step.becameIdle) OnScriptIdle();
    UpdateFade();
}

// Runs a delay, a fade out and a fade in, one after another; a start time of -1 means that part is
// not running. The scene change happens between the fades. IsFading covers all three parts, and
// OnClick and the mouse handlers hold the game's input back meanwhile.
void CGameWindow::UpdateFade() {
    int32_t now = GameTime();
    if (m_FadeDelay > 0) {
        m_FadeDelay -= GetFrameDelta();
        if (m_FadeDelay <= 0) {
            m_FadeDelay = 0;
            m_FadeOutStart = now;
        }
    }
    if (m_FadeOutStart >= 0) {
        int32_t elapsed = now - m_FadeOutStart;
        if (elapsed < kFadeMs) {
            // Halfway, at 150 of 300 ms, this gives 150 * 255 / 300 = 127. The clamp keeps the
            // value in the range of a colour byte.
            m_FadeAlpha = std::clamp(elapsed * 255 / kFadeMs, 0, 255);
        } else {
            m_FadeOutStart = -1;
            m_FadeInStart = now;
            // The pending scene opens under the overlay, which keeps its last alpha for this
            // frame; the fade in sets it from the next update on.
            if (!m_PendingScene.IsEmpty()) m_Stack.OpenScene(m_PendingScene.c_str());
        }
    } else if (m_FadeInStart >= 0) {
        int32_t elapsed = now - m_FadeInStart;
        if (elapsed < kFadeMs) {
            m_FadeAlpha = std::clamp(int((1.0f - float(elapsed) / float(kFadeMs)) * 255.0f), 0, 255);
        } else {
            m_FadeAlpha = 0;
            m_FadeInStart = -1;
        }
    }
}

// Draws back to front: scenes, mini-games, panels, widgets, and the fade over them all. A cut
// scene replaces the first three and is drawn over the widgets.
void CGameWindow::Render(kw::graphics::CRenderer& renderer) {
    if (!m_Started) {
        CWindow::Render(renderer);
        return;
    }
    CPoint design = renderer.GetSourceSize();
    // An unset source size falls back to 1024 by 768, so the quads below always have an area.
    if (design.X <= 0 || design.Y <= 0) design = {1024, 768};
    if (m_Cutscene.IsPlaying()) {
        CWindow::Render(renderer);
        m_Cutscene.Draw(renderer);
    } else {
        m_Stack.Render(renderer);
        m_Minigames.Render(renderer);
        m_Screen.Render(renderer);
        // Dims the game by about half (0x80 of 255) under an open child window. It comes before
        // CWindow::Render, so what that draws is not darkened.
        if (GetChildWindow())
            renderer.FillQuad(kw::core::CQuad(kw::core::CRectF(0, 0, float(design.X), float(design.Y))),
                              kw::core::CColor::FromRgba(0, 0, 0, 0x80));
        CWindow::Render(renderer);
    }
    if (m_FadeAlpha > 0)
        renderer.FillQuad(kw::core::CQuad(kw::core::CRectF(0, 0, float(design.X + 400), float(design.Y + 400))),
                          kw::core::CColor::FromRgba(0, 0, 0, uint8_t(m_FadeAlpha)));
}

}  // namespace game
