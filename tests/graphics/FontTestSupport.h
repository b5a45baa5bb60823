#pragma once
// A small synthetic font made in code for the layout tests and the text
// benchmark: every ASCII letter and digit advances 9 pixels plus a symbol gap
// of 1 (a step of 10), the space 6 + 1, "AV" kerns by -2; PixHeight 16,
// LineGap 4 (line pitch 20), padding left 1, top 1, bottom 1 (cell height
// 18), Baseline 12. The texture is a 256 x 256 surface with no device
// texture unless a test creates one.

#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/TextureSurface.h"

#include <memory>
#include <vector>

namespace kw::graphics::test {

class SyntheticFont {
public:
    static constexpr int kStep = 10;       // letter advance 9 + symbol gap 1
    static constexpr int kSpaceStep = 7;   // space 6 + symbol gap 1
    static constexpr int kPixHeight = 16;
    static constexpr int kPitch = 20;
    static constexpr float kCellHeight = 18;
    static constexpr int kKernAV = -2;

    SyntheticFont() : m_Surface(std::make_unique<CTextureSurface>(256, 256)) {
        m_Image = CDrawableImage::FromSurface(m_Surface.get());
        FontDescription d;
        d.Name = "synthetic";
        d.Texture = &m_Image;
        d.Version = 2;
        d.Metrics.PixHeight = kPixHeight;
        d.Metrics.Space = 6;
        d.Metrics.LineGap = 4;
        d.Metrics.SymbolGap = 1;
        d.Metrics.Baseline = 12;
        d.Metrics.PaddingLeft = 1;
        d.Metrics.PaddingTop = 1;
        d.Metrics.PaddingBottom = 1;
        int cell = 0;
        auto add = [&](char16_t c) {
            FontGlyph g;
            g.Advance = 9;
            g.TopOffset = 2;
            g.X = int16_t((cell % 16) * 16);
            g.Y = int16_t((cell / 16) * 16);
            g.Width = 11;
            g.Height = 14;
            ++cell;
            d.Glyphs[c] = g;
        };
        for (char16_t c = u'a'; c <= u'z'; ++c) add(c);
        for (char16_t c = u'A'; c <= u'Z'; ++c) add(c);
        for (char16_t c = u'0'; c <= u'9'; ++c) add(c);
        d.Pairs["AV"] = "-2";
        uint32_t pairs = d.ApplyKerning();
        d.Finish();
        m_Block = d.BuildBlock(pairs);
        m_Data.Load(m_Block.data(), m_Block.size());
        m_Font.SetName("synthetic");
        m_Font.SetTexture(&m_Image);
        m_Font.SetData(&m_Data);
    }

    const CFont& Font() const { return m_Font; }
    CFont& Font() { return m_Font; }
    CTextureSurface& Surface() { return *m_Surface; }

private:
    std::unique_ptr<CTextureSurface> m_Surface;
    CDrawableImage m_Image;
    std::vector<uint8_t> m_Block;
    FontData m_Data;
    CFont m_Font;
};

}  // namespace kw::graphics::test
