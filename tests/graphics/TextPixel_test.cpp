// One line of the baked DejaVu font drawn through the renderer on the OpenGL
// device (Mesa's software rasteriser, SDL's offscreen driver), read back and
// compared with the glyphs of the texture composited where the layout's
// GetCharPosition cells say. Skipped where no GL 3.3 context can be had or
// the baked font is missing.

#include "RendererTestSupport.h"
#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/ImageDecoders.h"
#include "graphics/TextRender.h"
#include "graphics/TextureSurface.h"
#include "platform/GlRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kw::graphics;

namespace {

constexpr int kW = 512, kH = 64;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TextPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        const std::string base = std::string(KW_BIN_DIR) + "/../pack/fonts/dejavu_24";
        m_Xml = ReadFile(base + ".xml");
        m_Png = ReadFile(base + ".png");
        if (m_Xml.empty() || m_Png.empty())
            GTEST_SKIP() << "baked font missing at " << base << ".xml/.png; build the target demo_fonts";

        std::string why = m_Gl.Open(kW, kH, kW, kH, "text");
        if (!why.empty()) GTEST_SKIP() << why;
        m_Renderer = m_Gl.Renderer();

        kw::misc::imagelib::CPNGDecoder decoder;
        ASSERT_TRUE(decoder.DecodeFromMemory(reinterpret_cast<const uint8_t*>(m_Png.data()), m_Png.size(), &m_Pixels))
            << decoder.GetError();
        m_Surface = std::make_unique<CTextureSurface>(uint16_t(m_Pixels.width), uint16_t(m_Pixels.height));
        m_Surface->SetFormat(1);
        ASSERT_TRUE(m_Surface->Upload(m_Pixels.pixels));
        m_Image = CDrawableImage::FromSurface(m_Surface.get());

        FontDescription d;
        d.Name = "dejavu_24";
        d.Texture = &m_Image;
        ASSERT_TRUE(d.Parse(m_Xml.data(), m_Xml.size()));
        uint32_t pairs = d.ApplyKerning();
        ASSERT_TRUE(d.Finish());
        m_Block = d.BuildBlock(pairs);
        ASSERT_TRUE(m_Data.Load(m_Block.data(), m_Block.size()));
        m_Font.SetData(&m_Data);
        m_Font.SetTexture(&m_Image);
    }
    void TearDown() override {
        // The image holds the surface; both go before the device.
        m_Font.SetTexture(nullptr);
        m_Image = CDrawableImage();
        m_Surface.reset();
        m_Gl.Close();
    }
    // Texel alpha of the font texture (0..1).
    float Alpha(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_Pixels.width || y >= m_Pixels.height) return 0;
        return float(m_Pixels.pixels[size_t(y) * m_Pixels.width + x] >> 24) / 255.0f;
    }

    kw::graphics::test::GlRenderHarness m_Gl;
    CRenderer* m_Renderer = nullptr;
    std::string m_Xml, m_Png;
    kw::misc::imagelib::DecodedImage m_Pixels;
    std::unique_ptr<CTextureSurface> m_Surface;
    CDrawableImage m_Image;
    std::vector<uint8_t> m_Block;
    FontData m_Data;
    CFont m_Font;
};

TEST_F(TextPixelTest, EachGlyphLandsWhereGetCharPositionPlacesItsCell) {
    const std::u16string text = u"AVATAR Quick fox, \u0416\u0451\u043b\u0442\u044b\u0439 \u00e9t\u00e9 01!";
    const CRect rect(8, 12, kW - 16, kH - 16);
    ASSERT_TRUE(m_Renderer->BeginFrame());
    m_Renderer->Clear(CColor::FromArgb(0xFF000000));
    CTextRender render;
    const CColor white, none = CColor::FromArgb(0);
    ASSERT_TRUE(render.RenderText(*m_Renderer, m_Renderer->GetStateStack(), &m_Font, text.c_str(), rect, 0, 0, white,
                                  none, white, none, -1, -1));
    std::vector<uint32_t> screen;
    int w = 0, h = 0;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(screen, w, h, CRect()));
    m_Renderer->EndFrame();
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    // The expected picture: every glyph's texture rectangle blended white over
    // black at the quad the cell gives, in text order.
    std::vector<float> expected(size_t(kW) * kH, 0.0f);
    struct Box {
        int index, left, top, width, height;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < int(text.size()); ++i) {
        const FontGlyphRecord* g = m_Font.FindGlyph(text[i]);
        ASSERT_NE(g, nullptr) << "baked font lacks U+" << std::hex << int(text[i]);
        CRect cell;
        ASSERT_TRUE(render.GetCharPosition(&m_Font, text.c_str(), rect, 0, 0, i, cell));
        EXPECT_EQ(cell.Width, g->Advance);
        EXPECT_EQ(cell.Height, m_Font.GetPixHeight());
        Box b{i, cell.X - m_Font.GetPaddingLeft(), cell.Y + g->TopOffset, g->Width, g->Height};
        if (b.width <= 0 || b.height <= 0) continue;
        boxes.push_back(b);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                int sx = b.left + x, sy = b.top + y;
                if (sx < 0 || sy < 0 || sx >= kW || sy >= kH) continue;
                float a = Alpha(g->X + x, g->Y + y);
                float& dst = expected[size_t(sy) * kW + sx];
                dst = a + (1 - a) * dst;
            }
    }
    ASSERT_GE(boxes.size(), 20u);

    auto Actual = [&](int x, int y) { return float((screen[size_t(y) * kW + x] >> 16) & 0xFF) / 255.0f; };
    // Per glyph: its box on screen matches the composite (a glyph drawn a
    // pixel off fails at its edges).
    for (const Box& b : boxes) {
        int wrong = 0, ink = 0;
        for (int y = b.top; y < b.top + b.height; ++y)
            for (int x = b.left; x < b.left + b.width; ++x) {
                float e = expected[size_t(y) * kW + x];
                if (e > 0.5f) ++ink;
                if (std::fabs(Actual(x, y) - e) > 0.05f) ++wrong;
            }
        EXPECT_GT(ink, 0) << "glyph " << b.index << " has no ink";
        EXPECT_EQ(wrong, 0) << "glyph " << b.index << " (U+" << std::hex << int(text[size_t(b.index)])
                            << ") off its cell at " << std::dec << b.left << "," << b.top;
    }
    // And nothing lit outside the glyph boxes.
    int stray = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (expected[size_t(y) * kW + x] == 0 && Actual(x, y) > 0.05f) ++stray;
    EXPECT_EQ(stray, 0);
    // The kerned pair really moved: V's cell starts before A's advance ends.
    CRect a, v;
    ASSERT_TRUE(render.GetCharPosition(&m_Font, text.c_str(), rect, 0, 0, 0, a));
    ASSERT_TRUE(render.GetCharPosition(&m_Font, text.c_str(), rect, 0, 0, 1, v));
    EXPECT_LT(v.X, a.X + a.Width) << "DejaVu kerns A and V";
}

}  // namespace
