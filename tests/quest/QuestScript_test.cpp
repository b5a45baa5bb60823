// Blocks and scripts played by clicks and frames: each kind's reactions,
// the busy count and the idle listener, the click dispatch order, hover
// kinds, the faults of the mini-game and scene blocks, and the strongest
// check: a loaded level behaves like the one that went on playing.

#include "ScriptTestSupport.h"

#include "quest/MiniGame.h"

#include <unistd.h>

namespace {

using namespace qe;
using namespace qe::test;
using namespace qe::scripts;

// Builds levels from XML text whose record commands append to g_CommandLog, then drives them by
// clicks and frames and checks which reactions ran and in what order. The first Frame activates
// the blocks, so tests usually call it before clicking. A click returns whether something reacted;
// a reaction that needs time keeps the busy count above zero until later frames end it, and the
// idle listener is called when the count is back at zero. The log and the registries are global,
// so tests clear or replace entries that would disturb a later check.
std::string Inputs(const char* list, std::vector<const char*> guids) {
    std::string s = std::string("<") + list + ">";
    for (const char* g : guids) s += std::string("<i guid=\"") + g + "\"/>";
    return s + "</" + list + ">";
}
// A command that leaves its text in g_CommandLog when it runs, which makes the order of reactions
// visible to a test.
std::string Rec(const char* what) { return std::string("<record what=\"") + what + "\"/>"; }

// The demo-like level of these tests.
std::string DemoLevel(const std::string& extraHall = "") {
    // Taking the key (A1) opens two ways: the box accepts the key (A2) and the door is unblocked
    // (D1). A2 in turn sets off the automatic block AU and completes O1, while O2 waits for the
    // door. A2 waits two frames before it records, so tests can look at the level in the middle of
    // a reaction.
    std::string hall =
        "<action_block guid=\"A1\" object=\"key\"><correct_commands><hide object=\"key\"/></correct_commands></action_block>"
        "<action_block guid=\"A2\" object=\"box\" active_object=\"hall/key\">" +
        Inputs("condition_inputs", {"A1"}) +
        "<correct_commands><sequence><wait frames=\"2\"/>" + Rec("box opened") +
        "</sequence></correct_commands><incorrect_commands>" + Rec("box locked") +
        "</incorrect_commands><commands active_object=\"hall/pen\">" + Rec("pen on box") +
        "</commands></action_block>"
        "<scene_block guid=\"D1\" object=\"door\" scene=\"room\">" +
        Inputs("unblock_inputs", {"A1"}) +
        "</scene_block>"
        "<auto_action_block guid=\"AU\"><commands>" +
        Rec("auto") + "</commands>" + Inputs("unblock_inputs", {"A2"}) +
        "</auto_action_block>"
        "<or_block guid=\"O1\">" +
        Inputs("inputs", {"A2"}) +
        "</or_block>"
        "<or_block guid=\"O2\">" +
        Inputs("inputs", {"D1"}) + "</or_block>" +
        "<environment_block guid=\"EV\" object=\"pen\"><commands active_object=\"\">" + Rec("pen") +
        "</commands></environment_block>" + extraHall;
    // The lamp (A3) depends on O1, which lies in the other scene, so signals must cross from one
    // scene's script to another. The way back has commands both before and after the open, unlike
    // the door in the hall, which has neither.
    std::string room =
        "<scene_block guid=\"D2\" object=\"back\" scene=\"hall\"><preopen_commands>" + Rec("leaving") +
        "</preopen_commands><postopen_commands>" + Rec("back in hall") +
        "</postopen_commands></scene_block>"
        "<action_block guid=\"A3\" object=\"lamp\">" +
        Inputs("condition_inputs", {"O1"}) + "<correct_commands>" + Rec("lamp") +
        "</correct_commands></action_block>"
        "<scene_event_block guid=\"E1\" event=\"open\"><commands>" +
        Rec("room opened") + "</commands></scene_event_block>";
    // The areas are placed 200 apart so that they do not overlap and a click reaches just the
    // object it is meant for.
    return Level({{"hall", "H", "1", Area("key", 0) + Area("box", 200) + Area("door", 400) + Area("pen", 600), hall},
                  {"room", "R", "", Area("back", 0) + Area("lamp", 200), room}});
}

using Log = std::vector<std::string>;

// Follows the chain from locked to solved. Clicks that fit no block, or come too early for the
// door, are refused, while the box answers even a correct item with its incorrect commands as long
// as A1 is not done.
TEST_F(ScriptTest, DemoLevelPlaysThroughItsBlocks) {
    CScriptLevel level(DemoLevel());
    level.Frame();  // activates
    auto* a2 = static_cast<CActionBlock*>(level.Block("A2"));
    EXPECT_FALSE(a2->IsActive());
    EXPECT_TRUE(static_cast<CActionBlock*>(level.Block("A1"))->IsActive());
    EXPECT_FALSE(level.Click("hall", "door"));  // locked until A1

    EXPECT_TRUE(level.Click("hall", "box", "hall/key"));  // conditions missing
    EXPECT_TRUE(level.Click("hall", "box", "hall/pen"));  // its commands group
    EXPECT_FALSE(level.Click("hall", "box", "hall/cup"));
    EXPECT_TRUE(level.Click("hall", "pen"));               // environment
    EXPECT_EQ(g_CommandLog, (Log{"box locked", "pen on box", "pen"}));
    // Three clicks were accepted and each reaction ended within its click, so the listener was
    // called three times. The refused clicks on the door and with the cup add no call.
    EXPECT_EQ(level.IdleCalls(), 3);

    EXPECT_TRUE(level.Click("hall", "key"));
    EXPECT_TRUE(level.Object("hall", "key")->HasFlags(CSceneObject::kHidden));
    // The whole flag byte is compared, so a leftover blocked or running bit would fail here too.
    EXPECT_EQ(level.Block("A1")->GetFlags(), block_flags::kDone);
    EXPECT_TRUE(a2->IsActive());
    EXPECT_EQ(level.Script().GetBusyCount(), 0);

    g_CommandLog.clear();
    EXPECT_TRUE(level.Click("hall", "box", "hall/key"));
    EXPECT_TRUE(level.Script().IsBusy());
    EXPECT_FALSE(level.Click("hall", "door"));  // refused while busy
    // The busy count belongs to the whole level: a reaction in the hall also makes the room refuse
    // clicks.
    EXPECT_FALSE(level.SceneScript("room")->OnClick(level.Object("room", "back"), ""));
    level.Frame();
    EXPECT_TRUE(g_CommandLog.empty());
    // Taken after the first of the two waiting frames, so the difference below covers just the
    // frame in which the reaction ends.
    int idleBefore = level.IdleCalls();
    level.Frame();
    // A2 done, the auto-action block ran inside its signal, O1 completed.
    EXPECT_EQ(g_CommandLog, (Log{"box opened", "auto"}));
    // The automatic block starts and ends while A2 is still finishing, so the count reaches zero
    // once and the listener is called once for both.
    EXPECT_EQ(level.IdleCalls(), idleBefore + 1);
    EXPECT_EQ(level.Block("AU")->GetFlags(), block_flags::kDone);
    EXPECT_EQ(level.Block("O1")->GetFlags(), block_flags::kDone | block_flags::kInputArrived);
    EXPECT_TRUE(static_cast<CActionBlock*>(level.Block("A3"))->IsActive());
    EXPECT_FALSE(level.Click("hall", "box", "hall/key"));  // done for good
}

// A door without postopen commands: back in the active list after its
// opening (hover and hints see it) and its outputs signalled, like the
// postopen path.
TEST_F(ScriptTest, DoorWithoutPostopenCommandsIsActiveAgainAndSignals) {
    CScriptLevel level(DemoLevel());
    level.Frame();
    // The door is blocked until A1 is done, so the key has to be taken first.
    ASSERT_TRUE(level.Click("hall", "key"));
    auto* hall = level.SceneScript("hall");
    auto* d1 = static_cast<CSceneBlock*>(level.Block("D1"));
    ASSERT_EQ(hall->GetActiveBlocks().GetScenes(), std::vector<CSceneBlock*>{d1});
    g_CommandLog.clear();
    ASSERT_TRUE(level.Click("hall", "door"));
    // The open happens inside the click and the room's open-event block runs inside the open, so
    // both entries are there before any frame.
    EXPECT_EQ(g_CommandLog, (Log{"open room busy", "room opened"}));
    EXPECT_EQ(d1->GetStage(), block_flags::kStageIdle);
    EXPECT_EQ(hall->GetActiveBlocks().GetScenes(), std::vector<CSceneBlock*>{d1});
    EXPECT_EQ(level.Block("O2")->GetFlags() & block_flags::kDone, block_flags::kDone);
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    // The open event runs the scene-event block once.
    ASSERT_TRUE(level.Click("hall", "door"));
    // The door can be used again, but the third entry is not followed by another "room opened":
    // the event block is done after its first run.
    EXPECT_EQ(g_CommandLog, (Log{"open room busy", "room opened", "open room busy"}));
}

// The busy count stays raised from the preopen commands through the open,
// so no save is taken with the scene half opened.
TEST_F(ScriptTest, SceneBlockStaysBusyAcrossTheOpen) {
    CScriptLevel level(DemoLevel());
    level.Frame();
    int idle = level.IdleCalls();
    // Calls the room's script directly. The way back names no active object, so holding the lamp
    // does not stop it from reacting.
    ASSERT_TRUE(level.SceneScript("room")->OnClick(level.Object("room", "back"), "room/lamp"));  // any item
    // The middle entry ends in "busy", which shows that the count was still raised when the scene
    // opened, between the two command lists.
    EXPECT_EQ(g_CommandLog, (Log{"leaving", "open hall busy", "back in hall"}));
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_EQ(level.IdleCalls(), idle + 1);  // once, at the very end
}

// A reaction whose tree opens a scene: the blocks that run inside the
// open see the reaction as running, so no autosave is taken in between.
TEST_F(ScriptTest, BlocksRunInsideACommandsCreationDoNotEndTheBusySpan) {
    // The added block answers to an item that no other block on the box names, so this click can
    // reach no other reaction.
    CScriptLevel level(DemoLevel("<action_block guid=\"GO\" object=\"box\" active_object=\"hall/map\"><correct_commands>"
                                 "<sequence><open_scene scene=\"room\"/><wait frames=\"1\"/></sequence>"
                                 "</correct_commands></action_block>"));
    level.Frame();
    ASSERT_TRUE(level.Click("hall", "box", "hall/map"));
    EXPECT_EQ(g_CommandLog, (Log{"open room busy", "room opened"}));
    // The open-event block has already started and ended by now. Had its end been taken for the
    // end of the outer reaction, the listener would have been called here.
    EXPECT_EQ(level.IdleCalls(), 0);
    // The outer reaction still has its one-frame wait to run, and the inner block has taken back
    // just its own share of the count.
    EXPECT_EQ(level.Script().GetBusyCount(), 1);
    level.Frame();
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_EQ(level.IdleCalls(), 1);
}

TEST_F(ScriptTest, TwoReactionsEndingInOneFrameCallTheIdleListenerOnce) {
    // Neither block has unblock inputs, so both start by themselves when the level is activated.
    // The count goes up to two and falls to zero within one frame; calling the listener for each
    // ending block would give two calls.
    CScriptLevel level(Level({{"s", "S", "1", "",
                               "<auto_action_block guid=\"X\"><commands><wait frames=\"1\"/></commands></auto_action_block>"
                               "<auto_action_block guid=\"Y\"><commands><wait frames=\"1\"/></commands></auto_action_block>"}}));
    level.Frame();  // refresh starts both, their first update ends both
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_EQ(level.IdleCalls(), 1);
}

TEST_F(ScriptTest, GroupBlocksItsMembersUntilItsUnblocksArrive) {
    CScriptLevel level(Level({{"s", "S", "1", Area("a", 0) + Area("b", 200),
                               "<action_block guid=\"T\" object=\"a\"><correct_commands>" + Rec("t") +
                                   "</correct_commands></action_block>"
                                   "<group guid=\"G\">" +
                                   Inputs("unblock_inputs", {"T"}) +
                                   "<column><action_block guid=\"M\" object=\"b\"><correct_commands>" + Rec("m") +
                                   "</correct_commands></action_block><or_block guid=\"OR\"/></column></group>"}}));
    level.Frame();
    auto* m = static_cast<CActionBlock*>(level.Block("M"));
    // The group has passed its block on to the member, whose own description asks for no unblock
    // at all.
    EXPECT_EQ(m->GetFlags(), block_flags::kBlocked);
    EXPECT_FALSE(level.Click("s", "b"));
    ASSERT_TRUE(level.Click("s", "a"));
    // T finishes inside the click, its signal reaches the group and the group frees M at once,
    // without a frame in between.
    EXPECT_EQ(m->GetFlags(), 0);
    EXPECT_TRUE(m->IsActive());
    EXPECT_TRUE(level.Click("s", "b"));
    EXPECT_EQ(g_CommandLog, (Log{"t", "m"}));
}

// A cycle holds its members by guid and resets them when one of its loop blocks completes. R needs
// M, so the order is fixed: M is done, R is done, M can be played again.
TEST_F(ScriptTest, CycleLoopInputsResetItsMembers) {
    CScriptLevel level(Level({{"s", "S", "1", Area("a", 0) + Area("r", 200),
                               "<action_block guid=\"M\" object=\"a\"><correct_commands>" + Rec("m") +
                                   "</correct_commands></action_block>"
                                   "<action_block guid=\"R\" object=\"r\">" +
                                   Inputs("condition_inputs", {"M"}) + "<correct_commands>" + Rec("r") +
                                   "</correct_commands></action_block>"
                                   "<cycle guid=\"C\">" +
                                   Inputs("loop_blocks", {"R"}) + "<column><i guid=\"M\"/></column></cycle>"}}));
    level.Frame();
    ASSERT_TRUE(level.Click("s", "a"));
    // Refused because M is done; this shows that the later click works because of the reset and
    // not because M can be repeated anyway.
    EXPECT_FALSE(level.Click("s", "a"));
    ASSERT_TRUE(level.Click("s", "r"));  // loops: M is reset
    EXPECT_EQ(level.Block("M")->GetFlags(), 0);
    EXPECT_TRUE(level.Click("s", "a"));
    EXPECT_EQ(g_CommandLog, (Log{"m", "r", "m"}));
}

TEST_F(ScriptTest, OrAndAutoActionBlockedWaitForTheirUnblock) {
    CScriptLevel level(Level({{"s", "S", "1", Area("a", 0),
                               "<action_block guid=\"T\" object=\"a\"><correct_commands>" + Rec("t") +
                                   "</correct_commands></action_block>"
                                   "<auto_action_block guid=\"AU\"><commands>" +
                                   Rec("auto") + "</commands>" + Inputs("unblock_inputs", {"T"}) +
                                   "</auto_action_block><or_block guid=\"O\">" + Inputs("inputs", {"T"}) + "</or_block>"}}));
    level.Frame();
    // Blocked by hand after activation, so that the signal from T arrives while both are blocked.
    level.Block("AU")->Block();
    level.Block("O")->Block();
    ASSERT_TRUE(level.Click("s", "a"));
    EXPECT_EQ(g_CommandLog, (Log{"t"}));
    EXPECT_EQ(level.Block("O")->GetFlags() & block_flags::kDone, 0);
    // The signal that came in the meantime is remembered: unblocking is enough to run the block,
    // with no new input and no frame.
    level.Block("AU")->Unblock();
    level.Block("O")->Unblock();
    EXPECT_EQ(g_CommandLog, (Log{"t", "auto"}));
    EXPECT_EQ(level.Block("O")->GetFlags() & block_flags::kDone, block_flags::kDone);
}

// The log stays empty through showing the scene, and hiding it twice gives one entry, so neither
// opening nor a repeated close runs the commands.
TEST_F(ScriptTest, CloseEventBlockDoesNotRunOnOpening) {
    CScriptLevel level(Level({{"s", "S", "1", "",
                               "<scene_event_block guid=\"C\" event=\"close\"><commands>" + Rec("closed") +
                                   "</commands></scene_event_block><scene_event_block guid=\"N\" event=\"open\"/>"}}));
    level.Frame();
    level.Scene("s")->Show();
    EXPECT_TRUE(g_CommandLog.empty());
    level.Scene("s")->Hide(false);
    level.Scene("s")->Hide(false);
    EXPECT_EQ(g_CommandLog, (Log{"closed"}));
}

// A mini-game that counts its creations and can be finished by the test.
class CTestMinigame : public CMinigameBase {
public:
    // Shared by all instances, so it must be reset before each test that counts creations.
    static inline int s_Created = 0;
    void Init() override { ++m_Inits; }
    CSceneObject* GetHintObject(std::string_view item) override { return item == "s/gem" ? m_Hint : nullptr; }
    // Skipping counts as solving: it goes the same way as a finish.
    void Skip() override { Finish(); }
    int m_Inits = 0;
    CSceneObject* m_Hint = nullptr;
};

class MinigameTest : public ScriptTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so the registration below is made on top of whatever it
        // prepares.
        ScriptTest::SetUp();
        CTestMinigame::s_Created = 0;
        // The creator returns a plain pointer and the fixture stays the owner. Registering in each
        // set-up also replaces the creator that captured the fixture of the test before.
        RegisterMinigame("safe", [this](std::string_view) -> CMinigameBase* {
            ++CTestMinigame::s_Created;
            m_Owned.push_back(std::make_unique<CTestMinigame>());
            return m_Owned.back().get();
        });
    }
    // Keeps the games alive beyond the levels, which are local to the test bodies. A test can
    // therefore still ask a game for its state after the block has let go of it.
    std::vector<std::unique_ptr<CTestMinigame>> m_Owned;
};

TEST_F(MinigameTest, UnblockingKeepsTheMinigameItHolds) {
    CScriptLevel level(Level({{"s", "S", "1", "",
                               "<minigame_block guid=\"M\" minigame=\"safe\"><arguments><a key=\"k\" value=\"v\"/>"
                               "</arguments></minigame_block><or_block guid=\"O\">" +
                                   Inputs("inputs", {"M"}) + "</or_block>"}}));
    level.Frame();
    auto* m = static_cast<CMinigameBlock*>(level.Block("M"));
    // The first activation creates the game; nothing has to be clicked.
    ASSERT_EQ(CTestMinigame::s_Created, 1);
    CMinigameBase* first = m->GetMinigame();
    EXPECT_EQ(first->GetArgumentCount(), 1);
    EXPECT_EQ(first->GetArguments().Value(), "v");
    EXPECT_EQ(first->GetMinigameName(), "safe");
    m->Block();
    // A blocked block leaves the active list but keeps its game, so progress made in it is not
    // lost.
    EXPECT_TRUE(level.SceneScript("s")->GetActiveBlocks().GetMinigames().empty());
    m->Unblock();
    EXPECT_EQ(CTestMinigame::s_Created, 1);
    EXPECT_EQ(m->GetMinigame(), first);
    // Init is not repeated when the block comes back, since a second call could reset a game that
    // is already under way.
    EXPECT_EQ(m_Owned[0]->m_Inits, 1);
    EXPECT_EQ(level.SceneScript("s")->GetActiveBlocks().GetMinigames().size(), 1u);

    first->Finish();
    // Finishing raises the busy count at once, but the block is done only after the next frame, so
    // the level is not idle in between.
    EXPECT_TRUE(level.Script().IsBusy());
    level.Frame();
    EXPECT_TRUE(m->IsDone());
    EXPECT_TRUE(first->IsSolved());
    // The block drops its pointer when it is done. The check before it still works because the
    // fixture owns the game.
    EXPECT_EQ(m->GetMinigame(), nullptr);
    EXPECT_EQ(level.Block("O")->GetFlags() & block_flags::kDone, block_flags::kDone);
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    // One call for the whole life of the game: blocking and unblocking are not reactions and do
    // not reach the listener.
    EXPECT_EQ(level.IdleCalls(), 1);
}

// The block reports itself active before its game exists; the game's
// target still gets its red marker on the first activation, and loses it
// when the game is done.
TEST_F(MinigameTest, AFirstActivationMarksTheTargetTheNewGameNames) {
    // Declared before the level, so it outlives the block that points to it.
    struct CTargeted : CTestMinigame {
        CSceneObject* GetTargetObject() override { return m_Hint; }
    } game;
    CScriptLevel level(Level({{"s", "S", "1", Area("lid", 0), "<minigame_block guid=\"M\" minigame=\"lock\"/>"}}));
    game.m_Hint = level.Object("s", "lid");
    // Registered after the level is built but before the first frame. That is early enough,
    // because the game is created on activation, and by then its target object is known.
    RegisterMinigame("lock", [&game](std::string_view) -> CMinigameBase* { return &game; });
    level.Frame();
    const auto& markers = level.SceneScript("s")->GetCheatMarkers();
    ASSERT_EQ(game.m_Inits, 1);
    // Exactly one marker, so activating the block in two steps must not add the target twice.
    ASSERT_EQ(markers.GetInactive().size(), 1u);
    EXPECT_EQ(markers.GetInactive()[0]->object, game.m_Hint);
    EXPECT_TRUE(markers.GetActive().empty());
    game.Finish();
    level.Frame();
    EXPECT_TRUE(markers.GetInactive().empty());
    // The creator above refers to a local variable; it is replaced so that the registry does not
    // keep a reference to it after the test.
    RegisterMinigame("lock", [](std::string_view) -> CMinigameBase* { return nullptr; });
}

// Run (the cheat marker) on a block whose mini-game name is not registered.
TEST_F(MinigameTest, RunWithoutAMinigameKeepsTheBusyCountBalanced) {
    CScriptLevel level(Level({{"s", "S", "1", Area("a", 0),
                               "<minigame_block guid=\"M\" minigame=\"nosuch\"/>"
                               "<action_block guid=\"A\" object=\"a\"><correct_commands><wait frames=\"1\"/>"
                               "</correct_commands></action_block>"}}));
    level.Frame();
    ASSERT_EQ(g_Boxes.size(), 1u);
    // The unknown name is reported when the block is activated, and once, not again for each
    // attempt to run it.
    EXPECT_EQ(g_Boxes[0], "Error|Minigame is not registered: 'nosuch'");
    auto* m = static_cast<CMinigameBlock*>(level.Block("M"));
    m->Run();
    m->Run();
    // Two runs before the next frame count as one reaction. If each raised the count, a single
    // finish would leave it at 1 and the level would stay busy.
    EXPECT_EQ(level.Script().GetBusyCount(), 1);
    level.Frame();
    EXPECT_TRUE(m->IsDone());
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    // Running a block that is already done changes nothing, neither the count nor the number of
    // idle calls.
    m->Run();
    level.Frame();
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_EQ(level.IdleCalls(), 1);
    // Reactions still count as busy, and the idle listener still fires.
    ASSERT_TRUE(level.Click("s", "a"));
    EXPECT_TRUE(level.Script().IsBusy());
    level.Frame();
    EXPECT_EQ(level.IdleCalls(), 2);
}

// Covers three cases: a registered creator that returns null, which is silent, an unknown name,
// which shows a message box, and a later registration under the same name, which wins.
TEST_F(MinigameTest, RegistryReplacesAndReportsUnknownNames) {
    RegisterMinigame("safe", [](std::string_view) -> CMinigameBase* { return nullptr; });
    EXPECT_EQ(CreateMinigame(nullptr, "safe"), nullptr);
    EXPECT_TRUE(g_Boxes.empty());  // a creator that gives none: no message
    EXPECT_EQ(CreateMinigame(nullptr, "clock"), nullptr);
    EXPECT_EQ(g_Boxes, std::vector<std::string>{"Error|Minigame is not registered: 'clock'"});

    int seen = 0;
    // The callback gets the name and the user pointer given here. It adds 1 for a name that
    // matches and 0 for others, so seen also proves that the right name was passed.
    GetMinigameRegistry().SetCreatedCallback(
        [](std::string_view name, CMinigameBase*, void* user) { *static_cast<int*>(user) += name == "safe2"; }, &seen);
    CTestMinigame made;
    RegisterMinigame("safe2", [&made](std::string_view) -> CMinigameBase* { return &made; });
    EXPECT_EQ(CreateMinigame(nullptr, "safe2"), &made);
    EXPECT_EQ(seen, 1);
    // Taken off again, since the user pointer refers to a local variable that ends with the test.
    GetMinigameRegistry().SetCreatedCallback(nullptr, nullptr);

    // Commands: a second registration replaces the first.
    RegisterCommand("record", [](CommandView leaf, CScene* s, void* w) -> CommandPtr {
        g_CommandLog.push_back("replaced");
        // Returns a real wait command, so the replacement behaves like a normal command after it
        // has made its entry.
        return std::make_unique<CWaitCommand>(leaf, s, w);
    });
    CScriptLevel level(Level({{"s", "S", "1", "", "<auto_action_block guid=\"X\"><commands><record frames=\"1\"/>"
                                                      "</commands></auto_action_block>"}}));
    level.Frame();
    EXPECT_EQ(g_CommandLog, Log{"replaced"});
}

TEST_F(ScriptTest, HoverKinds) {
    // The chest has one block that wants no item and one that wants the key, so its hover depends
    // on what is held. The jar has only the second kind. The last door names a scene that does not
    // exist.
    std::string scripts =
        "<action_block guid=\"B1\" object=\"chest\"><correct_commands>" + Rec("1") +
        "</correct_commands></action_block>"
        "<action_block guid=\"B2\" object=\"chest\" active_object=\"x/key\"><correct_commands>" +
        Rec("2") +
        "</correct_commands></action_block>"
        "<action_block guid=\"B3\" object=\"jar\" active_object=\"x/key\"><correct_commands>" +
        Rec("3") +
        "</correct_commands></action_block>"
        "<scene_block guid=\"D\" object=\"gate\" scene=\"yard\"/>"
        "<scene_block guid=\"C\" object=\"hatch\" scene=\"nook\"/>"
        "<scene_block guid=\"N\" object=\"stub\" scene=\"nowhere\"/>";
    // The scene nook has the flags value 2, and that is what turns its entrance from a door into a
    // close-up.
    CScriptLevel level(Level({{"s", "S", "1",
                               Area("chest", 0) + Area("jar", 200) + Area("gate", 400) + Area("hatch", 600) +
                                   Area("stub", 800),
                               scripts},
                              {"yard", "Y", "", "", ""},
                              {"nook", "K", "2", "", ""}}));
    level.Frame();
    CSceneScript* s = level.SceneScript("s");
    // One mouse position with a held item and the expected result. A null object means that
    // nothing is hit, and a null scene that the hover leads nowhere.
    struct Case {
        int x;
        const char* held;
        const char* object;
        int kind;
        const char* scene;
    } cases[] = {{50, "", "chest", kHoverNoItem, nullptr},      {50, "x/key", "chest", kHoverWantsHeld, nullptr},
                 {50, "x/other", "chest", kHoverWantsOther, nullptr}, {250, "", "jar", kHoverWantsOther, nullptr},
                 {250, "x/key", "jar", kHoverWantsHeld, nullptr}, {450, "", "gate", kHoverDoor, "yard"},
                 {650, "x/key", "hatch", kHoverCloseUp, "nook"},  {850, "", "stub", kHoverDoor, nullptr},
                 {1000, "", nullptr, kHoverNone, nullptr}};
    // All cases use the same script without a reset, so each move must replace the hover of the
    // one before. The last, at x = 1000, lies past the areas and must clear it.
    for (const Case& c : cases) {
        EXPECT_FALSE(s->OnMouseMove({c.x, 50}, c.held));
        auto [object, kind] = s->GetHover();
        EXPECT_EQ(kind, c.kind) << c.x << " " << c.held;
        // A missing object is compared as an empty name, so the case over empty ground needs no
        // branch of its own.
        EXPECT_EQ(object ? object->GetName().View() : std::string_view(), c.object ? c.object : "") << c.x;
        // The entrance to the missing scene is still shown as a door, but has no scene to offer.
        EXPECT_EQ(s->GetHoverScene(), c.scene ? level.Scene(c.scene) : nullptr) << c.x;
    }
}

// Every object's flags and depth, every block byte, the active lists, the
// busy count and the saved state agree between two copies of a level.
void ExpectSameWorlds(CScriptLevel& going, CScriptLevel& loaded, const std::string& when) {
    for (int s = 0; s < going.World().GetSceneCount(); ++s) {
        CScene* a = going.World().GetScene(s);
        CScene* b = loaded.World().GetScene(s);
        // Stops before the loop below, which would otherwise index past the end of the shorter
        // scene.
        ASSERT_EQ(a->GetObjectCount(), b->GetObjectCount());
        for (int o = 0; o < a->GetObjectCount(); ++o) {
            EXPECT_EQ(a->GetObject(o)->GetFlags(), b->GetObject(o)->GetFlags()) << when;
            EXPECT_EQ(a->GetObject(o)->GetDepth(), b->GetObject(o)->GetDepth()) << when;
        }
    }
    for (int s = 0; s < going.Script().GetSceneScriptCount(); ++s) {
        CSceneScript* a = going.Script().GetSceneScript(s);
        CSceneScript* b = loaded.Script().GetSceneScript(s);
        for (int i = 0; i < a->GetBlockCount(); ++i)
            EXPECT_EQ(a->GetBlock(i)->GetFlags(), b->GetBlock(i)->GetFlags()) << when << " block " << i;
        // The sizes are compared and not the entries, because the lists hold pointers and the two
        // worlds have different objects.
        EXPECT_EQ(a->GetActiveBlocks().GetActions().size(), b->GetActiveBlocks().GetActions().size()) << when;
        EXPECT_EQ(a->GetActiveBlocks().GetScenes().size(), b->GetActiveBlocks().GetScenes().size()) << when;
    }
    EXPECT_EQ(going.Script().GetBusyCount(), loaded.Script().GetBusyCount()) << when;
    // The saved bytes are the widest comparison, but a difference there does not say where it
    // comes from; the checks above do.
    EXPECT_EQ(going.Save(), loaded.Save()) << when;
}

// The strongest check: a level saved at a point and loaded into a fresh
// world plays on exactly like the one that went on.
TEST_F(ScriptTest, LoadedLevelBehavesLikeTheContinuedOne) {
    CScriptLevel going(DemoLevel());
    going.Frame();
    // Gives the save some history: a block that is done, a hidden object and an unblocked door.
    ASSERT_TRUE(going.Click("hall", "key"));
    ASSERT_TRUE(going.Click("hall", "box", "hall/pen"));
    going.Frame();
    // The save must be taken at rest, since commands that are still running do not survive a load.
    ASSERT_FALSE(going.Script().IsBusy());
    std::vector<uint8_t> state = going.Save();

    CScriptLevel loaded(DemoLevel(), false);
    ASSERT_TRUE(loaded.Load(state));
    // Saving directly after loading must give the same bytes, so nothing is lost or altered on the
    // way in.
    EXPECT_EQ(loaded.Save(), state);

    auto same = [&](const char* when) { ExpectSameWorlds(going, loaded, when); };
    same("after load");
    // The steps finish the level's chain in order: the key opens the box, which allows the lamp in
    // the room, with door and way back used in between. Three frames after the box are more than
    // its two-frame wait needs.
    struct Step {
        const char* scene;
        const char* object;
        const char* held;
        int frames;
    } steps[] = {{"hall", "box", "hall/key", 3}, {"hall", "door", "", 1}, {"room", "lamp", "", 1},
                 {"room", "back", "", 1},        {"hall", "door", "", 1}};
    for (const Step& st : steps) {
        // Both levels write to the same log, so it is emptied before each of them and the first
        // result is kept in a copy.
        g_CommandLog.clear();
        bool a = going.Click(st.scene, st.object, st.held);
        Log logA = g_CommandLog;
        g_CommandLog.clear();
        bool b = loaded.Click(st.scene, st.object, st.held);
        EXPECT_EQ(a, b) << st.object;
        EXPECT_EQ(logA, g_CommandLog) << st.object;
        for (int f = 0; f < st.frames; ++f) {
            // The two levels advance in turn, so they have seen the same number of frames at each
            // comparison.
            going.Frame();
            loaded.Frame();
        }
        same(st.object);
    }
    // Makes sure that the steps really led to the end; two levels that refused each click would
    // also agree with each other.
    EXPECT_TRUE(static_cast<CActionBlock*>(going.Block("A3"))->IsDone());
}

// The same check on the shipped demo data: both images as the pack holds
// them ("quest.bindump", "quest_script.bindump"), the demo level's coin,
// doors and close-up.
TEST_F(ScriptTest, ShippedDemoLevelLoadedBehavesLikeTheContinuedOne) {
    // The working directory is changed for loading, since the images are found relative to it, and
    // put back straight afterwards so that later paths still work.
    char old[4096];
    ASSERT_EQ(getcwd(old, sizeof old), old);
    ASSERT_EQ(chdir(KW_BIN_DIR "/../pack_source"), 0);
    CQuestData::GetInstance().Load();
    scripts::CScriptData::Instance().Load();
    ASSERT_EQ(chdir(old), 0);
    ASSERT_FALSE(scripts::CScriptData::Instance().IsCompiled()) << "read from the shipped image";
    ASSERT_TRUE(g_Boxes.empty());
    // The rooms' mini-games belong to the game; stand-ins take their names.
    static std::vector<std::unique_ptr<CTestMinigame>> games;
    // A name left out here would bring up a message box about an unregistered mini-game, and the
    // check of the boxes at the end would fail.
    for (const char* name : {"hog", "minigame_musicbox", "minigame_pier_parcel", "minigame_stones", "minigame_safe",
                             "minigame_portrait", "minigame_tumba", "minigame_switchboard", "minigame_clock",
                             "minigame_book"})
        RegisterMinigame(name, [](std::string_view) -> CMinigameBase* {
            games.push_back(std::make_unique<CTestMinigame>());
            return games.back().get();
        });

    // Given no document text, the level comes from the shared data loaded above, under its name in
    // that data.
    CScriptLevel going("", false, "Level1");
    ASSERT_EQ(going.SceneScript("hall")->GetBlockCount(), 5);
    going.Frame();
    EXPECT_FALSE(going.Click("hall", "door")) << "locked until the coin is taken";
    ASSERT_TRUE(going.Click("hall", "coin"));
    // Taking the coin takes time; 40 frames of 20 each give it 800 units, and the next line checks
    // that this was enough.
    for (int f = 0; f < 40; ++f) going.Frame(20);
    ASSERT_FALSE(going.Script().IsBusy());
    EXPECT_TRUE(going.Object("hall", "coin")->HasFlags(CSceneObject::kHidden));
    std::vector<uint8_t> state = going.Save();

    CScriptLevel loaded("", false, "Level1");
    // The second level has played no frame of its own; what it knows of the coin comes from the
    // saved state.
    ASSERT_TRUE(loaded.Load(state));
    EXPECT_EQ(loaded.Save(), state);
    ExpectSameWorlds(going, loaded, "after load");
    // The last step clicks the coin that has already been taken, so the two levels must also agree
    // on a click whose target is spent.
    struct Step {
        const char* scene;
        const char* object;
        int frames;
    } steps[] = {{"hall", "door", 2}, {"garden", "gate", 2}, {"hall", "frame", 2},
                 {"desk", "letter", 2}, {"desk", "drawer", 10}, {"hall", "coin", 1}};
    for (const Step& st : steps) {
        g_CommandLog.clear();
        bool a = going.Click(st.scene, st.object);
        Log logA = g_CommandLog;
        g_CommandLog.clear();
        bool b = loaded.Click(st.scene, st.object);
        EXPECT_EQ(a, b) << st.object;
        EXPECT_EQ(logA, g_CommandLog) << st.object;
        for (int f = 0; f < st.frames; ++f) {
            going.Frame(20);
            loaded.Frame(20);
        }
        // The label carries scene and object, so a failure names the step after which the two
        // levels parted.
        ExpectSameWorlds(going, loaded, std::string("after ") + st.scene + "/" + st.object);
    }
    EXPECT_TRUE(static_cast<CActionBlock*>(going.Block("DeskLetAct"))->IsDone());
    EXPECT_TRUE(going.Object("desk", "letter")->HasFlags(CSceneObject::kHidden));
    // The garden's videos are not staged with these tests; nothing else is
    // reported (no unknown command, no bad image).
    for (const std::string& box : g_Boxes) EXPECT_NE(box.find("video"), std::string::npos) << box;
    CQuestData::GetInstance().Free();
    scripts::CScriptData::Instance().Release();
}

// A state byte saved in the middle of a transition or of a finish: no
// command survives a load, so neither may wait for one.
TEST_F(MinigameTest, LoadedStateBytesNeverWaitForACommandThatIsGone) {
    // The hall gets a mini-game block in addition, so that one level offers both a scene block and
    // a mini-game block to load into.
    CScriptLevel level(DemoLevel("<minigame_block guid=\"MG\" minigame=\"safe\"/>"));
    level.Frame();
    // Feeds a block a saved state of a single byte, without going through a whole level. The test
    // can so set a state that a normal save, taken at rest, would not contain.
    auto load = [](CBlockBase* block, uint8_t byte) {
        CSaveReader r(&byte, 1);
        return block->LoadState(r);
    };
    auto* d2 = static_cast<CSceneBlock*>(level.Block("D2"));
    ASSERT_TRUE(load(d2, block_flags::kStageOpening));
    // The opening stage is turned back into idle on loading: the command that would have ended it
    // is gone, and the block would otherwise stay in that stage.
    EXPECT_EQ(d2->GetStage(), block_flags::kStageIdle);
    // Loading a byte by hand does not go through a level load, so the script is refreshed before
    // the click is tried.
    level.World().RefreshScript();
    EXPECT_TRUE(level.SceneScript("room")->OnClick(level.Object("room", "back"), ""));
    EXPECT_EQ(level.Script().GetBusyCount(), 0);

    // The game had reported its finish, but the command that completes the block was not saved.
    // The block must then come back unfinished and not busy, so that the player can solve it
    // again.
    ASSERT_TRUE(load(level.Block("MG"), block_flags::kFinishReported));
    level.Frame();
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_FALSE(static_cast<CMinigameBlock*>(level.Block("MG"))->IsDone());
}

TEST_F(ScriptTest, SaveOfAnotherScriptFailsToLoad) {
    std::vector<uint8_t> state;
    {
        CScriptLevel level(DemoLevel());
        level.Frame();
        state = level.Save();
    }
    // One more block, even one without inputs, is enough to make the save unfit for this script.
    CScriptLevel bigger(DemoLevel("<or_block guid=\"EXTRA\"/>"));
    EXPECT_FALSE(bigger.World().LoadState(state.data(), int32_t(state.size())));
    CScriptLevel same(DemoLevel());
    // The same bytes load into a level built from the same text, so the refusal above is due to
    // the extra block and not to the save.
    EXPECT_TRUE(same.World().LoadState(state.data(), int32_t(state.size())));
    // One missing byte must make the load fail, so a cut-off file is not accepted as a shorter
    // state.
    state.pop_back();  // truncated
    EXPECT_FALSE(same.World().LoadState(state.data(), int32_t(state.size())));
}

}  // namespace
