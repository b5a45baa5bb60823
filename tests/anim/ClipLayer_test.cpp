// Keypoint evaluation of clip layers on a stepped game clock: play modes,
// directions, jumps and seeks, keypoint ids fired once per pass, flips,
// tint, paths, nesting and the clip instance around the layers.

#include "anim/clips/Clip.h"
#include "anim/clips/ClipLayers.h"
#include "anim/clips/ClipsLoader.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace kw::misc::anim;

namespace {

// The unnamed namespace keeps this clock apart from variables of the same name in other test
// sources. The suite's set-up creates it and the tear-down deletes it.
kw::platform::CSteppedClock* g_Clock = nullptr;

// Game time moved to exactly ms.
void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    // The step may be negative. Tests choose their own base times, and one can lie below the point
    // where an earlier test ended: 20000000 follows a run that finished at 60085008.
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
    // Later expectations are exact to the millisecond, so the landing point is checked. As
    // ASSERT_EQ sits in a helper, a failure leaves only this function and the calling test goes
    // on.
    ASSERT_EQ(time.GetTime(), ms);
}

// Counts how often each keypoint id is reported, by name. Reading fired["x"] inserts a zero, so a
// test that wants to know whether an id was ever reported uses count() instead. The listener has
// to outlive the updates of the layer it is set on.
struct Ids : CClipObject::KeypointIdListener {
    std::map<std::string, int> fired;
    void OnKeypointId(const CFixedString& name) override { ++fired[name.str()]; }
};

// Builds one layer element. It sets vis="true" because an element without it gets no layer under
// the default settings, and GetLayer() indexes would then shift. The attributes and body are
// pasted in unescaped, so they must already be valid XML.
std::string Layer(const char* kind, const char* id, const char* attrs, const char* body) {
    return std::string("<") + kind + " id=\"" + id + "\" vis=\"true\" " + attrs + ">" + body + "</" + kind + ">";
}

// The x position is a tenth of the time, so expected values are easy to work out: 500 ms gives 50
// and 1500 ms gives 150. The three ids lie exactly on the keypoints, including both ends, where a
// loop or a turn has to decide what fires.
const char* kThreeKeys =
    R"(<kp t="0" p="0 0" itpl="true"/><kp t="1000" p="100 0" itpl="true"/><kp t="2000" p="200 0" itpl="true"/>)"
    R"(<kpid k="0" id="k0"/><kpid k="1000" id="k1"/><kpid k="2000" id="k2"/>)";

class ClipLayerTest : public ::testing::Test {
protected:
    // Two clip images are prepared once and kept as bytes, so tests can switch between them
    // without parsing XML again. They stay separate because a build replaces the loader's clips
    // and because the path clip has to be the root of its own document.
    static void SetUpTestSuite() {
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
        g_Clock = new kw::platform::CSteppedClock(100000.0);
        kw::core::CTimeManager::Instance().Update();
        std::string xml = "<?xml version=\"1.0\"?><clips>";
        // The mode is at (0 once, 1 loop, 2 ping-pong) and ad="1" reverses the direction. The same
        // keypoints serve all six clips, so their results differ by mode and direction alone.
        const char* modes[][2] = {{"once", "at=\"0\""},          {"once_rev", "at=\"0\" ad=\"1\""},
                                  {"loop", "at=\"1\""},          {"loop_rev", "at=\"1\" ad=\"1\""},
                                  {"pingpong", "at=\"2\""},      {"pingpong_rev", "at=\"2\" ad=\"1\""}};
        for (auto& m : modes)
            xml += std::string("<Clip id=\"") + m[0] + "\" w=\"200\" h=\"100\">" + Layer("image", "l", m[1], kThreeKeys) +
                   "</Clip>";
        // In both layers the first and last keypoints share a time, so the cycle has length 0. The
        // first layer has it at time 0 and the second at 500, which also covers a start that is
        // not zero.
        xml += "<Clip id=\"zero\">" +
               Layer("image", "l", "at=\"1\"", R"(<kp t="0" p="1 0"/><kp t="0" p="2 0"/>)") +
               Layer("image", "m", "at=\"2\"", R"(<kp t="500" p="1 0"/><kp t="500" p="2 0"/>)") + "</Clip>";
        // Between time 0 and the first keypoint at 500 only the element's own position, 7 7, can
        // show. It differs from both keypoints, so a test can tell which one was applied.
        xml += "<Clip id=\"late\">" +
               Layer("image", "l", "p=\"7 7\"", R"(<kp t="500" p="1 0"/><kp t="1000" p="2 0"/>)") + "</Clip>";
        // The colours are opaque black, 0xFF000000, and opaque white, 0xFFFFFFFF, so grey rises
        // from 0 to 255 over 10000 ms while alpha stays at 255.
        xml += "<Clip id=\"flags\">" +
               Layer("image", "img", "", R"(<kp t="0" fl="0" c="-16777216" itpl="true"/><kp t="10000" fl="1" c="-1"/>)") +
               Layer("particle", "fx", "", R"(<kp t="0" cf="2" itpl="true"/><kp t="10000" cf="4"/>)") + "</Clip>";
        // The first layer spans 1869573120 + 1073741824 = 2943314944 ms, more than a signed 32-bit
        // integer holds. The second fits until ping-pong doubles it to 4000000000.
        xml += "<Clip id=\"extreme\">" +
               Layer("image", "l", "at=\"1\"", R"(<kp t="-1073741824" p="0 0" itpl="true"/><kp t="1869573120" p="9 0"/>)") +
               Layer("image", "m", "at=\"2\"", R"(<kp t="0" p="0 0" itpl="true"/><kp t="2000000000" p="9 0"/>)") +
               "</Clip>";
        xml += "<Clip id=\"hidden\"><image id=\"shown\" vis=\"true\"/><image id=\"hidden\"/></Clip>";
        xml += "<Clip id=\"inner\" w=\"50\" h=\"50\">" + Layer("image", "l", "at=\"1\"", kThreeKeys) + "</Clip>";
        // The one keypoint gives a 200 × 100 quad, unlike the 50 × 50 declared by "inner", so the
        // nested clip's drawn size shows which of the two counts.
        xml += "<Clip id=\"outer\" w=\"400\" h=\"300\">" +
               Layer("clip", "view", "clip_id=\"inner\"",
                     R"(<kp t="0" p="10 20" py="-100 -50 100 -50 100 50 -100 50" c="-1" fl="1"/>)") +
               "</Clip>";
        // The bounds start at (-50, 30), so their centre is (50, 80), exactly the first keypoint's
        // position. An origin other than zero reveals code that forgets to subtract it.
        xml += "<Clip id=\"abs\" x=\"-50\" y=\"30\" w=\"200\" h=\"100\" absolute_transform=\"true\">" +
               Layer("image", "l", "at=\"1\"",
                     R"(<kp t="0" p="50 80" py="-10 -5 10 -5 10 5 -10 5" itpl="true"/>)"
                     R"(<kp t="1000" p="150 80" py="-10 -5 10 -5 10 5 -10 5"/>)") +
               "</Clip>";
        xml += "</clips>";
        ClipsLoader::Instance().BuildFromXmlText(xml.data(), xml.size());
        // Path clips are files of their own (a path counts only under the root).
        std::string path = R"(<?xml version="1.0"?><Clip id="rail" w="100" h="100">
          <path id="line" closed="0" p="0 0" py="0 0 100 0 100 100 0 100">
            <p a="0 0" p1="0.3333333 0" p2="0 0"/><p a="1 0" p1="1 0" p2="0.6666667 0"/>
          </path>
          <path id="ring" closed="1" p="0 0" py="0 0 100 0 100 100 0 100">
            <p a="0 0" p1="0.3 0" p2="0 0.3"/><p a="1 0" p1="1 0.3" p2="0.7 0"/><p a="1 1" p1="0.7 1" p2="1 0.7"/>
          </path>
          <image id="rider" vis="true" path="line" snap="true">
            <kp t="0" k="0" itpl="true"/><kp t="1000" k="1"/></image>
          <image id="looper" vis="true" path="ring" snap="true">
            <kp t="0" k="0.9" itpl="true"/><kp t="1000" k="0.1"/></image>
          <image id="free" vis="true" path="nowhere"><kp t="0" p="5 5"/></image>
        </Clip>)";
        // Merge: rebuild with both sources through the file list.
        std::string all = xml;
        ClipsLoader::Instance().BuildFromXmlText(all.data(), all.size());
        // The image is copied out before the next build replaces it in the loader.
        s_Main = ClipsLoader::Instance().GetImage();
        ClipsLoader::Instance().BuildFromXmlText(path.data(), path.size());
        s_Paths = ClipsLoader::Instance().GetImage();
        // The path build was the last one, so the main clips are put back before the first test
        // runs.
        UseMain();
    }
    static void TearDownTestSuite() {
        ClipsLoader::Instance().Clear();
        delete g_Clock;
        g_Clock = nullptr;
    }
    // Loads the saved bytes into the shared loader, replacing whatever it holds. Tests must not
    // keep pointers to clip declarations across this call.
    static void UseMain() {
        ClipsLoader::Instance().LoadImage(reinterpret_cast<const uint8_t*>(s_Main.data()), s_Main.size());
    }
    static void UsePaths() {
        ClipsLoader::Instance().LoadImage(reinterpret_cast<const uint8_t*>(s_Paths.data()), s_Paths.size());
    }
    // Runs after every test, so one that called UsePaths() leaves the main clips in place for the
    // next. Tests therefore need no particular order.
    void TearDown() override { UseMain(); }

    // Loads a clip at game time base; its layers run from there.
    void LoadAt(CClip& clip, const char* name, int32_t base) {
        // The time is set before the load because layers start playing at the game time of the
        // load. Reversed, the jump to the base would count as time played.
        SetGameTime(base);
        ASSERT_TRUE(clip.Load(name));
    }

    static std::string s_Main, s_Paths;
};
std::string ClipLayerTest::s_Main, ClipLayerTest::s_Paths;

// The longest offset is 9000 ms and the bases lie 100000 apart, so the cases never overlap.
// Reverse play reads 200 minus the forward value: "once_rev" at 500 gives 150. A loop takes the
// time modulo 2000, and ping-pong runs back after 2000, so 2500 gives 150 and 4500, in the second
// round, gives 50.
TEST_F(ClipLayerTest, PlayModesShowTheRightStateAtChosenTimes) {
    struct Case {
        const char* clip;
        int32_t at;
        float x;
    } cases[] = {
        {"once", 0, 0},           {"once", 500, 50},         {"once", 1000, 100},        {"once", 2000, 200},
        {"once", 2500, 200},      {"once_rev", 0, 200},      {"once_rev", 500, 150},     {"once_rev", 2000, 0},
        {"once_rev", 9000, 0},    {"loop", 1500, 150},       {"loop", 2500, 50},         {"loop", 3000, 100},
        {"loop", 4000, 0},        {"loop_rev", 500, 150},    {"loop_rev", 2500, 150},    {"pingpong", 2500, 150},
        {"pingpong", 3000, 100},  {"pingpong", 4000, 0},     {"pingpong", 4500, 50},     {"pingpong_rev", 0, 200},
        {"pingpong_rev", 2000, 0}, {"pingpong_rev", 3000, 100}, {"pingpong_rev", 4000, 200},
    };
    int32_t base = 1000000;
    for (const Case& t : cases) {
        base += 100000;
        CClip clip;
        LoadAt(clip, t.clip, base);
        SetGameTime(base + t.at);
        clip.Update();
        EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, t.x, 0.11) << t.clip << " at " << t.at;
    }
}

// Local time is the place on the keypoint line, not the time since the start. Ping-pong at 3000 is
// 1000 ms into its way back, at 2000 - 1000 = 1000, and its duration of 4000 counts both ways. A
// loop exactly at its end reads 2000 here, not 0.
TEST_F(ClipLayerTest, LocalTimeAndDurationFollowTheMode) {
    struct Case {
        const char* clip;
        int32_t at, local, duration;
    } cases[] = {
        {"once", 2500, 2000, 2000}, {"once_rev", 500, 1500, 2000}, {"loop", 2000, 2000, 2000},
        {"loop", 2500, 500, 2000},  {"pingpong", 3000, 1000, 4000}, {"pingpong_rev", 3000, 1000, 4000},
    };
    int32_t base = 5000000;
    for (const Case& t : cases) {
        base += 100000;
        CClip clip;
        LoadAt(clip, t.clip, base);
        SetGameTime(base + t.at);
        // No Update() is made after the clock moves, so these values must come from the current
        // game time and not from the last update.
        EXPECT_EQ(clip.GetLayer(0)->GetLocalTime(), t.local) << t.clip << " " << t.at;
        EXPECT_EQ(clip.GetLayer(0)->GetDuration(), t.duration) << t.clip;
    }
}

// However the time is stepped, each keypoint id fires once per pass.
TEST_F(ClipLayerTest, KeypointIdsFireOncePerPassWhateverTheFrameLength) {
    // Steps of 1, 7 and 16 go between keypoints in small pieces, 1000 lands exactly on them, and
    // 5008 crosses two full loops and half a third in a single update. Nothing may be missed or
    // fired twice. The step is also part of the base, which gives each run its own stretch of
    // time.
    for (int32_t step : {1, 7, 16, 333, 1000, 5008}) {
        const int32_t base = 10000000 + step * 10000;
        CClip clip;
        LoadAt(clip, "loop", base);
        Ids ids;
        clip.GetLayer(0)->SetKeypointIdListener(&ids);
        clip.GetLayer(0)->Play();  // again, so that time 0 fires to the listener
        for (int32_t t = 0; t < 5008;) {
            // The last step is shortened so that all runs end at 5008, just past the k1 at 5000.
            // With a step of 7 the run reaches 5005 and then moves by 3.
            t = std::min(t + step, 5008);
            SetGameTime(base + t);
            clip.Update();
        }
        // At the seam of the loop both ends fire: k2 closes a pass at 2000 and k0 opens the next
        // at the same moment. k0 has one more because it also fires at the start.
        EXPECT_EQ(ids.fired["k0"], 3) << "step " << step;  // 0, 2000, 4000
        EXPECT_EQ(ids.fired["k1"], 3) << "step " << step;  // 1000, 3000, 5000
        EXPECT_EQ(ids.fired["k2"], 2) << "step " << step;  // 2000, 4000
    }
}

TEST_F(ClipLayerTest, JumpFiresNothingPassedAndSeekFiresEverythingPassed) {
    CClip jump, seek;
    LoadAt(jump, "once", 20000000);
    ASSERT_TRUE(seek.Load("once"));
    Ids a, b;
    jump.GetLayer(0)->SetKeypointIdListener(&a);
    seek.GetLayer(0)->SetKeypointIdListener(&b);
    // This first update deals with what is due at time 0, so the counts below come from the jump
    // and the seek.
    jump.Update();
    seek.Update();
    jump.JumpTo(1500);
    seek.SeekTo(1500);
    // count() is used because an id that never fired has no entry. k1 lies at 1000, between 0 and
    // 1500: the jump skips it and the seek reports it, though both end at the same position.
    EXPECT_EQ(a.fired.count("k1"), 0u);
    EXPECT_EQ(b.fired["k1"], 1);
    EXPECT_NEAR(jump.GetLayer(0)->GetPosition().X, 150, 0.11);
    EXPECT_NEAR(seek.GetLayer(0)->GetPosition().X, 150, 0.11);
    jump.JumpTo(2000);
    EXPECT_EQ(a.fired["k2"], 1) << "a jump fires what lies exactly at the new time";
}

// A loop that subtracts its length until the time fits would never finish with a length of 0. The
// layer must settle on the last keypoint instead: both are due at the same time, so the later one
// with x 2 stays.
TEST_F(ClipLayerTest, ZeroLengthCyclePlaysOnceInsteadOfLoopingForEver) {
    CClip clip;
    LoadAt(clip, "zero", 30000000);
    for (int32_t t : {0, 1, 500, 5000, 123456}) {
        SetGameTime(30000000 + t);
        clip.Update();
        EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 2, 0.11) << t;
        EXPECT_EQ(clip.GetLayer(0)->GetLocalTime(), 0);
    }
    EXPECT_NEAR(clip.GetLayer(1)->GetPosition().X, 2, 0.11) << "a cycle that starts and ends at 500";
}

TEST_F(ClipLayerTest, KeypointTimesNearTheEndsOfTheRangeDoNotOverflow) {
    CClip clip;
    LoadAt(clip, "extreme", 32000000);
    // Twice 2000000000 is 4000000000, which would wrap to a negative duration. The result stops at
    // the largest 32-bit value.
    EXPECT_EQ(clip.GetLayer(1)->GetDuration(), INT32_MAX) << "a doubled ping-pong length saturates";
    for (int32_t t : {0, 16, 1000, 100000}) {
        SetGameTime(32000000 + t);
        clip.Update();
    }
    clip.Stop();
    clip.Update();
    // Only the range is checked, since any x between the two keypoints is acceptable. A wrapped
    // time difference would push the interpolation outside 0 to 9.
    EXPECT_GE(clip.GetLayer(0)->GetPosition().X, 0);
    EXPECT_LE(clip.GetLayer(0)->GetPosition().X, 9);
}

TEST_F(ClipLayerTest, StoppedLayerBeforeItsFirstKeypointAppliesNothing) {
    CClip clip;
    LoadAt(clip, "late", 31000000);
    // Stopped before any keypoint was due, the layer has nothing to apply, and the later update
    // must not fetch the first keypoint early.
    clip.Stop();
    SetGameTime(31000000 + 400);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 7, 0.11) << "still the element's own position";
    EXPECT_EQ(clip.GetLayer(0)->GetState(), CClipObject::Stopped);
    clip.Play();
    SetGameTime(31000000 + 400 + 100);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 1, 0.11) << "Play after Stop runs from 0: the first keypoint";
    // This is 600 ms after Play(), short of the declared 1000. The second keypoint is still due,
    // because it follows the first by the gap between them, 1000 - 500 = 500 ms.
    SetGameTime(31000000 + 400 + 600);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 2, 0.11) << "the walk reaches the second keypoint 500 ms later";
}

// The 1000 ms spent in pause must not count. Playback resumes at local time 500, and 250 ms later
// it stands at 750, so x is 75.
TEST_F(ClipLayerTest, PauseFreezesAndPlayResumesFromTheSameTime) {
    CClip clip;
    LoadAt(clip, "once", 32000000);
    SetGameTime(32000000 + 500);
    clip.Update();
    clip.Pause();
    SetGameTime(32000000 + 1500);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 50, 0.11);
    clip.Play();
    SetGameTime(32000000 + 1750);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 75, 0.11);
}

// Tint is interpolated and cut to a whole number: 255 × 5000 / 10000 = 127.5 gives 127. Flip and
// control flags are not blended. At 3 and 9995, a few milliseconds from a keypoint, its control
// flags already or still apply, but in the middle they read 0.
TEST_F(ClipLayerTest, FlipAndControlFlagsActOnlyAtKeypointsAndTintInterpolates) {
    struct Case {
        int32_t at;
        int32_t flip, control;
        int16_t grey;
    } cases[] = {{3, 0, 2, 0}, {5000, 0, 0, 127}, {9995, 1, 4, 254}, {10000, 1, 4, 255}};
    int32_t base = 33000000;
    for (const Case& t : cases) {
        base += 100000;
        CClip clip;
        LoadAt(clip, "flags", base);
        SetGameTime(base + t.at);
        clip.Update();
        EXPECT_EQ(clip.GetLayer(0)->GetFlip(), t.flip) << t.at;
        EXPECT_EQ(clip.GetLayer(1)->GetControlFlags(), t.control) << t.at;
        CColor c = clip.GetLayer(0)->GetColor();
        EXPECT_EQ(c.R, t.grey) << t.at;
        EXPECT_EQ(c.A, 255) << t.at;
    }
}

TEST_F(ClipLayerTest, ImageFlipsMirrorTheDrawnQuad) {
    CImageObject layer;
    layer.SetQuad(CQuad::FromRect(-20, -10, 40, 20));
    layer.SetPosition({100, 100});
    CQuad plain = layer.GetDrawnQuad();
    layer.SetFlip(3);
    CQuad both = layer.GetDrawnQuad();
    // With both flips on, each corner trades places with the one diagonally opposite, two further
    // round the quad. That equals a half turn.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(both.Corners[i], plain.Corners[(i + 2) % 4]) << i;
    layer.SetFlip(1);
    CQuad h = layer.GetDrawnQuad();
    // A single flip swaps corner 0 with 1 and corner 3 with 2, the left and right ends of each
    // horizontal edge.
    EXPECT_EQ(h.Corners[0], plain.Corners[1]);
    EXPECT_EQ(h.Corners[3], plain.Corners[2]);
    // The right edge would move from 20 to 20.05, which is below the threshold, so the old quad
    // stays. Code that adds up tiny changes one call at a time will not see them take effect.
    layer.SetQuad(CQuad::FromRect(-20, -10, 40.05f, 20));
    EXPECT_EQ(layer.GetQuad(), CQuad::FromRect(-20, -10, 40, 20)) << "changes under 0.1 are ignored";
}

TEST_F(ClipLayerTest, HiddenElementsGetNoLayerUnlessAllAreLoaded) {
    CClip clip;
    ASSERT_TRUE(clip.Load("hidden"));
    EXPECT_EQ(clip.GetLayerCount(), 1);
    CClip::SetLoadAllLayers(true);
    ASSERT_TRUE(clip.Load("hidden"));
    // The switch is static and affects every clip, so it goes back off as soon as the load is
    // done. Left on, it would change the layer counts in later tests.
    CClip::SetLoadAllLayers(false);
    ASSERT_EQ(clip.GetLayerCount(), 2);
    EXPECT_FALSE(clip.GetLayer(1)->IsVisible());
    EXPECT_FALSE(clip.Load("no_such_clip"));
    // The clip held two layers before this load. A failure must drop them, so callers cannot go on
    // drawing the earlier clip by mistake.
    EXPECT_EQ(clip.GetLayerCount(), 0) << "a failed load leaves the clip empty";
}

TEST_F(ClipLayerTest, LoadResetsPlacementToTheDeclaredBounds) {
    CClip clip;
    ASSERT_TRUE(clip.Load("once"));
    EXPECT_EQ(clip.GetDrawnSize(), CVector2(200, 100));
    EXPECT_EQ(clip.GetSize(), CVector2(200, 100));
    clip.SetPosition({512, 384});
    clip.SetSize({400, 100});
    clip.AddFlags(1);
    // The second argument decides whether placement and flags are reset. Passing false lets a
    // caller swap the clip and keep its place on screen.
    ASSERT_TRUE(clip.Load("once", false));
    EXPECT_EQ(clip.GetPosition(), CVector2(512, 384)) << "without reset the placement stays";
    EXPECT_EQ(clip.GetFlags(), 1u);
    ASSERT_TRUE(clip.Load("once", true));
    EXPECT_EQ(clip.GetPosition(), CVector2(0, 0));
    EXPECT_EQ(clip.GetFlags(), 0u);
}

TEST_F(ClipLayerTest, NestedClipTakesTheOuterKeypointsAndRunsItsOwnTime) {
    CClip outer;
    LoadAt(outer, "outer", 40000000);
    ASSERT_EQ(outer.GetLayerCount(), 1);
    auto* view = dynamic_cast<CClipViewObject*>(outer.GetLayer(0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTypeName(), CClipViewObject::TypeName);
    EXPECT_EQ(view->GetClip().GetDrawnSize(), CVector2(200, 100));
    EXPECT_EQ(view->GetQuad(), CQuad::FromRect(-100, -50, 200, 100));
    EXPECT_EQ(view->GetPosition(), CVector2(10, 20));
    EXPECT_EQ(view->GetClip().GetFlags(), 1u) << "the outer flip mirrors the nested clip";
    SetGameTime(40000000 + 2500);
    outer.Update();
    // The inner clip loops every 2000 ms, so 2500 is 500 into its second pass. The outer layer has
    // a single keypoint and no loop, so this motion can only come from the nested clip's own time.
    EXPECT_NEAR(view->GetClip().GetLayer(0)->GetPosition().X, 50, 0.11) << "the nested loop runs on";
    outer.Pause();
    // Pausing the outer clip has to reach the layers inside the nested one, or they would move on
    // while their parent stands still.
    EXPECT_EQ(view->GetClip().GetLayer(0)->GetState(), CClipObject::Paused);
    CClip copy(outer);
    auto* copied = dynamic_cast<CClipViewObject*>(copy.GetLayer(0));
    ASSERT_NE(copied, nullptr);
    // The copy owns a nested clip of its own. Sharing one would let either clip pause or move the
    // other's contents.
    EXPECT_NE(&copied->GetClip(), &view->GetClip());
    EXPECT_EQ(copied->GetClip().GetLayerCount(), 1);
}

TEST_F(ClipLayerTest, SnappedLayersFollowThePathByDistance) {
    UsePaths();
    CClip clip;
    LoadAt(clip, "rail", 50000000);
    ASSERT_EQ(clip.GetPathCount(), 2);
    ASSERT_EQ(clip.GetLayerCount(), 3) << "paths give no layer";
    const PathCurve& line = clip.GetPath(0)->GetCurve();
    EXPECT_FALSE(line.IsClosed());
    // An open path has one segment fewer than points, two points giving one. A closed path also
    // joins the last point to the first, so three points give three.
    EXPECT_EQ(line.GetSegmentCount(), 1);
    EXPECT_EQ(clip.GetPath(1)->GetCurve().GetSegmentCount(), 3);
    struct Case {
        float k, x;
    } along[] = {{0, 0}, {0.25f, 25}, {0.5f, 50}, {1, 100}, {-1, 0}, {2, 100}};
    // Distances outside 0 to 1 are held at the ends: -1 gives the start and 2 gives the end.
    for (const Case& t : along) {
        CVector2 p = line.PointAt(t.k);
        EXPECT_NEAR(p.X, t.x, 0.2) << t.k;
        EXPECT_NEAR(p.Y, 0, 0.01) << t.k;
    }
    SetGameTime(50000000 + 250);
    clip.Update();
    EXPECT_NEAR(clip.GetLayer(0)->GetPosition().X, 25, 0.3);
    // The closed ring goes the short way from 0.9 to 0.1 through 1.
    struct Ring {
        int32_t at;
        float k;
    } ring[] = {{250, 0.95f}, {500, 1.0f}, {750, 0.05f}};
    for (const Ring& t : ring) {
        SetGameTime(50000000 + t.at);
        clip.Update();
        // The short way is 0.2 long, so each quarter adds 0.05: 0.95, 1.0, then 1.05, which wraps
        // to 0.05. Exactly 1 stays 1 and does not become 0. Plain interpolation would run
        // backwards and give 0.5 at the middle.
        EXPECT_NEAR(clip.GetLayer(1)->GetCurrent().k, t.k, 1e-4) << t.at;
    }
    EXPECT_EQ(clip.GetLayer(2)->GetPath(), nullptr) << "an unknown path name leaves no path";
    CClip copy(clip);
    // The pointer must be redirected during the copy. Otherwise the copied layer would follow a
    // path owned by the source clip and be left dangling once that clip is gone.
    EXPECT_EQ(copy.GetLayer(0)->GetPath(), copy.GetPath(0)) << "a copy follows its own paths";
}

TEST_F(ClipLayerTest, PathCurveEdges) {
    PathCurve one;
    one.Placement().quad = CQuad::FromRect(0, 0, 100, 100);
    one.AddPoint(PathPoint({-0.01f, 0}, {0, 0}, {0, 0}));
    one.AddPoint(PathPoint({0, 1.01f}, {0, 0}, {0, 0}));
    EXPECT_EQ(one.GetPointCount(), 0) << "anchors outside the unit square are skipped";
    one.AddPoint(PathPoint({0.5f, 0.5f}, {-3, 4}, {2, -1}));
    EXPECT_EQ(one.GetPointCount(), 1) << "handles may lie outside";
    // One point makes no segment, so there is no curve to evaluate, and (-1, -1) is returned in
    // place of a position. Callers that may have such a path need to check for it.
    EXPECT_EQ(one.PointAt(0.5f), CVector2(-1, -1));
    CPathObject none(one);
    // The probe lies right on the single point, yet nothing is hit because hits are measured
    // against segments.
    EXPECT_FALSE(none.HitTest({50, 50}));

    PathCurve open;
    open.SetClosed(false);
    open.Placement().quad = CQuad::FromRect(0, 0, 100, 100);
    // With the handles at one third and two thirds, the curve is a straight line on which the
    // parameter grows evenly with x. That is why x 75 must map to 0.75 further down.
    open.AddPoint(PathPoint({0, 0}, {1.0f / 3, 0}, {0, 0}));
    open.AddPoint(PathPoint({1, 0}, {1, 0}, {2.0f / 3, 0}));
    CPathObject straight(open);
    EXPECT_TRUE(straight.HitTest({50, 3}));
    // The hit distance is 3 and includes the limit itself: 3 hits and 3.01 misses.
    EXPECT_FALSE(straight.HitTest({50, 3.01f}));
    EXPECT_NEAR(open.ClosestParameter({75, 10}), 0.75f, 0.01f);
    open.AddPoint(PathPoint({1, 1}, {1, 1}, {1, 1}));
    EXPECT_EQ(open.GetSegmentCount(), 2);
    EXPECT_EQ(open.PointAt(0), CVector2(0, 0));
    // Closing adds the segment from the last point back to the first, so the two become three
    // without a new point.
    open.SetClosed(true);
    EXPECT_EQ(open.GetSegmentCount(), 3);
}

TEST_F(ClipLayerTest, TransformPlacesAbsoluteClipsLikeTheirDrawing) {
    // The consistent form: a point at the bounds' centre lands on the clip
    // position, whatever the bounds' origin.
    CClip clip;
    ASSERT_TRUE(clip.Load("once"));
    ClipTransform t = ClipTransform::Identity();
    EXPECT_EQ(t.MapPoint({3, 4}), CVector2(3, 4));
    struct Bounds {
        CRectF r;
    } cases[] = {{{0, 0, 200, 100}}, {{-50, 30, 200, 100}}};
    // The centres are (100, 50) and (50, 80), and both must land on the clip position. The second
    // set of bounds would be off if their origin were left out.
    for (const Bounds& b : cases) {
        clip.SetPosition({512, 384});
        ClipTransform m = ClipTransform::FromClip(clip, b.r);
        CVector2 centre(b.r.X + b.r.Width / 2, b.r.Y + b.r.Height / 2);
        EXPECT_NEAR(m.MapPoint(centre).X, 512, 1e-3);
        EXPECT_NEAR(m.MapPoint(centre).Y, 384, 1e-3);
        clip.AddFlags(1);
        ClipTransform mirrored = ClipTransform::FromClip(clip, b.r);
        // A point 10 to the right of the centre lands 10 to the left of 512 once the clip is
        // mirrored.
        EXPECT_NEAR(mirrored.MapPoint(centre + CVector2(10, 0)).X, 502, 1e-3) << "mirrored about the position";
        // The same clip serves the next bounds, so the flip has to be taken off again or the next
        // unmirrored checks would not be what they claim.
        clip.RemoveFlags(1);
    }
}

TEST_F(ClipLayerTest, AbsoluteTransformClipPlacesItsLayersOnScreen) {
    CClip clip;
    LoadAt(clip, "abs", 60000000);
    ASSERT_TRUE(clip.IsAbsoluteTransform());
    CClipObject* layer = clip.GetLayer(0);
    // The bounds' centre (50, 80) maps to the clip position.
    EXPECT_NEAR(layer->GetPosition().X, 0, 0.11);
    EXPECT_NEAR(layer->GetPosition().Y, 0, 0.11);
    clip.SetPosition({512, 384});
    // No update happens between the move and this check: SetPosition() itself has to place the
    // layers again.
    EXPECT_NEAR(layer->GetPosition().X, 512, 0.11) << "moved with the clip at once";
    clip.SetSize({400, 200});
    clip.AddFlags(1);
    SetGameTime(60000000 + 250);
    clip.Update();
    // Declared x 75 is 25 right of the centre: doubled and mirrored, 50 left.
    EXPECT_NEAR(layer->GetPosition().X, 462, 0.11);
    EXPECT_NEAR(layer->GetPosition().Y, 384, 0.11);
    CQuad q = layer->GetQuad();
    // The declared quad is 20 wide and the clip is drawn at twice its size. The absolute value is
    // taken because mirroring may exchange left and right corners.
    EXPECT_NEAR(std::fabs(q.Corners[2].X - q.Corners[0].X), 40, 1e-3) << "the layer's quad is scaled too";
}

}  // namespace
