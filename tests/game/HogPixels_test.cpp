// The hidden-object scene's panel drawn through the OpenGL device on
// Mesa's software rasteriser: stretched across the bottom of the screen at
// its own height, the strip following it, the carry-away panel's veil over
// the scene once all is found. Skipped where no GL 3.3 context can be had.

#include "game/minigames/Hog.h"
#include "MinigameHarness.h"

#include "../graphics/RendererTestSupport.h"

#include <string>

namespace {

using game::CHog;
using kw::core::CRect;

// Stepped by hand: the scene sees time pass only where a test adds to this, so flights end at
// exact moments.
int32_t g_Now = 1000;
int32_t Now() { return g_Now; }

struct SilentHost : game::CHogHost {
    void PushMode(int32_t) override {}
    void PopMode() override {}
    void SetHintBlocked(bool) override {}
    void OpenScene(const char*) override {}
    bool AddToInventory(qe::CSceneObject*) override { return true; }
};

class HogPixels : public game::test::MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        CHog::SetHost(&m_Host);
        CHog::SetTimeSource(&Now);
    }
    // CHog holds the host and the time source statically, so both are cleared before m_Host goes
    // away with the fixture.
    void TearDown() override {
        m_Gl.Close();
        CHog::SetHost(nullptr);
        CHog::SetTimeSource(nullptr);
        MinigameTest::TearDown();
    }
    // Masks the alpha byte off, so the expected values are plain RGB. An empty read gives 0, which
    // equals black; the failed EXPECT_TRUE tells the two apart.
    uint32_t PixelAt(int x, int y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(m_Gl.Renderer()->ReadBackBuffer(px, w, h, CRect(x, y, 1, 1)));
        return px.empty() ? 0u : px[0] & 0xFFFFFFu;
    }
    // Leaves the frame open after the flush: the test reads its pixels first and then calls
    // EndFrame itself.
    void Frame(CHog* hog, uint32_t clear) {
        kw::graphics::CRenderer& r = *m_Gl.Renderer();
        ASSERT_TRUE(r.BeginFrame());
        ASSERT_TRUE(r.Clear(kw::core::CColor::FromArgb(clear)));
        hog->Draw(r);
        r.Flush();
    }
    kw::graphics::test::GlRenderHarness m_Gl;
    SilentHost m_Host;
};

TEST_F(HogPixels, PanelIsStretchedAlongTheBottomAndTheVeilDarkensTheSceneWhenAllAreFound) {
    std::string why = m_Gl.Open(1024, 768, 1024, 768, "hog");
    if (!why.empty()) GTEST_SKIP() << why;
    std::string objects;
    for (int i = 0; i < 12; ++i) objects += game::test::Box("hog1_" + std::to_string(i), 60.0f + 70.0f * float(i), 300);
    auto* hog = Make<CHog>({objects, {{"index", "1"}, {"prev_scene", "P"}}}, "hog");
    ASSERT_TRUE(hog->IsReady()) << LogText();
    kw::graphics::CDrawableImage panel = m_Gl.MakeImage(64, 100, std::vector<uint32_t>(64 * 100, 0xFFFF0000u));
    hog->SetPanelImage(&panel);
    Start(hog);
    // The panel is 100 high, so its top is 768 - 100 = 668 and the strip starts 5 below, at 673.
    EXPECT_EQ(hog->GetStripRect(), CRect(0, 768 - 100 + 5, 1024, 35));

    Frame(hog, 0xFF000000u);
    EXPECT_EQ(PixelAt(2, 700), 0xFF0000u) << "the panel's left end";
    EXPECT_EQ(PixelAt(1020, 766), 0xFF0000u) << "stretched to the right edge";
    // Row 667 is the last one above the panel's top at 668, so the clear colour must still show
    // there.
    EXPECT_EQ(PixelAt(500, 667), 0x000000u) << "nothing above the panel";
    m_Gl.Renderer()->EndFrame();

    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Click(hog, 60.0f + 70.0f * float(i), 300)) << i;
        // A flight lasts one second; 1001 ms lands each object before the next click.
        g_Now += 1001;
        hog->Update();
    }
    ASSERT_TRUE(hog->GetItems().IsAllFound());
    Frame(hog, 0xFFFFFFFFu);
    // Black at 180/255 over white: 255 * 75 / 255.
    uint32_t veiled = PixelAt(500, 300);
    // The tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(int(veiled & 0xFF), 75, 2) << std::hex << veiled;
    EXPECT_EQ(veiled >> 16, veiled & 0xFF) << "grey";
    m_Gl.Renderer()->EndFrame();
}

}  // namespace
