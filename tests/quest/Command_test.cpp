// Commands over a stepped frame delta: hide and show with their fade
// times, sleep, play_sound's timed stop, play_animation on an area and on
// the demo pack's clips, animated image and looping and one-shot videos,
// sequences and parallels that complete at once, an unknown keyword
// skipped with its message, and the path forms of FindObject.

#include "SceneObjectTestSupport.h"
#include "ScriptTestSupport.h"

namespace {

using namespace qe;
using namespace qe::test;
using qe::scripts::CommandPtr;

// Builds small levels from XML command trees, creates single commands from them and checks after
// which update each one finishes. Make puts every tree into its own block and Create(i) builds a
// fresh command from the i-th, so the same tree can be started again on a changed object. Time
// passes only through g_FrameDelta, which a test sets before calling Update and which keeps its
// value until set again. The record commands write to g_CommandLog, and error messages arrive in
// g_Boxes. DemoAnimations repeats the scheme on the demo pack's objects, whose real lengths decide
// the wait.
class Commands : public ScriptTest {
protected:
    // A level whose scene "hall" holds the objects and one auto-action block
    // per tree (not run: the world is never updated).
    void Make(const std::vector<std::string>& trees, const std::string& extraObjects = "") {
        // Block order follows the order of the trees, which is what lets Create use the tree's
        // index as the block's index. With no trees the scene simply has no blocks.
        std::string scripts;
        for (size_t i = 0; i < trees.size(); ++i)
            scripts += "<auto_action_block guid=\"t" + std::to_string(i) + "\"><commands>" + trees[i] +
                       "</commands></auto_action_block>";
        m_Level = std::make_unique<CScriptLevel>(
            Level({{"hall", "H", "1", Area("box", 0) + Area("lamp", 200) + "<group id=\"shelf\" guid=\"SG\">" +
                                            Area("cup", 400) + "</group>" + extraObjects,
                    scripts},
                   {"attic", "A", "", Area("chest", 0), ""}}));
    }
    CommandPtr Create(int i) {
        auto* ss = m_Level->SceneScript("hall");
        // The command tree is read from the block's record and built here directly, so no trigger
        // or condition of the block plays a part.
        auto tree = scripts::GetAutoActionLayout(ss->GetBlock(i)->GetRecord()).tree;
        return scripts::CreateCommand(tree, m_Level->Scene("hall"), nullptr);
    }
    CSceneObject* Box() { return m_Level->Object("hall", "box"); }
    std::unique_ptr<CScriptLevel> m_Level;
};

// One fade time and what it must lead to. Hide and show share the row, since both are expected to
// take equally long.
struct FadeCase {
    const char* time;
    bool instant;        // finished after construction
    // For 500 ms this is 500 / 100 = 5. Instant rows hold 0, and the stepping is skipped for them.
    int updatesToFinish; // at delta 100
};
class HideShow : public Commands, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(HideShow, HideFadesOutThenHidesAndShowFadesIn) {
    const FadeCase& c = GetParam();
    // A time without characters leaves the attribute out altogether, which tests the default and
    // not an empty value.
    std::string t = c.time[0] ? std::string(" time=\"") + c.time + "\"" : "";
    Make({"<hide object=\"box\"" + t + "/>", "<show object=\"box\"" + t + "/>"});
    CommandPtr hide = Create(0);
    ASSERT_TRUE(hide);
    EXPECT_EQ(hide->IsFinished(), c.instant);
    if (!c.instant) {
        EXPECT_FALSE(Box()->HasFlags(CSceneObject::kHidden));
        EXPECT_FLOAT_EQ(Box()->GetAlpha(), 1.0f);
        g_FrameDelta = 100;
        // Runs all updates but the last. For 500 ms that is four, so 400 ms have passed and the
        // alpha stands at 100 / 500 = 0.2.
        for (int i = 1; i < c.updatesToFinish; ++i) {
            hide->Update();
            EXPECT_FALSE(hide->IsFinished());
        }
        if (c.updatesToFinish > 1) {
            EXPECT_FLOAT_EQ(Box()->GetAlpha(), 100.0f / 500.0f);
        }
        // The last update must both end the command and hide the object; until then the fading box
        // does not carry the hidden flag.
        hide->Update();
        EXPECT_TRUE(hide->IsFinished());
    }
    EXPECT_TRUE(Box()->HasFlags(CSceneObject::kHidden));
    // After the fade the alpha is -1, not the 0 it was falling to. The same value is expected
    // after showing, so a finished fade leaves no trace in the alpha.
    EXPECT_FLOAT_EQ(Box()->GetAlpha(), -1.0f);
    // Hiding a hidden object changes nothing and finishes at once.
    EXPECT_TRUE(Create(0)->IsFinished());

    CommandPtr show = Create(1);
    EXPECT_FALSE(Box()->HasFlags(CSceneObject::kHidden));  // cleared at once
    EXPECT_EQ(show->IsFinished(), c.instant);
    if (!c.instant) {
        // The fade-in starts from 0 although the alpha was -1 a moment ago, so the box does not
        // flash up at full strength.
        EXPECT_FLOAT_EQ(Box()->GetAlpha(), 0.0f);
        // The delta is still the 100 set in the hide branch, so five updates cover the 500 ms.
        for (int i = 0; i < c.updatesToFinish; ++i) show->Update();
        EXPECT_TRUE(show->IsFinished());
    }
    EXPECT_FLOAT_EQ(Box()->GetAlpha(), -1.0f);
    EXPECT_TRUE(Create(1)->IsFinished());  // showing a visible object
}

// 0.5 behaves like 0 and a missing time: a fraction of a millisecond starts no fade.
INSTANTIATE_TEST_SUITE_P(Times, HideShow,
                         ::testing::Values(FadeCase{"", true, 0}, FadeCase{"0", true, 0}, FadeCase{"0.5", true, 0},
                                           FadeCase{"500", false, 5}));

TEST_F(Commands, SleepCountsDownTheFrameDelta) {
    // 0.05 and 0.1 lie on either side of the limit below which a sleep does not wait at all: the
    // first ends on creation, the second needs an update.
    Make({"<sleep time=\"0.05\"/>", "<sleep time=\"0.1\"/>", "<sleep time=\"250\"/>", "<sleep/>"});
    EXPECT_TRUE(Create(0)->IsFinished());
    EXPECT_TRUE(Create(3)->IsFinished());
    CommandPtr tiny = Create(1);
    EXPECT_FALSE(tiny->IsFinished());
    // Even a delta of 0 ends this sleep, because nothing is left to count down once 0.1 is
    // truncated.
    g_FrameDelta = 0;
    tiny->Update();
    EXPECT_TRUE(tiny->IsFinished());  // truncated to 0
    // 250 - 100 - 100 leaves 50; the zero delta changes nothing, and the final 50 brings it to
    // exactly 0, which already counts as finished.
    CommandPtr s = Create(2);
    g_FrameDelta = 100;
    s->Update();
    s->Update();
    EXPECT_FALSE(s->IsFinished());
    g_FrameDelta = 0;  // paused game time
    s->Update();
    EXPECT_FALSE(s->IsFinished());
    g_FrameDelta = 50;
    s->Update();
    EXPECT_TRUE(s->IsFinished());
}

TEST_F(Commands, PlaySoundFinishesAtOnceOrAfterItsTime) {
    // Arguments go by position: "duration" sorts before "sound".
    Make({"<play_sound sound=\"none\"/>", "<play_sound duration=\"-1\" sound=\"none\"/>",
          "<play_sound duration=\"0\" sound=\"none\"/>", "<play_sound duration=\"40\" sound=\"none\"/>",
          "<play_sound/>"});
    EXPECT_TRUE(Create(0)->IsFinished());
    EXPECT_TRUE(Create(1)->IsFinished());
    EXPECT_TRUE(Create(4)->IsFinished());
    // A duration of 0 is a timed stop that is due at once, so it still takes one update, whereas
    // -1 sets no stop and ends on creation.
    CommandPtr zero = Create(2);
    EXPECT_FALSE(zero->IsFinished());
    g_FrameDelta = 16;
    zero->Update();
    EXPECT_TRUE(zero->IsFinished());
    // At 16 ms per update two updates give 32, short of 40, and the third gives 48.
    CommandPtr timed = Create(3);
    timed->Update();
    timed->Update();
    EXPECT_FALSE(timed->IsFinished());
    timed->Update();
    EXPECT_TRUE(timed->IsFinished());
}

// An area plays nothing: with or without a length it ends at its first update.
TEST_F(Commands, PlayAnimationOnAnAreaEndsAtTheFirstUpdate) {
    Make({"<play_animation object=\"box\"/>", "<play_animation object=\"box\" time=\"30\"/>",
          "<play_animation object=\"nothing\"/>"});
    // An object that cannot be found gives a finished command, not a null one, so a sequence
    // around it can go on.
    EXPECT_TRUE(Create(2)->IsFinished());
    CommandPtr plain = Create(0);
    EXPECT_FALSE(plain->IsFinished());
    g_FrameDelta = 16;
    plain->Update();
    EXPECT_TRUE(plain->IsFinished());
    // One update of 16 ms is less than the given 30, yet the command ends: the length does not
    // count for an object without an animation.
    CommandPtr timed = Create(1);
    EXPECT_FALSE(timed->IsFinished());
    timed->Update();
    EXPECT_TRUE(timed->IsFinished());
}

TEST_F(Commands, ContainersOfInstantCommandsFinishInTheirConstructor) {
    Make({"<sequence><record what=\"a\"/><record what=\"b\"/><record what=\"c\"/></sequence>",
          "<parallel><record what=\"p\"/><record what=\"q\"/></parallel>",
          "<sequence><wait frames=\"2\"/><record what=\"after\"/><wait frames=\"1\"/><record what=\"end\"/></sequence>",
          "<parallel><wait frames=\"1\"/><wait frames=\"3\"/><record what=\"now\"/></parallel>", "<sequence/>"});
    EXPECT_TRUE(Create(0)->IsFinished());
    EXPECT_TRUE(Create(1)->IsFinished());
    EXPECT_TRUE(Create(4)->IsFinished());
    // The single log covers both containers in creation order. It also shows that a parallel
    // starts its children in the order they are written.
    EXPECT_EQ(g_CommandLog, (std::vector<std::string>{"a", "b", "c", "p", "q"}));
    g_CommandLog.clear();
    // The second update ends the two-frame wait and in the same call runs "after" and creates the
    // next wait. The third ends that wait and runs "end", so no update is lost between children.
    CommandPtr seq = Create(2);
    EXPECT_TRUE(g_CommandLog.empty());
    seq->Update();
    EXPECT_TRUE(g_CommandLog.empty());
    seq->Update();
    EXPECT_EQ(g_CommandLog, std::vector<std::string>{"after"});
    EXPECT_FALSE(seq->IsFinished());
    seq->Update();
    EXPECT_TRUE(seq->IsFinished());
    EXPECT_EQ(g_CommandLog.back(), "end");
    // The waits of 1 and 3 frames run side by side, so the parallel takes the longest, 3 updates,
    // and not their sum of 4.
    CommandPtr par = Create(3);
    par->Update();
    par->Update();
    EXPECT_FALSE(par->IsFinished());
    par->Update();
    EXPECT_TRUE(par->IsFinished());
}

TEST_F(Commands, AnUnknownKeywordIsReportedAndSkipped) {
    Make({"<sequence><record what=\"a\"/><juggle/><record what=\"b\"/></sequence>", "<juggle/>"});
    EXPECT_TRUE(Create(0)->IsFinished());
    EXPECT_EQ(g_CommandLog, (std::vector<std::string>{"a", "b"}));
    // Counted before the second tree is created, so the one message belongs to the sequence.
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Error|Command is not registered: 'juggle'");
    // An unknown keyword at the root leaves nothing to run, so the result is null and a caller has
    // to check it.
    EXPECT_EQ(Create(1), nullptr);
}

TEST_F(Commands, FindObjectPathForms) {
    Make({});
    // A command that does nothing, made to call FindObject with the hall as its own scene.
    struct CProbe : scripts::CCommandBase {
        using CCommandBase::CCommandBase;
        void Update() override {}
    } probe(m_Level->Scene("hall"), nullptr);
    // A path may begin with "scene/" and may reach into a group with "group.child". Without a
    // scene only the command's own one is searched, so "chest" in the attic is not found;
    // "box.cup" fails because the box is an area and has no children.
    struct Case {
        const char* path;
        const char* scene;
        const char* name;
    } cases[] = {{"box", "hall", "box"},          {"attic/chest", "attic", "chest"}, {"shelf.cup", "hall", "cup"},
                 {"hall/shelf.cup", "hall", "cup"}, {"cellar/box", nullptr, nullptr}, {"attic/shelf.cup", nullptr, nullptr},
                 {"shelf.plate", nullptr, nullptr}, {"box.cup", nullptr, nullptr},    {"chest", nullptr, nullptr}};
    for (const Case& c : cases) {
        CSceneObject* o = probe.FindObject(c.path);
        // A null name marks a path that must find nothing; going on here keeps the null object
        // from being used below.
        if (!c.name) {
            EXPECT_EQ(o, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.path;
        EXPECT_EQ(o->GetName().View(), c.name) << c.path;
    }
}


// play_animation on real objects of the demo pack: the wait is the given
// length, else the clip's longest once-layer, the image's animation length
// or a one-shot video's duration; a looping video ends at once.
class DemoAnimations : public DemoPackTest {
protected:
    void SetUp() override {
        DemoPackTest::SetUp();
        g_CommandLog.clear();
        g_Boxes.clear();
        g_FrameDelta = 0;
        // This fixture does not derive from ScriptTest, so it has to connect the commands to the
        // stepped delta itself and clear the shared logs first.
        scripts::SetCommandFrameDeltaSource(&SteppedDelta);
        RegisterStandIns();
        scripts::CScriptData::Instance();
    }
    void TearDown() override {
        scripts::SetCommandFrameDeltaSource(nullptr);
        // The level is destroyed while the demo pack's fixture is still set up, since its objects
        // use the pack's clips and images.
        m_Level.reset();
        DemoPackTest::TearDown();
    }
    void Make(const std::vector<std::string>& trees) {
        std::string scripts;
        for (size_t i = 0; i < trees.size(); ++i)
            scripts += "<auto_action_block guid=\"t" + std::to_string(i) + "\"><commands>" + trees[i] +
                       "</commands></auto_action_block>";
        // Both videos use the same file; only the flags differ, and the value 2 is what makes the
        // second one loop.
        std::string objects =
            "<clip id=\"modes\" guid=\"CM\" clip_id=\"demo_modes\" size=\"400 300\" animation_flags=\"0\"/>"
            "<clip id=\"badge\" guid=\"CB\" clip_id=\"demo_badge\" size=\"80 80\" animation_flags=\"0\"/>"
            "<image id=\"spin\" guid=\"IS\" image_id=\"anim_loop\" size=\"64 64\"/>"
            "<video id=\"once\" guid=\"VO\" video_id=\"videos/opaque.webm\" size=\"320 240\"/>"
            "<video id=\"loop\" guid=\"VL\" video_id=\"videos/opaque.webm\" size=\"320 240\" animation_flags=\"2\"/>";
        m_Level = std::make_unique<CScriptLevel>(Level({{"hall", "H", "1", objects, scripts}}));
    }
    CommandPtr Create(int i) {
        auto* ss = m_Level->SceneScript("hall");
        auto tree = scripts::GetAutoActionLayout(ss->GetBlock(i)->GetRecord()).tree;
        return scripts::CreateCommand(tree, m_Level->Scene("hall"), nullptr);
    }
    // Updates at delta 100 until the command finishes; the number of updates.
    static int UpdatesToFinish(scripts::CCommandBase& c, int limit = 1000) {
        g_FrameDelta = 100;
        int n = 0;
        // The limit turns a command that never finishes into a wrong count instead of a hanging
        // test. A command finished on creation gives 0.
        while (!c.IsFinished() && n < limit) {
            c.Update();
            ++n;
        }
        return n;
    }
    std::unique_ptr<CScriptLevel> m_Level;
};

TEST_F(DemoAnimations, WaitFollowsTheObjectKindOrTheGivenLength) {
    Make({"<play_animation object=\"modes\"/>", "<play_animation object=\"modes\" time=\"250\"/>",
          "<play_animation object=\"badge\"/>", "<play_animation object=\"spin\"/>",
          "<play_animation object=\"spin\" time=\"0\"/>"});
    // The casts are unchecked, so the ids must keep the kinds that Make declares for them.
    auto* modes = static_cast<CClipObject*>(m_Level->Object("hall", "modes"));
    auto* spin = static_cast<CImageObject*>(m_Level->Object("hall", "spin"));
    // The lengths are pinned first: the counts below follow from them at 100 ms per update, 1500
    // giving 15 and 800 giving 8. If the art changes, the test fails here.
    ASSERT_EQ(modes->GetLongestOnceDuration(), 1500);
    ASSERT_EQ(spin->GetAnimationLength(), 800);

    EXPECT_FALSE(modes->IsPlaying());
    CommandPtr clip = Create(0);
    EXPECT_TRUE(modes->IsPlaying()) << "the clip is started";
    EXPECT_FALSE(clip->IsFinished());
    EXPECT_EQ(UpdatesToFinish(*clip), 15);
    // 250 ms are not over after two updates (200) but after the third (300). The temporary command
    // lives until the end of the statement, so the reference stays valid.
    EXPECT_EQ(UpdatesToFinish(*Create(1)), 3) << "the given length wins";
    // A clip with no once-layer (only looping ones) waits for nothing.
    EXPECT_EQ(UpdatesToFinish(*Create(2)), 1);

    EXPECT_EQ(UpdatesToFinish(*Create(3)), 8);
    // A given time of 0 replaces the 800 ms of the image; it is not taken for a missing one.
    EXPECT_EQ(UpdatesToFinish(*Create(4)), 1);
}

TEST_F(DemoAnimations, AOneShotVideoWaitsItsDurationALoopingOneEndsAtOnce) {
    Make({"<play_animation object=\"once\"/>", "<play_animation object=\"loop\"/>",
          "<play_animation object=\"once\" time=\"200\"/>", "<play_animation object=\"loop\" time=\"200\"/>"});
    auto* once = static_cast<CVideoObject*>(m_Level->Object("hall", "once"));
    auto* loop = static_cast<CVideoObject*>(m_Level->Object("hall", "loop"));
    ASSERT_TRUE(loop->IsLooping());
    ASSERT_FALSE(once->IsLooping());
    // The videos are made into the binary folder at build time.
    char old[4096];
    ASSERT_EQ(getcwd(old, sizeof old), old);
    // The video ids are relative paths, so the files are found only from the folder that holds
    // them.
    ASSERT_EQ(chdir(KW_BIN_DIR), 0);
    CommandPtr oneShot = Create(0);
    ASSERT_NE(once->GetVideo(), nullptr) << "the video is opened";
    EXPECT_EQ(once->GetDuration(), 3000u);
    EXPECT_FALSE(oneShot->IsFinished());
    // 3000 ms at 100 per update; with a length of 200 given, the same video holds its command for
    // just 2.
    EXPECT_EQ(UpdatesToFinish(*oneShot), 30);
    EXPECT_EQ(UpdatesToFinish(*Create(2)), 2);

    // Finished on creation, yet the video is open and playing: the command starts it and only
    // skips the wait.
    CommandPtr looping = Create(1);
    EXPECT_TRUE(looping->IsFinished()) << "a looping video never ends: the command does not wait";
    EXPECT_NE(loop->GetVideo(), nullptr);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_TRUE(Create(3)->IsFinished()) << "not even for a given length";
    // The working directory belongs to the whole process, so the tests that run later need the old
    // one back.
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
