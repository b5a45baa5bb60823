/*
 * Lays out UTF-16 text in a rectangle and reports it, line by line and character by character, to
 * a list of active modules that draw, measure or hit-test. Rendering, cell lookup, hit testing and
 * measuring all check their arguments, fill the shared context, set up the modules they need and
 * run Walk. Walk breaks the lines, places them by the alignment flags and calls the modules in the
 * order they were added; one returning false from any step but End stops the layout. Context and
 * modules are reused, so a call must finish before the next one starts.
 */
#include "graphics/TextRender.h"

#include "core/Log.h"
#include "graphics/DrawableImage.h"
#include "graphics/RenderStateStack.h"
#include "graphics/TextCanvas.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace kw::graphics {

using kw::core::CLog;
using kw::core::CQuad;
using kw::core::CRectF;
using kw::core::CVector2;

namespace {

const CColor kNoColor = CColor::FromArgb(0);

}  // namespace

// --- modules ------------------------------------------------------------------

class CTextRender::WalkModuleNormalRender final : public WalkModule {
public:
    // The canvas, cache and stack are borrowed and set by RenderText before the walk; the texture
    // and the two colours are worked out again in Begin.
    CRenderStateCache* m_Cache = nullptr;
    CRenderStateStack* m_Stack = nullptr;
    ITextCanvas* m_Canvas = nullptr;
    kw::platform::IDeviceTexture* m_Texture = nullptr;
    // Six vertices per glyph, collected during the walk and drawn in End, so that backgrounds,
    // selection fills and lines issued on the way come before the glyphs.
    std::vector<ScreenVertex> m_Queue;
    uint32_t m_TextColor = 0;
    uint32_t m_SelectedTextColor = 0;

    bool Begin(TextWalkContext& ctx) override {
        m_Queue.clear();
        const CColor& current = m_Stack->GetColor();
        const CColor& fontColor = ctx.font->GetColor();
        m_TextColor = (*ctx.textColor * current * fontColor).ToArgb();
        m_SelectedTextColor = (*ctx.selectedTextColor * current * fontColor).ToArgb();
        // Without a texture no glyph is queued, yet the walk goes on, so backgrounds and the other
        // modules still work.
        m_Texture = nullptr;
        if (CDrawableImage* image = ctx.font->GetTexture())
            if (CTextureSurface* surface = image->GetSurface()) m_Texture = surface->GetTexture();
        return true;
    }
    bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) override {
        // The whole ARGB value is tested, not just alpha: 0x00FFFFFF still reaches FillQuad. The
        // fill is as wide as the line, not the rectangle.
        if (ctx.backgroundColor->ToArgb() != 0)
            m_Canvas->FillQuad(CQuad::FromRect(float(ctx.rect->X + x), float(ctx.rect->Y + y), float(width),
                                                 ctx.cellHeight),
                                 *ctx.backgroundColor);
        return true;
    }
    bool OnChar(TextWalkContext& ctx, const TextWalkChar& ch) override {
        if (!m_Texture) return true;
        // A character yields at most one quad, so this one reservation, made at the first glyph,
        // covers the whole text.
        if (m_Queue.empty()) m_Queue.reserve(size_t(ctx.length) * 6);
        // Both ends are inclusive: start 2 and end 4 select the three characters 2, 3 and 4.
        bool selected = ctx.selectionStart <= ch.index && ch.index <= ctx.selectionEnd;
        uint32_t color = selected ? m_SelectedTextColor : m_TextColor;
        const FontGlyphRecord& g = *ch.glyph;
        // The quad starts the left padding before the pen position. With a rectangle at 100, a pen
        // at 20 and padding 2, left is 118.
        float left = float(ctx.rect->X + ch.x - ctx.font->GetPaddingLeft());
        float top = float(ctx.rect->Y + ch.y + g.TopOffset);
        float right = left + g.Width;
        float bottom = top + g.Height;
        // Two triangles sharing the diagonal from bottom left to top right. End steps through the
        // queue in sixes, so a glyph must add exactly six vertices.
        m_Queue.push_back({left, top, 0, 1, color, 0, g.U0, g.V0});
        m_Queue.push_back({right, top, 0, 1, color, 0, g.U1, g.V0});
        m_Queue.push_back({left, bottom, 0, 1, color, 0, g.U0, g.V1});
        m_Queue.push_back({left, bottom, 0, 1, color, 0, g.U0, g.V1});
        m_Queue.push_back({right, top, 0, 1, color, 0, g.U1, g.V0});
        m_Queue.push_back({right, bottom, 0, 1, color, 0, g.U1, g.V1});
        return true;
    }
    bool End(TextWalkContext& ctx) override {
        m_Cache->SetBlendMode(m_Stack->GetBlendMode());
        // Clipping can split a glyph; whole triangles beyond the scratch
        // buffer go straight to the batch.
        VertexSink sink{[](void* self, ScreenVertex* v, int n) {
                            auto* m = static_cast<WalkModuleNormalRender*>(self);
                            m->m_Cache->SetTexture(0, m->m_Texture);
                            m->m_Cache->PushVertices(kw::platform::PrimTriangleList, v, uint32_t(n));
                        },
                        this};
        ScreenVertex scratch[CRenderStateStack::kMaxVertices];
        const bool clippingOff = m_Canvas->IsClippingDisabled();
        for (size_t i = 0; i + 6 <= m_Queue.size(); i += 6) {
            std::copy(m_Queue.begin() + i, m_Queue.begin() + i + 6, scratch);
            int count = 6;
            // Works on the scratch copy and updates count, which can leave more or fewer than the
            // six vertices put in. Fewer than three make no triangle and are dropped.
            m_Stack->TransformVertices(scratch, count, clippingOff, sink);
            if (count >= 3) {
                m_Cache->SetTexture(0, m_Texture);
                m_Cache->PushVertices(kw::platform::PrimTriangleList, scratch, uint32_t(count));
            }
        }
        m_Queue.clear();
        return true;
    }
};

// Merges neighbouring selected characters of a line into one rectangle and fills it when the run
// ends: at an unselected character, at the next line or in End.
class CTextRender::WalkModuleSelectionRender final : public WalkModule {
public:
    ITextCanvas* m_Canvas = nullptr;
    bool m_Open = false;
    CRectF m_Rect;

    void Flush(TextWalkContext& ctx) {
        if (m_Open)
            m_Canvas->FillQuad(CQuad::FromRect(m_Rect.X, m_Rect.Y, m_Rect.Width, m_Rect.Height),
                                 *ctx.selectionColor);
        // Closing the run here keeps a later Flush, such as the one in End, from filling the same
        // rectangle twice.
        m_Open = false;
    }
    bool Begin(TextWalkContext& ctx) override {
        m_Open = false;
        return true;
    }
    bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) override {
        // A run never spans lines, because m_Rect holds the top and height of one line.
        Flush(ctx);
        return true;
    }
    bool OnChar(TextWalkContext& ctx, const TextWalkChar& ch) override {
        if (ctx.selectionStart <= ch.index && ch.index <= ctx.selectionEnd) {
            float left = float(ctx.rect->X + ch.x);
            float right = left + ch.glyph->Advance;
            if (!m_Open) {
                m_Rect = CRectF(left, float(ctx.rect->Y + ch.y), right - left, ctx.cellHeight);
                m_Open = true;
            } else {
                // The width is taken from the start of the run, not summed, so kerning, symbol
                // gaps and justify space are covered. A run from 10 whose next character starts at
                // 19 with advance 8 becomes 17 wide.
                m_Rect.Width = right - m_Rect.X;
            }
        } else {
            Flush(ctx);
        }
        return true;
    }
    bool End(TextWalkContext& ctx) override {
        Flush(ctx);
        return true;
    }
};

class CTextRender::WalkModuleCharPosCalculator final : public WalkModule {
public:
    // The caller's cell, overwritten by each reported character until the target is reached; its
    // position includes the rectangle's origin.
    CRect* m_Result = nullptr;
    unsigned m_Target = 0;

    bool OnChar(TextWalkContext& ctx, const TextWalkChar& ch) override {
        *m_Result = CRect(ctx.rect->X + ch.x, ctx.rect->Y + ch.y, int(ch.glyph->Advance), ctx.font->GetPixHeight());
        // Stops at the first reported index not below the target. Characters without a glyph are
        // not reported, so for such a target the cell is that of the next reported character, or
        // of the last one before it if none follows.
        return unsigned(ch.index) < m_Target;
    }
};

class CTextRender::WalkModuleHitTester final : public WalkModule {
public:
    // Distance to the nearest character so far, in non-exact mode. HitTest must reset it, or a
    // result from the previous call would hide new ones.
    unsigned m_BestDistance = 1000000;
    bool m_Exact = false;
    bool* m_LeftHalf = nullptr;
    bool* m_UpperHalf = nullptr;
    int* m_Index = nullptr;
    const CPoint* m_Point = nullptr;

    bool OnChar(TextWalkContext& ctx, const TextWalkChar& ch) override {
        // The point is relative to the rectangle's origin: it is compared with the line positions
        // without adding rect X and Y.
        const CPoint& p = *m_Point;
        const int advance = ch.glyph->Advance;
        const float top = float(ch.y), bottom = float(ch.y) + ctx.cellHeight;
        // Both edges count as inside. On a border shared by two characters the one visited first
        // wins, since a hit ends the walk.
        const bool insideX = ch.x <= p.X && p.X <= ch.x + advance;
        const bool insideY = top <= float(p.Y) && float(p.Y) <= bottom;
        if (m_Exact) {
            if (insideX && insideY) {
                Set(ctx, ch);
                return false;
            }
            return true;
        }
        // Even the nearest-character mode needs a point within the height of a line; above or
        // below the text nothing is found.
        if (!insideY) return true;
        if (insideX) {
            Set(ctx, ch);
            return false;
        }
        // Measured from the middle of the character: for a point at 50 and a character at 30 with
        // advance 10 it is 50 - 35 = 15. The 64-bit subtraction keeps extreme coordinates from
        // overflowing.
        const int64_t offset = int64_t(p.X) - (ch.x + advance / 2);
        const unsigned distance = unsigned(std::min<int64_t>(offset < 0 ? -offset : offset, UINT32_MAX));
        // The strict comparison keeps the earlier character on a tie, and a point 1000000 or more
        // away from every character finds none.
        if (distance < m_BestDistance) {
            m_BestDistance = distance;
            Set(ctx, ch);
        }
        return true;
    }
    void Set(const TextWalkContext& ctx, const TextWalkChar& ch) {
        *m_Index = ch.index;
        *m_LeftHalf = m_Point->X < ch.x + ch.glyph->Advance / 2;
        *m_UpperHalf = float(m_Point->Y) < float(ch.y) + ctx.cellHeight / 2;
    }
};

class CTextRender::WalkModuleTextSizeCalculator final : public WalkModule {
public:
    CPoint* m_Size = nullptr;

    bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) override {
        m_Size->X = std::max(m_Size->X, width);
        // The height is the bottom of the lowest line cell, not pitch times lines: two lines with
        // pitch 20 and cell height 24 give 20 + 24 = 44.
        m_Size->Y = std::max(m_Size->Y, y + kw::core::TruncateToInt(ctx.cellHeight));
        return true;
    }
};

class CTextRender::WalkModuleUnderlineRender final : public WalkModule {
public:
    ITextCanvas* m_Canvas = nullptr;

    bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) override {
        float left = float(ctx.rect->X + x);
        // Placed 8 below the font's baseline offset. It is issued at the start of the line, before
        // End draws the glyphs.
        float lineY = float(ctx.rect->Y + y + ctx.font->GetBaseline() + 8);
        m_Canvas->DrawLine(CVector2(left, lineY), CVector2(left + width, lineY), *ctx.textColor);
        return true;
    }
};

class CTextRender::WalkModuleStrikethroughRender final : public WalkModule {
public:
    ITextCanvas* m_Canvas = nullptr;

    bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) override {
        const int baseline = ctx.font->GetBaseline();
        float left = float(ctx.rect->X + x);
        float lineY = float(ctx.rect->Y + y + baseline + baseline / 3);
        m_Canvas->DrawLine(CVector2(left, lineY), CVector2(left + width + 30, lineY), *ctx.textColor);
        return true;
    }
};

// --- the layout ---------------------------------------------------------------

CTextRender::CTextRender()
    : m_Normal(std::make_unique<WalkModuleNormalRender>()),
      m_Selection(std::make_unique<WalkModuleSelectionRender>()),
      m_CharPos(std::make_unique<WalkModuleCharPosCalculator>()),
      m_HitTester(std::make_unique<WalkModuleHitTester>()),
      m_TextSize(std::make_unique<WalkModuleTextSizeCalculator>()),
      m_Underline(std::make_unique<WalkModuleUnderlineRender>()),
      m_Strikethrough(std::make_unique<WalkModuleStrikethroughRender>()) {}

// Defined here because destroying the unique_ptr members needs the complete module classes, which
// are defined above.
CTextRender::~CTextRender() = default;

// Decides where a line may wrap and where justify adds space. The no-break spaces U+00A0, U+2007
// and U+202F return false, so they hold their neighbours together.
bool CTextRender::IsWhitespace(char16_t c) {
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
    if (c < 0x85) return false;
    switch (c) {
    case 0x85: case 0x1680: case 0x2028: case 0x2029: case 0x205F: case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A && c != 0x2007;
    }
}

bool CTextRender::ValidateAlignment(TextFlags& flags) {
    // Clearing comes before the checks, so measuring accepts alignment bits that would be refused
    // when rendering.
    if (flags & kTextMeasure) flags &= ~kTextAlignmentMask;
    TextFlags h = flags & kTextHorizontalMask;
    // Non-zero when more than one bit is set: left with center is 0x60, and 0x60 & 0x5F leaves
    // 0x40. Justify is in the same mask, so it cannot be combined with left, center or right.
    if (h & (h - 1)) {
        CLog::Instance().Print("graphics", kw::core::kLogWarning, "Invalid horizontal text alignment");
        return false;
    }
    if (!h) flags |= kTextLeft;
    TextFlags v = flags & kTextVerticalMask;
    if (v & (v - 1)) {
        CLog::Instance().Print("graphics", kw::core::kLogWarning, "Invalid vertical text alignment");
        return false;
    }
    if (!v) flags |= kTextTop;
    return true;
}

bool CTextRender::ValidateWrap(TextFlags& flags) {
    // Tested before measuring drops the wrap bit, so a conflicting pair is refused in measuring
    // calls too.
    if ((flags & kTextWordWrap) && (flags & (kTextNoClip | kTextSingleLine))) {
        CLog::Instance().Print("graphics", kw::core::kLogWarning, "Invalid text wrapping flags");
        return false;
    }
    if (flags & kTextMeasure) {
        flags |= kTextSingleLine;
        flags &= ~kTextWordWrap;
    }
    return true;
}

bool CTextRender::ValidateArgs(const CFont* font, const char16_t* text, TextFlags& flags, int& length) {
    if (!text) {
        CLog::Instance().Print("graphics", kw::core::kLogError, "CTextRender::RenderText - invalid string pointer");
        return false;
    }
    if (!font) {
        CLog::Instance().Print("graphics", kw::core::kLogError, "CTextRender::RenderText - invalid font pointer");
        return false;
    }
    if (!ValidateAlignment(flags) || !ValidateWrap(flags)) return false;
    // A length of zero or less means zero-terminated text. With a positive length no terminator is
    // needed, but that many characters must be readable.
    if (length <= 0) length = static_cast<int>(std::char_traits<char16_t>::length(text));
    return true;
}

// Adds up kerning, advance and symbol gap just as BreakLine and Walk do; the three must stay in
// step, or alignment and wrapping would disagree with the drawn positions. The gap after the last
// glyph is included, and an empty range gives 0.
int CTextRender::MeasureRange(const TextWalkContext& ctx, const char16_t* first, const char16_t* last) const {
    int width = 0;
    char16_t previous = 0;
    const CFont& font = *ctx.font;
    for (const char16_t* p = first; p < last; ++p) {
        if (const FontGlyphRecord* g = font.FindGlyph(*p))
            width += font.GetKerning(g, previous) + g->Advance + font.GetSymbolGap();
        previous = *p;
    }
    return width;
}

// Finds the line that starts at first. The result is 2 when it reaches the end of the text and 1
// when a newline or wrapping ends it sooner. chars counts what the line consumes, including the
// newline or whitespace that ends it; width leaves that character out. Unless first equals end, at
// least one character is consumed, so callers that advance by chars make progress.
int CTextRender::BreakLine(const TextWalkContext& ctx, const char16_t* first, const char16_t* end, int& width,
                           int& chars, int& words) const {
    const CFont& font = *ctx.font;
    const bool wrap = (ctx.flags & kTextWordWrap) != 0;
    // As unsigned, a negative rectangle width becomes a huge limit that a line does not reach in
    // practice.
    const unsigned limit = unsigned(ctx.rect->Width);
    width = 0;
    words = 0;
    char16_t previous = 0;
    for (const char16_t* p = first;; ++p) {
        if (p == end) {
            ++words;
            chars = int(p - first);
            return 2;
        }
        const char16_t c = *p;
        if (c == u'\n') {
            ++words;
            chars = int(p - first) + 1;
            return 1;
        }
        if (const FontGlyphRecord* g = font.FindGlyph(c)) {
            width += font.GetKerning(g, previous) + g->Advance + font.GetSymbolGap();
            if (IsWhitespace(c)) ++words;
        }
        previous = c;
        // Reaching the limit exactly also wraps. With limit 50 and glyphs 10 wide, "abc def" gets
        // to 50 at the d, goes back to the space and gives width 30 and chars 4. "abcdef" has no
        // whitespace, so it is cut after the e, with width 50 and chars 5.
        if (wrap && unsigned(width) >= limit) {
            const char16_t* r = p;
            while (r > first && !IsWhitespace(*r)) --r;
            if (r == first) r = p;  // the line's first character is never a break
            if (IsWhitespace(*r)) {
                // The whitespace at r ends the line and is consumed by it.
                width = MeasureRange(ctx, first, r);
                chars = int(r - first) + 1;
            } else {
                width = MeasureRange(ctx, first, p + 1);
                chars = int(p - first) + 1;
            }
            return 1;
        }
    }
}

void CTextRender::Walk() {
    TextWalkContext& ctx = m_Context;
    const CFont& font = *ctx.font;
    const CRect& rect = *ctx.rect;
    ctx.cellHeight = float(font.GetPixHeight() + font.GetPaddingTop() + font.GetPaddingBottom());
    // Distance between line tops. It can differ from cellHeight, which has the paddings instead of
    // the line gap, so cells of neighbouring lines may overlap.
    const int pitch = font.GetPixHeight() + font.GetLineGap();
    const char16_t* text = ctx.text;
    const char16_t* end = text + ctx.length;

    bool ok = true;
    for (int i = 0; i < m_ActiveCount && ok; ++i) ok = m_Active[i]->Begin(ctx);

    int y = 0;
    // Middle and bottom alignment need the number of lines first, so the text is broken once more
    // in advance. Text ending in a newline counts a further, empty line here.
    if (ok && (ctx.flags & (kTextMiddle | kTextBottom))) {
        int lines = 0, width, chars, words;
        for (const char16_t* p = text;; p += chars) {
            ++lines;
            if (BreakLine(ctx, p, end, width, chars, words) == 2) break;
        }
        int total = pitch * lines;
        int offset = (ctx.flags & kTextMiddle) ? (rect.Height - total) / 2 : rect.Height - total;
        // Text taller than the rectangle starts at its top. With pitch 20, three lines and height
        // 100, middle gives (100 - 60) / 2 = 20 and bottom gives 40.
        y = offset < 0 ? 0 : offset;
    }

    const bool justify = (ctx.flags & kTextJustify) != 0;
    int position = 0;
    for (int line = 0; ok && position < ctx.length; ++line) {
        for (int i = 0; i < m_ActiveCount && ok; ++i) ok = m_Active[i]->BeginLine(ctx, line, y);
        if (!ok) break;
        int width, chars, words;
        BreakLine(ctx, text + position, end, width, chars, words);
        int extra = 0;
        // Lines of three or more words are stretched. With width 280 in a rectangle of 300 and
        // three words, each whitespace gets 20 / 2 = 10 more; the division drops any remainder.
        if (justify && words > 2) {
            extra = (rect.Width - width) / (words - 1);
            if (extra < 0) extra = 0;
        }
        int x = 0;
        if (ctx.flags & kTextCenter) x = (rect.Width - width) / 2;
        else if (ctx.flags & kTextRight) x = rect.Width - width;
        // A line wider than the rectangle starts at its left edge, even when centred or
        // right-aligned.
        if (x < 0) x = 0;
        for (int i = 0; i < m_ActiveCount && ok; ++i) ok = m_Active[i]->OnLineStart(ctx, line, y, x, width);
        char16_t previous = 0;
        // A character without a glyph is not reported and takes no width, but it still uses up its
        // index and becomes the previous character for kerning.
        for (int index = position; ok && index < position + chars; ++index) {
            TextWalkChar ch;
            ch.code = text[index];
            ch.index = index;
            ch.y = y;
            // The newline is reported at the end of its line with a glyph of its own, so it can be
            // selected, hit or located, though BreakLine gives it no width.
            if (ch.code == u'\n') {
                ch.x = x;
                ch.glyph = font.GetGlyphOrDefault(u'\n');
                for (int i = 0; i < m_ActiveCount && ok; ++i) ok = m_Active[i]->OnChar(ctx, ch);
            } else if (const FontGlyphRecord* g = font.FindGlyph(ch.code)) {
                // Kerning is applied before the position is handed out, so the modules see the
                // final pen position.
                x += font.GetKerning(g, previous);
                ch.x = x;
                ch.glyph = g;
                for (int i = 0; i < m_ActiveCount && ok; ++i) ok = m_Active[i]->OnChar(ctx, ch);
                x += g->Advance + font.GetSymbolGap();
            }
            if (justify && IsWhitespace(ch.code)) x += extra;
            previous = ch.code;
        }
        position += chars;
        y += pitch;
    }

    // End runs for all active modules even after an early stop, so glyphs already queued are still
    // drawn and an open selection run is filled.
    for (int i = 0; i < m_ActiveCount; ++i) m_Active[i]->End(ctx);
}

// Resets the shared context and stores the font, text and rectangle as pointers, so they must stay
// valid until Walk returns.
void CTextRender::StartContext(const CFont* font, const char16_t* text, int length, const CRect& rect,
                               TextFlags flags) {
    m_Context = TextWalkContext();
    m_Context.font = font;
    m_Context.text = text;
    m_Context.length = length;
    m_Context.rect = &rect;
    m_Context.flags = flags;
    m_Context.textColor = m_Context.backgroundColor = &kNoColor;
    m_Context.selectedTextColor = m_Context.selectionColor = &kNoColor;
}

// Returns false only for refused arguments; empty text returns true and draws nothing. A negative
// or zero length takes the text up to its terminator.
bool CTextRender::RenderText(ITextCanvas& canvas, CRenderStateStack& stack, const CFont* font, const char16_t* text,
                             const CRect& rect, TextFlags flags, int length, const CColor& textColor,
                             const CColor& backgroundColor, const CColor& selectedTextColor,
                             const CColor& selectionColor, int selectionStart, int selectionEnd) {
    if (!ValidateArgs(font, text, flags, length)) return false;
    StartContext(font, text, length, rect, flags);
    m_Context.textColor = &textColor;
    m_Context.backgroundColor = &backgroundColor;
    m_Context.selectedTextColor = &selectedTextColor;
    m_Context.selectionColor = &selectionColor;
    m_Context.selectionStart = selectionStart;
    m_Context.selectionEnd = selectionEnd;
    m_Normal->m_Canvas = &canvas;
    m_Normal->m_Cache = &canvas.GetRenderStateCache();
    m_Normal->m_Stack = &stack;
    m_Selection->m_Canvas = &canvas;
    m_Underline->m_Canvas = &canvas;
    m_Strikethrough->m_Canvas = &canvas;
    ClearModules();
    // The selection module goes first, so that its last fill, made in End, comes before the
    // glyphs. A selection colour of 0 leaves out the fill, but the selected characters still get
    // selectedTextColor.
    if (selectionColor.ToArgb() != 0) AddModule(m_Selection.get());
    AddModule(m_Normal.get());
    if (flags & kTextUnderline) AddModule(m_Underline.get());
    if (flags & kTextStrikethrough) AddModule(m_Strikethrough.get());
    Walk();
    return true;
}

bool CTextRender::GetCharPosition(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags,
                                  int length, int index, CRect& cell) {
    if (!ValidateArgs(font, text, flags, length)) return false;
    if (length == 0) {
        cell = CRect(rect.X, rect.Y, 0, 0);
        return true;
    }
    // An index equal to the length is refused as well, so a caret after the last character has no
    // cell. The cell is left as it was.
    if (index < 0 || index >= length) return false;
    StartContext(font, text, length, rect, flags);
    cell = CRect();
    m_CharPos->m_Result = &cell;
    m_CharPos->m_Target = unsigned(index);
    ClearModules();
    AddModule(m_CharPos.get());
    Walk();
    // A cell still equal to the default is taken to mean that no character was reported.
    return !(cell == CRect());
}

bool CTextRender::HitTest(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                          const CPoint& point, bool exact, int& index, bool& leftHalf, bool& upperHalf) {
    if (!ValidateArgs(font, text, flags, length)) return false;
    StartContext(font, text, length, rect, flags);
    // True is returned even when nothing is hit, so callers must look for -1; leftHalf and
    // upperHalf then keep the values they had.
    index = -1;
    m_HitTester->m_BestDistance = 1000000;
    m_HitTester->m_Exact = exact;
    m_HitTester->m_Index = &index;
    m_HitTester->m_LeftHalf = &leftHalf;
    m_HitTester->m_UpperHalf = &upperHalf;
    m_HitTester->m_Point = &point;
    ClearModules();
    AddModule(m_HitTester.get());
    Walk();
    return true;
}

bool CTextRender::GetTextSize(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags,
                              int length, CPoint& size) {
    // Set before the checks, so that they clear alignment and wrapping. Lines then end only at
    // newlines and the rectangle has no effect on the size.
    flags |= kTextMeasure;
    if (!ValidateArgs(font, text, flags, length)) return false;
    StartContext(font, text, length, rect, flags);
    size = CPoint();
    m_TextSize->m_Size = &size;
    ClearModules();
    AddModule(m_TextSize.get());
    Walk();
    return true;
}

}  // namespace kw::graphics
