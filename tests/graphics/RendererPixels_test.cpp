// The renderer drawing through the OpenGL device on Mesa's software
// rasteriser (SDL's offscreen driver, no display): the pixels read back are
// compared with values computed here. Skipped with a message where no GL 3.3
// context can be had.

#include "RendererTestSupport.h"

#include "graphics/TextureManager.h"
#include "platform/GlRenderDevice.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

using namespace kw::graphics;
using namespace kw::graphics::test;
using kw::core::CColor;
using kw::core::CQuad;
using kw::core::CRect;
using kw::core::CRectF;

namespace {

// Draws through the renderer on an OpenGL context and compares the colours read back with values
// worked out in each test. Open sets up the harness for a window of the given size over a fixed
// 1024 x 768 design space and begins a frame, so it comes before other use of m_Renderer. Drawing
// calls then fill that frame, and ReadBackBuffer fetches the pixels while it is still open.
// TearDown ends the frame and closes the harness. Pixels are words 0xAARRGGBB in rows from the
// top, so (x, y) sits at y * width + x.
class PixelTest : public ::testing::Test {
protected:
    void Open(int width, int height) {
        std::string why = m_Gl.Open(width, height, 1024, 768);
        if (!why.empty()) GTEST_SKIP() << why;
        m_Renderer = m_Gl.Renderer();
        ASSERT_TRUE(m_Renderer->BeginFrame());
    }
    void TearDown() override {
        // EndFrame needs the renderer, which Close destroys, so it has to come first. The pointer
        // is still null when Open stopped before setting it.
        if (m_Renderer) m_Renderer->EndFrame();
        m_Gl.Close();
    }
    // An image over a new texture of width × height words 0xAARRGGBB.
    CDrawableImage MakeImage(int width, int height, const std::vector<uint32_t>& texels) {
        return m_Gl.MakeImage(width, height, texels);
    }
    std::vector<uint32_t> ReadAll(int& w, int& h) {
        std::vector<uint32_t> px;
        // An empty rectangle asks for the whole back buffer, letterbox bars included; w and h come
        // back in window pixels.
        EXPECT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect()));
        return px;
    }
    static int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }
    // Allows each channel to be off by 1, since blending and colour modulation round to 8 bits.
    // Alpha is not compared.
    static void ExpectRgbNear(uint32_t actual, int r, int g, int b, const char* what) {
        EXPECT_NEAR(Channel(actual, 16), r, 1) << what;
        EXPECT_NEAR(Channel(actual, 8), g, 1) << what;
        EXPECT_NEAR(Channel(actual, 0), b, 1) << what;
    }

    GlRenderHarness m_Gl;
    // Borrowed: the harness owns the renderer, and Close destroys it.
    CRenderer* m_Renderer = nullptr;
};

TEST_F(PixelTest, FillQuadCoversExactlyItsPixels) {
    Open(1024, 768);
    m_Renderer->FillQuad(CQuad::FromRect(10, 20, 30, 40), CColor());
    // A quad of one pixel shows an error of position that a larger quad could hide: shifted by
    // one, it would miss (100, 100).
    m_Renderer->FillQuad(CQuad::FromRect(100, 100, 1, 1), CColor::FromArgb(0xFFFF0000u));
    int w, h;
    auto px = ReadAll(w, h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    // The 120 x 120 corner holds both quads and the black around them, so a row or column too many
    // fails as well as one too few. The far edges are exclusive: 10 + 30 = 40 is already
    // background.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            uint32_t expected = 0xFF000000u;
            if (x >= 10 && x < 40 && y >= 20 && y < 60) expected = 0xFFFFFFFFu;
            if (x == 100 && y == 100) expected = 0xFFFF0000u;
            ASSERT_EQ(px[size_t(y) * 1024 + x], expected) << x << "," << y;
        }
}

TEST_F(PixelTest, LetterboxAt1920x1080LeavesBarsOutsideDesignSpace) {
    Open(1920, 1080);
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 1024, 768), CColor::FromArgb(0xFF00FF00u));
    int w, h;
    auto px = ReadAll(w, h);
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    // The scale is 1080 / 768 = 1.40625, so the design width takes 1024 * 1.40625 = 1440 pixels
    // and leaves (1920 - 1440) / 2 = 240 on each side. The columns sampled lie on both sides of
    // each edge: 239 and 240, 1679 and 1680.
    for (int y : {0, 540, 1079})
        for (int x : {0, 239, 240, 960, 1679, 1680, 1919}) {
            uint32_t expected = (x >= 240 && x < 1680) ? 0xFF00FF00u : 0xFF000000u;
            EXPECT_EQ(px[size_t(y) * 1920 + x], expected) << x << "," << y;
        }
    // The design rectangle of the read maps to the same window pixels.
    std::vector<uint32_t> part;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(part, w, h, CRect(0, 0, 1024, 768)));
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(part[0], 0xFF00FF00u);
}

TEST_F(PixelTest, FourByFourImageIsTexelExactAtNaturalSize) {
    Open(1024, 768);
    std::vector<uint32_t> texels(16);
    // Each texel gets a colour of its own, so swapped rows, columns or channels show up. Texel 1,
    // for example, is red 16, green 239, blue 5.
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 5);
    CDrawableImage image = MakeImage(4, 4, texels);
    m_Renderer->DrawImage(&image, 100, 200, 0, CColor());
    std::vector<uint32_t> px;
    int w, h;
    // Reads one pixel more than the image on each side; the texels then sit at 1 to 4 in the part
    // read, and the ring around them must still be black.
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect(99, 199, 6, 6)));
    ASSERT_EQ(w, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            uint32_t expected = inside ? texels[size_t(y - 1) * 4 + size_t(x - 1)] : 0xFF000000u;
            EXPECT_EQ(px[size_t(y) * 6 + x], expected) << x << "," << y;
        }
}

struct BlendCase {
    const char* name;
    int mode;
    int r, g, b;  // expected over the background (100, 150, 200) of src (200, 100, 50) at alpha 128
};

class BlendPixelTest : public PixelTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendPixelTest, BlendModeCombinesSourceAndBackground) {
    const BlendCase& c = GetParam();
    Open(1024, 768);
    // The background is written without blending, so the colour under the image is exactly (100,
    // 150, 200).
    m_Renderer->SetBlendMode(BlendNone);
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 16, 16), CColor::FromArgb(0xFF6496C8u));
    // All four texels are alike, so stretching 2 x 2 to 8 x 8 gives the same colour however the
    // texture is filtered.
    CDrawableImage image = MakeImage(2, 2, std::vector<uint32_t>(4, 0x80C86432u));
    m_Renderer->SetBlendMode(c.mode);
    m_Renderer->DrawImageRect(&image, CRectF(4.0f, 4.0f, 8.0f, 8.0f), 0, CColor());
    std::vector<uint32_t> px;
    int w, h;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect(6, 6, 1, 1)));
    ExpectRgbNear(px[0], c.r, c.g, c.b, c.name);
}

// Source alpha 128 as a fraction, about 0.502. Normal gives red 200 * 0.502 + 100 * 0.498 = 150,
// and Additive gives 100 + 200 * 0.502 = 200. The background is chosen so that no sum passes 255
// and clamping stays out of the result.
constexpr double kA = 128.0 / 255.0;
INSTANTIATE_TEST_SUITE_P(
    Modes, BlendPixelTest,
    ::testing::Values(BlendCase{"None", BlendNone, 200, 100, 50},
                      BlendCase{"Normal", BlendNormal, int(200 * kA + 100 * (1 - kA) + 0.5),
                                int(100 * kA + 150 * (1 - kA) + 0.5), int(50 * kA + 200 * (1 - kA) + 0.5)},
                      BlendCase{"Additive", BlendAdditive, int(100 + 200 * kA + 0.5), int(150 + 100 * kA + 0.5), int(200 + 50 * kA + 0.5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelTest, TintMultipliesTexelsByCurrentAndDrawColour) {
    Open(1024, 768);
    CDrawableImage image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFC86432u));  // (200, 100, 50)
    // The two tints lower different channels, so both must take part: the current colour halves
    // red and cuts blue to 64, the draw colour halves green. Red ends as 200 * 128 / 255 = 100,
    // green as 50, blue as 13.
    m_Renderer->SetColor(CColor::FromRgba(128, 255, 64, 255));
    m_Renderer->DrawImageRect(&image, CRectF(0.0f, 0.0f, 8.0f, 8.0f), 0, CColor::FromRgba(255, 128, 255, 255));
    std::vector<uint32_t> px;
    int w, h;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect(3, 3, 1, 1)));
    // Vertex colour (128, 128, 64) from the channel modulation, then the texel.
    ExpectRgbNear(px[0], int(200 * 128 / 255.0 + 0.5), int(100 * 128 / 255.0 + 0.5), int(50 * 64 / 255.0 + 0.5),
                  "tint");
}

TEST_F(PixelTest, RectangleClipCutsImageAtItsEdges) {
    Open(1024, 768);
    CDrawableImage image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    {
        // The guard keeps the clip to this block; it is undone when the block ends.
        CRenderStateGuard guard(*m_Renderer);
        m_Renderer->IntersectClip(CQuad::FromRect(120, 110, 20, 30));
        m_Renderer->DrawImageRect(&image, CRectF(100.0f, 100.0f, 64.0f, 64.0f), 0, CColor());
    }
    std::vector<uint32_t> px;
    int w, h;
    // The image covers 100 to 163 both ways, so this area takes all of it plus 4 pixels around.
    // Adding 96 turns an index into window coordinates.
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect(96, 96, 72, 72)));
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 72; ++x) {
            int wx = x + 96, wy = y + 96;
            bool inside = wx >= 120 && wx < 140 && wy >= 110 && wy < 140;
            ASSERT_EQ(px[size_t(y) * 72 + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << wx << "," << wy;
        }
}

TEST_F(PixelTest, FramesAreClearedAndPresentedRepeatedly) {
    Open(320, 240);
    // Open has already begun the first frame, so each pass ends one and begins the next. After
    // three passes a fourth frame is open with nothing drawn in it, and TearDown ends that one.
    for (int frame = 0; frame < 3; ++frame) {
        m_Renderer->FillQuad(CQuad::FromRect(0, 0, 10, 10), CColor());
        ASSERT_TRUE(m_Renderer->EndFrame());
        ASSERT_TRUE(m_Renderer->BeginFrame());
    }
    std::vector<uint32_t> px;
    int w, h;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect()));
    EXPECT_EQ(px[0], 0xFF000000u);  // cleared by the new frame
}

// The pixel copy of a surface read back from its GL texture.
std::vector<uint32_t> ReadSurface(CDrawableImage& image) {
    CTextureSurface* s = image.GetSurface();
    image.AllocPixels();
    image.ReadPixels();
    std::vector<uint32_t> out;
    // The words are copied out before FreePixels below. Without a pixel copy the result stays
    // empty, which the callers' comparisons report as a failure.
    if (s->GetPixels()) out.assign(s->GetPixels(), s->GetPixels() + size_t(s->GetWidth()) * s->GetHeight());
    image.FreePixels();
    return out;
}

TEST_F(PixelTest, SurfaceReadBackCloneAndHalfSizeCopyKeepTheTexelsOnTheGlDevice) {
    Open(1024, 768);
    CTextureManager& manager = CTextureManager::Instance();
    std::vector<uint32_t> texels(16);
    for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 8);
    CTextureSurface* surface = manager.CreateSurface(4, 4);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->Upload(texels.data()));
    CDrawableImage image = CDrawableImage::FromSurface(surface);
    EXPECT_EQ(ReadSurface(image), texels) << "read-back";

    CDrawableImage copy;
    ASSERT_TRUE(manager.CloneImage(&image, &copy));
    EXPECT_EQ(ReadSurface(copy), texels) << "clone";

    CTextureSurface* half = manager.CreateSurface(2, 2);
    ASSERT_NE(half, nullptr);
    ASSERT_TRUE(CSurfaceList::CopyScaled(surface, half, 2, 2));
    CDrawableImage halfImage = CDrawableImage::FromSurface(half);
    std::vector<uint32_t> halved = ReadSurface(halfImage);
    ASSERT_EQ(halved.size(), 4u);
    // Each texel averages a 2x2 block: the first covers texels 0, 1, 4, 5.
    EXPECT_EQ(halved[0], 0xFF000000u | 40u << 16 | 215u << 8 | 20u);

    // The source and its clone still draw as uploaded after all the reads.
    m_Renderer->DrawImage(&image, 100, 200, 0, CColor());
    m_Renderer->DrawImage(&copy, 110, 200, 0, CColor());
    std::vector<uint32_t> px;
    int w, h;
    // One read takes in both images: the source fills columns 0 to 3 and the clone, drawn 10
    // further right, columns 10 to 13.
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, CRect(100, 200, 14, 4)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(px[size_t(y) * 14 + size_t(x)], texels[size_t(y) * 4 + size_t(x)]) << "source " << x << "," << y;
            EXPECT_EQ(px[size_t(y) * 14 + 10 + size_t(x)], texels[size_t(y) * 4 + size_t(x)]) << "clone " << x << "," << y;
        }
    // The images let go of their surfaces before the manager is cleared. The manager is a
    // singleton, so this clean-up keeps the test's surfaces from lasting into later tests.
    image = CDrawableImage();
    copy = CDrawableImage();
    halfImage = CDrawableImage();
    manager.Clear();
}

}  // namespace
