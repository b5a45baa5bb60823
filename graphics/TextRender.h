#pragma once
// Text layout: a UTF-16 text laid out with a font in an integer rectangle and
// walked line by line and character by character. Each step goes to the walk
// modules active for the call (drawing, selection, underline, strikethrough,
// caret cell, hit test, measuring), so every operation shares one layout.
//
// Main thread only; one call at a time per instance (the context and modules
// are members). The four operations return false only when the arguments are
// refused (logged under "graphics"); out values are then untouched.

#include "core/Geometry.h"
#include "graphics/Font.h"
#include "graphics/RenderStateCache.h"
#include "graphics/TextFlags.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kw::graphics {

class ITextCanvas;
class CRenderStateStack;

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CRect;

// The state of one walk; cleared before each operation fills it.
struct TextWalkContext {
    const CFont* font = nullptr;
    const char16_t* text = nullptr;
    int length = 0;
    const CRect* rect = nullptr;
    TextFlags flags = 0;
    const CColor* textColor = nullptr;
    const CColor* backgroundColor = nullptr;
    const CColor* selectedTextColor = nullptr;
    const CColor* selectionColor = nullptr;
    int selectionStart = -1;  // both inclusive
    int selectionEnd = -1;
    float cellHeight = 0;
};

// One character as handed to OnChar; x and y are the pen position of its
// cell relative to the rectangle's top-left corner (y is the line's top).
struct TextWalkChar {
    char16_t code = 0;
    int index = 0;
    int x = 0;
    int y = 0;
    const FontGlyphRecord* glyph = nullptr;
};

class CTextRender {
public:
    // A step receiver; false from any operation stops the walk (End still runs).
    class WalkModule {
    public:
        virtual bool Begin(TextWalkContext& ctx) { return true; }
        virtual bool BeginLine(TextWalkContext& ctx, int line, int y) { return true; }
        virtual bool OnLineStart(TextWalkContext& ctx, int line, int y, int x, int width) { return true; }
        virtual bool OnChar(TextWalkContext& ctx, const TextWalkChar& ch) { return true; }
        virtual bool End(TextWalkContext& ctx) { return true; }

    protected:
        ~WalkModule() = default;
    };
    class WalkModuleNormalRender;
    class WalkModuleSelectionRender;
    class WalkModuleCharPosCalculator;
    class WalkModuleHitTester;
    class WalkModuleTextSizeCalculator;
    class WalkModuleUnderlineRender;
    class WalkModuleStrikethroughRender;

    CTextRender();
    ~CTextRender();
    CTextRender(const CTextRender&) = delete;
    CTextRender& operator=(const CTextRender&) = delete;

    // Draws the text into the renderer's batch. length 0 = up to the
    // terminating zero. Selection start..end (inclusive) is drawn in the
    // selected-text colour over the selection colour; a selection colour that
    // packs to 0 draws no selection, a background that packs to 0 none.
    bool RenderText(ITextCanvas& canvas, CRenderStateStack& stack, const CFont* font, const char16_t* text,
                    const CRect& rect, TextFlags flags, int length, const CColor& textColor,
                    const CColor& backgroundColor, const CColor& selectedTextColor, const CColor& selectionColor,
                    int selectionStart, int selectionEnd);
    // The cell {x, y, advance, PixHeight} of the character at index, in
    // absolute coordinates; the rectangle's origin with zero size for an
    // empty text; false for an index not below the length.
    bool GetCharPosition(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                         int index, CRect& cell);
    // The character under point (relative to the rectangle's corner): exact
    // needs the point inside a cell; otherwise the nearest character on the
    // point's line. index -1 when none.
    bool HitTest(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                 const CPoint& point, bool exact, int& index, bool& leftHalf, bool& upperHalf);
    // Width of the widest line and height of all lines, unaligned and
    // unwrapped.
    bool GetTextSize(const CFont* font, const char16_t* text, const CRect& rect, TextFlags flags, int length,
                     CPoint& size);

    // The fixed whitespace set of the layout (independent of the C locale):
    // tab, line feed, vertical tab, form feed, carriage return, space, NEL,
    // ogham space, the spaces U+2000..U+200A except the figure space, the
    // line and paragraph separators, the medium mathematical space and the
    // ideographic space. No-break spaces do not count.
    static bool IsWhitespace(char16_t c);

    // Measures one line from first (see the layout rules): width, characters
    // (the consumed whitespace or newline included) and words; 1 when the
    // line ends at a newline or a wrap, 2 at the end of the text.
    int BreakLine(const TextWalkContext& ctx, const char16_t* first, const char16_t* end, int& width, int& chars,
                  int& words) const;

private:
    bool ValidateArgs(const CFont* font, const char16_t* text, TextFlags& flags, int& length);
    static bool ValidateAlignment(TextFlags& flags);
    static bool ValidateWrap(TextFlags& flags);
    // A cleared context for the text, every colour transparent.
    void StartContext(const CFont* font, const char16_t* text, int length, const CRect& rect, TextFlags flags);
    void ClearModules() { m_ActiveCount = 0; }
    void AddModule(WalkModule* module) { m_Active[m_ActiveCount++] = module; }
    void Walk();
    int MeasureRange(const TextWalkContext& ctx, const char16_t* first, const char16_t* last) const;

    TextWalkContext m_Context;
    std::unique_ptr<WalkModuleNormalRender> m_Normal;
    std::unique_ptr<WalkModuleSelectionRender> m_Selection;
    std::unique_ptr<WalkModuleCharPosCalculator> m_CharPos;
    std::unique_ptr<WalkModuleHitTester> m_HitTester;
    std::unique_ptr<WalkModuleTextSizeCalculator> m_TextSize;
    std::unique_ptr<WalkModuleUnderlineRender> m_Underline;
    std::unique_ptr<WalkModuleStrikethroughRender> m_Strikethrough;
    WalkModule* m_Active[8] = {};
    int m_ActiveCount = 0;
};

}  // namespace kw::graphics
