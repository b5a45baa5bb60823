#pragma once
// The window a level is played in: it owns the level's quest world, the
// scene stack with its close-ups, the game screen with every panel, the
// mini-game host, the cut-scene player and the saved game, routes the mouse
// to them in a fixed order, updates and draws them, starts, loads and
// finishes games. There is at most one at a time; it is reachable through
// GetGameWindow while it exists and no longer once it is destroyed.

#include "core/FixedString.h"
#include "game/minigames/MinigameHost.h"
#include "game/window/Autosave.h"
#include "game/window/BackgroundSounds.h"
#include "game/window/CutscenePlayer.h"
#include "game/window/GameCursors.h"
#include "game/window/GameScreen.h"
#include "game/window/JournalPanels.h"
#include "game/window/PlayPanels.h"
#include "game/window/SavedGame.h"
#include "game/window/SceneStack.h"
#include "gui/Window.h"
#include "quest/QuestImage.h"
#include "quest/SavableState.h"

#include <functional>
#include <memory>

namespace qe {
class CQuestData;
class CQuestWorld;
}  // namespace qe

namespace game {

// What a load of the profile's saved game came to.
enum class LoadResult {
    Loaded,
    // No current profile, or neither ".save" nor ".bp" exists.
    Missing,
    // A file exists and neither it nor its backup loads.
    Invalid,
};

class CGameWindow : public kw::gui::CWindow,
                    public qe::CSavableState,
                    private CSceneStackOwner,
                    private CSaveRecords,
                    private CGameScreenHost,
                    private CCutsceneHost {
public:
    static constexpr int32_t kFadeMs = 300;

    // The newest game window becomes the game window. The quest data and
    // the audio may be given (tests); else the process's are used.
    explicit CGameWindow(const qe::CQuestData* data = nullptr, CGameAudio* audio = nullptr);
    ~CGameWindow() override;

    CSceneStack& GetSceneStack() { return m_Stack; }
    CGameScreen& GetGameScreen() { return m_Screen; }
    CJournalPanels& GetJournalPanels() { return m_Journal; }
    CMinigameHost& GetMinigameHost() { return m_Minigames; }
    CGameCursors& GetGameCursors() { return m_Cursors; }
    CCutscenePlayer& GetCutscenePlayer() { return m_Cutscene; }
    CBackgroundSounds& GetBackgroundSounds() { return m_BackgroundSounds; }
    qe::CQuestWorld* GetQuestWorld() const { return m_World.get(); }

    // Level 0 of the quest data from its main scene; false without levels,
    // world or start scene.
    bool NewGame();
    // The current profile's saved game (or its backup) into this window.
    bool LoadGame() { return LoadSavedGame() == LoadResult::Loaded; }
    LoadResult LoadSavedGame();
    bool StartLevel(const qe::CRecordRef& level, const char* sceneName);
    void CompleteLevel();
    void FinishGame();
    void StartCredits(bool continueAfter);
    void ResumeGame();
    void OpenOptions();
    void OpenTeaWindow();
    void AskTutorialMode();

    void PlayCutscene(const char* id) { m_Cutscene.Start(id); }
    void StopCutscene() { m_Cutscene.Stop(); }
    bool IsCutscenePlaying() const { return m_Cutscene.IsPlaying(); }
    void EnableBackgroundSound(const char* id) { m_BackgroundSounds.EnableSound(id); }
    void DisableBackgroundSound(const char* id) { m_BackgroundSounds.DisableSound(id); }

    // Writes the save buffer to the current profile's saved game when it
    // holds a fill.
    virtual void WriteSaveFile();
    // False while the tutorial waits at its map step.
    virtual bool IsTutorialNotAtMapStep() const;
    // Back to the notepad step of the tutorial when leaving for the menu.
    virtual void ResetTutorialNotepadStep();
    void NextTutorialStep();
    CTutorial& GetTutorial() { return m_Screen.GetTutorial(); }
    // Fills the save buffer with the game's state (the quest world's idle
    // listener).
    void SaveState() override;
    int32_t GetSaveSize() const;
    const CSavedGame& GetSavedGame() const { return m_Saved; }

    // The top scene changed (the scene stack tells).
    void OnSceneChanged() override;
    void OnScriptIdle();
    void UpdateObjectVisibility();
    bool OnClick(kw::core::CPoint point);

    // The game-time milliseconds of this frame (the time manager's).
    int32_t GetFrameDelta() const override { return CGameScreenHost::GetFrameDelta(); }

    bool IsStarted() const { return m_Started; }
    bool IsLevelComplete() const { return m_LevelComplete; }
    bool IsFading() const { return m_FadeDelay != 0 || m_FadeOutStart >= 0 || m_FadeInStart >= 0; }
    int32_t GetFadeAlpha() const { return m_FadeAlpha; }
    const CAutosaveTimer& GetAutosave() const { return m_Autosave; }
    // The generator of the lines said for an item used on nothing (tests
    // seed their own).
    void SetRandomSource(std::function<unsigned()> source) { m_Random = std::move(source); }
    // The two developer objects shown for the developer profile.
    int GetDeveloperObjectCount() const { return m_DeveloperObjectCount; }

    // kw::gui
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    // An event passed up from a child window.
    virtual void OnChildEvent(const char* name);
    bool OnKeyDown(int key, int mods, uint32_t raw, bool phase) override;
    bool OnMouseMove(const kw::core::CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const kw::core::CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseDoubleClick(const kw::core::CPoint& pt, int mods, bool phase) override;
    void Render(kw::graphics::CRenderer& renderer) override;
    void Update() override;
    void OnShow() override;

private:
    // A level just built or loaded: what its loading touched once need not stay resident.
    static void TrimMemoryAfterLoad();
    // CSceneStackOwner
    void OnCloseScene(const char* name) override;
    void OnCloseupClosed() override;
    void PlayClick() override;
    // CSaveRecords
    int32_t GetScreenStateSize() const override { return m_Screen.GetStateSize(); }
    int32_t GetMinigameStateSize() const override { return m_Minigames.GetStateSize(); }
    void SaveScreenState(qe::CSaveWriter& writer) override { m_Screen.SaveState(writer); }
    bool LoadScreenState(qe::CSaveReader& reader, qe::CQuestWorld& world) override;
    void SaveMinigameState(qe::CSaveWriter& writer) override;
    bool LoadMinigameState(qe::CSaveReader& reader) override { return m_Minigames.LoadState(reader); }
    // CGameScreenHost
    bool IsComfortDifficulty() const override;
    bool GetCustomCursors() const override;
    void SetCustomCursors(bool on) override;
    bool GetTutorialFlag() const override;
    bool GetMapFlag() const override;
    const char* GetLastClickedMinigame() const override { return m_Minigames.GetLastClickedName(); }
    // CCutsceneHost
    void ClearSayBubble() override { m_Screen.GetPanel(PanelId::SayBubble).Clear(); }

    const qe::CQuestData& Data() const;
    void UpdateFade();
    void ChooseCursor();
    // What the top scene reports under the mouse.
    HoverInfo TopHover();
    // The menu button: back to the main menu after the last level, else
    // the options.
    void OnMenuButton();
    void ReturnToMainMenu();
    bool SavePath(char16_t* path) const;
    // Busy without a world too: nothing reaches a world that is not there.
    bool IsScriptBusy() const;

    bool m_LevelComplete = false;
    bool m_DeveloperKeys = false;
    std::unique_ptr<qe::CQuestWorld> m_World;
    CSceneStack m_Stack;
    CMinigameHost m_Minigames;
    CGameCursors m_Cursors;
    // In the game screen's slots from construction on; they outlive it.
    CSmallPanels m_SmallPanels;
    CGameScreen m_Screen;
    // The journal, its button, the say bubble and the tooltip in the
    // screen's slots.
    CJournalPanels m_Journal;
    int32_t m_FadeDelay = 0;
    int32_t m_FadeOutStart = -1;
    int32_t m_FadeInStart = -1;
    int32_t m_FadeAlpha = 0;
    CSavedGame m_Saved;
    CAutosaveTimer m_Autosave;
    bool m_FromEditor = false;
    bool m_CheatMarkers = false;
    kw::core::CFixedString m_PendingScene;
    CCutscenePlayer m_Cutscene;
    int32_t m_DeveloperClickIndex = 0;
    CBackgroundSounds m_BackgroundSounds;
    bool m_Started = false;
    bool m_PendingNewGame = false;
    const qe::CQuestData* m_Data = nullptr;
    int m_DeveloperObjectCount = 0;
    std::function<unsigned()> m_Random;
};

// The current game window, or null once it has been destroyed.
CGameWindow* GetGameWindow();

// After the credits: the saved game in a new game window, or a new main
// menu when it does not load (no game runs without its world).
void ContinueSavedGame();

// The prefix of the developer's hidden objects (a setting; empty: none).
void SetDeveloperObjectPrefix(const std::string& prefix);

}  // namespace game
