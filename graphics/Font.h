#pragma once
// Bitmap fonts: the font data block (magic "FNT", version 2), the same bytes
// as a font's ".bindump" and the form every loaded font is kept in, and
// CFont, one declared font over a shared block. The block is validated once
// (FontData::Load) and its records decoded field by field into fixed tables,
// so glyph and kerning lookups are binary searches without allocation.
// Main thread only.

#include "core/FixedString.h"
#include "core/Geometry.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kw::graphics {

class CDrawableImage;

constexpr uint32_t kFontDataMagic = 0x02544E46;  // 'F','N','T', version 2
constexpr uint32_t kFontHeaderSize = 48;
constexpr uint32_t kFontGlyphRecordSize = 36;
constexpr uint32_t kFontKerningEntrySize = 4;

// The nine integer metrics, in the order of the header (offsets 8 to 40).
struct FontMetrics {
    int32_t PixHeight = 0;  // cell height without top and bottom padding
    int32_t Space = 0;      // advance of the space character
    int32_t LineGap = 0;
    int32_t SymbolGap = 0;  // extra advance after every glyph
    int32_t Baseline = 0;   // from the top of the cell
    int32_t PaddingLeft = 0;
    int32_t PaddingRight = 0;
    int32_t PaddingTop = 0;
    int32_t PaddingBottom = 0;

    bool operator==(const FontMetrics&) const = default;
};

// One glyph record of the block, decoded.
struct FontGlyphRecord {
    uint16_t Code = 0;
    uint8_t Advance = 0;
    uint8_t TopOffset = 0;
    int16_t X = 0, Y = 0, Width = 0, Height = 0;  // texels
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
    uint32_t KerningCount = 0;
    uint32_t KerningOffset = 0;  // as stored: bytes from the block's start
    uint32_t KerningIndex = 0;   // first entry in the decoded kerning table
};

struct FontKerningEntry {
    uint16_t Previous = 0;
    int16_t Amount = 0;
};

// A validated font data block. The bytes are borrowed (the owner keeps them
// alive for as long as the FontData lives).
class FontData {
public:
    // Checks the magic, the size field against size, the glyph count and every
    // glyph's kerning run against the block; false (and empty) otherwise.
    bool Load(const uint8_t* block, size_t size);

    const uint8_t* GetBlock() const { return m_Block; }
    uint32_t GetSize() const { return m_Size; }
    const FontMetrics& GetMetrics() const { return m_Metrics; }
    uint32_t GetGlyphCount() const { return static_cast<uint32_t>(m_Glyphs.size()); }
    const FontGlyphRecord* GetGlyphs() const { return m_Glyphs.data(); }
    const FontKerningEntry* GetKerningEntries(const FontGlyphRecord& glyph) const {
        return m_Kerning.data() + glyph.KerningIndex;
    }

    // Binary search by code (unsigned); null when absent.
    const FontGlyphRecord* FindGlyph(char16_t code) const;
    // The amount added before glyph when it follows previous; 0 when absent.
    int GetKerning(const FontGlyphRecord* glyph, char16_t previous) const;

private:
    const uint8_t* m_Block = nullptr;
    uint32_t m_Size = 0;
    FontMetrics m_Metrics;
    std::vector<FontGlyphRecord> m_Glyphs;
    std::vector<FontKerningEntry> m_Kerning;
};

// A glyph while a font XML is read.
struct FontGlyph {
    int32_t Advance = 0;
    int32_t TopOffset = 0;
    int16_t X = 0, Y = 0, Width = 0, Height = 0;
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
    std::map<char16_t, int16_t> Kerning;  // previous character -> amount
};

// A font XML ("Font", "Char", "Pair") being turned into a data block.
class FontDescription {
public:
    static constexpr size_t kMaxAttributeLength = 32767;

    kw::core::CFixedString Name;
    kw::core::CColor Color;
    CDrawableImage* Texture = nullptr;
    FontMetrics Metrics;
    int Version = 0;
    std::map<char16_t, FontGlyph> Glyphs;
    // "Pair" entries by their Chars text: the Value text (the first one stays).
    std::map<std::string, std::string> Pairs;
    // Set when a "Rect" was read while the texture has more than one part.
    bool TextureHasParts = false;

    // Reads the XML (SAX); false when the parser refuses the document.
    bool Parse(const char* text, size_t length);
    // Turns the pair table into kerning entries of the glyphs; returns the
    // number of pairs counted (Chars of at least two units).
    uint32_t ApplyKerning();
    // UV rectangles from the texture surface, and the synthesised space (32)
    // and newline (10) glyphs. False (logged) without a texture.
    bool Finish();
    // The data block: header, glyphs in code order, kerning runs; room for
    // kerningPairs entries (unused ones stay zero).
    std::vector<uint8_t> BuildBlock(uint32_t kerningPairs) const;

    int GetTextWidth(std::u16string_view text) const;

private:
    friend struct FontXmlParser;
    FontGlyph m_Current;
    char16_t m_CurrentCode = 0;
    std::string m_CurrentChars;
};

class CFont {
public:
    CFont() = default;

    // The data and its nine metrics (copied from the header).
    void SetData(const FontData* data);
    const FontData* GetData() const { return m_Data; }

    const kw::core::CFixedString& GetName() const { return m_Name; }
    void SetName(std::string_view name) { m_Name = name; }
    const kw::core::CColor& GetColor() const { return m_Color; }
    void SetColor(const kw::core::CColor& color) { m_Color = color; }
    CDrawableImage* GetTexture() const { return m_Texture; }
    void SetTexture(CDrawableImage* texture) { m_Texture = texture; }

    const FontMetrics& GetMetrics() const { return m_Metrics; }
    int GetPixHeight() const { return m_Metrics.PixHeight; }
    int GetSpace() const { return m_Metrics.Space; }
    int GetLineGap() const { return m_Metrics.LineGap; }
    int GetSymbolGap() const { return m_Metrics.SymbolGap; }
    int GetBaseline() const { return m_Metrics.Baseline; }
    int GetPaddingLeft() const { return m_Metrics.PaddingLeft; }
    int GetPaddingRight() const { return m_Metrics.PaddingRight; }
    int GetPaddingTop() const { return m_Metrics.PaddingTop; }
    int GetPaddingBottom() const { return m_Metrics.PaddingBottom; }

    // Null when the font has no glyph for the code (or no data).
    const FontGlyphRecord* FindGlyph(char16_t code) const { return m_Data ? m_Data->FindGlyph(code) : nullptr; }
    // The glyph, or the one all-zero default glyph.
    const FontGlyphRecord* GetGlyphOrDefault(char16_t code) const;
    int GetKerning(const FontGlyphRecord* glyph, char16_t previous) const {
        return m_Data ? m_Data->GetKerning(glyph, previous) : 0;
    }
    // Advances, symbol gaps and kerning of the characters the font has, on
    // one line (newlines are not special).
    int GetTextWidth(std::u16string_view text) const;

private:
    const FontData* m_Data = nullptr;
    kw::core::CFixedString m_Name;
    kw::core::CColor m_Color;
    CDrawableImage* m_Texture = nullptr;
    FontMetrics m_Metrics;
};

}  // namespace kw::graphics
