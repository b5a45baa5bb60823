/*
 * Carries a font from its XML to the binary block and back into lookup tables, and measures text.
 * FontDescription::Parse collects glyphs and pairs through the FontXmlParser callbacks,
 * ApplyKerning hangs the pairs on the glyphs, Finish computes UVs and adds the space and newline
 * glyphs, and BuildBlock serialises the result. FontData::Load decodes that same layout, and CFont
 * answers queries from it. The XML steps must run in this order, because ApplyKerning needs the
 * glyphs and its return value sizes the block.
 */
#include "graphics/Font.h"

#include "core/ByteReader.h"
#include "core/Keyword.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/XmlParser.h"
#include "graphics/DrawableImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kw::graphics {

using kw::core::CByteReader;
using kw::core::CByteWriter;

// The members are cleared first and set again only after the last check, so a failed call leaves
// the object empty and not with its former font.
bool FontData::Load(const uint8_t* block, size_t size) {
    m_Block = nullptr;
    m_Size = 0;
    m_Glyphs.clear();
    m_Kerning.clear();
    m_Metrics = {};

    CByteReader in(block, size);
    uint32_t magic = in.ReadU32();
    uint32_t storedSize = in.ReadU32();
    if (!in.Ok() || magic != kFontDataMagic || storedSize != size) return false;
    FontMetrics m;
    m.PixHeight = in.ReadI32();
    m.Space = in.ReadI32();
    m.LineGap = in.ReadI32();
    m.SymbolGap = in.ReadI32();
    m.Baseline = in.ReadI32();
    m.PaddingLeft = in.ReadI32();
    m.PaddingRight = in.ReadI32();
    m.PaddingTop = in.ReadI32();
    m.PaddingBottom = in.ReadI32();
    uint32_t count = in.ReadU32();
    // This must pass before the vector is sized, or a bad count could ask for a huge allocation.
    // The product is taken in 64 bits because count * 36 can overflow 32. Two glyphs, for example,
    // need 48 + 72 = 120 bytes.
    if (!in.Ok() || !in.InBounds(kFontHeaderSize, uint64_t(count) * kFontGlyphRecordSize)) return false;
    // The layout adds metrics up over whole texts in int: they must be of
    // the 16-bit range the glyph geometry has.
    for (int32_t v : {m.PixHeight, m.Space, m.LineGap, m.SymbolGap, m.Baseline, m.PaddingLeft, m.PaddingRight,
                      m.PaddingTop, m.PaddingBottom})
        if (v < INT16_MIN || v > INT16_MAX) return false;

    std::vector<FontGlyphRecord> glyphs(count);
    uint64_t kerningTotal = 0;
    for (FontGlyphRecord& g : glyphs) {
        g.Code = in.ReadU16();
        g.Advance = in.ReadU8();
        g.TopOffset = in.ReadU8();
        g.X = in.ReadI16();
        g.Y = in.ReadI16();
        g.Width = in.ReadI16();
        g.Height = in.ReadI16();
        g.U0 = in.ReadF32();
        g.V0 = in.ReadF32();
        g.U1 = in.ReadF32();
        g.V1 = in.ReadF32();
        g.KerningCount = in.ReadU32();
        g.KerningOffset = in.ReadU32();
        // The offset matters only when there is a run; BuildBlock stores 0 for a glyph without
        // kerning.
        if (g.KerningCount && !in.InBounds(g.KerningOffset, uint64_t(g.KerningCount) * kFontKerningEntrySize))
            return false;
        kerningTotal += g.KerningCount;
    }
    if (!in.Ok()) return false;
    // Runs may not share entries, so the total is bounded by the block's size.
    if (kerningTotal * kFontKerningEntrySize > size) return false;

    std::vector<FontKerningEntry> kerning;
    kerning.reserve(static_cast<size_t>(kerningTotal));
    for (FontGlyphRecord& g : glyphs) {
        // The runs are packed one after another in glyph order, wherever they lay in the block:
        // runs of 2, 0 and 3 entries get the indices 0, 2 and 2.
        g.KerningIndex = static_cast<uint32_t>(kerning.size());
        CByteReader run = in.Sub(g.KerningOffset, uint64_t(g.KerningCount) * kFontKerningEntrySize);
        for (uint32_t i = 0; i < g.KerningCount; ++i) {
            FontKerningEntry e;
            e.Previous = run.ReadU16();
            e.Amount = run.ReadI16();
            kerning.push_back(e);
        }
        if (!run.Ok()) return false;
    }

    m_Block = block;
    m_Size = storedSize;
    m_Metrics = m;
    m_Glyphs = std::move(glyphs);
    m_Kerning = std::move(kerning);
    return true;
}

// Needs the records in ascending unsigned code order, which BuildBlock gets from its map. With
// codes 10, 32 and 65, a search for 65 probes index 1, moves lo to 2 and hits there. An empty
// table starts with hi at -1 and falls through to null.
const FontGlyphRecord* FontData::FindGlyph(char16_t code) const {
    const int count = static_cast<int>(m_Glyphs.size());
    const uint16_t key = static_cast<uint16_t>(code);
    int lo = 0, hi = count - 1;
    while (hi >= lo) {
        int mid = (lo + hi) / 2;
        uint16_t c = m_Glyphs[mid].Code;
        if (c == key) return &m_Glyphs[mid];
        if (key < c) hi = mid - 1;
        else lo = mid + 1;
    }
    if (lo >= 0 && lo < count && m_Glyphs[lo].Code == key) return &m_Glyphs[lo];
    return nullptr;
}

// The glyph must come from this same FontData, since its KerningIndex points into this object's
// table. The run is searched by previous character, so its entries must ascend by Previous.
int FontData::GetKerning(const FontGlyphRecord* glyph, char16_t previous) const {
    if (!glyph || glyph->KerningCount == 0) return 0;
    const FontKerningEntry* entries = GetKerningEntries(*glyph);
    const uint16_t key = static_cast<uint16_t>(previous);
    int lo = 0, hi = static_cast<int>(glyph->KerningCount) - 1;
    while (hi >= lo) {
        int mid = (lo + hi) / 2;
        if (entries[mid].Previous == key) return entries[mid].Amount;
        if (key < entries[mid].Previous) hi = mid - 1;
        else lo = mid + 1;
    }
    return 0;
}

// --- Font XML ---------------------------------------------------------------

namespace {

// Without case, over the length of the name as written: a shorter prefix of
// the keyword matches it.
bool NameIs(const kw::core::XmlSlice* name, const char* keyword) {
    return name->length > 0 && kw::core::AbbreviatesKeyword({name->data, name->length}, keyword);
}
bool NameIs(const kw::core::XmlParseFrame& frame, const char* keyword) {
    kw::core::XmlSlice s{frame.name, frame.nameLength};
    return NameIs(&s, keyword);
}

// Kept in user[0] of the element's frame, where OnAttribute and OnStartTagEnd read it back.
enum ElementKind : uintptr_t { kOther = 0, kFontElement = 1, kCharElement = 2, kPairElement = 3 };

}  // namespace

struct FontXmlParser {
    static void OnElementStart(void* user, kw::core::XmlParseFrame* frames, int depth) {
        kw::core::XmlParseFrame& f = frames[depth];
        ElementKind kind = kOther;
        if (NameIs(f, "Font")) kind = kFontElement;
        else if (NameIs(f, "Char")) kind = kCharElement;
        else if (NameIs(f, "Pair")) kind = kPairElement;
        f.user[0] = reinterpret_cast<void*>(uintptr_t(kind));
    }

    static void OnAttribute(void* user, kw::core::XmlParseFrame* frames, int depth, const kw::core::XmlSlice* name,
                            const kw::core::XmlSlice* value, bool) {
        auto* d = static_cast<FontDescription*>(user);
        // The parser's slice has a length; the copy gives sscanf and atoi the terminated string
        // they need.
        std::string text(value->data, value->length < FontDescription::kMaxAttributeLength
                                          ? value->length
                                          : FontDescription::kMaxAttributeLength);
        const char* v = text.c_str();
        FontMetrics& m = d->Metrics;
        switch (reinterpret_cast<uintptr_t>(frames[depth].user[0])) {
        case kFontElement:
            if (NameIs(name, "Padding")) {
                int left = 0, top = 0, right = 0, bottom = 0;
                // All four numbers must be there, or the padding stays as it was. %i also takes
                // prefixed numbers, so "0x10" reads as 16 and "010" as 8.
                if (std::sscanf(v, "%i %i %i %i", &left, &top, &right, &bottom) == 4) {
                    m.PaddingLeft = left;
                    m.PaddingTop = top;
                    m.PaddingRight = right;
                    m.PaddingBottom = bottom;
                }
            } else if (NameIs(name, "Space")) {
                m.Space = std::atoi(v);
            } else if (NameIs(name, "PixHeight")) {
                // Uses the padding read so far, so Padding has to come before PixHeight in the
                // tag, and PixHeight before Baseline. With Padding "1 2 1 2", a PixHeight of 20
                // becomes 20 - 2 - 2 = 16, and a Baseline of 4 then becomes 16 - 4 = 12.
                m.PixHeight = std::atoi(v) - m.PaddingTop - m.PaddingBottom;
            } else if (NameIs(name, "Baseline")) {
                m.Baseline = m.PixHeight - std::atoi(v);
            } else if (NameIs(name, "SymbolGap")) {
                m.SymbolGap = std::atoi(v);
            } else if (NameIs(name, "LineGap")) {
                m.LineGap = std::atoi(v);
            } else if (NameIs(name, "Version")) {
                d->Version = std::atoi(v);
            }
            // "KernPairs" and "KernData" are known and carry nothing we use.
            break;
        case kCharElement:
            if (NameIs(name, "Rect")) {
                short left = 0, top = 0, right = 0, bottom = 0;
                if (std::sscanf(v, "%hi %hi %hi %hi", &left, &top, &right, &bottom) == 4) {
                    FontGlyph& g = d->m_Current;
                    g.X = left;
                    g.Y = top;
                    g.Width = static_cast<int16_t>(right - left);
                    // Below version 2 the bottom row is inclusive, hence one more texel: "10 20 18
                    // 30" is 8 wide and 11 high, but 10 high from version 2 on. Version starts at
                    // 0, so a font that gives none before its Char elements counts as old.
                    g.Height = static_cast<int16_t>(bottom - top + (d->Version < 2 ? 1 : 0));
                }
                if (d->Texture && d->Texture->GetPartCount() > 1) d->TextureHasParts = true;
            } else if (NameIs(name, "Width")) {
                d->m_Current.Advance = kw::core::TruncateToInt(std::atof(v));
            } else if (NameIs(name, "Code")) {
                std::u16string code = kw::core::Utf8ToWide(text);
                // Only the first UTF-16 unit names the glyph; an empty Code gives 0.
                d->m_CurrentCode = code.empty() ? 0 : code[0];
            } else if (NameIs(name, "TopOffset")) {
                d->m_Current.TopOffset = std::atoi(v);
            }
            break;
        case kPairElement:
            // Value files its text under the Chars seen last, so Chars must come first within the
            // Pair.
            if (NameIs(name, "Chars")) d->m_CurrentChars = text;
            else if (NameIs(name, "Value")) d->Pairs.emplace(d->m_CurrentChars, text);
            break;
        default:
            break;
        }
    }

    // Stores the glyph once its attributes are in. m_Current is not reset between elements, so a
    // Char that omits an attribute keeps the value of the Char before it. A repeated code replaces
    // the earlier glyph.
    static void OnStartTagEnd(void* user, kw::core::XmlParseFrame* frames, int depth) {
        auto* d = static_cast<FontDescription*>(user);
        if (reinterpret_cast<uintptr_t>(frames[depth].user[0]) == kCharElement) {
            FontGlyph g = d->m_Current;
            g.Kerning.clear();
            d->Glyphs[d->m_CurrentCode] = g;
        }
    }
};

bool FontDescription::Parse(const char* text, size_t length) {
    return kw::core::SaxParseXml(text, length, this, &FontXmlParser::OnElementStart, &FontXmlParser::OnAttribute,
                                 &FontXmlParser::OnStartTagEnd, nullptr, nullptr);
}

// The second character owns the entry and the first is its key: Chars "AV" with Value "-2" sets
// Kerning['A'] = -2 on the glyph 'V'.
uint32_t FontDescription::ApplyKerning() {
    uint32_t counted = 0;
    for (const auto& [chars, value] : Pairs) {
        std::u16string units = kw::core::Utf8ToWide(chars);
        if (units.size() < 2) continue;
        // Counted before the glyph is looked up, so the result can exceed the number of entries
        // stored, but is not below what this call adds. BuildBlock relies on that when it reserves
        // room.
        ++counted;
        auto it = Glyphs.find(units[1]);
        if (it != Glyphs.end()) it->second.Kerning[units[0]] = static_cast<int16_t>(std::atoi(value.c_str()));
    }
    return counted;
}

bool FontDescription::Finish() {
    if (!Texture) {
        kw::core::CLog::Instance().Print("font", kw::core::kLogError, "Font '%s' has no texture", Name.c_str());
        return false;
    }
    float w = 0, h = 0;
    if (const CTextureSurface* s = Texture->GetSurface()) {
        w = s->GetWidth();
        h = s->GetHeight();
    }
    // Without a usable surface size the declared image size stands in; if that is zero too, the
    // UVs below become 0 and no division by zero takes place.
    if (w <= 0 || h <= 0) {
        w = static_cast<float>(Texture->GetWidth());
        h = static_cast<float>(Texture->GetHeight());
    }
    for (auto& [code, g] : Glyphs) {
        if (w > 0 && h > 0) {
            // Texels become fractions of the texture: X 16 and Width 8 on a 64 wide surface give
            // U0 0.25 and U1 0.375.
            g.U0 = g.X / w;
            g.V0 = g.Y / h;
            g.U1 = (g.X + g.Width) / w;
            g.V1 = (g.Y + g.Height) / h;
        } else {
            g.U0 = g.V0 = g.U1 = g.V1 = 0;
        }
    }
    // These two replace any glyph the XML gave for the same codes, along with kerning already
    // applied to them. They come after the UV loop, so their rectangles stay zero.
    FontGlyph space;
    space.Advance = Metrics.Space;
    Glyphs[u' '] = space;
    Glyphs[u'\n'] = FontGlyph();
    return true;
}

// kerningPairs must be at least the number of entries held by the glyphs, as the size written up
// front is computed from it. Two glyphs and three pairs give 48 + 72 + 12 = 132 bytes, and Load
// refuses a block whose length differs from that field.
std::vector<uint8_t> FontDescription::BuildBlock(uint32_t kerningPairs) const {
    const uint32_t count = static_cast<uint32_t>(Glyphs.size());
    const uint32_t kerningStart = kFontHeaderSize + kFontGlyphRecordSize * count;
    const uint32_t size = kerningStart + kFontKerningEntrySize * kerningPairs;
    CByteWriter out;
    out.WriteU32(kFontDataMagic);
    out.WriteU32(size);
    const FontMetrics& m = Metrics;
    for (int32_t v : {m.PixHeight, m.Space, m.LineGap, m.SymbolGap, m.Baseline, m.PaddingLeft, m.PaddingRight,
                      m.PaddingTop, m.PaddingBottom})
        out.WriteI32(v);
    out.WriteU32(count);
    // Runs are gathered apart while the glyph records are written, because they follow the last
    // record in the block.
    CByteWriter kerning;
    for (const auto& [code, g] : Glyphs) {
        out.WriteU16(code);
        // The record has one unsigned byte for each of these two, so only values from 0 to 255
        // come back unchanged from Load.
        out.WriteU8(static_cast<uint8_t>(g.Advance));
        out.WriteU8(static_cast<uint8_t>(g.TopOffset));
        out.WriteU16(static_cast<uint16_t>(g.X));
        out.WriteU16(static_cast<uint16_t>(g.Y));
        out.WriteU16(static_cast<uint16_t>(g.Width));
        out.WriteU16(static_cast<uint16_t>(g.Height));
        out.WriteF32(g.U0);
        out.WriteF32(g.V0);
        out.WriteF32(g.U1);
        out.WriteF32(g.V1);
        out.WriteU32(static_cast<uint32_t>(g.Kerning.size()));
        // Offsets count from the start of the block. With two glyphs kerningStart is 120; if the
        // first has two entries, the run of the second starts at 120 + 8 = 128.
        out.WriteU32(g.Kerning.empty() ? 0 : kerningStart + static_cast<uint32_t>(kerning.Size()));
        for (const auto& [previous, amount] : g.Kerning) {
            kerning.WriteU16(previous);
            kerning.WriteU16(static_cast<uint16_t>(amount));
        }
    }
    out.WriteBytes(kerning.Buffer().data(), kerning.Size());
    // Pairs that were counted but not stored leave a gap here, and the zeros bring the block up to
    // the size in its header.
    if (out.Size() < size) out.WriteZeros(size - out.Size());
    const std::string& bytes = out.Buffer();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Measures from the map, before any block exists. Advances of 8 and 7 with a SymbolGap of 1 and
// kerning of -2 give 9 + 6 = 15.
int FontDescription::GetTextWidth(std::u16string_view text) const {
    float sum = 0;
    char16_t previous = 0;
    for (char16_t c : text) {
        auto it = Glyphs.find(c);
        if (it != Glyphs.end()) {
            auto k = it->second.Kerning.find(previous);
            sum += float(it->second.Advance + Metrics.SymbolGap + (k != it->second.Kerning.end() ? k->second : 0));
        }
        // Also set for a character without a glyph, so kerning does not reach across it.
        previous = c;
    }
    return kw::core::TruncateToInt(sum);
}

// --- CFont --------------------------------------------------------------------

void CFont::SetData(const FontData* data) {
    m_Data = data;
    // A copy, so SetData must be called again if the FontData is reloaded. Null data resets the
    // metrics to zero.
    m_Metrics = data ? data->GetMetrics() : FontMetrics();
}

// The default is one static object shared by all fonts. Its KerningCount is 0, so GetKerning
// returns 0 for it without touching a table.
const FontGlyphRecord* CFont::GetGlyphOrDefault(char16_t code) const {
    static const FontGlyphRecord kDefault{};
    const FontGlyphRecord* g = FindGlyph(code);
    return g ? g : &kDefault;
}

int CFont::GetTextWidth(std::u16string_view text) const {
    float sum = 0;
    char16_t previous = 0;
    for (char16_t c : text) {
        if (const FontGlyphRecord* g = FindGlyph(c))
            sum += float(g->Advance + m_Metrics.SymbolGap + GetKerning(g, previous));
        previous = c;
    }
    return kw::core::TruncateToInt(sum);
}

}  // namespace kw::graphics
