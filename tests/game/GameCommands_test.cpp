// The game's script commands, each built from a block of a scripted level
// played in a real game window: one table of keyword and arguments, the
// effect on the window's panels, scenes and objects, and the frame the
// command finishes in (0: in its constructor).

#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "core/TextConvert.h"
#include "quest/Block.h"
#include "quest/QuestWorld.h"
#include "../core/TestFolder.h"
#include "../quest/ScriptTestSupport.h"

#include <functional>

namespace {

using game::CGameWindow;
using game::PanelId;
using qe::CSceneObject;

// Records what the commands hand to the screen's panels.
struct Panel : game::CGamePanel {
    // Build points all three panels at the fixture's one vector, so calls to different panels land
    // in a single list in the order they were made.
    std::vector<std::string>* log = nullptr;
    // Stands in for the replica window being open: ShowLines sets it, and the test body clears it
    // to act as the player closing the window.
    bool shown = false;
    void Say(int id) override { log->push_back("say " + std::to_string(id)); }
    void ShowAt(int id, int x, int y) override {
        log->push_back("bubble " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void ShowLines(const char* numbers, const char* pictures) override {
        log->push_back(std::string("lines ") + numbers + " / " + pictures);
        shown = true;
    }
    bool IsShown() const override { return shown; }
    void AddEntry(const char* note, const char* tab) override { log->push_back(std::string("note ") + note + " " + tab); }
};

// Declared ahead because the callbacks in CommandCase take a Fixture&, while Fixture itself is
// defined further down.
class Fixture;
// One row of the table. The name also becomes the test's suffix, so it has to be unique and made
// of letters and digits.
struct CommandCase {
    const char* name;
    const char* command;  // the command element
    // Runs once the level is built and before the command is created, to bring the game into the
    // state the case needs. Null when the fresh level will do.
    std::function<void(Fixture&)> before;
    // Runs after the last update, so it sees the state the command left behind. Null when the
    // finishing frame is all the case tests.
    std::function<void(Fixture&)> check;
    int finishFrame;      // -1: not finished after 5 updates
    // The default of 0 matches no update, since they are counted from 1.
    int hideLinesAt = 0;  // the replica window closes before this update
};

// GoogleTest finds this by argument lookup when it prints the parameter; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class Fixture : public qe::test::ScriptTest {
public:
    // Returns void because the ASSERT macros can only leave a void function. A failure here ends
    // just this call, so the caller has to check for it.
    void Build(const std::string& command) {
        // The two areas serve as things to take, toggle and remove. The two images are for the
        // cursor cases: coin is the item taken and badge the picture shown in its place.
        std::string hall = qe::test::Area("key", 0) + qe::test::Area("lamp", 200) +
                           "<image id=\"coin\" guid=\"CG\" image_id=\"none\" offset=\"10 10\" size=\"8 8\"/>" +
                           "<image id=\"badge\" guid=\"BG\" image_id=\"none\" offset=\"10 10\" size=\"8 8\"/>";
        // The command goes into the text as it is, so it must be well-formed XML. It becomes the
        // only command of Hall's only script block, which is where Create looks for it.
        std::string doc = "<quest><Structure><level id=\"L\">"
                          "<scene id=\"Hall\" guid=\"H\" size=\"1024 768\" work_area=\"0 0 1024 768\" flags=\"1\"/>"
                          "<scene id=\"Bedroom\" guid=\"B\" size=\"1024 768\" work_area=\"0 0 1024 768\" flags=\"0\"/>"
                          "<scene id=\"HOG_Hall\" guid=\"O\" size=\"1024 768\" work_area=\"0 0 1024 768\" flags=\"0\"/>"
                          "<scene id=\"Shelf\" guid=\"S\" size=\"400 300\" work_area=\"0 0 400 300\" flags=\"2\"/>"
                          "</level></Structure><scene_content guid=\"H\"><objects>" +
                          hall + "</objects><scripts><auto_action_block guid=\"T\"><commands>" + command +
                          "</commands></auto_action_block></scripts></scene_content>"
                          "<scene_content guid=\"B\"><objects>" +
                          qe::test::Area("chest", 0) + "</objects></scene_content></quest>";
        // The same text is compiled twice, once into the quest data and once into the script data.
        // Both come before NewGame, so that the world it starts is the one described here.
        ASSERT_TRUE(qe::CQuestData::GetInstance().CompileXmlText(doc));
        kw::core::CSettings settings;
        ASSERT_TRUE(settings.ParseXmlString(qe::test::kProlog + doc));
        ASSERT_TRUE(qe::scripts::CScriptData::Instance().Compile(settings));
        window = new CGameWindow();
        ASSERT_TRUE(window->NewGame());
        // The log is set before the panels are handed to the screen, so no call can reach a panel
        // whose log is still null.
        for (Panel* p : {&replica, &bubble, &notes}) {
            p->log = &log;
        }
        Screen().SetPanel(PanelId::Replica, &replica);
        Screen().SetPanel(PanelId::SayBubble, &bubble);
        Screen().SetPanel(PanelId::Notepad, &notes);
    }
    // Takes the block that Build wrote, which is block 0 of Hall's script, and makes the command
    // from its layout tree. The scene passed along is Hall, and unqualified names such as 'lamp'
    // are found there.
    qe::scripts::CommandPtr Create() {
        qe::scripts::CSceneScript* script =
            static_cast<qe::scripts::CQuestScript&>(window->GetQuestWorld()->GetScript()).FindSceneScript("Hall");
        auto tree = qe::scripts::GetAutoActionLayout(script->GetBlock(0)->GetRecord()).tree;
        return qe::scripts::CreateCommand(tree, Hall(), window.get());
    }
    qe::CScene* Hall() { return window->GetQuestWorld()->FindScene("Hall"); }
    CSceneObject* Object(const char* name) { return window->GetQuestWorld()->FindObject(name); }
    game::CGameScreen& Screen() { return window->GetGameScreen(); }
    // Returned as a std::string so that EXPECT_EQ against a literal compares the text and not two
    // pointers.
    std::string Top() { return window->GetSceneStack().GetTopView().GetScene()->GetName().c_str(); }
    // Joins the recorded message boxes, each closed by a semicolon, so one comparison checks both
    // their text and their number. An empty result means that no box was shown.
    std::string Boxes() {
        std::string s;
        for (const auto& b : qe::test::g_Boxes) s += b + ";";
        return s;
    }

    // Declared before the panels and so destroyed after them, although its screen is given their
    // addresses. TearDown therefore releases it by hand while the panels still exist.
    boost::intrusive_ptr<CGameWindow> window;
    Panel replica, bubble, notes;
    std::vector<std::string> log;
};

class GameCommands : public Fixture, public ::testing::WithParamInterface<CommandCase> {
protected:
    void SetUp() override {
        Fixture::SetUp();
        folder = kw::test::MakeTestFolder() / "saves";
        // The manager is a single shared instance, so one left by an earlier test is dropped first
        // and each case starts with its own saves folder and one new profile.
        game::CProfileManager::DestroyInstanceForTests();
        game::CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
        profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
        // The castle note case depends on this difficulty: its question is asked on comfort.
        profiles.SetDifficulty(0);
        game::RegisterGameCommands();
    }
    void TearDown() override {
        // Comes first, while the panels and the profile manager that the window may still use are
        // alive.
        window.reset();
        game::CProfileManager::DestroyInstanceForTests();
        Fixture::TearDown();
    }
    std::filesystem::path folder;
};

using Log = std::vector<std::string>;

// The last numbers of a row are finishFrame and, if given, hideLinesAt. In the first row both are
// 2: update 1 runs with the replica panel open and must not finish the command, then the panel
// closes and update 2 must finish it.
const CommandCase kCases[] = {
    {"DialogShowsTheLinesAndWaitsForTheReplicaWindow", "<dialog a=\"hero wife\" b=\"11 12\"/>", nullptr,
     [](Fixture& f) { EXPECT_EQ(f.log, Log{"lines 11 12 / hero wife"}); }, 2, 2},
    {"DialogWithOneArgumentShowsNothing", "<dialog b=\"11 12\"/>", nullptr, [](Fixture& f) { EXPECT_TRUE(f.log.empty()); },
     0},
    {"TakePutsTheObjectIntoTheInventoryAndHidesIt", "<take object=\"key\"/>", nullptr,
     [](Fixture& f) {
         // The inventory holds the scene's own object, not a copy. It stays in the scene with the
         // hidden flag, so it can still be found by name.
         EXPECT_EQ(f.Screen().GetInventory().GetItem(0), f.Object("Hall/key"));
         EXPECT_TRUE(f.Object("Hall/key")->HasFlags(CSceneObject::kHidden));
     },
     0},
    {"TakeWithAFullInventoryLeavesTheObjectInView", "<take object=\"key\"/>",
     [](Fixture& f) {
         // The same lamp fills every cell, which works because the inventory accepts an object it
         // already holds.
         for (int i = 0; i < game::CInventory::kCellCount; ++i) f.Screen().GetInventory().AddItem(f.Object("Hall/lamp"), false);
         qe::test::g_Boxes.clear();
     },
     [](Fixture& f) {
         // Hiding has to depend on the inventory accepting the item; otherwise the player would
         // lose it for good.
         EXPECT_TRUE(f.Object("Hall/key")->IsVisible()) << "the object vanished without reaching the inventory";
         EXPECT_EQ(f.Screen().GetInventory().GetItemCount(), game::CInventory::kCellCount);
     },
     0},
    {"TakeOfAMissingObjectSaysSo", "<take object=\"nope\"/>", nullptr,
     [](Fixture& f) { EXPECT_EQ(f.Boxes(), "Error|Object not found 'nope'.;"); }, 0},
    {"TakeWithTwoArgumentsDoesNothingAndSaysNothing", "<take a=\"key\" b=\"lamp\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Screen().GetInventory().GetItemCount(), 0);
         EXPECT_EQ(f.Boxes(), "");
     },
     0},
    {"SayBubbleShowsTheTextAtThePoint", "<say_bubble a=\"7\" b=\"100\" c=\"2x00\"/>", nullptr,
     [](Fixture& f) { EXPECT_EQ(f.log, Log{"bubble 7 100 2"}) << "numbers read up to the first other character"; }, 0},
    {"SayShowsTheText", "<say text=\"9\"/>", nullptr, [](Fixture& f) { EXPECT_EQ(f.log, Log{"say 9"}); }, 0},
    {"AddNoteGivesTheNoteToTheNotesTab", "<add_note id=\"note_tower\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.log, Log{"note note_tower notes"});
         // An ordinary note must not bring up the question that the castle note in the next case
         // does.
         EXPECT_EQ(f.window->GetChildWindow(), nullptr);
     },
     0},
    {"AddNoteCastleAsksTheTutorialModeQuestion", "<add_note id=\"note_castle\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.log, Log{"note note_castle notes"});
         EXPECT_NE(f.window->GetChildWindow(), nullptr) << "the tutorial-mode question on comfort difficulty";
     },
     0},
    {"HogToggleFlipsTheInactiveMark", "<hog_toggle a=\"Hall/lamp\" b=\"x\"/>", nullptr,
     [](Fixture& f) { EXPECT_TRUE(f.Object("Hall/lamp")->HasFlags(CSceneObject::kInactive)); }, 0},
    {"HogToggleOfAnInactiveObjectMakesItActive", "<hog_toggle a=\"lamp\"/>",
     [](Fixture& f) { f.Object("Hall/lamp")->AddFlags(CSceneObject::kInactive); },
     [](Fixture& f) { EXPECT_FALSE(f.Object("Hall/lamp")->HasFlags(CSceneObject::kInactive)); }, 0},
    {"CutSceneFinishesOnceNothingPlays", "<cut_scene id=\"intro\"/>", nullptr, nullptr, 1},
    {"RemoveTakesTheItemOutOfTheInventory", "<remove object=\"Bedroom/chest\"/>",
     [](Fixture& f) { f.Screen().GetInventory().AddItem(f.Object("Bedroom/chest"), false); },
     [](Fixture& f) {
         EXPECT_EQ(f.Screen().GetInventory().GetItemCount(), 0);
         EXPECT_EQ(f.Boxes(), "");
     },
     0},
    {"RemoveDropsAHeldItemWithoutAWarning", "<remove object=\"coin\"/>",
     [](Fixture& f) { ASSERT_TRUE(f.Screen().GetHeldItem().Set(f.Object("Hall/coin"), f.Object("Hall/coin"), true)); },
     [](Fixture& f) {
         // The coin is only on the cursor here, never in the inventory, so the missing warning
         // shows that remove looks in both places before it complains.
         EXPECT_TRUE(f.Screen().GetHeldItem().IsEmpty());
         EXPECT_EQ(f.Boxes(), "");
     },
     0},
    {"RemoveOfAnItemNobodyHoldsWarns", "<remove object=\"lamp\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Boxes(), "Warning|Remove command failed. Object 'lamp' is not in inventory or cursor.;");
     },
     0},
    {"OpenSceneUnlocksItsMapEntryAndOpensIt", "<open_scene scene=\"Bedroom\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Top(), "Bedroom");
         EXPECT_EQ(f.Screen().GetMap().GetLocation(0).state, game::CMap::kNew);
         // The state and the mark are separate fields: opening the room has to change the
         // location's state and also flag it as new.
         EXPECT_TRUE(f.Screen().GetMap().GetLocation(0).newMark) << "marked new again after the others were seen";
     },
     0},
    {"OpenSceneOfAHiddenObjectSceneLeavesTheMapAlone", "<open_scene scene=\"HOG_Hall\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Top(), "HOG_Hall");
         // The start location is open from the beginning; every other stays locked.
         for (int i = 1; i < game::CMap::kLocationCount; ++i)
             EXPECT_EQ(f.Screen().GetMap().GetLocation(i).state, game::CMap::kLocked) << i;
         // Location 0 is the one the Bedroom case finds marked, so the missing mark here shows
         // that the hidden-object scene did not touch it.
         EXPECT_FALSE(f.Screen().GetMap().GetLocation(0).newMark);
     },
     0},
    {"CloseMinisceneClosesTheCloseUp", "<close_miniscene scene=\"Shelf\"/>",
     [](Fixture& f) {
         f.window->GetSceneStack().OpenScene("Shelf");
         // The count covers close-ups and leaves out the room beneath them: Shelf over Hall gives
         // 1, and closing it gives 0.
         ASSERT_EQ(f.window->GetSceneStack().GetOpenCount(), 1);
     },
     [](Fixture& f) { EXPECT_EQ(f.window->GetSceneStack().GetOpenCount(), 0); }, 0},
    {"CompleteLevelEndsTheLevel", "<complete_level/>", nullptr,
     [](Fixture& f) { EXPECT_TRUE(f.window->IsLevelComplete()); }, 0},
    {"TakeToCursorWithoutAPictureShowsTheTakenObject", "<take_to_cursor a=\"\" b=\"coin\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Screen().GetHeldItem().GetObject(), f.Object("Hall/coin"));
         // The held item keeps the object taken and the object drawn apart. With an empty first
         // argument they are the same; the next case gives badge as the picture and the two
         // differ.
         EXPECT_EQ(f.Screen().GetHeldItem().GetShownObject(), f.Object("Hall/coin"));
         EXPECT_TRUE(f.Object("Hall/coin")->HasFlags(CSceneObject::kHidden));
     },
     0},
    {"TakeToCursorShowsTheGivenPicture", "<take_to_cursor a=\"badge\" b=\"coin\"/>", nullptr,
     [](Fixture& f) { EXPECT_EQ(f.Screen().GetHeldItem().GetShownObject(), f.Object("Hall/badge")); }, 0},
    {"TakeToCursorOfAMissingObjectSaysSo", "<take_to_cursor a=\"ghost\" b=\"coin\"/>", nullptr,
     [](Fixture& f) {
         EXPECT_EQ(f.Boxes(), "Error|Object not found 'ghost'.;");
         // The coin exists and only the picture is missing, yet nothing may be taken: a failed
         // lookup of either name must leave the cursor empty.
         EXPECT_TRUE(f.Screen().GetHeldItem().IsEmpty());
     },
     0},
    {"CloseCaptureCapturesThePortal", "<close_capture n=\"2\"/>", nullptr,
     [](Fixture& f) { EXPECT_TRUE(f.Screen().GetMap().GetPortal(2).captured); }, 0},
    {"TeaFinishesAtOnce", "<tea/>", nullptr, nullptr, 0},
    {"SayBubbleWithTwoArgumentsShowsNothing", "<say_bubble a=\"7\" b=\"100\"/>", nullptr,
     [](Fixture& f) { EXPECT_TRUE(f.log.empty()); }, 0},
    {"OpenSceneWithTwoArgumentsOpensNothing", "<open_scene a=\"Bedroom\" b=\"Shelf\"/>", nullptr,
     [](Fixture& f) {
         // Hall is the scene a new game starts in, so finding it on top means no scene was opened.
         EXPECT_EQ(f.Top(), "Hall");
         EXPECT_EQ(f.Boxes(), "");
     },
     0},
    {"HogToggleWithoutArgumentsTouchesNothing", "<hog_toggle/>", nullptr,
     [](Fixture& f) { EXPECT_FALSE(f.Object("Hall/lamp")->HasFlags(CSceneObject::kInactive)); }, 0},
    {"RemoveWithoutArgumentsSaysNothing", "<remove/>", nullptr, [](Fixture& f) { EXPECT_EQ(f.Boxes(), ""); }, 0},
};

TEST_P(GameCommands, EffectAndFinishFrame) {
    const CommandCase& c = GetParam();
    // A failed ASSERT inside Build leaves only Build, so this macro is needed to stop the test
    // before it uses a half-built window.
    ASSERT_NO_FATAL_FAILURE(Build(c.command));
    // Drops messages raised while the level was built, so that the checks see those of the
    // preparation and the command alone.
    qe::test::g_Boxes.clear();
    if (c.before) c.before(*this);
    qe::scripts::CommandPtr command = Create();
    ASSERT_TRUE(command) << Boxes();
    // A command that is finished as soon as it is created counts as frame 0 and is never updated.
    int frame = command->IsFinished() ? 0 : -1;
    // Stops at the first finished update, so a finished command is not updated again. If all five
    // pass without an end, frame stays -1.
    for (int i = 1; i <= 5 && frame < 0; ++i) {
        // Done before the update of the same number, so that update is the first to see the window
        // closed.
        if (i == c.hideLinesAt) replica.shown = false;
        command->Update();
        if (command->IsFinished()) frame = i;
    }
    if (c.check) c.check(*this);
    EXPECT_EQ(frame, c.finishFrame);
}

INSTANTIATE_TEST_SUITE_P(Table, GameCommands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameCommandRegistry, AllFourteenKeywordsAreRegistered) {
    // Called here as well, so the test also passes when it is run alone, without the fixture's
    // SetUp.
    game::RegisterGameCommands();
    for (const char* k : {"dialog", "take", "say_bubble", "say", "add_note", "hog_toggle", "cut_scene", "remove",
                          "open_scene", "close_miniscene", "complete_level", "take_to_cursor", "close_capture", "tea"})
        EXPECT_NE(qe::scripts::GetCommandRegistry().Find(k), nullptr) << k;
}

}  // namespace
