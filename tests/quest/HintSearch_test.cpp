// Hint search: the in-scene target (ignored_by_hint left out, mini-games
// asked), door distances 1 and 2, ties to the earlier door, a door back to
// the scene itself, nothing while busy, and the distances of random small
// levels against the walk over simple paths that defines them.

#include "ScriptTestSupport.h"

#include "quest/MiniGame.h"

#include <climits>
#include <functional>
#include <random>

namespace {

using namespace qe;
using namespace qe::test;
using namespace qe::scripts;

// Builds small levels whose scenes are joined by door blocks and checks which object or scene a
// hint points to and how far away it is. Door and Target write the XML of a door and of a place
// where an item is used; each test joins them into a level, runs one frame and then asks the scene
// scripts. The last test compares the distances with WalkDistance, a plain search over the same
// doors kept as lists of indices.
std::string Door(const std::string& guid, const std::string& object, const std::string& target) {
    return "<scene_block guid=\"" + guid + "\" object=\"" + object + "\" scene=\"" + target + "\"/>";
}
// The correct command waits 3 frames, so that clicking the target leaves its script running, which
// the busy check relies on. The ignored attribute is written only when asked for.
std::string Target(const std::string& guid, const std::string& object, const std::string& item, bool ignored = false) {
    return "<action_block guid=\"" + guid + "\" object=\"" + object + "\" active_object=\"" + item + "\"" +
           (ignored ? " ignored_by_hint=\"true\"" : "") + "><correct_commands><wait frames=\"3\"/></correct_commands></action_block>";
}

TEST_F(ScriptTest, HintsPointIntoTheSceneOrAtTheNearestDoor) {
    // a: doors to b (2 away), c (1 away) and to itself; b -> c; c holds the
    // target for "x/key"; d holds an ignored one.
    CScriptLevel level(Level({{"a", "A", "1",
                               Area("self", 0) + Area("tob", 200) + Area("toc", 400) + Area("tod", 600) + Area("here", 800),
                               Door("Da0", "self", "a") + Door("Da1", "tob", "b") + Door("Da2", "toc", "c") +
                                   Door("Da3", "tod", "d") + Target("Ta", "here", "")},
                              {"b", "B", "", Area("tob2", 0), Door("Db", "tob2", "c")},
                              {"c", "C", "", Area("spot", 0), Target("Tc", "spot", "x/key")},
                              {"d", "D", "", Area("fake", 0), Target("Td", "fake", "x/gem", true)}}));
    level.Frame();
    CSceneScript* a = level.SceneScript("a");
    EXPECT_EQ(a->FindHintObject("", false), level.Object("a", "here"));
    // With true the search stays inside the scene, so a target behind a door gives null; with
    // false the same item leads to a door.
    EXPECT_EQ(a->FindHintObject("x/key", true), nullptr);
    EXPECT_EQ(a->FindHintObject("x/key", false), level.Object("a", "toc"));
    // The door's own target scene counts as 1. Scene b has no use for the key but leads to c, so
    // through b it is 2, while c itself is 1; that is why the hint above is "toc" although "tob"
    // comes first.
    EXPECT_EQ(level.Script().GetSceneDistance(a, "b", "x/key"), 2);
    EXPECT_EQ(level.Script().GetSceneDistance(a, "c", "x/key"), 1);
    EXPECT_EQ(level.Script().GetSceneDistance(a, "a", ""), INT_MAX);  // the scene itself never counts
    EXPECT_EQ(a->FindHintObject("x/gem", false), nullptr);            // only an ignored target
    int32_t d = 0;
    EXPECT_EQ(a->FindHintScene("x/key", d), level.Scene("c"));
    EXPECT_EQ(d, 1);
    // Without a reachable target the distance is set to INT_MAX and does not keep the 1 of the
    // call before.
    EXPECT_EQ(a->FindHintScene("x/none", d), nullptr);
    EXPECT_EQ(d, INT_MAX);

    // Busy: no hint at all.
    ASSERT_TRUE(level.Click("a", "here"));
    // No frame has run since the click, so the 3-frame wait is still going on. The same question
    // had an answer before it.
    EXPECT_EQ(a->FindHintObject("", false), nullptr);
    EXPECT_EQ(a->FindHintObject("x/key", false), nullptr);
}

TEST_F(ScriptTest, CollectorsSplitDoorsByCloseUpAndStopAtAnUnknownScene) {
    CScriptLevel level(Level({{"a", "A", "1", Area("tob", 0) + Area("ton", 200) + Area("toc", 400),
                               Door("D1", "tob", "b") + Door("D2", "ton", "nook") + Door("D3", "gone", "c")},
                              {"b", "B", "", "", Door("D4", "x", "nowhere")},
                              {"c", "C", "", "", ""},
                              {"nook", "N", "2", "", ""}}));
    level.Frame();
    CSceneScript* a = level.SceneScript("a");
    // D3 counts as active although its object "gone" does not exist; the missing object matters
    // only when door objects are collected.
    ASSERT_EQ(a->GetActiveSceneBlockCount(), 3);
    EXPECT_EQ(a->GetFirstActiveSceneBlock(), level.Block("D1"));
    CScene* scenes[4] = {};
    CSceneObject* objects[4] = {};
    // False asks for ordinary scenes and true for close-ups, here only "nook". D3 still
    // contributes c, because a target scene needs no door object.
    EXPECT_EQ(a->CollectTargetScenes(false, scenes, 4), 2);
    EXPECT_EQ(scenes[0], level.Scene("b"));
    EXPECT_EQ(scenes[1], level.Scene("c"));
    // The last argument is the room in the array: collecting stops there, and the result is the
    // number written, not the number available.
    EXPECT_EQ(a->CollectTargetScenes(false, scenes, 1), 1);
    EXPECT_EQ(a->CollectTargetScenes(true, scenes, 4), 1);
    EXPECT_EQ(scenes[0], level.Scene("nook"));
    EXPECT_EQ(a->CollectDoorObjects(false, objects, 4), 1);  // D3's object does not exist
    EXPECT_EQ(objects[0], level.Object("a", "tob"));
    EXPECT_EQ(a->CollectDoorObjects(true, objects, 4), 1);
    EXPECT_EQ(objects[0], level.Object("a", "ton"));
    // The only door of b leads to a scene that does not exist, so nothing is collected.
    EXPECT_EQ(level.SceneScript("b")->CollectTargetScenes(false, scenes, 4), 0);
}

TEST_F(ScriptTest, EqualDistancesKeepTheEarlierDoor) {
    // Both b and c hold the target, so each door has distance 1. A later door would have to be
    // strictly nearer to replace the first.
    CScriptLevel level(Level({{"a", "A", "1", Area("one", 0) + Area("two", 200),
                               Door("D1", "one", "b") + Door("D2", "two", "c")},
                              {"b", "B", "", Area("s", 0), Target("Tb", "s", "x/k")},
                              {"c", "C", "", Area("s", 0), Target("Tc", "s", "x/k")}}));
    level.Frame();
    EXPECT_EQ(level.SceneScript("a")->FindHintObject("x/k", false), level.Object("a", "one"));
}

// A mini-game that hints at the object "dial" of its own scene, for one item only.
class CHintMinigame : public CMinigameBase {
public:
    void Init() override {}
    CSceneObject* GetHintObject(std::string_view item) override {
        // The scene is checked first, since a game may be asked before it has one; null means no
        // hint.
        return item == "x/gem" && GetScene() ? GetScene()->FindObject("dial") : nullptr;
    }
    void Skip() override {}
};

TEST_F(ScriptTest, MinigameHintsCountAsTargets) {
    // The factories hand out pointers to these locals. They are declared before the level, so they
    // are still alive when the level is destroyed.
    CHintMinigame game, ignored;
    RegisterMinigame("hinted", [&game](std::string_view) -> CMinigameBase* { return &game; });
    RegisterMinigame("hidden", [&ignored](std::string_view) -> CMinigameBase* { return &ignored; });
    // The door to the ignored game's scene comes first on purpose: if that game counted, both
    // doors would tie at 1 and "toc" would win. The expected "tob" shows that it does not.
    CScriptLevel level(Level({{"a", "A", "1", Area("tob", 0) + Area("toc", 200),
                               Door("D1", "toc", "c") + Door("D2", "tob", "b")},
                              {"b", "B", "", Area("dial", 0), "<minigame_block guid=\"M\" minigame=\"hinted\"/>"},
                              {"c", "C", "", Area("dial", 0),
                               "<minigame_block guid=\"N\" minigame=\"hidden\" ignored_by_hint=\"true\"/>"}}));
    level.Frame();
    EXPECT_EQ(level.SceneScript("b")->FindHintObject("x/gem", true), level.Object("b", "dial"));
    EXPECT_EQ(level.SceneScript("c")->FindHintObject("x/gem", true), nullptr);
    EXPECT_EQ(level.SceneScript("a")->FindHintObject("x/gem", false), level.Object("a", "tob"));
}

// The distance as defined: the shortest simple path found by a walk over
// every door that never passes the start scene or repeats a scene.
int32_t WalkDistance(const std::vector<std::vector<int>>& doors, const std::vector<bool>& target, int from, int to) {
    int32_t best = INT_MAX;
    std::vector<bool> visited(doors.size());
    // Marking the start keeps every path from coming back through it. It also makes the distance
    // from a scene to itself INT_MAX, since the search returns on its first call.
    visited[size_t(from)] = true;
    std::function<void(int, int32_t)> search = [&](int s, int32_t depth) {
        // A path that is already as long as the best one cannot improve it, so it is cut off here.
        if (depth >= best || visited[size_t(s)]) return;
        // A scene with a target ends its path, since going further could only be longer.
        if (target[size_t(s)]) {
            best = depth;
            return;
        }
        visited[size_t(s)] = true;
        for (int t : doors[size_t(s)]) search(t, depth + 1);
        // The mark is taken back on the way out, so that another, perhaps shorter, path may use
        // this scene. Without this a long first visit would block it for good.
        visited[size_t(s)] = false;
    };
    // Starts in the door's target scene at depth 1. Whether a door from the start leads there is
    // not checked, so every pair of scenes can be compared.
    search(to, 1);
    return best;
}

TEST_F(ScriptTest, SceneDistancesMatchTheWalkOnRandomLevels) {
    // The fixed seed gives the same 40 levels on every run, and the round number in the message is
    // enough to find a failing one.
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        // Two to seven scenes with up to three doors each: few enough for the walk, whose paths
        // multiply with the number of scenes.
        int n = 2 + int(random() % 6);
        std::vector<std::vector<int>> doors(static_cast<size_t>(n));
        std::vector<bool> target(static_cast<size_t>(n));
        std::vector<SceneText> scenes;
        for (int s = 0; s < n; ++s) {
            target[size_t(s)] = random() % 4 == 0;
            int count = int(random() % 4);
            std::string objects = Area("spot", 900), scripts;
            for (int d = 0; d < count; ++d) {
                // The target may be the scene itself or one that already has a door, so loops,
                // double doors and dead ends all occur.
                int t = int(random() % unsigned(n));
                // The list and the XML receive the same door, which keeps the two searches on the
                // same graph.
                doors[size_t(s)].push_back(t);
                std::string id = "d" + std::to_string(d);
                objects += Area(id, d * 100);
                scripts += Door("D" + std::to_string(s) + "x" + std::to_string(d), id, "s" + std::to_string(t));
            }
            if (target[size_t(s)]) scripts += Target("T" + std::to_string(s), "spot", "x/k");
            scenes.push_back({"s" + std::to_string(s), "G" + std::to_string(s), s == 0 ? "1" : "", objects, scripts});
        }
        CScriptLevel level(Level(scenes));
        level.Frame();
        // Every ordered pair is compared, a scene with itself included. Script s must belong to
        // scene "s" + s, so the scenes have to be added in index order.
        for (int s = 0; s < n; ++s)
            for (int to = 0; to < n; ++to)
                ASSERT_EQ(level.Script().GetSceneDistance(level.Script().GetSceneScript(s), "s" + std::to_string(to), "x/k"),
                          WalkDistance(doors, target, s, to))
                    << "round " << round << " from " << s << " to " << to;
    }
}

}  // namespace
