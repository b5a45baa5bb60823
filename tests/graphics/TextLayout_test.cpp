// Text layout on a synthetic font: line breaking, alignment, justify, caret
// cells, hit tests, measuring, argument validation, and what the drawing
// modules push into the batch of the recording device.

#include "FontTestSupport.h"
#include "RendererTestSupport.h"
#include "graphics/TextRender.h"

#include <gtest/gtest.h>

#include <string>

using namespace kw::graphics;
using kw::graphics::test::SyntheticFont;

namespace {

// The traces below use a letter step of 10, a space step of 7 and a line pitch of 20. So "abcd e"
// measures 5 * 10 + 7 = 57, and a second line starts 20 below the first. Expectations written with
// bare numbers, such as the cell width 9, depend on the same font and must change along with it.
constexpr int S = SyntheticFont::kStep;
constexpr int SP = SyntheticFont::kSpaceStep;
constexpr int P = SyntheticFont::kPitch;

// Holds one font and one text renderer, and reaches the layout from two sides. Cell() goes through
// the public caret query, with its flag checks and alignment, while Break() calls the line breaker
// directly on a context built by hand.
class TextLayoutTest : public ::testing::Test {
protected:
    // The odd start value makes a call that returns true without writing the cell fail in the
    // caller's comparison. The 0 before the index is the length argument: it means the whole
    // terminated text, while a positive value cuts the walk short. CRect is x, y, width, height,
    // not two corners.
    CRect Cell(const std::u16string& text, const CRect& rect, TextFlags flags, int index) {
        CRect cell{-7, -7, -7, -7};
        EXPECT_TRUE(m_Render.GetCharPosition(&m_Font.Font(), text.c_str(), rect, flags, 0, index, cell));
        return cell;
    }
    // In the table below, result is 1 when the line was cut or ended by a newline and 2 when the
    // text ran out first. chars counts what the line consumes, which can be more than what its
    // width covers.
    struct Line {
        int result, width, chars, words;
    };
    // The end pointer comes from size(), so BreakLine receives an explicit range here. The
    // rectangle's height plays no part in the expected values; rectWidth is what varies.
    Line Break(const std::u16string& text, int rectWidth, TextFlags flags) {
        CRect rect(0, 0, rectWidth, 100);
        TextWalkContext ctx;
        ctx.font = &m_Font.Font();
        ctx.rect = &rect;
        ctx.flags = flags;
        Line l{};
        l.result = m_Render.BreakLine(ctx, text.c_str(), text.c_str() + text.size(), l.width, l.chars, l.words);
        return l;
    }

    SyntheticFont m_Font;
    CTextRender m_Render;
};

// --- line breaking --------------------------------------------------------------

TEST_F(TextLayoutTest, BreakLineCutsAtTheRightCharacterAndConsumesTheSpace) {
    // Expected values are result, width, chars, words. For "abcd efgh" in 60 the width 40 leaves
    // out the space, but chars is 5 because the space is consumed. A word counts once a space, a
    // newline or the end of the text closes it, so the cuts inside a word give 0. "ab cd ef" gives
    // 6 * 10 + 2 * 7 = 74, 8 chars and 3 words.
    struct Case {
        const char16_t* text;
        int width;
        Line expected;
        const char* what;
    } cases[] = {
        // "abcd e" is 57, "abcd ef" 67 >= 60: back to the space, which is consumed.
        {u"abcd efgh", 60, {1, 4 * S, 5, 1}, "wrap at a space"},
        // No space before the crossing character: cut after it.
        {u"abcdefgh", 35, {1, 4 * S, 4, 0}, "word longer than the line"},
        // Steps reaching the width exactly already cut.
        {u"abc", 3 * S, {1, 3 * S, 3, 0}, "exact width cuts"},
        {u"abc", 3 * S + 1, {2, 3 * S, 3, 1}, "one pixel more fits"},
        // A first character already too wide still makes a line.
        {u"abc", 5, {1, S, 1, 0}, "first character too wide"},
        {u"ab\ncd", 1000, {1, 2 * S, 3, 1}, "newline ends the line and is counted"},
        {u"ab cd ef", 1000, {2, 6 * S + 2 * SP, 8, 3}, "words at the end of the text"},
    };
    for (const Case& c : cases) {
        Line l = Break(c.text, c.width, kTextWordWrap | kTextLeft | kTextTop);
        EXPECT_EQ(l.result, c.expected.result) << c.what;
        EXPECT_EQ(l.width, c.expected.width) << c.what;
        EXPECT_EQ(l.chars, c.expected.chars) << c.what;
        EXPECT_EQ(l.words, c.expected.words) << c.what;
    }
}

// Index 5 is 'e'. The space at index 4 belongs to the first line, so 'e' sits exactly on the left
// edge, at (100, 70), instead of 7 pixels in. "efgh" is 40 wide and fits in 60, so 'h' follows on
// that line at x = 130.
TEST_F(TextLayoutTest, WrappedSecondLineStartsWithTheNextWordOnTheNextLine) {
    const std::u16string text = u"abcd efgh";
    const CRect rect(100, 50, 60, 200);
    EXPECT_EQ(Cell(text, rect, kTextWordWrap, 5), CRect(100, 50 + P, 9, 16));
    EXPECT_EQ(Cell(text, rect, kTextWordWrap, 8), CRect(100 + 3 * S, 50 + P, 9, 16));
    // Without wrap everything stays on one line.
    EXPECT_EQ(Cell(text, rect, 0, 5), CRect(100 + 4 * S + SP, 50, 9, 16));
}

// The pen reaches 10, 20, 30, then 40 >= 35, so the cut falls after 'd'. That character keeps its
// place at x = 30 although its cell ends at 39, beyond the rectangle, and 'e' opens the second
// line.
TEST_F(TextLayoutTest, LongWordIsCutAfterTheCrossingCharacter) {
    const std::u16string text = u"abcdefgh";
    const CRect rect(0, 0, 35, 200);
    EXPECT_EQ(Cell(text, rect, kTextWordWrap, 3), CRect(3 * S, 0, 9, 16));
    EXPECT_EQ(Cell(text, rect, kTextWordWrap, 4), CRect(0, P, 9, 16));
}

// --- alignment --------------------------------------------------------------------

TEST_F(TextLayoutTest, HorizontalAlignmentPlacesTheLineStart) {
    // x is the offset inside the rectangle; the loop adds the rectangle's own left edge of 10.
    // Halving drops the remainder, so widths 100 and 101 both centre the 30-wide text at 35. For
    // width 20 the difference is -10, which is clamped to 0.
    struct Case {
        TextFlags flags;
        int width;
        int x;
    } cases[] = {
        {kTextLeft, 100, 0},
        {0, 100, 0},
        {kTextCenter, 100, (100 - 3 * S) / 2},
        {kTextCenter, 101, (101 - 3 * S) / 2},
        {kTextRight, 100, 100 - 3 * S},
        {kTextRight, 20, 0},   // wider than the rectangle: no negative offset
        {kTextCenter, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cell(u"abc", CRect(10, 0, c.width, 50), c.flags, 0).X, 10 + c.x) << std::hex << c.flags;
}

TEST_F(TextLayoutTest, TrailingNewlineCountsAsALineForBottomAlignmentButIsNotWalked) {
    const std::u16string text = u"abc\n";
    const CRect rect(0, 0, 200, 100);
    // Two lines of pitch 20 are placed: the first starts at 100 - 40.
    EXPECT_EQ(Cell(text, rect, kTextBottom, 0), CRect(0, 60, 9, 16));
    // The newline's cell has no width and sits at the end of its line.
    EXPECT_EQ(Cell(text, rect, kTextBottom, 3), CRect(3 * S, 60, 0, 16));
    // Middle alignment counts the empty last line as well: (100 - 2 * 20) / 2 = 30. With one line
    // it would be 40.
    EXPECT_EQ(Cell(text, rect, kTextMiddle, 0).Y, 30);
    CPoint size;
    ASSERT_TRUE(m_Render.GetTextSize(&m_Font.Font(), text.c_str(), rect, kTextBottom, 0, size));
    // Measuring differs from placing here: the height is 18, a single line, so the trailing
    // newline adds no pitch to the size.
    EXPECT_EQ(size, CPoint(3 * S, 18));
}

TEST_F(TextLayoutTest, VerticalOffsetNeverGoesNegative) {
    // Three lines need 60 but the rectangle has 30, so the bottom offset would be -30. It is held
    // at 0 and the first line stays at the rectangle's top, 5.
    EXPECT_EQ(Cell(u"a\nb\nc", CRect(0, 5, 100, 30), kTextBottom, 0).Y, 5);
}

TEST_F(TextLayoutTest, JustifySpreadsOnlyLinesOfThreeOrMoreWords) {
    const CRect rect(0, 0, 100, 50);
    // Two words: left as it is.
    EXPECT_EQ(Cell(u"ab cd", rect, kTextJustify, 3).X, 2 * S + SP);
    // Three words: (100 - 74) / 2 = 13 after each space.
    const int width = 6 * S + 2 * SP;
    // The spare width is shared among words - 1 gaps. With 13 per gap, 'c' starts at 20 + 7 + 13 =
    // 40 and 'e' at 40 + 14 + 26 = 80, so the last step ends at 100, the right edge. The line is
    // spread even though it is also the last line of the text.
    const int extra = (100 - width) / 2;
    EXPECT_EQ(Cell(u"ab cd ef", rect, kTextJustify, 0).X, 0);
    EXPECT_EQ(Cell(u"ab cd ef", rect, kTextJustify, 3).X, 2 * S + SP + extra);
    EXPECT_EQ(Cell(u"ab cd ef", rect, kTextJustify, 6).X, 4 * S + 2 * SP + 2 * extra);
    // Wider than the rectangle: no extra space, no negative spread.
    EXPECT_EQ(Cell(u"ab cd ef", CRect(0, 0, 50, 50), kTextJustify, 6).X, 4 * S + 2 * SP);
}

TEST_F(TextLayoutTest, JustifyAddsSpaceAfterWhitespaceWithoutGlyph) {
    // U+2003 is whitespace but the font has no glyph: it adds no step and
    // counts no word, yet still receives the extra space.
    const std::u16string text = u"ab cd\u2003ef gh";
    const CRect rect(0, 0, 200, 50);
    // Words: two spaces with glyphs + the end = 3; width 8 letters + 2 spaces.
    const int width = 8 * S + 2 * SP;
    // (200 - 94) / 2 = 53. Index 6 is 'e', which has the space and U+2003 before it: 40 + 7 + 2 *
    // 53 = 153. The glyphless character contributes its 53 but no step.
    const int extra = (200 - width) / 2;
    EXPECT_EQ(Cell(text, rect, kTextJustify, 6).X, 4 * S + SP + 2 * extra);
}

// --- glyph steps ------------------------------------------------------------------

TEST_F(TextLayoutTest, KerningMovesTheFollowingGlyph) {
    // The pair's adjustment is added to the start of the second glyph. "BV" is the control without
    // a pair, and GetTextWidth must include the same adjustment, or measured and drawn text would
    // disagree.
    EXPECT_EQ(Cell(u"AV", CRect(0, 0, 100, 50), 0, 1).X, S + SyntheticFont::kKernAV);
    EXPECT_EQ(Cell(u"BV", CRect(0, 0, 100, 50), 0, 1).X, S);
    EXPECT_EQ(m_Font.Font().GetTextWidth(u"AV"), 2 * S + SyntheticFont::kKernAV);
}

TEST_F(TextLayoutTest, MissingGlyphNeitherMovesThePenNorKeepsTheKerningPair) {
    // U+0001 has no glyph: V follows it, so A's pair does not apply.
    const std::u16string text = u"A\u0001V";
    EXPECT_EQ(Cell(text, CRect(0, 0, 100, 50), 0, 2).X, S);
    EXPECT_EQ(m_Font.Font().GetTextWidth(text), 2 * S);
    // Its own index has no cell: the next character with a glyph answers.
    EXPECT_EQ(Cell(text, CRect(0, 0, 100, 50), 0, 1).X, S);
}

TEST_F(TextLayoutTest, SynthesisedSpaceAndNewlineGlyphs) {
    // The advance is one less than the space step of 7, just as letter cells are 9 wide at a step
    // of 10. Zero width and height mean the space has nothing to draw but still moves the pen.
    const FontGlyphRecord* space = m_Font.Font().FindGlyph(u' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->Advance, 6);
    EXPECT_EQ(space->Width, 0);
    EXPECT_EQ(space->Height, 0);
    const FontGlyphRecord* newline = m_Font.Font().FindGlyph(u'\n');
    ASSERT_NE(newline, nullptr);
    EXPECT_EQ(newline->Advance, 0);
    EXPECT_EQ(m_Font.Font().FindGlyph(u'#'), nullptr);
    // FindGlyph reports a missing character as null, while GetGlyphOrDefault returns a record with
    // no advance. Callers of the second can use the result without a null check and the pen stays
    // where it is.
    EXPECT_NE(m_Font.Font().GetGlyphOrDefault(u'#'), nullptr);
    EXPECT_EQ(m_Font.Font().GetGlyphOrDefault(u'#')->Advance, 0);
}

// --- caret cells ------------------------------------------------------------------

TEST_F(TextLayoutTest, CharPositionOnNewlineEndAndEmptyText) {
    const std::u16string text = u"ab\ncd";
    const CRect rect(7, 9, 200, 100);
    EXPECT_EQ(Cell(text, rect, 0, 2), CRect(7 + 2 * S, 9, 0, 16));
    // Index 4 is 'd', the second character of the second line: x = 7 + 10, y = 9 + 20.
    EXPECT_EQ(Cell(text, rect, 0, 4), CRect(7 + S, 9 + P, 9, 16));
    CRect cell{1, 2, 3, 4};
    // Index 5 equals the length. Non-empty text has no cell past its last character, so this is
    // refused like a negative index. Empty text is the exception below: index 0 succeeds with a
    // zero-size cell at the rectangle's corner.
    EXPECT_FALSE(m_Render.GetCharPosition(&m_Font.Font(), text.c_str(), rect, 0, 0, 5, cell));
    EXPECT_FALSE(m_Render.GetCharPosition(&m_Font.Font(), text.c_str(), rect, 0, 0, -1, cell));
    EXPECT_TRUE(m_Render.GetCharPosition(&m_Font.Font(), u"", rect, 0, 0, 0, cell));
    EXPECT_EQ(cell, CRect(7, 9, 0, 0));
}

TEST_F(TextLayoutTest, ExplicitLengthLimitsTheWalk) {
    CRect cell;
    // Index 3 exists in the string but lies outside the length of 3, so the length decides, not
    // the terminator.
    EXPECT_FALSE(m_Render.GetCharPosition(&m_Font.Font(), u"abcdef", CRect(0, 0, 100, 50), 0, 3, 3, cell));
    CPoint size;
    ASSERT_TRUE(m_Render.GetTextSize(&m_Font.Font(), u"abcdef", CRect(0, 0, 100, 50), 0, 3, size));
    EXPECT_EQ(size.X, 3 * S);
}

// --- hit tests --------------------------------------------------------------------

TEST_F(TextLayoutTest, HitTestsExactAndNearest) {
    const std::u16string text = u"abc\nde";
    const CRect rect(500, 500, 200, 100);  // the point is relative: the corner is not subtracted
    // Characters are a0 b1 c2, newline 3, d4 e5. left and upper tell which half of the cell the
    // point is in: x = 23 is 3 pixels into 'c', hence left. The point (9, 17) still hits although
    // caret cells are 16 high, so the hit area is taller than the caret cell. Nearest matching
    // works only along a line that covers the point's y; at y = 19, between the lines, it yields
    // -1 too.
    struct Case {
        CPoint point;
        bool exact;
        int index;
        bool left, upper;
        const char* what;
    } cases[] = {
        {{0, 0}, true, 0, true, true, "top-left corner of the first cell"},
        {{9, 17}, true, 0, false, false, "right edge of a cell is inside"},
        {{10, 5}, true, 1, true, true, "next cell starts at the next step"},
        {{3 * S + 50, 5}, true, -1, false, false, "exact misses past the line"},
        {{3 * S + 50, 5}, false, 3, false, true, "nearest past the line end: its newline"},
        {{2 * S + 3, 5}, false, 2, true, true, "nearest inside a cell"},
        {{2 * S + 5, P + 10}, false, 5, false, false, "nearest on the second line"},
        {{5, 19}, false, -1, false, false, "between lines: no cell reaches"},
        {{5, 19}, true, -1, false, false, "exact between lines"},
    };
    for (const Case& c : cases) {
        // A miss is still a successful call: HitTest returns true and must overwrite 99 with -1.
        // The two half flags are compared for hits only.
        int index = 99;
        bool left = false, upper = false;
        ASSERT_TRUE(m_Render.HitTest(&m_Font.Font(), text.c_str(), rect, 0, 0, c.point, c.exact, index, left, upper));
        EXPECT_EQ(index, c.index) << c.what;
        if (c.index >= 0) {
            EXPECT_EQ(left, c.left) << c.what;
            EXPECT_EQ(upper, c.upper) << c.what;
        }
    }
}

TEST_F(TextLayoutTest, HitTestNearestPrefersTheClosestCentre) {
    // A point far right of "ab": b's centre (14) is nearer than a's (4).
    int index = 0;
    // left starts as true, the opposite of the expected answer, so the call has to write it. The
    // distances from x = 40 are 36 to a's centre and 26 to b's.
    bool left = true, upper = false;
    ASSERT_TRUE(m_Render.HitTest(&m_Font.Font(), u"ab", CRect(0, 0, 100, 50), 0, 0, {40, 3}, false, index, left, upper));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(left);
}

// --- measuring --------------------------------------------------------------------

TEST_F(TextLayoutTest, TextSizeIsWidestLineAndAllLinesUnwrapped) {
    // Height is (lines - 1) * 20 + 18, so three lines give 58. The rectangle is only 30 by 30, yet
    // neither sizes nor breaks depend on it: the last text keeps its full 8 * 10 + 7 = 87 on one
    // line.
    struct Case {
        const char16_t* text;
        TextFlags flags;
        CPoint size;
    } cases[] = {
        {u"", 0, {0, 0}},
        {u"abc", 0, {3 * S, 18}},
        {u"ab\nabcd\na", 0, {4 * S, 2 * P + 18}},
        // Measuring clears wrap and alignment.
        {u"abcd efgh", kTextWordWrap | kTextCenter | kTextBottom, {8 * S + SP, 18}},
    };
    for (const Case& c : cases) {
        // Starting at -1 proves that the empty text writes its zero size.
        CPoint size{-1, -1};
        ASSERT_TRUE(m_Render.GetTextSize(&m_Font.Font(), c.text, CRect(0, 0, 30, 30), c.flags, 0, size));
        EXPECT_EQ(size, c.size) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

// --- validation -------------------------------------------------------------------

class TextValidationTest : public TextLayoutTest {};

TEST_F(TextValidationTest, ConflictingFlagsFailWithTheirLogLineAndLeaveOutputs) {
    kw::graphics::test::LogCapture log("text_validation");
    // line is null for the accepted combinations. Adding kTextMeasure lets the same
    // centre-and-right conflict through that fails in the first case.
    struct Case {
        TextFlags flags;
        bool ok;
        const char* line;
    } cases[] = {
        {kTextCenter | kTextRight, false, "Invalid horizontal text alignment"},
        {kTextLeft | kTextJustify, false, "Invalid horizontal text alignment"},
        {kTextMeasure | kTextCenter | kTextRight, true, nullptr},
        {kTextMiddle | kTextBottom, false, "Invalid vertical text alignment"},
        {kTextWordWrap | kTextNoClip, false, "Invalid text wrapping flags"},
        {kTextWordWrap | kTextSingleLine, false, "Invalid text wrapping flags"},
        {kTextMeasure | kTextWordWrap, true, nullptr},
        {kTextSingleLine | kTextNoClip, true, nullptr},
    };
    for (const Case& c : cases) {
        // Several cases share a message, so each one checks for a single new entry instead of a
        // total.
        int before = c.line ? log.Count(c.line) : 0;
        CRect cell{1, 2, 3, 4};
        bool ok = m_Render.GetCharPosition(&m_Font.Font(), u"ab", CRect(0, 0, 100, 50), c.flags, 0, 0, cell);
        EXPECT_EQ(ok, c.ok) << std::hex << c.flags;
        if (!c.ok) {
            EXPECT_EQ(cell, CRect(1, 2, 3, 4)) << std::hex << c.flags;
            EXPECT_EQ(log.Count(c.line), before + 1) << c.line;
        }
    }
}

TEST_F(TextValidationTest, NullTextOrFontIsRefused) {
    kw::graphics::test::LogCapture log("text_null");
    CPoint size{5, 5};
    EXPECT_FALSE(m_Render.GetTextSize(&m_Font.Font(), nullptr, CRect(0, 0, 10, 10), 0, 0, size));
    EXPECT_EQ(log.Count("CTextRender::RenderText - invalid string pointer"), 1);
    EXPECT_FALSE(m_Render.GetTextSize(nullptr, u"a", CRect(0, 0, 10, 10), 0, 0, size));
    // size is not reset between the two calls, so this covers both refusals: neither the null text
    // nor the null font may touch the output.
    EXPECT_EQ(size, CPoint(5, 5));
    int index = 7;
    bool left = false, upper = false;
    EXPECT_FALSE(m_Render.HitTest(nullptr, u"a", CRect(0, 0, 10, 10), 0, 0, {0, 0}, true, index, left, upper));
    EXPECT_EQ(index, 7);
}

TEST_F(TextLayoutTest, WhitespaceIsAFixedSetNotTheLocale) {
    for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\u2003', u'\u3000', u'\u2028'})
        EXPECT_TRUE(CTextRender::IsWhitespace(c)) << int(c);
    // The no-break spaces U+00A0, U+2007 and U+202F must stay out of the set, along with letters
    // and the terminator; otherwise text joined by them would count as separable words.
    for (char16_t c : {u'a', u'\u00A0', u'\u2007', u'\u202F', u'\u0416', u'\0'})
        EXPECT_FALSE(CTextRender::IsWhitespace(c)) << int(c);
}

// --- drawing into the batch ---------------------------------------------------------

class TextDrawTest : public kw::graphics::test::RecordingRendererTest {
protected:
    // The base set-up has to run first, because the texture is created on the device it provides.
    // The texture gets no glyph pixels: these tests inspect vertices and colours, and only its 256
    // by 256 size matters, for the texture coordinates.
    void SetUp() override {
        RecordingRendererTest::SetUp();
        StartFrame();
        if (!m_Font.Surface().PeekTexture()) {
            auto* device = CD3DDevice::Instance().GetDevice();
            ASSERT_NE(device, nullptr);
            m_Font.Surface().SetTexture(
                device->CreateTexture(256, 256, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
        }
    }
    // The texture came from the device, so it is released before the base class tears its part
    // down.
    void TearDown() override {
        m_Font.Surface().ReleaseTexture();
        RecordingRendererTest::TearDown();
    }
    // One glyph quad or rectangle: the bounds of six vertices (pixel-centre
    // shift undone).
    static CRectF Bounds(const std::vector<ScreenVertex>& v, size_t first) {
        // The caller must make sure that six vertices exist from first on; the tests assert the
        // vertex count before calling. The inverted start bounds are replaced by the first vertex.
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        for (size_t i = first; i < first + 6; ++i) {
            l = std::min(l, v[i].x + 0.5f);
            t = std::min(t, v[i].y + 0.5f);
            r = std::max(r, v[i].x + 0.5f);
            b = std::max(b, v[i].y + 0.5f);
        }
        return CRectF(l, t, r - l, b - t);
    }
    // Fixes the colours the tests rely on: default text, which is expected as opaque white, a
    // transparent background that adds no quads, and red for selected text. A transparent
    // selection colour with the range -1, -1 means no selection.
    bool Draw(const char16_t* text, const CRect& rect, TextFlags flags, const CColor& selection, int start, int end) {
        return m_Text.RenderText(*m_Renderer, m_Renderer->GetStateStack(), &m_Font.Font(), text, rect, flags, 0,
                                 CColor(), CColor::FromArgb(0), CColor::FromArgb(0xFFFF0000), selection, start, end);
    }

    SyntheticFont m_Font;
    CTextRender m_Text;
};

TEST_F(TextDrawTest, GlyphQuadsLandOnTheirCellsWithPaddingAndTopOffset) {
    ASSERT_NE(m_Font.Surface().GetTexture(), nullptr);
    ASSERT_TRUE(Draw(u"aV b", CRect(100, 200, 300, 50), 0, CColor::FromArgb(0), -1, -1));
    std::vector<ScreenVertex> v = DrawnVertices();
    // Three glyphs with a texture rectangle; the space has a zero-size quad
    // that the clipper may drop, so look only at the first two and the last.
    ASSERT_GE(v.size(), 18u);
    // The quad starts one padding pixel left of the cell and 2 below its top. It spans 99 to 110
    // around the cell's 100 to 109. The lower-case 'a' before 'V' leaves the second glyph at a
    // plain step, without kerning.
    EXPECT_EQ(Bounds(v, 0), CRectF(100 - 1, 200 + 2, 11, 14));
    EXPECT_EQ(Bounds(v, 6), CRectF(100 + S - 1, 200 + 2, 11, 14));
    EXPECT_EQ(Bounds(v, v.size() - 6), CRectF(100 + 2 * S + SP - 1, 200 + 2, 11, 14));
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    // Vertices 0 and 1 are the left and right ends of the quad's first edge, so u runs from 0 to
    // the glyph's 11 texels out of 256.
    EXPECT_FLOAT_EQ(v[1].u, 11.0f / 256);
}

TEST_F(TextDrawTest, SelectionIsInclusiveAndDrawnUnderTheGlyphs) {
    ASSERT_NE(m_Font.Surface().GetTexture(), nullptr);
    ASSERT_TRUE(Draw(u"abcd", CRect(100, 100, 300, 50), 0, CColor::FromArgb(0xFF0000FF), 2, 2));
    std::vector<ScreenVertex> v = DrawnVertices();
    // One selection rectangle plus four glyph quads. Vertices 0 to 5 are the rectangle, so glyph n
    // starts at 6 + 6 * n, which the colour checks below use.
    ASSERT_EQ(v.size(), 6u * 5);
    // First the one selection rectangle over exactly character 2, then the glyphs.
    EXPECT_EQ(Bounds(v, 0), CRectF(100 + 2 * S, 100, 9, SyntheticFont::kCellHeight));
    EXPECT_EQ(v[0].diffuse, 0xFF0000FFu);
    EXPECT_EQ(v[6 + 2 * 6].diffuse, 0xFFFF0000u) << "selected glyph takes the selected-text colour";
    EXPECT_EQ(v[6 + 1 * 6].diffuse, 0xFFFFFFFFu);
}

TEST_F(TextDrawTest, SelectionRunsSplitPerLine) {
    // Both ends are included: 'b', the newline and 'c'. The count of 7 quads is two rectangles
    // plus five characters, as the newline still pushes its empty quad.
    ASSERT_TRUE(Draw(u"ab\ncd", CRect(100, 100, 300, 50), 0, CColor::FromArgb(0xFF0000FF), 1, 3));
    std::vector<ScreenVertex> v = DrawnVertices();
    // Rectangles: b and the newline on line 0, c on line 1; then the glyphs
    // (the newline's quad has no size).
    ASSERT_EQ(v.size(), 6u * 7);
    // 'b' starts at 110 and its cell ends at 119, but the newline's zero-width cell sits at 120.
    // Joining the two makes the rectangle 10 wide instead of 9.
    EXPECT_EQ(Bounds(v, 0), CRectF(100 + S, 100, 9 + 1, SyntheticFont::kCellHeight));
    EXPECT_EQ(Bounds(v, 6), CRectF(100, 100 + P, 9, SyntheticFont::kCellHeight));
}

TEST_F(TextDrawTest, RefusedFlagsDrawNothing) {
    // An opaque selection over the whole text is passed on purpose: if the flags were checked
    // after the selection pass, its rectangles would show up here.
    EXPECT_FALSE(Draw(u"abc", CRect(0, 0, 300, 50), kTextCenter | kTextRight, CColor::FromArgb(0xFF0000FF), 0, 2));
    EXPECT_EQ(FlushedVertices(), 0u);
}

TEST_F(TextDrawTest, EmptyTextDrawsNothingWhateverIsEnabled) {
    // Background, selection, underline and strikethrough all on: still no line to draw.
    ASSERT_TRUE(m_Text.RenderText(*m_Renderer, m_Renderer->GetStateStack(), &m_Font.Font(), u"",
                                  CRect(10, 20, 300, 50), kTextUnderline | kTextStrikethrough, 0, CColor(),
                                  CColor::FromArgb(0xFF00FF00), CColor::FromArgb(0xFFFF0000),
                                  CColor::FromArgb(0xFF0000FF), 0, 5));
    EXPECT_EQ(FlushedVertices(), 0u);
    // Underline and strikethrough are drawn as line lists, so the list of draws is checked as well
    // as the vertex count.
    EXPECT_TRUE(m_Device->Draws().empty());
}

TEST_F(TextDrawTest, BackgroundFillsOneQuadPerLineAtTheLineRectangle) {
    const uint32_t background = 0xFF00FF00;
    ASSERT_TRUE(m_Text.RenderText(*m_Renderer, m_Renderer->GetStateStack(), &m_Font.Font(), u"ab\ncde",
                                  CRect(100, 200, 300, 50), kTextCenter, 0, CColor(), CColor::FromArgb(background),
                                  CColor::FromArgb(0xFFFF0000), CColor::FromArgb(0), -1, -1));
    std::vector<ScreenVertex> v = DrawnVertices();
    size_t filled = 0;
    // Counting by colour works because the glyphs are white and nothing is selected, so green can
    // come only from the fills.
    for (const ScreenVertex& vertex : v) filled += vertex.diffuse == background;
    ASSERT_EQ(filled, 2u * 6) << "one quad per line";
    ASSERT_GE(v.size(), 2u * 6 + 5 * 6);
    // The fills come first, under the glyphs: each spans its centred line's
    // width and the cell height.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(v[i].diffuse, background) << i;
    // "ab" is 20 wide and starts at 100 + 280 / 2 = 240; "cde" is 30 wide and starts at 235, one
    // pitch lower. The fill follows the text's width, not the rectangle's 300.
    EXPECT_EQ(Bounds(v, 0), CRectF(100 + (300 - 2 * S) / 2, 200, 2 * S, SyntheticFont::kCellHeight));
    EXPECT_EQ(Bounds(v, 6), CRectF(100 + (300 - 3 * S) / 2, 200 + P, 3 * S, SyntheticFont::kCellHeight));
}

TEST_F(TextDrawTest, UnderlineAndStrikethroughLines) {
    ASSERT_TRUE(Draw(u"ab", CRect(10, 20, 300, 50), kTextUnderline | kTextStrikethrough, CColor::FromArgb(0), -1, -1));
    // The lines may still sit in the batch; flushing hands them to the device so that they appear
    // among its draws.
    m_Renderer->Flush();
    std::vector<std::pair<float, float>> lines;  // y and length of each line draw
    for (const auto& d : m_Device->Draws()) {
        if (d.Type != kw::platform::PrimLineList) continue;
        const auto* v = reinterpret_cast<const ScreenVertex*>(d.Bytes.data());
        // A line list takes two vertices per line, and the bound keeps i + 1 inside the data. y
        // needs the half-pixel shift undone, while in the length the shift cancels out.
        for (uint32_t i = 0; i + 1 < d.VertexCount; i += 2) lines.push_back({v[i].y + 0.5f, v[i + 1].x - v[i].x});
    }
    ASSERT_EQ(lines.size(), 2u);
    // The order matters: the lower line, at y = 40 and as long as the text, comes first. The one
    // at y = 36 follows and is 30 longer than the text, 50 in all.
    EXPECT_FLOAT_EQ(lines[0].first, 20 + 12 + 8);
    EXPECT_FLOAT_EQ(lines[0].second, 2 * S);
    EXPECT_FLOAT_EQ(lines[1].first, 20 + 12 + 4);
    EXPECT_FLOAT_EQ(lines[1].second, 2 * S + 30);
}

}  // namespace
