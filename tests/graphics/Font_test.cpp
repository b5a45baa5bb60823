// Font XML to data block, the block's validation and lookups.

#include "core/ByteReader.h"
#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/TextureSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kw::graphics;

namespace {

// Turns font descriptions into binary data blocks and checks what the lookups give back. The XML
// tests go through Build, which parses, applies kerning, finishes, packs the block and loads it,
// and then ask the font for glyphs, metrics and widths. The lookup tests skip the XML and fill a
// description by hand, and the block tests damage a valid block byte by byte and expect Load to
// refuse it. Kerning has to be applied before Finish, and its pair count is handed on to
// BuildBlock.
class FontXmlTest : public ::testing::Test {
protected:
    // The 128 x 64 size is what pixel rectangles are divided by to give texture coordinates.
    FontXmlTest() : m_Surface(128, 64) { m_Image = CDrawableImage::FromSurface(&m_Surface); }

    // Parses, applies kerning, finishes and loads the block; the font uses it.
    bool Build(const std::string& xml) {
        FontDescription d;
        d.Name = "test";
        d.Texture = &m_Image;
        // Each stage that can fail ends the build with false, so tests wrap the call in
        // ASSERT_TRUE before they touch m_Font.
        if (!d.Parse(xml.data(), xml.size())) return false;
        uint32_t pairs = d.ApplyKerning();
        if (!d.Finish()) return false;
        m_Block = d.BuildBlock(pairs);
        if (!m_Data.Load(m_Block.data(), m_Block.size())) return false;
        m_Font.SetData(&m_Data);
        return true;
    }
    static std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body; }

    // Members are destroyed in reverse order, so the font goes before the data it uses and the
    // image before its surface. Keep this order when adding members.
    CTextureSurface m_Surface;
    CDrawableImage m_Image;
    std::vector<uint8_t> m_Block;
    FontData m_Data;
    CFont m_Font;
};

TEST_F(FontXmlTest, RectHeightGainsOneBelowVersionTwo) {
    // The same Rect "0 0 9 11" gives height 11 in version 2 and 12 in version 1; the width is 9 in
    // both.
    for (int version : {1, 2}) {
        ASSERT_TRUE(Build(Xml("<Font Version=\"" + std::to_string(version) +
                              "\"><Char Code=\"A\" Rect=\"0 0 9 11\" Width=\"10\"/></Font>")));
        const FontGlyphRecord* g = m_Font.FindGlyph(u'A');
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Width, 9) << version;
        EXPECT_EQ(g->Height, version == 1 ? 12 : 11) << version;
    }
}

TEST_F(FontXmlTest, MetricsFollowDocumentOrderOfPaddingPixHeightAndBaseline) {
    // The root has no Char at all and the build still succeeds, because Finish supplies the space
    // and newline glyphs.
    ASSERT_TRUE(Build(Xml("<Font Padding=\"1 2 3 4\" PixHeight=\"30\" Baseline=\"5\" Space=\"7\" SymbolGap=\"1\" "
                          "LineGap=\"3\" KernPairs=\"9\" Version=\"2\"/>")));
    FontMetrics m = m_Font.GetMetrics();
    EXPECT_EQ(m.PaddingLeft, 1);
    EXPECT_EQ(m.PaddingTop, 2);
    EXPECT_EQ(m.PaddingRight, 3);
    EXPECT_EQ(m.PaddingBottom, 4);
    // The top and bottom padding come off the declared height, 30 - 2 - 4 = 24, which is why
    // Padding is written before PixHeight.
    EXPECT_EQ(m.PixHeight, 30 - 2 - 4);
    // Counted from the reduced height and not from the declared 30: 24 - 5 = 19.
    EXPECT_EQ(m.Baseline, 24 - 5);
    EXPECT_EQ(m.Space, 7);
    EXPECT_EQ(m.SymbolGap, 1);
    EXPECT_EQ(m.LineGap, 3);
}

TEST_F(FontXmlTest, NamesMatchWithoutCaseAndAsPrefixes) {
    // "pixh" is a prefix of PixHeight, "CH" of Char, "wid" of Width.
    ASSERT_TRUE(Build(Xml("<font pixh=\"20\" version=\"2\"><CH code=\"b\" wid=\"6.9\" rect=\"1 2 5 9\"/>"
                                      "<Chars Code=\"c\"/></font>")));
    EXPECT_EQ(m_Font.GetPixHeight(), 20);
    const FontGlyphRecord* b = m_Font.FindGlyph(u'b');
    ASSERT_NE(b, nullptr);
    // The fraction of "6.9" is cut off, not rounded.
    EXPECT_EQ(b->Advance, 6);
    EXPECT_EQ(b->X, 1);
    // "Chars" is longer than "Char": not a glyph.
    EXPECT_EQ(m_Font.FindGlyph(u'c'), nullptr);
}

TEST_F(FontXmlTest, CharKeepsThePreviousCharsAttributesAndLaterCodeReplaces) {
    // The second Char names only its code, so it takes over width 5, offset -1 and the rectangle
    // of 'a'. The third repeats 'a' with another width and wins over the first.
    ASSERT_TRUE(Build(Xml("<Font Version=\"2\"><Char Code=\"a\" Width=\"5\" TopOffset=\"-1\" Rect=\"0 0 4 4\"/>"
                          "<Char Code=\"b\"/><Char Code=\"a\" Width=\"8\"/></Font>")));
    const FontGlyphRecord* b = m_Font.FindGlyph(u'b');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Advance, 5);
    // The record holds the offset as an unsigned value, so -1 reads back as 256 - 1 = 255.
    EXPECT_EQ(b->TopOffset, 255) << "the low 8 bits of -1";
    EXPECT_EQ(b->Width, 4);
    EXPECT_EQ(m_Font.FindGlyph(u'a')->Advance, 8);
}

TEST_F(FontXmlTest, KerningPairsAndTextWidth) {
    // The pairs cover a repeated text, a missing Chars, a text of one character and a character
    // without a glyph.
    ASSERT_TRUE(Build(Xml("<Font SymbolGap=\"1\" Version=\"2\"><Char Code=\"A\" Width=\"10\"/>"
                          "<Char Code=\"V\" Width=\"11\"/><Char Code=\"B\" Width=\"3\"/>"
                          "<Pair Chars=\"AV\" Value=\"-2\"/><Pair Chars=\"AV\" Value=\"-9\"/>"
                          "<Pair Value=\"4\"/><Pair Chars=\"X\" Value=\"1\"/><Pair Chars=\"AZ\" Value=\"5\"/></Font>")));
    const FontGlyphRecord* v = m_Font.FindGlyph(u'V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(m_Data.GetKerning(v, u'A'), -2) << "the first Value of a Chars text stays";
    EXPECT_EQ(m_Data.GetKerning(v, u'B'), 0);
    // Each glyph adds its advance plus the symbol gap, the last one included: 11 + 12 - 2 = 21.
    EXPECT_EQ(m_Font.GetTextWidth(u"AV"), 10 + 1 + 0 + 11 + 1 - 2);
    // A character without a glyph adds nothing but breaks the pair.
    EXPECT_EQ(m_Font.GetTextWidth(u"A\u00e9V"), 10 + 1 + 11 + 1);
    // Pairs counted: "AV" and "AZ" (Z has no glyph: room but no entry).
    EXPECT_EQ(m_Data.GetSize(), kFontHeaderSize + kFontGlyphRecordSize * 5 + kFontKerningEntrySize * 2);
}

TEST_F(FontXmlTest, SpaceAndNewlineAreSynthesised) {
    // The document declares its own space and newline glyphs and a pair ending in a space; none of
    // this may reach the block.
    ASSERT_TRUE(Build(Xml("<Font Space=\"6\" Version=\"2\"><Char Code=\" \" Width=\"50\" Rect=\"1 1 9 9\"/>"
                          "<Char Code=\"&#10;\" Width=\"3\"/><Pair Chars=\"a \" Value=\"3\"/>"
                          "<Char Code=\"a\" Width=\"4\"/></Font>")));
    const FontGlyphRecord* space = m_Font.FindGlyph(u' ');
    ASSERT_NE(space, nullptr);
    // Comes from the Space attribute of the root, not from the declared Width of 50.
    EXPECT_EQ(space->Advance, 6);
    EXPECT_EQ(space->Width, 0);
    EXPECT_EQ(space->X, 0);
    // The pair "a " would belong to the space as its second character, but the synthesised glyph
    // carries no kerning.
    EXPECT_EQ(space->KerningCount, 0u);
    const FontGlyphRecord* newline = m_Font.FindGlyph(u'\n');
    ASSERT_NE(newline, nullptr);
    EXPECT_EQ(newline->Advance, 0);
}

TEST_F(FontXmlTest, UvComesFromTheTextureSurface) {
    ASSERT_TRUE(Build(Xml("<Font Version=\"2\"><Char Code=\"q\" Rect=\"32 16 64 48\"/></Font>")));
    const FontGlyphRecord* q = m_Font.FindGlyph(u'q');
    ASSERT_NE(q, nullptr);
    // On the 128 x 64 surface the rectangle gives U from 0.25 to 0.5 and V from 0.25 to 0.75.
    EXPECT_FLOAT_EQ(q->U0, 32.0f / 128);
    EXPECT_FLOAT_EQ(q->V0, 16.0f / 64);
    EXPECT_FLOAT_EQ(q->U1, 64.0f / 128);
    EXPECT_FLOAT_EQ(q->V1, 48.0f / 64);
}

TEST_F(FontXmlTest, CyrillicCodeIsItsFirstUtf16Unit) {
    // The bytes D0 96 are the UTF-8 form of U+0416, so the two bytes must become one code and not
    // two.
    ASSERT_TRUE(Build(Xml("<Font Version=\"2\"><Char Code=\"\xD0\x96\" Width=\"12\"/></Font>")));
    ASSERT_NE(m_Font.FindGlyph(u'\u0416'), nullptr);
    EXPECT_EQ(m_Font.FindGlyph(u'\u0416')->Advance, 12);
}

TEST_F(FontXmlTest, FinishWithoutTextureFails) {
    FontDescription d;
    d.Name = "bare";
    // The texture has to be set before Finish, since glyph coordinates are derived from its
    // surface.
    EXPECT_FALSE(d.Finish());
}

TEST_F(FontXmlTest, OnlyATextureOfMoreThanOnePartIsFlagged) {
    // An image without a part list is still a single texture.
    CDrawableImage noParts(&m_Surface, 128, 64, {});
    // The left and right halves of the same surface, as two parts.
    CDrawableImage twoParts(&m_Surface, 64, 64, {UVRect{0, 0, 0.5f, 1}, UVRect{0.5f, 0, 1, 1}});
    struct Case {
        CDrawableImage* image;
        size_t parts;
        bool flagged;
    } cases[] = {{&noParts, 0, false}, {&m_Image, 1, false}, {&twoParts, 2, true}};
    const std::string xml = Xml("<Font Version=\"2\"><Char Code=\"A\" Rect=\"0 0 9 11\" Width=\"10\"/></Font>");
    for (const Case& c : cases) {
        ASSERT_EQ(c.image->GetPartCount(), c.parts);
        FontDescription d;
        d.Name = "parts";
        d.Texture = c.image;
        ASSERT_TRUE(d.Parse(xml.data(), xml.size()));
        // The flag is read right after Parse, so the texture must be set before parsing.
        EXPECT_EQ(d.TextureHasParts, c.flagged) << c.parts << " parts";
        // Finish is checked only for the images that are not flagged.
        if (!c.flagged) {
            EXPECT_TRUE(d.Finish()) << c.parts << " parts";
        }
    }
}

// --- lookups ------------------------------------------------------------------------

TEST(FontDataTest, FindGlyphOnEveryPositionAndOnOneGlyph) {
    // No glyph is added by hand: Finish alone supplies the two codes, which makes the smallest
    // ordinary block.
    FontDescription d;
    CTextureSurface surface(16, 16);
    CDrawableImage image = CDrawableImage::FromSurface(&surface);
    d.Texture = &image;
    d.Finish();  // codes 10 and 32
    std::vector<uint8_t> block = d.BuildBlock(0);
    FontData data;
    ASSERT_TRUE(data.Load(block.data(), block.size()));
    EXPECT_NE(data.FindGlyph(u'\n'), nullptr);
    EXPECT_NE(data.FindGlyph(u' '), nullptr);
    // The misses lie just above the last code (33 after 32), below the first (0 before 10) and at
    // the top of the range.
    EXPECT_EQ(data.FindGlyph(u'!'), nullptr);
    EXPECT_EQ(data.FindGlyph(u'\0'), nullptr);
    EXPECT_EQ(data.FindGlyph(u'\xFFFF'), nullptr);

    // Erased after Finish, which would put it back, so the new block holds a single glyph. Loading
    // it into the same object replaces the earlier contents.
    d.Glyphs.erase(u'\n');
    block = d.BuildBlock(0);
    ASSERT_TRUE(data.Load(block.data(), block.size()));
    ASSERT_NE(data.FindGlyph(u' '), nullptr);
    EXPECT_EQ(data.FindGlyph(u' ')->Code, u' ');
}

TEST(FontDataTest, GlyphCodesCompareUnsigned) {
    FontDescription d;
    CTextureSurface surface(16, 16);
    CDrawableImage image = CDrawableImage::FromSurface(&surface);
    d.Texture = &image;
    // As signed 16-bit numbers 0x8000 and 0xFF01 would be negative and sort before 'a'. A search
    // that compared them so would miss glyphs in a table ordered by unsigned code.
    for (char16_t c : {u'a', u'\u0416', u'\xFF01', u'\x8000'}) d.Glyphs[c].Advance = 1;
    d.Finish();
    std::vector<uint8_t> block = d.BuildBlock(0);
    FontData data;
    ASSERT_TRUE(data.Load(block.data(), block.size()));
    for (char16_t c : {u'a', u'\u0416', u'\xFF01', u'\x8000', u' ', u'\n'}) EXPECT_NE(data.FindGlyph(c), nullptr) << int(c);
}

// --- validation of stored blocks ------------------------------------------------------

class FontBlockTest : public ::testing::Test {
protected:
    // Both pairs end in 'V', so its record owns both kerning entries. The damage cases rely on
    // this layout and on the glyph order newline, space, 'A', 'V'.
    void SetUp() override {
        FontDescription d;
        d.Texture = &m_Image;
        d.Glyphs[u'A'].Advance = 5;
        d.Glyphs[u'V'].Advance = 6;
        d.Pairs["AV"] = "-1";
        d.Pairs["VV"] = "2";
        uint32_t pairs = d.ApplyKerning();
        d.Finish();
        m_Good = d.BuildBlock(pairs);
    }
    // Writes the lowest byte first, so 0x01020304 is stored as 04 03 02 01. The vector must
    // already hold four bytes from the given offset.
    static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    }
    // Offset of glyph record i.
    static size_t Glyph(int i) { return kFontHeaderSize + kFontGlyphRecordSize * size_t(i); }

    CTextureSurface m_Surface{16, 16};
    // Initialised from m_Surface, which therefore has to be declared above it.
    CDrawableImage m_Image = CDrawableImage::FromSurface(&m_Surface);
    std::vector<uint8_t> m_Good;
};

TEST_F(FontBlockTest, GoodBlockLoadsAndKeepsItsKerning) {
    FontData data;
    ASSERT_TRUE(data.Load(m_Good.data(), m_Good.size()));
    EXPECT_EQ(data.GetGlyphCount(), 4u);  // \n, space, A, V
    const FontGlyphRecord* v = data.FindGlyph(u'V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->KerningCount, 2u);
    EXPECT_EQ(data.GetKerning(v, u'A'), -1);
    EXPECT_EQ(data.GetKerning(v, u'V'), 2);
    EXPECT_EQ(data.GetKerning(v, u'B'), 0);
}

TEST_F(FontBlockTest, DamagedBlocksAreRefused) {
    // Glyph 3 is V (codes 10, 32, 65, 86) with the two kerning entries.
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, which is why PutU32 and
        // Glyph are static.
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { PutU32(b, 0, 0x01544E46); }},
        {"size field larger than the bytes", [](std::vector<uint8_t>& b) { PutU32(b, 4, uint32_t(b.size() + 4)); }},
        {"truncated block", [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(20); PutU32(b, 4, 20); }},
        {"glyph count past the block", [](std::vector<uint8_t>& b) { PutU32(b, 44, 5); }},
        {"glyph count overflowing", [](std::vector<uint8_t>& b) { PutU32(b, 44, 0x71C71C72u); }},
        {"kerning offset past the block", [](std::vector<uint8_t>& b) { PutU32(b, Glyph(3) + 32, uint32_t(b.size())); }},
        {"kerning run running out", [](std::vector<uint8_t>& b) { PutU32(b, Glyph(3) + 28, 3); }},
        {"kerning count overflowing", [](std::vector<uint8_t>& b) { PutU32(b, Glyph(3) + 28, 0x40000001u); }},
        {"kerning offset near 4 GiB", [](std::vector<uint8_t>& b) { PutU32(b, Glyph(3) + 32, 0xFFFFFFFEu); }},
        // The layout sums metrics over whole texts in int.
        {"symbol gap past the 16-bit range", [](std::vector<uint8_t>& b) { PutU32(b, 20, 0x62800081u); }},
        {"line gap past the 16-bit range", [](std::vector<uint8_t>& b) { PutU32(b, 16, 0xFFFF0000u); }},
        // Each run over the whole block: the decoded table would be twice its size.
        {"kerning runs sharing entries", [](std::vector<uint8_t>& b) {
             // Each run taken alone stays inside the block: it starts at offset 0 and has no more
             // entries than the block has room for.
             for (int g : {2, 3}) {
                 PutU32(b, Glyph(g) + 28, uint32_t(b.size() / kFontKerningEntrySize));
                 PutU32(b, Glyph(g) + 32, 0);
             }
         }},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so damage does not add up.
        std::vector<uint8_t> bad = m_Good;
        c.damage(bad);
        if (bad.size() >= 8 && std::string(c.what) != "size field larger than the bytes") {
            // Keep the size field honest unless that is the damage.
            uint32_t stored = uint32_t(bad[4] | bad[5] << 8 | bad[6] << 16 | uint32_t(bad[7]) << 24);
            // A block cut by four bytes, for example, gets its size field lowered by four as well.
            // Otherwise the size comparison would refuse it first and the intended check would go
            // untested.
            if (stored == m_Good.size() && bad.size() != m_Good.size()) PutU32(bad, 4, uint32_t(bad.size()));
        }
        FontData data;
        EXPECT_FALSE(data.Load(bad.data(), bad.size())) << c.what;
        // A refused block leaves the object empty, and lookups on it return null.
        EXPECT_EQ(data.GetGlyphCount(), 0u) << c.what;
        EXPECT_EQ(data.FindGlyph(u'A'), nullptr) << c.what;
    }
}

TEST_F(FontBlockTest, EmptyOrNullBlockIsRefused) {
    FontData data;
    EXPECT_FALSE(data.Load(nullptr, 0));
    // Seven bytes end inside the size field, which occupies bytes 4 to 7.
    EXPECT_FALSE(data.Load(m_Good.data(), 7));
}

}  // namespace
