// The compiled font block reader on arbitrary bytes; an accepted block is
// given to a font whose glyph layouts are made: sizes, character cells, hit
// tests and widths of texts from the block's own glyphs and kerning pairs.
#include "core/Log.h"
#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/TextRender.h"
#include "graphics/TextureSurface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kw::graphics;
using kw::core::CPoint;
using kw::core::CRect;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of its own, so reads past the block are caught.
    std::vector<uint8_t> block(data, data + size);
    FontData font;
    if (!font.Load(block.data(), block.size())) return 0;

    // A text of the glyphs in block order with every kerning predecessor,
    // spaces and line breaks between.
    std::u16string text;
    for (uint32_t i = 0; i < font.GetGlyphCount() && text.size() < 2000; ++i) {
        const FontGlyphRecord& g = font.GetGlyphs()[i];
        const FontKerningEntry* kerning = font.GetKerningEntries(g);
        for (uint32_t k = 0; k < g.KerningCount && k < 8; ++k) {
            text += char16_t(kerning[k].Previous);
            text += char16_t(g.Code);
            font.GetKerning(&g, kerning[k].Previous);
        }
        text += char16_t(g.Code);
        if (i % 7 == 6) text += u' ';
        if (i % 23 == 22) text += u'\n';
        font.FindGlyph(g.Code);
    }
    text += u" \x2028x\ty";
    if (text.empty()) text = u"a";

    CTextureSurface surface(256, 256);
    CDrawableImage image = CDrawableImage::FromSurface(&surface);
    CFont f;
    f.SetName("fuzz");
    f.SetTexture(&image);
    f.SetData(&font);
    f.GetTextWidth(text);
    f.GetGlyphOrDefault(u'\xFFFF');

    CTextRender layout;
    const CRect rect(10, 20, 300, 200);
    for (TextFlags flags : {kTextLeft | kTextTop, kTextWordWrap | kTextCenter | kTextMiddle,
                            kTextWordWrap | kTextJustify | kTextBottom, kTextRight | kTextSingleLine, kTextMeasure}) {
        CPoint measured;
        layout.GetTextSize(&f, text.c_str(), rect, flags, 0, measured);
        CRect cell;
        const int length = static_cast<int>(text.size());
        for (int index : {0, length / 2, length - 1}) layout.GetCharPosition(&f, text.c_str(), rect, flags, 0, index, cell);
        int index = -1;
        bool left = false, upper = false;
        layout.HitTest(&f, text.c_str(), rect, flags, 0, CPoint(150, 100), false, index, left, upper);
        layout.HitTest(&f, text.c_str(), rect, flags, 0, CPoint(5, 5), true, index, left, upper);
    }
    return 0;
}
