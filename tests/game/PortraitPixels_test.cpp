// The portrait drawn through the OpenGL device on Mesa's software
// rasteriser: placed pieces under free ones, the carried piece on top,
// a faded effect left out. Skipped where no GL 3.3 context can be had.

#include "game/minigames/PortraitGame.h"
#include "MinigameHarness.h"

#include "../graphics/RendererTestSupport.h"

#include <string>

namespace {

using game::CPortraitGame;
using kw::core::CRect;

// Lays out the scene as two buttons, then one group per fragment whose object and effect share one
// position, 120 apart along y 700. Fragment 0 starts at x 100 and fragment 3 at x 460; the last
// two pixel checks rely on these spots.
std::string Objects() {
    std::string objects = game::test::Picture("quit_b") + game::test::Picture("help_b");
    for (int i = 0; i < CPortraitGame::kFragments; ++i)
        objects += game::test::Group("fragment_" + std::to_string(i),
                                     game::test::Picture("object", 100.0f + 120.0f * float(i), 700.0f) +
                                         game::test::Picture("effect", 100.0f + 120.0f * float(i), 700.0f));
    return objects;
}

class PortraitPixels : public game::test::MinigameTest {
protected:
    void TearDown() override {
        m_Gl.Close();
        MinigameTest::TearDown();
    }
    // Reads a single pixel and masks off the top byte, so a colour set as 0xFFFF0000 compares as
    // 0xFF0000. An empty read gives 0, the same value as black.
    uint32_t PixelAt(int x, int y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(m_Gl.Renderer()->ReadBackBuffer(px, w, h, CRect(x, y, 1, 1)));
        return px.empty() ? 0u : px[0] & 0xFFFFFFu;
    }
    kw::graphics::test::GlRenderHarness m_Gl;
};

TEST_F(PortraitPixels, CarriedPieceIsDrawnOnTopOfPlacedAndFreeOnes) {
    // Open answers an empty string on success; other text is the reason shown for the skip.
    std::string why = m_Gl.Open(1024, 768, 1024, 768, "portrait");
    if (!why.empty()) GTEST_SKIP() << why;
    // The short shine times let the two frames of 100 further down bring the game past the shine
    // of fragment 2 and into kPlaying.
    auto* p = Make<CPortraitGame>({Objects(), {{"shine_duration", "100"}, {"final_shine_duration", "100"}}},
                                  "minigame_portrait");
    ASSERT_TRUE(p->IsReady());
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                0xFF00FFFFu, 0xFFFF00FFu, 0xFF808080u};
    std::vector<kw::graphics::CDrawableImage> images;
    images.reserve(8);
    for (uint32_t c : colours) images.push_back(m_Gl.MakeImage(32, 32, std::vector<uint32_t>(32 * 32, c)));
    images.push_back(m_Gl.MakeImage(32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu)));
    // The image addresses are taken after the last push_back, so growth of the vector cannot move
    // them. Each piece gets its own colour, while the effects share the white image at index 7.
    for (int i = 0; i < CPortraitGame::kFragments; ++i) {
        static_cast<qe::CImageObject*>(p->GetFragment(i).piece)->SetImage(&images[size_t(i)]);
        static_cast<qe::CImageObject*>(p->GetFragment(i).effect)->SetImage(&images[7]);
    }
    Start(p);
    // Fragment 2 placed (its shine over), fragment 1 dropped partly over it,
    // fragment 0 carried over both.
    kw::core::CVector2 place(CPortraitGame::kPlaces[2]);
    // The first click picks the piece up where it now lies and the second, if asked for, drops it.
    // A failed ASSERT in here leaves only the lambda, so the test body still goes on.
    auto carry = [&](int i, kw::core::CVector2 to, bool drop) {
        kw::core::CVector2 from = p->GetFragment(i).piece->GetPos();
        ASSERT_TRUE(Click(p, from.X, from.Y));
        ASSERT_TRUE(Move(p, to.X, to.Y));
        if (drop) {
            ASSERT_TRUE(Click(p, to.X, to.Y));
        }
    };
    carry(2, place, true);
    Frames(p, 2, 100);
    ASSERT_EQ(p->GetState(), CPortraitGame::kPlaying);
    carry(1, place + kw::core::CVector2(16, 20), true);
    ASSERT_TRUE(p->GetFragment(1).free);
    carry(0, place + kw::core::CVector2(-8, 0), false);

    kw::graphics::CRenderer& r = *m_Gl.Renderer();
    ASSERT_TRUE(r.BeginFrame());
    // With a black background, a spot where nothing was drawn reads as 0.
    ASSERT_TRUE(r.Clear(kw::core::CColor::FromArgb(0xFF000000u)));
    p->Draw(r);
    r.Flush();
    int x = int(place.X), y = int(place.Y);
    // Carried red over x-24..x+8, free green over x..x+32 and y+4..y+36,
    // placed blue over x-16..x+16, all 32 high.
    EXPECT_EQ(PixelAt(x + 4, y + 10), 0xFF0000u) << "the carried piece on top of both";
    // The carried piece is centred on x-8 and so starts at x-24, left of the placed one, which
    // starts at x-16.
    EXPECT_EQ(PixelAt(x - 20, y), 0xFF0000u);
    EXPECT_EQ(PixelAt(x + 12, y + 10), 0x00FF00u) << "the free piece over the placed one";
    EXPECT_EQ(PixelAt(x + 12, y - 10), 0x0000FFu) << "the placed piece where nothing covers it";
    EXPECT_EQ(PixelAt(100, 700), 0x000000u) << "the carried piece's white effect at alpha 0";
    EXPECT_EQ(PixelAt(100 + 120 * 3, 700), 0xFFFF00u) << "a free piece at home";
    r.EndFrame();
}

}  // namespace
