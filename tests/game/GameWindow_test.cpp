// The game window and its game screen: the panels' routing per screen mode
// (recording panels), the window's own input filters, a new game written
// and loaded back through the window, the main menu's play road with a
// missing, a damaged and a good saved game, the menu button's paths, a
// window whose world never came, and the demo level drawn and played on
// llvmpipe.

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "game/commands/GameCommands.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/OptionsWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/ProfileWindows.h"
#include "game/menus/SmallWindows.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/ScriptData.h"
#include "../core/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using game::CGameScreen;
using game::CGameWindow;
using game::CProfileManager;
using game::PanelId;
using kw::core::CPoint;

namespace {

// One level with three scenes whose flags differ: kitchen 0, hall 1, shelf 2. NewGame opens hall,
// and opening shelf lays a close-up over it. The cup covers x 900 to 910 and y 100 to 110, so the
// presses at (300, 300) in the tests below miss it.
const char* kLevel =
    "<q><Structure><level id=\"L\">"
    "<scene id=\"kitchen\" guid=\"K\" flags=\"0\" size=\"1024 768\"/>"
    "<scene id=\"hall\" guid=\"H\" flags=\"1\" size=\"1024 768\"/>"
    "<scene id=\"shelf\" guid=\"S\" flags=\"2\" size=\"400 300\"/></level></Structure>"
    "<scene_content guid=\"K\"><objects><area id=\"door\" guid=\"D\"/><area id=\"key\" guid=\"E\"/></objects>"
    "</scene_content><scene_content guid=\"H\"><objects><area id=\"lamp\" guid=\"G\"/>"
    "<area id=\"light_beam\" guid=\"LB\"/><area id=\"HOG_box\" guid=\"HB\"/>"
    "<image id=\"cup\" guid=\"CU\" image_id=\"obj_coin\" offset=\"900 100\" size=\"10 10\"/></objects></scene_content></q>";

// Where the recording panels write. It is a borrowed pointer: whoever sets it must null it again
// before the vector dies, and while it is null the panels record nothing.
std::vector<std::string>* g_Log = nullptr;

// A panel that writes every call into the log and takes what it is told to.
class RecordingPanel : public game::CGamePanel {
public:
    // The default name lets RecordedScreen hold a plain array of panels and name them afterwards
    // by assignment.
    RecordingPanel(const char* name = "") : m_Name(name) {}
    void Update() override { Log("update"); }
    void Render(kw::graphics::CRenderer&) override { Log("render"); }
    // The comma operator logs first and then yields the flag, so a panel that refuses the click
    // still shows up in the log.
    bool OnClick(CPoint) override { return Log("click"), takesClick; }
    bool OnMouseMove(CPoint) override { return Log("move"), takesMove; }
    bool IsClickAllowed(CPoint) override { return Log("allowed"), allowsClick; }
    void Clear() override { Log("clear"); }
    // Only the fact of the call is logged, not which object was passed, so tests can't tell a null
    // object from a real one here.
    void SetObject(const qe::CSceneObject*) override { Log("object"); }
    void Say(int textId) override { Log(("say " + std::to_string(textId)).c_str()); }
    void Start(bool continueAfter) override { Log(continueAfter ? "start continue" : "start"); }
    void Resume() override { Log("resume"); }

    bool takesClick = false;
    bool takesMove = false;
    // Clicks are allowed by default. Otherwise the tutorial slot would end every click walk before
    // the later panels were asked.
    bool allowsClick = true;

private:
    void Log(const char* what) {
        if (g_Log) g_Log->push_back(m_Name + "." + what);
    }
    std::string m_Name;
};

struct RecordingAudio : game::CGameAudio {
    std::vector<std::string> played;
    int PlayInGroup(const char* name, const char* group) override {
        // The entry puts the group first although it is the second parameter: name "hint_use" in
        // group "sound" becomes "sound:hint_use".
        played.push_back(std::string(group) + ":" + name);
        // The handle is the number of sounds recorded so far, so the first one is 1 and 0 is never
        // handed out. Clearing the list starts the numbering again.
        return int(played.size());
    }
    void Stop(int, int) override {}
    // Every handle counts as still playing, so no sound ever seems to have run out by itself.
    bool IsPlaying(int) const override { return true; }
};

struct ScreenHost : game::CGameScreenHost {
    int32_t GetFrameDelta() const override { return 16; }
};

// The order must follow the PanelId values, because the constructor below casts the array index to
// PanelId. A swapped pair would put the wrong name on a panel and turn the expected logs false.
const char* const kPanelNames[game::kPanelCount] = {"hint",    "replica", "bubble", "inventory", "journal",
                                                    "held",    "arrows",  "map",    "tutorial",  "credits",
                                                    "menu",    "journal_button", "compass", "test", "tooltip"};

// A screen whose every slot holds a recording panel.
struct RecordedScreen {
    // The host and the audio come before the screen because the screen's initializer takes both.
    ScreenHost host;
    RecordingAudio audio;
    CGameScreen screen{host, &audio};
    RecordingPanel panels[game::kPanelCount];
    std::vector<std::string> log;
    RecordedScreen() {
        for (int i = 0; i < game::kPanelCount; ++i) {
            // The assignment replaces the whole panel, flags included, but its address stays the
            // same. The screen is given that address, so a RecordedScreen must stay where it was
            // built.
            panels[i] = RecordingPanel(kPanelNames[i]);
            screen.SetPanel(PanelId(i), &panels[i]);
        }
        // Set last, so whatever the screen calls while its slots are being filled stays out of the
        // log.
        g_Log = &log;
    }
    // Runs before the members are destroyed, so the shared pointer is gone before the vector it
    // points to.
    ~RecordedScreen() { g_Log = nullptr; }
    RecordingPanel& Panel(PanelId id) { return panels[int(id)]; }
    // Climbs to the wanted mode through the lower ones. ToMode(4) pushes 1, 3 and 4; the push of 1
    // adds nothing on a fresh screen, which already has that mode on top. Mode 2 is not on the
    // path, so ToMode(2) would stay in mode 1.
    void ToMode(int mode) {
        static const int kPath[] = {1, 3, 4, 5, 6};
        for (int m : kPath) {
            if (m > mode) break;
            screen.PushMode(m);
        }
    }
    // Joins the calls with single spaces, so one string comparison checks which panels were
    // called, how often and in what order.
    std::string Joined() const {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

// One row of expectations: the complete list of panel calls for each kind of input in one mode.
// The click and move lists are full walks because no panel takes anything.
struct ModeCase {
    int mode;
    const char* click;   // nobody takes the click
    const char* move;    // nobody takes the move
    const char* update;
    const char* render;
};

// Repeated names are part of the contract. Mode 3 asks the menu for a click both before and after
// the tutorial check, and mode 4 draws the bubble once under the journal and once near the top. In
// mode 5 a move clears the bubble instead of being offered to it, and in mode 6 only the credits
// are updated and drawn.
const ModeCase kModeCases[] = {
    {1, "replica.click tutorial.allowed menu.click bubble.click hint.click journal_button.click inventory.click test.click",
     "menu.move tutorial.move tooltip.move replica.move bubble.move hint.move journal_button.move inventory.move "
     "arrows.move",
     "hint.update test.update held.update tutorial.update inventory.update arrows.update journal_button.update "
     "map.update tooltip.update replica.update",
     "arrows.render inventory.render tooltip.render journal_button.render test.render hint.render menu.render "
     "held.render bubble.render tutorial.render replica.render"},
    {3, "menu.click tutorial.allowed menu.click journal_button.click bubble.click hint.click",
     "menu.move tutorial.move journal_button.move arrows.move bubble.move hint.move arrows.move",
     "hint.update test.update held.update tutorial.update arrows.update journal_button.update map.update "
     "tooltip.update replica.update",
     "arrows.render journal_button.render hint.render menu.render held.render bubble.render tutorial.render "
     "replica.render"},
    {4, "tutorial.allowed menu.click bubble.click journal.click", "menu.move tutorial.move bubble.move journal.move",
     "hint.update test.update held.update tutorial.update inventory.update arrows.update journal.update map.update "
     "tooltip.update replica.update",
     "bubble.render journal.render hint.render hint.render menu.render held.render bubble.render tutorial.render "
     "replica.render"},
    {5, "tutorial.allowed menu.click bubble.click map.click", "menu.move tutorial.move bubble.clear map.move",
     "hint.update test.update held.update tutorial.update inventory.update arrows.update journal_button.update "
     "map.update tooltip.update replica.update",
     "map.render hint.render menu.render held.render bubble.render tutorial.render replica.render"},
    {6, "credits.click tutorial.allowed credits.click", "menu.move tutorial.move menu.move", "credits.update",
     "credits.render"},
};

class ScreenModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ScreenModes, EachModeOffersClicksMovesFramesAndDrawingInItsOrder) {
    const ModeCase& c = GetParam();
    RecordedScreen s;
    s.ToMode(c.mode);
    ASSERT_EQ(s.screen.GetMode(), c.mode);
    // The log is not cleared after ToMode, so the comparison also proves that changing modes calls
    // no panel.
    bool took = s.screen.OnClick({10, 10});
    EXPECT_EQ(s.Joined(), c.click);
    // In modes 4 and 5 the result is true even though each panel asked returned false; the screen
    // itself swallows the click.
    EXPECT_EQ(took, c.mode == 4 || c.mode == 5) << "the journal and the map take every click";
    s.log.clear();
    s.screen.OnMouseMove({10, 10});
    EXPECT_EQ(s.Joined(), c.move);
    s.log.clear();
    s.screen.Update();
    EXPECT_EQ(s.Joined(), c.update);
    s.log.clear();
    // A default-constructed renderer is enough, because the recording panels ignore it.
    kw::graphics::CRenderer renderer;
    s.screen.Render(renderer);
    EXPECT_EQ(s.Joined(), c.render);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenModes, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

TEST(GameScreen, ATakenClickEndsTheWalkAndTheTutorialSwallowsClicksBeforeAnyPanel) {
    RecordedScreen s;
    // The hint button is fifth in the mode 1 walk, so the journal button, the inventory and the
    // test panel must be missing from the log.
    s.Panel(PanelId::HintButton).takesClick = true;
    EXPECT_TRUE(s.screen.OnClick({1, 1}));
    EXPECT_EQ(s.Joined(), "replica.click tutorial.allowed menu.click bubble.click hint.click");

    s.log.clear();
    // The hint button still takes clicks at this point, but the replica comes first and ends the
    // walk before even the tutorial is asked.
    s.Panel(PanelId::Replica).takesClick = true;
    EXPECT_TRUE(s.screen.OnClick({1, 1}));
    EXPECT_EQ(s.Joined(), "replica.click") << "a shown line only advances";

    s.log.clear();
    s.Panel(PanelId::Replica).takesClick = false;
    // A refusal by the tutorial returns true: the click counts as handled, so the caller does not
    // pass it on to the scene.
    s.Panel(PanelId::Tutorial).allowsClick = false;
    EXPECT_TRUE(s.screen.OnClick({1, 1}));
    EXPECT_EQ(s.Joined(), "replica.click tutorial.allowed");

    // A blocked hint button takes neither clicks nor moves in the hidden-object
    // scene; the journal button still does.
    s.Panel(PanelId::Tutorial).allowsClick = true;
    s.ToMode(3);
    // The button's takesClick is still true from above. The false result and the missing
    // hint.click therefore show that a blocked button is not even asked.
    s.screen.SetHintBlocked(true);
    s.log.clear();
    EXPECT_FALSE(s.screen.OnClick({1, 1}));
    EXPECT_EQ(s.Joined(), "menu.click tutorial.allowed menu.click journal_button.click bubble.click");
    s.log.clear();
    // The same proof for moves: the panel would take the move if it were offered one.
    s.Panel(PanelId::HintButton).takesMove = true;
    EXPECT_FALSE(s.screen.OnMouseMove({1, 1}));
    EXPECT_EQ(s.Joined(), "menu.move tutorial.move journal_button.move arrows.move bubble.move arrows.move");
}

TEST(GameScreen, HoveringAPanelTellsTheTooltip) {
    RecordedScreen s;
    s.Panel(PanelId::Inventory).takesMove = true;
    EXPECT_TRUE(s.screen.OnMouseMove({5, 5}));
    // Only the last entry matters here: once a panel has taken the move, the tooltip is told about
    // an object.
    EXPECT_EQ(s.log.back(), "tooltip.object") << s.Joined();
    s.log.clear();
    // The inventory still takes moves, but the hint button stands earlier in the walk. The
    // inventory is missing from the full log, so the first taker wins.
    s.Panel(PanelId::HintButton).takesMove = true;
    EXPECT_TRUE(s.screen.OnMouseMove({5, 5}));
    EXPECT_EQ(s.Joined(), "menu.move tutorial.move tooltip.move replica.move bubble.move hint.move tooltip.object");
}

TEST(GameScreen, ModeStackIsBoundedAndItsLastEntryStays) {
    RecordedScreen s;
    // The stack starts with mode 1, so these four pushes bring it to five entries, which is its
    // limit.
    for (int mode : {3, 4, 5, 6}) EXPECT_TRUE(s.screen.PushMode(mode));
    // This succeeds on a full stack because nothing is added. The four pops below prove it: they
    // lead from 6 down to 1, while a duplicate 6 would have left mode 3 on top.
    EXPECT_TRUE(s.screen.PushMode(6)) << "the mode on top already";
    EXPECT_FALSE(s.screen.PushMode(2)) << "a sixth entry";
    EXPECT_EQ(s.screen.GetMode(), 6);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.screen.PopMode());
    // The last entry can't be popped, so there is always a current mode.
    EXPECT_FALSE(s.screen.PopMode());
    EXPECT_EQ(s.screen.GetMode(), 1);
}

// ---------------------------------------------------------------- window

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = kw::test::MakeTestFolder() / "saves";
        // The profile manager is one shared instance, so one left by an earlier test must go
        // before a new one is made for this test's folder.
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        CProfileManager& profiles = *CProfileManager::GetInstance();
        // A current profile must exist before any window is made, since the path of the saved game
        // is asked for that profile.
        profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
        profiles.Save();
        ASSERT_TRUE(data.CompileXmlText(kLevel));
        // The pause flag is global. It is reset both here and in TearDown, so a test that ends
        // paused can't freeze the frames of the next one.
        game::SetGamePausedFlag(false);
        // Catches the windows that the game makes active, so tests can look at their type. The
        // sink captures the fixture, which is why TearDown has to remove it.
        game::SetActiveWindowSink([this](const kw::core::GuiWindowHandle& w) { activated.push_back(w); });
    }
    void TearDown() override {
        game::SetActiveWindowSink(nullptr);
        game::SetGamePausedFlag(false);
        CProfileManager::DestroyInstanceForTests();
    }
    // Path of the current profile's saved game; the backup is the same path with ".bp" added. It
    // uses EXPECT because GoogleTest's ASSERT macros can't be used in a function that returns a
    // value.
    fs::path SavePath() const {
        char16_t path[512];
        CProfileManager& profiles = *CProfileManager::GetInstance();
        EXPECT_TRUE(profiles.GetSavePath(profiles.GetCurrentProfile(), path, 512));
        return fs::path(kw::core::WideToUtf8(path));
    }
    // The handle shares ownership of the window, while the data and the audio belong to the
    // fixture. Windows held in a test's local variables are let go before those members are
    // destroyed.
    boost::intrusive_ptr<CGameWindow> NewWindow() { return new CGameWindow(&data, &audio); }

    fs::path folder;
    qe::CQuestData data;
    RecordingAudio audio;
    std::vector<kw::core::GuiWindowHandle> activated;
};

TEST_F(GameWindowTest, NewGameOpensTheMainSceneWritesTheSaveAndALoadFillsTheSameBytes) {
    boost::intrusive_ptr<CGameWindow> first = NewWindow();
    EXPECT_EQ(game::GetGameWindow(), first.get());
    ASSERT_TRUE(first->NewGame());
    ASSERT_NE(first->GetQuestWorld(), nullptr);
    EXPECT_EQ(first->GetSceneStack().GetTopView().GetScene()->GetName(), kw::core::CFixedString("hall"));
    ASSERT_TRUE(fs::exists(SavePath())) << "the level start writes the saved game";
    EXPECT_EQ(int64_t(fs::file_size(SavePath())), int64_t(first->GetSaveSize()));
    // The file is a fixed part of 204 + 4 + 30 * 256 = 7888 bytes plus the sizes that the world
    // and the screen report. A change to either fixed number changes the save format.
    EXPECT_EQ(first->GetSaveSize(), 204 + first->GetQuestWorld()->GetSaveSize() + first->GetGameScreen().GetStateSize() +
                                        4 + 30 * 256);

    // Something to carry: an item, a close-up over the main scene. The hall
    // is seen twice, so opening it after the load counts no further visit.
    ASSERT_TRUE(first->GetGameScreen().GetInventory().AddItem(first->GetQuestWorld()->FindObject("kitchen/key"), false));
    first->GetSceneStack().OpenScene("kitchen");
    first->GetSceneStack().OpenScene("hall");
    first->GetSceneStack().OpenScene("shelf");
    // Only the shelf counts as open. Kitchen and hall replaced each other as the main scene and
    // add nothing to the count.
    ASSERT_EQ(first->GetSceneStack().GetOpenCount(), 1);
    // SaveState fills the buffer and WriteSaveFile puts it on disk, so the order matters: the
    // other way round, the file would lack the item just added.
    first->SaveState();
    first->WriteSaveFile();
    std::string written = kw::test::ReadFileText(SavePath());

    // Made while the first window is still alive; the newest window becomes the registered one.
    boost::intrusive_ptr<CGameWindow> second = NewWindow();
    EXPECT_EQ(game::GetGameWindow(), second.get());
    ASSERT_EQ(second->LoadSavedGame(), game::LoadResult::Loaded);
    EXPECT_TRUE(second->IsStarted());
    EXPECT_EQ(second->GetSceneStack().GetOpenCount(), 0) << "the main scene only";
    EXPECT_EQ(second->GetGameScreen().GetInventory().GetItemCount(), 1);
    second->SaveState();
    ASSERT_TRUE(second->GetSavedGame().IsFilled());
    std::string refilled(reinterpret_cast<const char*>(second->GetSavedGame().GetBuffer()),
                         size_t(second->GetSavedGame().GetBufferSize()));
    // Equal sizes are required before the loop, which uses one index for both strings.
    ASSERT_EQ(refilled.size(), written.size());
    size_t differs = 0;
    while (differs < written.size() && written[differs] == refilled[differs]) ++differs;
    // Comparing an index instead of the strings makes a failure name the offset of the first
    // difference rather than print two whole save images.
    EXPECT_EQ(differs, written.size()) << "the first differing byte";
    // The registered window goes first and the older one after it; the registry must be empty once
    // both are gone.
    second.reset();
    first.reset();
    EXPECT_EQ(game::GetGameWindow(), nullptr) << "no game window is left dangling";
}

TEST_F(GameWindowTest, AMissingSaveIsToldFromADamagedOneAndADamagedOneIsNeverReplaced) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    EXPECT_EQ(window->LoadSavedGame(), game::LoadResult::Missing);
    // A file stream does not create folders, so the parent folder must exist before the damaged
    // file can be written.
    fs::create_directories(SavePath().parent_path());
    // The temporary stream is closed at the end of the statement, so the 300 bytes are on disk
    // before the load reads them.
    std::ofstream(SavePath(), std::ios::binary) << std::string(300, 'x');
    EXPECT_EQ(window->LoadSavedGame(), game::LoadResult::Invalid);
    // Only a backup, and it is damaged too.
    fs::rename(SavePath(), fs::path(SavePath().string() + ".bp"));
    EXPECT_EQ(window->LoadSavedGame(), game::LoadResult::Invalid);
    // Nothing was written over either file, and no world came.
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(kw::test::ReadFileText(SavePath().string() + ".bp"), std::string(300, 'x'));
    EXPECT_EQ(window->GetQuestWorld(), nullptr);
}

// The main menu's play road: a missing save asks for the difficulty, a
// damaged one (and its damaged backup) shows the corrupt-profile dialog
// with both files untouched, and a good one becomes the active window.
TEST_F(GameWindowTest, PlayReportsADamagedSaveBeforeANewGameCanOverwriteIt) {
    boost::intrusive_ptr<game::CMainMenuWindow> menu(new game::CMainMenuWindow());
    menu->Play();
    // The cast gives null both for no child window and for one of another type, so this checks
    // that the right dialog is open.
    EXPECT_NE(dynamic_cast<game::CDifficultyWindow*>(menu->GetChildWindow()), nullptr) << "no save: a new game";
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(game::GetGameWindow(), nullptr) << "the window that found nothing is gone";

    const std::string damaged(1000, '\x5a');
    fs::create_directories(SavePath().parent_path());
    std::ofstream(SavePath(), std::ios::binary) << damaged;
    // The backup is one byte shorter, 999 against 1000, so copying either file over the other
    // would show in the comparisons below.
    std::ofstream(SavePath().string() + ".bp", std::ios::binary) << damaged.substr(1);
    // A fresh menu, because the first one already has the difficulty window as its child.
    boost::intrusive_ptr<game::CMainMenuWindow> again(new game::CMainMenuWindow());
    again->Play();
    ASSERT_NE(dynamic_cast<game::CCCorruptProfileDlg*>(again->GetChildWindow()), nullptr);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(kw::test::ReadFileText(SavePath()), damaged);
    EXPECT_EQ(kw::test::ReadFileText(SavePath().string() + ".bp"), damaged.substr(1));
    // Told, the player may start anew.
    again->OnEvent("corrupt_dlg_ok", nullptr);
    EXPECT_NE(dynamic_cast<game::CDifficultyWindow*>(again->GetChildWindow()), nullptr);

    // A good save is continued.
    fs::remove(SavePath());
    // The backup goes too, so the only saved game left for the last part is the one that the maker
    // window writes.
    fs::remove(SavePath().string() + ".bp");
    {
        // The window that Play opens is not handed the fixture's data. The level therefore goes
        // into the shared instance, which the maker also works on through its null data pointer.
        qe::CQuestData& shared = qe::CQuestData::GetInstance();
        ASSERT_TRUE(shared.CompileXmlText(kLevel));
        boost::intrusive_ptr<CGameWindow> maker(new CGameWindow(nullptr, &audio));
        // The maker is released at the closing brace. Its saved game stays on disk, and the window
        // found afterwards is the one that Play made.
        ASSERT_TRUE(maker->NewGame());
    }
    boost::intrusive_ptr<game::CMainMenuWindow> third(new game::CMainMenuWindow());
    third->Play();
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_NE(dynamic_cast<CGameWindow*>(activated[0].get()), nullptr);
    EXPECT_EQ(third->GetChildWindow(), nullptr);
    // Lets go of the continued game window before the shared data it was built from is freed in
    // the next line.
    activated.clear();
    qe::CQuestData::GetInstance().Free();
}

// After the level is complete the menu button leads to the main menu on
// both its paths; the widget path must not open the options on the way
// (their pause would freeze the next game).
TEST_F(GameWindowTest, MenuButtonAfterTheLastLevelReturnsToTheMenuWithoutPausingTheGame) {
    // Both ways a press can arrive are tried: as an event carrying the button widget, and as a
    // plain child event without one.
    for (bool widgetPath : {false, true}) {
        boost::intrusive_ptr<CGameWindow> window = NewWindow();
        ASSERT_TRUE(window->NewGame());
        window->CompleteLevel();
        EXPECT_EQ(window->GetGameScreen().GetMode(), 6);
        // Drops what the new game, the level's end and the previous pass activated, so the count
        // of 1 below belongs to this press alone.
        activated.clear();
        if (widgetPath) {
            // The window tells the button by its name, so a bare widget called menu_button is
            // enough.
            boost::intrusive_ptr<kw::gui::CWidget> button(new kw::gui::CWidget(kw::core::CFixedString("menu_button"), 0, 0));
            window->OnEvent("pressed", button.get());
        } else {
            window->OnChildEvent("pressed");
        }
        EXPECT_FALSE(game::GetGamePausedFlag()) << widgetPath;
        EXPECT_EQ(window->GetChildWindow(), nullptr) << widgetPath;
        // The game window marks itself for removal, while the local handle keeps it alive for
        // these checks.
        EXPECT_TRUE(window->GetFlags() & kw::gui::kWidgetRemoved);
        ASSERT_EQ(activated.size(), 1u);
        EXPECT_NE(dynamic_cast<game::CMainMenuWindow*>(activated[0].get()), nullptr);
    }
    // During play the button opens the options.
    boost::intrusive_ptr<CGameWindow> playing = NewWindow();
    ASSERT_TRUE(playing->NewGame());
    boost::intrusive_ptr<kw::gui::CWidget> button(new kw::gui::CWidget(kw::core::CFixedString("menu_button"), 0, 0));
    playing->OnEvent("pressed", button.get());
    EXPECT_NE(dynamic_cast<game::COptionsWindow*>(playing->GetChildWindow()), nullptr);
    EXPECT_FALSE(playing->GetFlags() & kw::gui::kWidgetRemoved);
}

// A failed load leaves a started window without a world: every frame,
// click, move and key is safe, and continuing after the credits goes back
// to the main menu.
TEST_F(GameWindowTest, AFailedLoadFallsBackToTheMenuAndAWindowWithoutWorldIsSafe) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    // No game was ever saved in this test, so the load fails. The window still counts as started
    // and goes on receiving frames and input.
    ASSERT_FALSE(window->LoadGame());
    ASSERT_TRUE(window->IsStarted());
    ASSERT_EQ(window->GetQuestWorld(), nullptr);
    for (int i = 0; i < 3; ++i) window->Update();
    window->OnMouseDown({500, 400}, 0, 0, false);
    window->OnMouseMove({500, 400}, 0, false);
    window->OnKeyDown(10015, 0, 0, false);
    window->SaveState();
    // Without a world there is nothing to save, and the buffer stays unfilled, so no empty state
    // can pass for a saved game.
    EXPECT_FALSE(window->GetSavedGame().IsFilled());
    window->StartCredits(true);
    window->Update();
    window->OpenOptions();

    // The window is let go first, so continuing starts without a registered game window and has to
    // try the load itself. With no saved game it ends at the main menu.
    window.reset();
    game::ContinueSavedGame();
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_NE(dynamic_cast<game::CMainMenuWindow*>(activated[0].get()), nullptr);
}

TEST_F(GameWindowTest, RightClicksAndBroadcastPressesNeverReachThePanels) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    ASSERT_TRUE(window->NewGame());
    std::vector<std::string> log;
    g_Log = &log;
    RecordingPanel menu("menu");
    // Only this slot is replaced. The window's other panels write no log, so the log holds the
    // menu's calls and nothing else.
    window->GetGameScreen().SetPanel(PanelId::MenuButton, &menu);
    EXPECT_FALSE(window->OnMouseDown({100, 100}, 1, 0, false));
    EXPECT_FALSE(window->OnMouseDown({100, 100}, 0, 0, true));
    EXPECT_TRUE(log.empty());
    // The same spot with the plain button and no broadcast does reach the panel, so the empty log
    // above is due to the filters and not to the position.
    window->OnMouseDown({100, 100}, 0, 0, false);
    EXPECT_EQ(log, std::vector<std::string>{"menu.click"});
    g_Log = nullptr;
}

TEST_F(GameWindowTest, LightAndHiddenObjectSceneObjectsShowOnlyOnComfortDifficulty) {
    for (unsigned difficulty : {0u, 1u}) {
        // The difficulty is set before the level starts, and each pass uses a new window, so the
        // objects get their alpha from a fresh start.
        CProfileManager::GetInstance()->SetDifficulty(difficulty);
        boost::intrusive_ptr<CGameWindow> window = NewWindow();
        ASSERT_TRUE(window->NewGame());
        float expected = difficulty == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(window->GetQuestWorld()->FindObject("hall/light_beam")->GetAlpha(), expected);
        EXPECT_EQ(window->GetQuestWorld()->FindObject("hall/HOG_box")->GetAlpha(), expected);
        // The lamp keeps -1 on both difficulties: only objects of the two special kinds have their
        // alpha set, not everything in the scene.
        EXPECT_EQ(window->GetQuestWorld()->FindObject("hall/lamp")->GetAlpha(), -1.0f);
    }
}

// "take" with one argument: the object of the command's scene.
std::string TakeLeaf(const char* object) {
    kw::core::CByteWriter w;
    // Field order matters, since the command reads these bytes in place: size, kind, command name,
    // argument count, then the argument's name and value.
    w.WriteI32(int32_t(qe::scripts::kLeafSize));
    w.WriteI32(qe::scripts::kLeaf);
    w.WriteFixedString(kw::core::CFixedString("take"));
    // The argument count must match the number of name and value pairs written after it, here one.
    w.WriteU32(1);
    w.WriteFixedString(kw::core::CFixedString("object"));
    w.WriteFixedString(kw::core::CFixedString(object));
    return w.Buffer();
}

// A full inventory refuses the item: it stays in its scene instead of
// vanishing from both.
TEST_F(GameWindowTest, TakeIntoAFullInventoryLeavesTheObjectInItsScene) {
    // Message boxes are switched off so that none can hold up the run, and switched on again at
    // the end because the setting outlives this test.
    kw::core::SetMessageBoxesSuppressed(true);
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    ASSERT_TRUE(window->NewGame());
    qe::CScene* kitchen = window->GetQuestWorld()->FindScene("kitchen");
    qe::CSceneObject* key = window->GetQuestWorld()->FindObject("kitchen/key");
    game::CInventory& inventory = window->GetGameScreen().GetInventory();
    std::string leaf = TakeLeaf("key");
    // The view only points into the bytes of leaf, so the string must outlive both commands built
    // from it.
    qe::scripts::CommandView view{reinterpret_cast<const uint8_t*>(leaf.data())};

    // The same door fills every cell: the inventory accepts duplicates, and the key stays free for
    // the take.
    for (int i = 0; i < game::CInventory::kCellCount; ++i)
        ASSERT_TRUE(inventory.AddItem(window->GetQuestWorld()->FindObject("kitchen/door"), false));
    // The command does its work in the constructor. It is finished at once even when refused, so a
    // full inventory can't hold up a script.
    game::CTakeCommand refused(view, kitchen, window.get());
    EXPECT_TRUE(refused.IsFinished());
    EXPECT_FALSE(key->HasFlags(qe::CSceneObject::kHidden)) << "the take failed visibly";
    EXPECT_EQ(inventory.GetItemCount(), game::CInventory::kCellCount);

    // The same bytes succeed after the reset, which shows that the full inventory was the only
    // reason for the refusal.
    inventory.Reset();
    game::CTakeCommand taken(view, kitchen, window.get());
    EXPECT_TRUE(key->HasFlags(qe::CSceneObject::kHidden));
    ASSERT_EQ(inventory.GetItemCount(), 1);
    EXPECT_EQ(inventory.GetItem(0), key);
    kw::core::SetMessageBoxesSuppressed(false);
}

// An item used on nothing is let go with one of the lines 215 to 218.
TEST_F(GameWindowTest, AHeldItemUsedOnNothingIsReleasedWithOneOfFourLines) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    ASSERT_TRUE(window->NewGame());
    std::vector<std::string> log;
    g_Log = &log;
    RecordingPanel bubble("bubble");
    window->GetGameScreen().SetPanel(PanelId::SayBubble, &bubble);
    // A fixed random value makes the line predictable: 215 + 6 % 4 = 217.
    window->SetRandomSource([] { return 6u; });
    game::CHeldItem& held = window->GetGameScreen().GetHeldItem();
    ASSERT_TRUE(held.Take(window->GetQuestWorld()->FindObject("hall/cup"), true));
    // The press misses the cup's own spot and every taker, so it returns false although the item
    // was let go.
    EXPECT_FALSE(window->OnMouseDown({300, 300}, 0, 0, false));
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_FALSE(window->GetQuestWorld()->FindObject("hall/cup")->HasFlags(qe::CSceneObject::kHidden))
        << "shown in its scene again";
    // The bubble is offered the click first. Only when nobody has used the item does it get the
    // line to say.
    EXPECT_EQ(log, (std::vector<std::string>{"bubble.click", "bubble.say 217"}));
    log.clear();
    window->OnMouseDown({300, 300}, 0, 0, false);
    EXPECT_EQ(log, std::vector<std::string>{"bubble.click"}) << "nothing held: nothing said";
    g_Log = nullptr;
}

// The next level replaces the world under the scene stack: the views of
// the old level's scenes and the item on the cursor are let go before that
// world goes.
TEST_F(GameWindowTest, StartingTheNextLevelLetsGoOfTheOldLevelsScenes) {
    // Declared before the window and so destroyed after it, since the window works on this data
    // instead of the fixture's.
    qe::CQuestData two;
    ASSERT_TRUE(two.CompileXmlText(
        "<q><Structure><level id=\"One\"><scene id=\"Bedroom\" guid=\"B\" flags=\"1\"/>"
        "<scene id=\"desk\" guid=\"D\" flags=\"2\" size=\"400 300\"/></level>"
        "<level id=\"Two\"><scene id=\"Gallery\" guid=\"G\" flags=\"1\"/></level></Structure>"
        "<scene_content guid=\"B\"><objects><image id=\"cup\" guid=\"CU\" image_id=\"obj_coin\" size=\"10 10\"/>"
        "</objects></scene_content></q>"));
    boost::intrusive_ptr<CGameWindow> window(new CGameWindow(&two, &audio));
    ASSERT_TRUE(window->NewGame());
    window->GetSceneStack().OpenScene("desk");
    ASSERT_EQ(window->GetSceneStack().GetOpenCount(), 1);
    // The item comes from the Bedroom, so without the release the cursor would hold an object of a
    // world that no longer exists.
    ASSERT_TRUE(window->GetGameScreen().GetHeldItem().Take(window->GetQuestWorld()->FindObject("Bedroom/cup"), true));
    ASSERT_TRUE(window->StartLevel(two.GetLevel(1), nullptr));
    EXPECT_TRUE(window->GetGameScreen().GetHeldItem().IsEmpty());
    // A press right after the change goes through the cursor and the scene stack, where a leftover
    // pointer into the old world would be used.
    window->OnMouseDown({300, 300}, 0, 0, false);
    EXPECT_EQ(window->GetQuestWorld()->GetName(), kw::core::CFixedString("Two"));
    EXPECT_EQ(window->GetSceneStack().GetOpenCount(), 0);
    EXPECT_EQ(window->GetSceneStack().GetTopView().GetScene()->GetName(), kw::core::CFixedString("Gallery"));
    // Bedroom and Gallery share their music: it plays on, the ambience follows the room.
    int music = 0;
    // Adds 1 for each start of this track. Both levels together must give 1, since a restart at
    // the level change would give 2.
    for (const std::string& p : audio.played) music += p == "music:corvia_dream_music";
    EXPECT_EQ(music, 1);
    EXPECT_EQ(audio.played.back(), "music:Gallery_back_15");
}

// No hint anywhere: every close-up is closed on the way, the button stays
// ready and nothing plays.
TEST_F(GameWindowTest, AHintSearchWithoutTargetClosesTheCloseUpsAndLeavesTheButtonReady) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    ASSERT_TRUE(window->NewGame());
    window->GetSceneStack().OpenScene("shelf");
    ASSERT_EQ(window->GetSceneStack().GetOpenCount(), 1);
    // Forgets the sounds of the level start and of the close-up, so only those of the hint search
    // are checked.
    audio.played.clear();
    EXPECT_TRUE(window->OnMouseDown({970, 700}, 0, 0, false)) << "the hint button takes the click";
    EXPECT_EQ(window->GetSceneStack().GetOpenCount(), 0);
    // The button is not used up by a search that finds nothing, so the player can press it again
    // at once.
    EXPECT_EQ(window->GetGameScreen().GetHintButton().GetState(), game::CHintButton::kReady);
    EXPECT_EQ(window->GetGameScreen().GetHintTarget(), nullptr);
    for (const std::string& p : audio.played) EXPECT_NE(p, "sound:hint_use");
}

// Frames of a fixed length.
class SteppedGameWindow : public CGameWindow {
public:
    SteppedGameWindow(const qe::CQuestData* data, game::CGameAudio* audio) : CGameWindow(data, audio) {}
    // A whole second per frame, in milliseconds, so the number of Update calls equals the seconds
    // of game time.
    int32_t GetFrameDelta() const override { return 1000; }
};

// The saved game is written again once 15 s of game time have run out,
// and not while the options pause the game.
TEST_F(GameWindowTest, TheAutosaveWritesWhenItsFifteenSecondsRanOutOutsideThePause) {
    boost::intrusive_ptr<CGameWindow> window(new SteppedGameWindow(&data, &audio));
    ASSERT_TRUE(window->NewGame());
    // NewGame has already written a save. With that file removed, its return can only come from
    // the autosave.
    fs::remove(SavePath());
    game::SetGamePausedFlag(true);
    // Twenty seconds would be more than enough for the autosave, so the missing file shows that
    // paused frames don't run the timer.
    for (int i = 0; i < 20; ++i) window->Update();
    EXPECT_FALSE(fs::exists(SavePath())) << "paused";
    game::SetGamePausedFlag(false);
    // 14 * 1000 = 14000 ms, still short of the 15000 ms interval. If the paused frames had
    // counted, the file would already be there.
    for (int i = 0; i < 14; ++i) window->Update();
    EXPECT_FALSE(fs::exists(SavePath()));
    window->Update();
    EXPECT_TRUE(fs::exists(SavePath())) << "the fifteenth second";
    // Writing sets the countdown back to the full interval, so the next save is again 15 seconds
    // away.
    EXPECT_EQ(window->GetAutosave().GetCountdown(), game::CAutosaveTimer::kIntervalMs);
}

// The end of the level: the credits start, and from then on each frame
// runs only the credits while clicks and moves no longer reach the scenes.
TEST_F(GameWindowTest, AfterTheLevelEndsEachFrameRunsOnlyTheCredits) {
    boost::intrusive_ptr<CGameWindow> window = NewWindow();
    ASSERT_TRUE(window->NewGame());
    RecordedScreen recorded;  // for its panels and log
    // The slots are swapped after NewGame, so its calls stay out of the log, and before
    // CompleteLevel, whose credits start has to be in it.
    for (int i = 0; i < game::kPanelCount; ++i) window->GetGameScreen().SetPanel(PanelId(i), &recorded.panels[i]);
    window->CompleteLevel();
    // Logged without "continue": the credits after the last level are not the kind that goes back
    // to the game.
    EXPECT_EQ(recorded.Joined(), "credits.start");
    EXPECT_TRUE(CProfileManager::GetInstance()->GetEndGame());
    recorded.log.clear();
    window->Update();
    EXPECT_EQ(recorded.Joined(), "credits.resume credits.update");
    recorded.log.clear();
    EXPECT_FALSE(window->OnMouseDown({300, 300}, 0, 0, false));
    EXPECT_EQ(recorded.Joined(), "credits.click tutorial.allowed credits.click");
    // The recorded panels were declared after the window and die before it, so the slots are
    // emptied first to leave the window no pointers to them.
    for (int i = 0; i < game::kPanelCount; ++i) window->GetGameScreen().SetPanel(PanelId(i), nullptr);
}

}  // namespace
