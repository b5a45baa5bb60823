// Particle drawing on the recording device: one system is one batch of six
// pre-transformed vertices per particle, with its own blend mode and
// texture on the state cache whatever the renderer's blend stack holds, the
// current transform and colour applied, and clipping.

#include "anim/clips/ClipLayers.h"
#include "anim/particles/ParticleSystem.h"
#include "graphics/TextureSurface.h"
#include "platform/Clock.h"

#include "../graphics/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kw::misc::anim;
using namespace kw::graphics;

namespace {

// 0x80FF0000 (half-transparent red) for every age; no colour variation.
const char* kXml = R"(<?xml version="1.0"?>
<particles>
  <particle id="add12" flags="4608" emission="12" life_time_min="1000" life_time_max="1000" max_life_particles="64"
            size="1 1 1 0 0" start_color="-2130771968" mid_color="-2130771968" end_color="-2130771968" var_color="0"
            base_var_color="0" pos="100 200"/>
  <particle id="norm5" flags="4096" emission="5" life_time_min="1000" life_time_max="1000" max_life_particles="64"
            size="1 1 1 0 0" start_color="-2130771968" mid_color="-2130771968" end_color="-2130771968" var_color="0"
            base_var_color="0" pos="300 300"/>
  <particle id="steady" flags="2048" emission="100" life_time_min="5000" life_time_max="5000"
            max_life_particles="512" size="1 1 1 0 0" pos="200 200"/>
</particles>
)";

// Lives from SetUpTestSuite to TearDownTestSuite, so SetGameTime may run only inside a test of
// this fixture.
kw::platform::CSteppedClock* g_Clock = nullptr;

// Turns an absolute game time into the relative step the clock wants: from 1000000 to 1000200 it
// advances 200 ms. The manager is updated afterwards so that it takes up the new time.
void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
}

class ParticleDrawTest : public test::RecordingRendererTest {
protected:
    static void SetUpTestSuite() {
        g_Clock = new kw::platform::CSteppedClock(100000.0);
        kw::core::CTimeManager::Instance().Update();
    }
    static void TearDownTestSuite() {
        delete g_Clock;
        g_Clock = nullptr;
    }
    void SetUp() override {
        CParticleDeclarations::Instance().BuildFromXmlText(kXml, std::strlen(kXml));
        // The particle generator is global, so it is set back for each test; otherwise a test's
        // particles would depend on which tests ran before it.
        ResetParticleRandom();
        test::RecordingRendererTest::SetUp();
        StartFrame();
        // A fatal assertion inside a helper leaves only that helper, so failures from the base
        // SetUp or StartFrame are caught here before the device is used.
        ASSERT_FALSE(HasFailure());
        // At scale 1 a particle drawn with this picture is 30 × 20, with half extents 15 and 10;
        // the vertex and clip tests build on these numbers.
        m_Surface = std::make_unique<CTextureSurface>(30, 20, 0, "spark.png");
        m_Surface->SetTexture(
            m_Device->CreateTexture(30, 20, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
        m_Image = CDrawableImage::FromSurface(m_Surface.get());
        m_Device->ClearLog();
    }
    // Releases in reverse order of creation: the image before the surface it was made from, and
    // the surface with its texture before the base class tears down.
    void TearDown() override {
        m_Image = CDrawableImage();
        m_Surface.reset();
        test::RecordingRendererTest::TearDown();
    }
    // A burst system stepped once, so its particles sit still at the emitter.
    CParticleSystem Emitted(const char* name, int ms = 1) {
        CParticleSystem s(nullptr);
        EXPECT_TRUE(s.Load(name));
        s.Restart();
        s.SetTexture(&m_Image);
        // The first step after Restart fires the burst. For a continuous system the step length
        // sets the count: 100 ms at 100 per second gives 10 particles.
        s.Step(ms);
        return s;
    }
    std::vector<ScreenVertex> DrawLayer(CParticleObject& layer) {
        m_Device->ClearLog();
        layer.Draw(*m_Renderer);
        return DrawnVertices();
    }

    std::unique_ptr<CTextureSurface> m_Surface;
    CDrawableImage m_Image;
};

// In their flags the two declarations differ only by 512: 4608 is 4096 + 512 and is expected to
// draw with destination factor One, plain 4096 with InvSrcAlpha.
TEST_F(ParticleDrawTest, OneSystemIsOneBatchOfSixVerticesPerParticleWithItsBlendAndTexture) {
    struct Case {
        const char* name;
        int particles;
        uint32_t destBlend;
    } cases[] = {{"add12", 12, kw::platform::BlendOne}, {"norm5", 5, kw::platform::BlendInvSrcAlpha}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleSystem s = Emitted(c.name);
        ASSERT_EQ(s.GetParticleCount(), c.particles);
        m_Device->ClearLog();
        // The renderer's own blend mode is not what particles draw with.
        m_Renderer->PushBlendMode();
        m_Renderer->SetBlendMode(BlendNone);
        s.Draw(*m_Renderer);
        m_Renderer->PopBlendMode();
        // Read before Flush and after the pop, so the vertices, 72 for 12 particles, must still be
        // waiting in the batch. The device checks below hold only once Flush has sent them.
        EXPECT_EQ(m_Renderer->GetRenderStateCache().GetBatchedCount(), uint32_t(6 * c.particles));
        m_Renderer->Flush();
        ASSERT_EQ(m_Device->Draws().size(), 1u);
        EXPECT_EQ(m_Device->Draws()[0].Type, kw::platform::PrimTriangleList);
        EXPECT_EQ(m_Device->Draws()[0].VertexCount, uint32_t(6 * c.particles));
        EXPECT_EQ(m_Device->GetRenderState(kw::platform::RsSrcBlend), kw::platform::BlendSrcAlpha);
        EXPECT_EQ(m_Device->GetRenderState(kw::platform::RsDestBlend), c.destBlend);
        EXPECT_EQ(m_Device->GetBoundTexture(0), m_Surface->PeekTexture());
        m_Device->ClearLog();
    }
}

TEST_F(ParticleDrawTest, VerticesAreTheTransformedRectangleInTheParticleColourTimesTheCurrentColour) {
    CParticleSystem s = Emitted("norm5");
    // Doubles the width only: half extents become 15 × 2 = 30 and 10.
    s.SetScale({2, 1});
    m_Renderer->PushTransform();
    m_Renderer->MultiplyTransform(kw::core::Matrix3::MakeTranslation(10, -20));
    m_Renderer->PushColor();
    m_Renderer->SetColor(CColor::FromArgb(0x80FFFFFFu));
    // Both stacks are popped before the vertices are read back, so the transform and the colour
    // must already be in the vertices when Draw returns.
    s.Draw(*m_Renderer);
    m_Renderer->PopColor();
    m_Renderer->PopTransform();
    std::vector<ScreenVertex> v = DrawnVertices();
    ASSERT_EQ(v.size(), 30u);
    const UVRect uv = m_Image.GetUV();
    for (int i = 0; i < 5; ++i) {
        // For a particle at (300, 300) the edges come out as left 279.5, right 339.5, top 269.5
        // and bottom 289.5.
        const Particle& p = s.GetParticle(i);
        // Half extents 30 and 10, moved by the transform, at pixel centres.
        const float l = p.position.X - 30 + 10 - 0.5f, r = p.position.X + 30 + 10 - 0.5f;
        const float t = p.position.Y - 10 - 20 - 0.5f, b = p.position.Y + 10 - 20 - 0.5f;
        // Corner order is top left, top right, bottom left, then bottom left, top right, bottom
        // right: two triangles sharing a diagonal. The texture coordinates below follow the same
        // order.
        const float xs[6] = {l, r, l, l, r, r}, ys[6] = {t, t, b, b, t, b};
        const float us[6] = {uv.U0, uv.U1, uv.U0, uv.U0, uv.U1, uv.U1};
        const float vs[6] = {uv.V0, uv.V0, uv.V1, uv.V1, uv.V0, uv.V1};
        for (int k = 0; k < 6; ++k) {
            const ScreenVertex& q = v[size_t(6 * i + k)];
            EXPECT_NEAR(q.x, xs[k], 1e-3) << i << "/" << k;
            EXPECT_NEAR(q.y, ys[k], 1e-3) << i << "/" << k;
            EXPECT_FLOAT_EQ(q.u, us[k]);
            EXPECT_FLOAT_EQ(q.v, vs[k]);
            EXPECT_EQ(q.z, 0.0f);
            EXPECT_EQ(q.rhw, 1.0f);
            // Alpha 128 × 128 / 255, truncated.
            EXPECT_EQ(q.diffuse, 0x40FF0000u);
        }
    }
}

TEST_F(ParticleDrawTest, ZeroAlphaCurrentColourOrNoTextureDrawsNothing) {
    CParticleSystem s = Emitted("norm5");
    m_Renderer->PushColor();
    m_Renderer->SetColor(CColor::FromArgb(0x00FFFFFFu));
    s.Draw(*m_Renderer);
    m_Renderer->PopColor();
    EXPECT_EQ(FlushedVertices(), 0u);
    s.SetTexture(nullptr);
    s.Draw(*m_Renderer);
    EXPECT_EQ(FlushedVertices(), 0u);
    EXPECT_EQ(s.GetParticleCount(), 5) << "drawing never changes the simulation";
}

TEST_F(ParticleDrawTest, ClipRegionCutsParticlesOutsideIt) {
    CParticleSystem s = Emitted("norm5");  // all at (300, 300), 30 × 20
    m_Renderer->PushState();
    m_Renderer->IntersectClip(CQuad::FromRect(0, 0, 200, 200));
    s.Draw(*m_Renderer);
    m_Renderer->PopState();
    EXPECT_EQ(FlushedVertices(), 0u) << "wholly outside the clip region";
    m_Device->ClearLog();
    m_Renderer->PushState();
    // This clip edge runs through the centre of the particles, whose rectangles span x from 285 to
    // 315.
    m_Renderer->IntersectClip(CQuad::FromRect(0, 0, 300, 1000));
    s.Draw(*m_Renderer);
    m_Renderer->PopState();
    std::vector<ScreenVertex> v = DrawnVertices();
    ASSERT_FALSE(v.empty());
    // Clipping may change the number of vertices per particle, so only whole triangles are
    // required, not 30 vertices.
    EXPECT_EQ(v.size() % 3, 0u);
    // The clip edge at 300 lands at 299.5 because drawn vertices are shifted by half a pixel.
    for (const ScreenVertex& q : v) EXPECT_LE(q.x, 300.0f - 0.5f + 1e-3) << "the left half only";
}

TEST_F(ParticleDrawTest, LayerColourWithZeroAlphaHidesTheEffectWithoutStoppingIt) {
    SetGameTime(1000000);
    CParticleObject layer(nullptr);
    layer.SetSystem(Emitted("steady", 100));
    ASSERT_EQ(layer.GetSystem().GetParticleCount(), 10);
    layer.SetColor(CColor::FromArgb(0x00FFFFFFu));
    EXPECT_TRUE(DrawLayer(layer).empty());
    EXPECT_FALSE(layer.GetSystem().IsPaused());
    // 200 ms at 100 per second add 20 particles to the 10 already there; with a life of 5000 ms
    // none has died.
    SetGameTime(1000000 + 200);
    layer.Update();
    EXPECT_EQ(layer.GetSystem().GetParticleCount(), 30) << "hidden, it still emits";
    layer.SetColor(CColor());
    EXPECT_EQ(DrawLayer(layer).size(), 6u * 30u);
}

// Without fixed emission the drawing is shifted by the layer's move, (100, 50), while the emitter
// stays. With it the emitter goes to (400, 350) and the particles already born are drawn where
// they were.
TEST_F(ParticleDrawTest, WithoutFixedEmissionTheWholeCloudMovesWithTheLayer) {
    struct Case {
        bool fixed;
        CVector2 shift;  // of the drawn particles after the layer's move
        CVector2 emitter;
    } cases[] = {{false, {100, 50}, {300, 300}}, {true, {0, 0}, {400, 350}}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.fixed ? "fixed emission leaves a trail" : "the cloud follows");
        CParticleObject layer(nullptr);
        layer.SetFixedEmission(t.fixed);
        CParticleSystem s = Emitted("norm5");  // particles at (300, 300)
        const CVector2 first = s.GetParticle(0).position;
        layer.SetSystem(s);
        layer.SetPosition({300, 300});
        std::vector<ScreenVertex> before = DrawLayer(layer);
        ASSERT_EQ(before.size(), 30u);
        // No Update runs between the two draws, so a difference in the vertices comes from the
        // move alone.
        layer.SetPosition({400, 350});
        std::vector<ScreenVertex> after = DrawLayer(layer);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i].x - before[i].x, t.shift.X, 1e-3) << i;
            EXPECT_NEAR(after[i].y - before[i].y, t.shift.Y, 1e-3) << i;
        }
        EXPECT_EQ(layer.GetSystem().GetPosition(), t.emitter);
        EXPECT_EQ(layer.GetSystem().GetParticle(0).position, first) << "the simulation itself is not moved";
    }
}

}  // namespace
