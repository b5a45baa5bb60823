// Font baker: kwfont FONT.ttf PIXEL_SIZE OUT_BASE [IMAGE_PATH]
// Renders Latin-1, Cyrillic and a little common punctuation of a TrueType
// font with FreeType into a glyph texture OUT_BASE.png (white, coverage in
// alpha) and the font XML OUT_BASE.xml ("Font", "Char", "Pair" with the
// font's kerning). IMAGE_PATH is the texture's path in the pack, printed as
// the surface declaration the texture declarations need.
//
// Layout of the XML: the pen's top-left is the padded cell's corner; every
// glyph rectangle starts PaddingLeft texels left of the pen and one
// transparent texel above the ink, so TopOffset places it; the baseline lies
// PaddingTop + ascender below the cell's top.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bakes one font at one pixel size into a texture and an XML description that refers to it. main
// renders every character of CharacterSet into a Glyph, derives common paddings from all of them,
// sizes a rectangle for each glyph with ink and packs the rectangles into rows. The pixels go out
// through WritePng, and the metrics, rectangles and kerning pairs go into the XML with XmlText
// escaping the characters. The order matters: rectangles need the final paddings, and packing
// needs the final rectangles.
struct Glyph {
    char32_t code = 0;
    int advance = 0;
    int left = 0, top = 0;  // bitmap bearing from the pen (top: above the baseline)
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
    // Kept because the kerning lookup goes by glyph index and not by character.
    FT_UInt index = 0;
    // These stay zero for a glyph without ink, such as the space, and a zero rectW keeps it out of
    // the packing.
    int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    int topOffset = 0;
};

// Yields up to 302 candidates in ascending order (95 + 96 + 96 + 15), which is also the order of
// the Char elements. The control codes 0x7F to 0x9F are left out.
std::vector<char32_t> CharacterSet() {
    std::vector<char32_t> set;
    for (char32_t c = 0x20; c <= 0x7E; ++c) set.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) set.push_back(c);
    for (char32_t c = 0x400; c <= 0x45F; ++c) set.push_back(c);
    for (char32_t c : {0x490, 0x491, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022,
                       0x2026, 0x20AC, 0x2116, 0x2122})
        set.push_back(c);
    return set;
}

// Covers one to three bytes, so c must be below 0x10000, as every code of CharacterSet is. U+0416
// takes the middle branch and gives D0 96; U+2014 takes the last and gives E2 80 94.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The result goes inside double-quoted attributes, so the quote is escaped along with the markup
// characters, while an apostrophe can stay.
std::string XmlText(char32_t c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return Utf8(c);
    }
}

// rgba must hold width * height * 4 bytes; the row stride of 0 tells libpng that the rows follow
// each other without gaps.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "kwfont: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kwfont FONT.ttf PIXEL_SIZE OUT_BASE [IMAGE_PATH]\n");
        return 2;
    }
    const char* fontPath = argv[1];
    // atoi gives 0 for text that is not a number, which the range check below then refuses.
    const int pixelSize = std::atoi(argv[2]);
    const std::string outBase = argv[3];
    const std::string imagePath = argc == 5 ? argv[4] : outBase + ".png";
    if (pixelSize < 4 || pixelSize > 200) {
        std::fprintf(stderr, "kwfont: pixel size %d out of range 4..200\n", pixelSize);
        return 2;
    }

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath, 0, &face)) {
        std::fprintf(stderr, "kwfont: cannot open %s\n", fontPath);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType metrics count 1/64 pixel, and adding 63 rounds up: 18.25 pixels is 1168, and (1168
    // + 63) >> 6 is 19. The descender is negative below the baseline, so its sign is turned first.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int((-face->size->metrics.descender + 63) >> 6);
    const int height = int((face->size->metrics.height + 63) >> 6);

    std::vector<Glyph> glyphs;
    for (char32_t c : CharacterSet()) {
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        // Index 0 means the font has no such character; it is skipped and appears in neither the
        // texture nor the XML.
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.code = c;
        g.index = index;
        g.advance = int((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        g.coverage.resize(size_t(g.width) * g.height);
        // The next FT_Load_Glyph reuses the slot, so the coverage is copied now, row by row
        // because the bitmap's pitch can differ from its width.
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&g.coverage[size_t(y) * g.width], slot->bitmap.buffer + y * slot->bitmap.pitch, size_t(g.width));
        if (g.advance > 255) g.advance = 255;
        glyphs.push_back(std::move(g));
    }

    // Paddings: room left of the pen for negative bearings and above the
    // ascender, with one transparent texel around the ink.
    int padLeft = 1, padTop = 1, padBottom = 0;
    for (const Glyph& g : glyphs) {
        if (!g.width || !g.height) continue;
        // With a bearing of -2 the padding becomes 3, so the ink starts 3 - 2 = 1 texel inside the
        // rectangle.
        padLeft = std::max(padLeft, 1 - g.left);
        padTop = std::max(padTop, g.top - ascender + 1);
        padBottom = std::max(padBottom, g.height - g.top - descender + 1);
    }
    for (Glyph& g : glyphs) {
        if (!g.width || !g.height) continue;
        g.rectW = padLeft + g.left + g.width + 1;
        g.rectH = g.height + 2;
        // With padTop 1, ascender 19 and top 14 the baseline is at 20, the ink starts at 6 and the
        // rectangle at 5. The padTop chosen above keeps this from going negative.
        g.topOffset = padTop + ascender - g.top - 1;
    }

    // Shelf packing, tallest first.
    const int atlasWidth = pixelSize <= 16 ? 256 : 512;
    // Holds pointers into glyphs, so glyphs must not grow or be reordered from here on. Only this
    // list is sorted, and the XML keeps the character order.
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        if (g.rectW) order.push_back(&g);
    // Equal heights fall back to the code, which leaves no ties and so gives the same layout on
    // each run.
    std::sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        return a->rectH != b->rectH ? a->rectH > b->rectH : a->code < b->code;
    });
    int x = 0, y = 0, shelf = 0;
    for (Glyph* g : order) {
        // With a 256-texel atlas, a glyph 10 wide at x = 250 would end at 260, so it opens a new
        // row below the tallest rectangle of the current one.
        if (x + g->rectW > atlasWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        g->rectX = x;
        g->rectY = y;
        x += g->rectW;
        shelf = std::max(shelf, g->rectH);
    }
    // Doubles from 16 until the rows fit, so 130 used texel rows give a height of 256.
    int atlasHeight = 16;
    while (atlasHeight < y + shelf) atlasHeight *= 2;

    std::vector<uint8_t> rgba(size_t(atlasWidth) * atlasHeight * 4, 0);
    // Transparent texels are white too, so a filtered lookup at a glyph's edge blends only the
    // alpha and doesn't darken the colour.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph* g : order) {
        const int inkX = g->rectX + padLeft + g->left, inkY = g->rectY + 1;
        for (int row = 0; row < g->height; ++row)
            for (int col = 0; col < g->width; ++col)
                rgba[(size_t(inkY + row) * atlasWidth + inkX + col) * 4 + 3] = g->coverage[size_t(row) * g->width + col];
    }
    if (!WritePng(outBase + ".png", atlasWidth, atlasHeight, rgba)) return 1;

    // Kerning of every pair of baked characters.
    std::vector<std::string> pairs;
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs) {
                FT_Vector k;
                // The default mode gives distances fitted to whole pixels in 1/64 units, so -64
                // becomes -1.
                if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_DEFAULT, &k) || k.x == 0) continue;
                int amount = int(k.x >> 6);
                if (amount == 0) continue;
                pairs.push_back("  <Pair Chars=\"" + XmlText(a.code) + XmlText(b.code) + "\" Value=\"" +
                                std::to_string(amount) + "\"/>\n");
            }
    }

    // A font without a space character gets a third of the pixel size as its space.
    const int space = [&] {
        for (const Glyph& g : glyphs)
            if (g.code == ' ') return g.advance;
        return pixelSize / 3;
    }();
    const int pixHeight = ascender + descender;
    const int baselineAttr = pixHeight - (padTop + ascender);
    FILE* out = std::fopen((outBase + ".xml").c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "kwfont: cannot write %s.xml\n", outBase.c_str());
        return 1;
    }
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(out, "<!-- Baked by kwfont from %s at %d px. -->\n", std::strrchr(fontPath, '/') ? std::strrchr(fontPath, '/') + 1 : fontPath,
                 pixelSize);
    // Each Rect below is written as left, top, right, bottom, with right and bottom just past the
    // rectangle. LineGap is held at zero when ascender plus descender already exceed the font's
    // line height.
    std::fprintf(out,
                 "<Font Padding=\"%d %d %d %d\" PixHeight=\"%d\" Baseline=\"%d\" Space=\"%d\" SymbolGap=\"0\" "
                 "LineGap=\"%d\" Version=\"2\" KernPairs=\"%zu\">\n",
                 padLeft, padTop, 0, padBottom, pixHeight + padTop + padBottom, baselineAttr, space,
                 std::max(0, height - pixHeight), pairs.size());
    for (const Glyph& g : glyphs)
        std::fprintf(out, "  <Char Code=\"%s\" Rect=\"%d %d %d %d\" Width=\"%d\" TopOffset=\"%d\"/>\n",
                     XmlText(g.code).c_str(), g.rectX, g.rectY, g.rectX + g.rectW, g.rectY + g.rectH, g.advance,
                     g.topOffset);
    for (const std::string& p : pairs) std::fputs(p.c_str(), out);
    std::fprintf(out, "</Font>\n");
    // Buffered text may reach the disk only on closing, so a full disk can show up here first.
    bool ok = std::fclose(out) == 0;

    std::printf("kwfont: %zu glyphs, %zu kerning pairs, %dx%d texture -> %s.xml\n", glyphs.size(), pairs.size(),
                atlasWidth, atlasHeight, outBase.c_str());
    std::printf("  <surface path=\"%s\" width=\"%d\" height=\"%d\"/>\n", imagePath.c_str(), atlasWidth, atlasHeight);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
