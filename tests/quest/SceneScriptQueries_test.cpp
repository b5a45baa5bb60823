// A scene's answers from its scene script: the held-item callback of clicks
// no block took, the hint, hover and active-list queries (the hint flag of
// the scene means "transitions allowed"), and the empty answers of a scene
// without a script.

#include "ScriptTestSupport.h"

namespace {

using namespace qe;
using namespace qe::test;

// Global because the callback is a plain function that gets the item and no context. The names are
// copied into strings, so nothing depends on the pointer after the call.
std::vector<std::string> g_WrongItems;
void RecordWrongItem(const char* item) { g_WrongItems.emplace_back(item); }

// hall: key, box and door; box takes the key or the pen; a third block on
// box waits for the key block and is not active; door leads to room.
std::string HallAndRoom() {
    std::string hall =
        "<action_block guid=\"K1\" object=\"key\"><correct_commands><hide object=\"key\"/></correct_commands></action_block>"
        "<action_block guid=\"B1\" object=\"box\" active_object=\"hall/key\"><correct_commands><hide object=\"box\"/>"
        "</correct_commands></action_block>"
        "<action_block guid=\"B2\" object=\"box\" active_object=\"hall/pen\"><correct_commands><hide object=\"box\"/>"
        "</correct_commands></action_block>"
        "<action_block guid=\"B3\" object=\"box\" active_object=\"hall/cup\"><condition_inputs><i guid=\"K1\"/>"
        "</condition_inputs><correct_commands><hide object=\"box\"/></correct_commands></action_block>"
        "<scene_block guid=\"D1\" object=\"door\" scene=\"room\"/>";
    std::string room = "<action_block guid=\"L1\" object=\"lamp\"><correct_commands><hide object=\"lamp\"/>"
                       "</correct_commands></action_block>";
    return Level({{"hall", "H", "1", Area("key", 0) + Area("box", 200) + Area("door", 400), hall},
                  {"room", "R", "", Area("lamp", 0), room}});
}

struct WrongItemCase {
    const char* what;
    const char* held;
    bool callback;
    bool reacted;
    std::vector<std::string> items;
};
class WrongItem : public ScriptTest, public ::testing::WithParamInterface<WrongItemCase> {};

TEST_P(WrongItem, ReportsTheItemsOfTheActiveBlocksOnTheObject) {
    const WrongItemCase& c = GetParam();
    CScriptLevel level(HallAndRoom());
    level.Frame();
    g_WrongItems.clear();
    // The list is emptied and the callback set just before the click, so it holds what this one
    // click reports. Box sits at x 200, and the click at x 250 lands on it.
    SetWrongItemCallback(c.callback ? RecordWrongItem : nullptr);
    EXPECT_EQ(level.Scene("hall")->Click({250, 50}, c.held), c.reacted);
    // The callback is not tied to the level, so it is taken out again before other tests run.
    SetWrongItemCallback(nullptr);
    EXPECT_EQ(g_WrongItems, c.items);
}

// The nail fits no block, so each active block on box reports the item it wants, key and then pen.
// The cup is missing because its block still waits for K1. A fitting item is taken by its block
// and reports nothing, and a click with an empty hand is not a wrong item.
INSTANTIATE_TEST_SUITE_P(
    Clicks, WrongItem,
    ::testing::Values(WrongItemCase{"wrong_item", "hall/nail", true, false, {"hall/key", "hall/pen"}},
                      WrongItemCase{"right_item", "hall/key", true, true, {}},
                      WrongItemCase{"no_item", "", true, false, {}},
                      WrongItemCase{"no_callback", "hall/nail", false, false, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScriptTest, SceneQueriesAnswerFromTheScriptAndEmptyWithoutOne) {
    CScriptLevel level(HallAndRoom());
    level.Frame();
    // Completes K1. The blocks left on box need a held item and none is given below, which leaves
    // the lamp in the other scene as the next target.
    level.Click("hall", "key");  // the hall's only in-scene target is done
    CScene* hall = level.Scene("hall");
    CScene* room = level.Scene("room");
    EXPECT_EQ(hall->FindHintObject("", true), level.Object("hall", "door")) << "the door towards the lamp";
    EXPECT_EQ(hall->FindHintObject("", false), nullptr) << "no target in the hall itself";
    EXPECT_EQ(room->FindHintObject("", false), level.Object("room", "lamp"));
    // Starts at a value no answer uses, so both the 1 here and the 0 without a script show that
    // the call wrote it. Room is one door away, hence 1.
    int32_t distance = -1;
    EXPECT_EQ(hall->FindHintScene("", distance), room);
    EXPECT_EQ(distance, 1);

    // The hover queries below answer for the last mouse position, so the move has to come first. x
    // 450 is on the door, and the move itself returns false.
    EXPECT_FALSE(hall->OnMouseMove({450, 50}, ""));
    CSceneObject* hovered = nullptr;
    EXPECT_EQ(hall->GetHoverInfo(hovered), scripts::kHoverDoor);
    EXPECT_EQ(hovered, level.Object("hall", "door"));
    EXPECT_EQ(hall->GetHoverScene(), level.SceneScript("hall")->GetHoverScene());

    CScene* scenes[4] = {};
    CSceneObject* doors[4] = {};
    EXPECT_EQ(hall->GetTargetScenes(false, scenes, 4), 1);
    EXPECT_EQ(scenes[0], room);
    EXPECT_EQ(hall->GetTargetScenes(true, scenes, 4), 0);
    EXPECT_EQ(hall->GetDoorObjects(false, doors, 4), 1);
    EXPECT_EQ(doors[0], level.Object("hall", "door"));
    // K1, B1, B2 and B3 in the order of the XML, so index 1 is B1. The finished K1 still counts;
    // the door's D1 is a scene block and does not.
    EXPECT_EQ(hall->GetActionBlockCount(), 4);
    EXPECT_EQ(hall->GetActionBlock(1), level.Block("B1"));
    EXPECT_EQ(hall->GetActiveMinigameCount(), 0);
    EXPECT_EQ(hall->GetFirstActiveMinigame(), nullptr);

    // Kept so that the scene gets its script back at the end, before the level is destroyed.
    ISceneScript* script = hall->GetScript();
    hall->SetScript(nullptr);
    EXPECT_EQ(hall->FindHintObject("", true), nullptr);
    EXPECT_EQ(hall->FindHintScene("", distance), nullptr);
    EXPECT_EQ(distance, 0);
    // Starts as a real object, so the null afterwards shows that the query clears it even without
    // a script.
    hovered = level.Object("hall", "door");
    EXPECT_EQ(hall->GetHoverInfo(hovered), scripts::kHoverNone);
    EXPECT_EQ(hovered, nullptr);
    EXPECT_EQ(hall->GetHoverScene(), nullptr);
    EXPECT_EQ(hall->GetTargetScenes(false, scenes, 4), 0);
    EXPECT_EQ(hall->GetDoorObjects(false, doors, 4), 0);
    EXPECT_EQ(hall->GetActionBlockCount(), 0);
    EXPECT_EQ(hall->GetActiveMinigameCount(), 0);
    hall->SetScript(script);
}

}  // namespace
