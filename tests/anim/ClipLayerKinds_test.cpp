// The particle and text layer kinds: how a layer's quad scales its effect,
// control-flag keypoints that pause, restart and stop it, and the text
// layer's resize around its anchor.

#include "anim/clips/Clip.h"
#include "anim/clips/ClipLayers.h"
#include "anim/clips/ClipsLoader.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kw::misc::anim;

namespace {

// The tests move game time through this clock alone. It is created once for the suite and deleted
// at its end, so a test must not keep it or assume that time starts from zero.
kw::platform::CSteppedClock* g_Clock = nullptr;

// The step is the difference between the target and the current game time, and Update() then makes
// the manager take it over. From 1000000, a call with 1000400 advances the clock by 400. Layers
// notice nothing until the test updates them or their clip.
void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
}

// The tests below count on these numbers: 100 particles a second give 10 in 100 ms, and a 20 × 20
// emitter doubles to 40 × 40.
const char* kParticles = R"(<?xml version="1.0"?>
<particles>
  <particle id="small" flags="2048" emission="100" emiter_size="20 20" life_time_min="5000" life_time_max="5000"
            max_life_particles="512"/>
</particles>)";

// Each keypoint quad is 50 × 50 around the origin, the smallest size used for scaling, so the
// scale is 1 and the emission stays at the declared 100. A larger quad here would change the
// particle counts that the tests expect. In "waits", cf="1" resumes at 500 and 1500 and cf="4"
// stops at 1000.
const char* kClips = R"(<?xml version="1.0"?>
<clips>
  <Clip id="waits" w="100" h="100">
    <particle id="fx" p_id="small" adv_time="100" fix_emit="true" vis="true">
      <kp t="0" py="-25 -25 25 -25 25 25 -25 25" c="-1"/><kp t="500" cf="1" py="-25 -25 25 -25 25 25 -25 25" c="-1"/>
      <kp t="1000" cf="4" py="-25 -25 25 -25 25 25 -25 25" c="-1"/>
      <kp t="1500" cf="1" py="-25 -25 25 -25 25 25 -25 25" c="-1"/>
    </particle>
  </Clip>
  <Clip id="runs" w="100" h="100">
    <particle id="fx" p_id="small" adv_time="100" fix_emit="true" vis="true">
      <kp t="0" py="-25 -25 25 -25 25 25 -25 25" c="-1"/><kp t="5000" py="-25 -25 25 -25 25 25 -25 25" c="16777215"/>
    </particle>
  </Clip>
  <Clip id="huge_advance" w="100" h="100">
    <particle id="fx" p_id="small" adv_time="2147483647" fix_emit="true" vis="true">
      <kp t="0" py="-25 -25 25 -25 25 25 -25 25" c="-1"/>
    </particle>
  </Clip>
  <Clip id="negative_advance" w="100" h="100">
    <particle id="fx" p_id="small" adv_time="-40" fix_emit="true" vis="true">
      <kp t="0" py="-25 -25 25 -25 25 25 -25 25" c="-1"/>
    </particle>
  </Clip>
</clips>)";

class ClipLayerKindsTest : public ::testing::Test {
protected:
    // The clock is never handed to the time manager, so it has to exist before Update() is called
    // for game time to follow it. The particle declarations and clips go into shared singletons,
    // which the tests read but do not rebuild.
    static void SetUpTestSuite() {
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
        g_Clock = new kw::platform::CSteppedClock(100000.0);
        kw::core::CTimeManager::Instance().Update();
        CParticleDeclarations::Instance().BuildFromXmlText(kParticles, std::strlen(kParticles));
        ClipsLoader::Instance().BuildFromXmlText(kClips, std::strlen(kClips));
    }
    // The singletons outlive this suite, so they are emptied here. Otherwise another suite in the
    // same program would find these clips and particles.
    static void TearDownTestSuite() {
        ClipsLoader::Instance().Clear();
        CParticleDeclarations::Instance().Clear();
        delete g_Clock;
        g_Clock = nullptr;
    }
};

// A 100 × 100 quad over the 50 × 50 base gives a scale of 2 both ways. Where the emitter takes the
// scale, its area grows fourfold, so emission becomes 100 × 2 × 2 = 400. Where particles are
// enlarged or the drawing is scaled, it stays at 100.
TEST_F(ClipLayerKindsTest, LayerQuadScalesEmitterAndEmission) {
    struct Case {
        bool scaleWithLayer, fixed;
        CVector2 emitter, drawScale;
        float emission;
    } cases[] = {
        {false, true, {40, 40}, {1, 1}, 400},   // a larger emitter at the same density
        {true, true, {40, 40}, {2, 2}, 100},    // larger particles
        {true, false, {20, 20}, {1, 1}, 100},   // the declared form, scaled when drawn
        {false, false, {40, 40}, {1, 1}, 400},
    };
    // Both switches are set before the quad, so the scale is worked out with the case's mode
    // already in force.
    for (const Case& t : cases) {
        CParticleObject layer("small");
        layer.SetFixedEmission(t.fixed);
        layer.SetScaleWithLayer(t.scaleWithLayer);
        layer.SetQuad(CQuad::FromRect(-50, -50, 100, 100));
        EXPECT_EQ(layer.GetScale(), CVector2(2, 2)) << "size for scale is at least 50 × 50";
        EXPECT_EQ(layer.GetSystem().GetEmitterSize(), t.emitter) << t.scaleWithLayer << t.fixed;
        EXPECT_EQ(layer.GetSystem().GetScale(), t.drawScale) << t.scaleWithLayer << t.fixed;
        EXPECT_FLOAT_EQ(layer.GetSystem().GetEmission(), t.emission) << t.scaleWithLayer << t.fixed;
        // Whichever part absorbs the scale, the layer must still report the quad it was given.
        EXPECT_EQ(layer.GetQuad(), CQuad::FromRect(-50, -50, 100, 100));
    }
}

// The updates fall between the keypoints at 500, 1000 and 1500: 400 is before the first resume,
// 600 after it, 1100 after the stop and 1600 after the second resume.
TEST_F(ClipLayerKindsTest, ResumeKeypointHoldsTheEffectUntilPlaybackPassesIt) {
    SetGameTime(1000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("waits"));
    auto* fx = dynamic_cast<CParticleObject*>(clip.GetLayer(0));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetTypeName(), CParticleObject::TypeName);
    EXPECT_TRUE(fx->GetSystem().IsPaused()) << "a resume keypoint makes the effect wait";
    EXPECT_EQ(fx->GetSystem().GetParticleCount(), 0);
    SetGameTime(1000000 + 400);
    clip.Update();
    // Had the effect been running, 400 ms at 100 a second would have produced about 40 particles.
    EXPECT_EQ(fx->GetSystem().GetParticleCount(), 0);
    SetGameTime(1000000 + 600);
    clip.Update();
    EXPECT_FALSE(fx->GetSystem().IsPaused());
    // The advance of 100 ms accounts for 10 particles. This is a lower bound because time after
    // the resume may add more.
    EXPECT_GE(fx->GetSystem().GetParticleCount(), 10) << "resumed and pre-simulated by its advance time";
    SetGameTime(1000000 + 1100);
    clip.Update();
    EXPECT_EQ(fx->GetSystem().GetParticleCount(), 0) << "stop clears every particle at once";
    EXPECT_TRUE(fx->GetSystem().IsPaused());
    SetGameTime(1000000 + 1600);
    clip.Update();
    EXPECT_GT(fx->GetSystem().GetParticleCount(), 0) << "a later resume brings it back";
}

TEST_F(ClipLayerKindsTest, EffectStartsAtOnceWithoutResumeKeypointAndFollowsTheLayer) {
    SetGameTime(2000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("runs"));
    auto* fx = dynamic_cast<CParticleObject*>(clip.GetLayer(0));
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(fx->GetSystem().IsPaused());
    EXPECT_EQ(fx->GetSystem().GetParticleCount(), 10) << "100 ms of advance at 100 a second";
    // The clip and its layer are both moved to the same point, so the emitter is expected there
    // whichever of the two calls carries it.
    clip.SetPosition({300, 200});
    fx->SetPosition({300, 200});
    EXPECT_EQ(fx->GetSystem().GetPosition(), CVector2(300, 200)) << "with fixed emission the emitter moves";
    // A copy takes over the running state, here the 10 particles, but needs a timer of its own.
    // With a shared one, the two effects could not run or pause apart.
    CClip copy(clip);
    auto* copied = dynamic_cast<CParticleObject*>(copy.GetLayer(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetSystem().GetParticleCount(), 10);
    EXPECT_NE(copied->GetSystem().GetTimer(), fx->GetSystem().GetTimer());
}

// Advance time is bounded on both sides: INT32_MAX comes down to kMaxParticleAdvance and -40 goes
// up to 0. Elapsed time shows that pre-simulation uses the bounded value, and even the longest run
// must keep within the particle capacity.
TEST_F(ClipLayerKindsTest, OutOfRangeAdvanceTimeIsBoundedAtLoad) {
    SetGameTime(3000000);
    struct Case {
        const char* clip;
        int32_t advance;
        uint32_t elapsed;
    } cases[] = {{"huge_advance", kMaxParticleAdvance, uint32_t(kMaxParticleAdvance)}, {"negative_advance", 0, 0}};
    for (const Case& t : cases) {
        CClip clip;
        ASSERT_TRUE(clip.Load(t.clip));
        auto* fx = dynamic_cast<CParticleObject*>(clip.GetLayer(0));
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->GetAdvanceTime(), t.advance) << t.clip;
        EXPECT_EQ(fx->GetSystem().GetElapsed(), t.elapsed) << t.clip << ": pre-simulated on play";
        EXPECT_LE(fx->GetSystem().GetParticleCount(), fx->GetSystem().GetCapacity());
    }
    // The setter applies the same upper bound, so code that skips the XML cannot exceed it either.
    CParticleObject layer("small");
    layer.SetAdvanceTime(INT32_MAX);
    EXPECT_EQ(layer.GetAdvanceTime(), kMaxParticleAdvance);
}

TEST_F(ClipLayerKindsTest, ImagePlayRestartsItsAnimationAtFrameTimeZeroEvenAfterAPause) {
    SetGameTime(4000000);
    CImageObject layer("");
    layer.Play();
    SetGameTime(4000000 + 120);
    layer.Update();
    EXPECT_EQ(layer.GetFrameTime(), 120);
    layer.Pause();
    SetGameTime(4000000 + 200);
    layer.Update();
    EXPECT_EQ(layer.GetFrameTime(), 200) << "the image animation runs every frame, paused or not";
    layer.Play();
    EXPECT_EQ(layer.GetFrameTime(), 0) << "play from a pause restarts the animation";
    // These 50 ms move the frame time off 0 again. Without them the last check would pass even if
    // Play() after Stop() restarted nothing.
    SetGameTime(4000000 + 250);
    layer.Update();
    layer.Stop();
    layer.Play();
    EXPECT_EQ(layer.GetFrameTime(), 0) << "and so does play from a stop";
}

// The quad spans -50 to 50 around x 500 and doubles to a width of 200. With the left edge held it
// spans -50 to 150, with the right edge held -150 to 50, and with the centre held -100 to 100.
TEST_F(ClipLayerKindsTest, TextResizeKeepsTheChosenEdgeAndThePivot) {
    struct Case {
        uint32_t flags;
        float left, right;
    } cases[] = {
        {0x80 | 0x400, -100, 100},  // centre stays: both sides grow
        {0x40 | 0x200, -50, 150},   // left edge stays
        {0x100 | 0x800, -150, 50},  // right edge stays
    };
    for (const Case& t : cases) {
        LayerPlacement p;
        p.position = {500, 300};
        p.quad = CQuad::FromRect(-50, -10, 100, 20);
        LayerPlacement::ScaleAroundAnchor(p, 2, 1, t.flags);
        CQuad placed = p.GetQuad();
        EXPECT_NEAR(placed.Corners[0].X, 500 + t.left, 1e-3) << std::hex << t.flags;
        EXPECT_NEAR(placed.Corners[2].X, 500 + t.right, 1e-3) << std::hex << t.flags;
        // The vertical factor is 1, so the height must stay 20 while the width doubles.
        EXPECT_NEAR(placed.Corners[2].Y - placed.Corners[0].Y, 20, 1e-3);
        // The pivot keeps its unit place: the middle of the quad.
        CVector2 unit = p.GetPivotUnit(p.position);
        // For the pivot to remain in the middle, the position has to move when one edge is held:
        // the quad from 450 to 650 has its middle at 550, no longer at 500.
        EXPECT_NEAR(unit.X, 0.5f, 1e-4);
        EXPECT_NEAR(unit.Y, 0.5f, 1e-4);
    }
}

TEST_F(ClipLayerKindsTest, TextBoundsRescaleTheQuadAroundItsCentre) {
    CTextObject text;
    // The default 0x1492 contains 0x80 and 0x400, the pair that keeps the centre in the resize
    // test above. It shares no bit with the render flags, which are therefore translated from it,
    // not copied.
    EXPECT_EQ(text.GetTextFlags(), 0x1492u);
    EXPECT_EQ(text.GetRenderFlags(), 0x8u | 0x40u | 0x200u) << "wrap, centred both ways";
    text.SetQuad(CQuad::FromRect(-50, -10, 100, 20));
    text.SetBounds(CRectF(0, 0, 100, 20), true);
    EXPECT_EQ(text.GetQuad(), CQuad::FromRect(-50, -10, 100, 20)) << "the first bounds are only stored";
    // Equal bounds give a factor of 1, so the quad must stay put. The comparison is approximate
    // because the corners may now have passed through the scaling arithmetic.
    text.SetBounds(CRectF(0, 0, 100, 20), true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(text.GetQuad().Corners[i].X, CQuad::FromRect(-50, -10, 100, 20).Corners[i].X, 1e-4);
        EXPECT_NEAR(text.GetQuad().Corners[i].Y, CQuad::FromRect(-50, -10, 100, 20).Corners[i].Y, 1e-4);
    }
    // The factor is new bounds over stored bounds, 200 / 100 and 40 / 20, so both sides double.
    text.SetBounds(CRectF(0, 0, 200, 40), true);
    CQuad q = text.GetQuad();
    EXPECT_NEAR(q.Corners[2].X - q.Corners[0].X, 200, 1e-3);
    EXPECT_NEAR(q.Corners[2].Y - q.Corners[0].Y, 40, 1e-3);
    EXPECT_NEAR(text.GetPosition().X, 0, 1e-3) << "grown around the centre";
    text.SetTextId("");
    EXPECT_TRUE(text.GetText().empty());
}

}  // namespace
