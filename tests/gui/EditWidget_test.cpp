// Edit: typing filter, key table, undo/redo with its limit, lazy maximum
// length, caret and selection kept inside shortened texts, focus events,
// clipboard keys off by default and through SDL's clipboard when on.
#include <gtest/gtest.h>

#include "../graphics/FontTestSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "GuiTestSupport.h"
#include "core/SystemIntegration.h"
#include "gui/EditWidget.h"
#include "gui/ImageWidget.h"
#include "gui/ScrollWidget.h"
#include "platform/Window.h"

using namespace guitest;
using kw::graphics::CImageInstance;
using kw::gui::CEditWidget;

namespace {

// Drives one edit with characters, keys and mouse calls and checks its text, caret, selection,
// undo history and the events its parent window records. Characters and most keys go straight to
// the edit, while mouse calls go through the window, so hit testing and focus take part. Caret and
// selection positions count the gaps between characters, from 0 to the text's length. The scroll
// test builds its own edit from XML, and the clipboard test needs a working video driver and skips
// itself without one.
constexpr int kShift = CEditWidget::kModShift;
constexpr int kCtrl = CEditWidget::kModControl;

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        win = MakeWindow("win", 800, 600);
        edit = new CEditWidget(CImageInstance(), CImageInstance(), u"", &font.Font(), kw::gui::SInsets(),
                               CFixedString("name"), 0, 0);
        edit->SetSize(300, 30);
        win->AddChild(edit);
        win->SetFocus(edit.get());
        // Taking the focus already raised an event, so the list is emptied for the tests that
        // compare it whole.
        win->events.clear();
    }
    // Sends one call per character, so each accepted letter is a separate edit with its own event
    // and undo entry.
    void Type(const std::u16string& s) {
        for (char16_t c : s) edit->OnChar(c, 0, 0, false);
    }
    // Declared first so that it is destroyed last: the edit was given a pointer to this font.
    kw::graphics::test::SyntheticFont font;
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CEditWidget> edit;
};

// Of the eight characters, four are refused (the point, comma, at sign and line break), and
// refused ones raise no text_changed event, hence exactly four events.
TEST_F(EditTest, TypingTakesLettersDigitsAndSpacesOnly) {
    for (char16_t c : std::u16string(u"a1 .,@\nZ")) edit->OnChar(c, 0, 0, false);
    EXPECT_EQ(edit->GetText(), u"a1 Z");
    EXPECT_FALSE(edit->OnChar(u'\u00e9', 0, 0, false)) << "a letter the font has no glyph for";
    EXPECT_EQ(win->events, std::vector<std::string>(4, "name:text_changed"));
}

// Replacing the selected b by x keeps the length at 3, so the limit does not refuse it; the caret
// ends behind the x, at 2.
TEST_F(EditTest, MaxCharsRefusesAFourthLetterButASelectionIsReplaced) {
    edit->SetMaxChars(3);
    Type(u"abc");
    EXPECT_FALSE(edit->OnChar(u'd', 0, 0, false));
    EXPECT_EQ(edit->GetText(), u"abc");
    edit->SetSelection(1, 2);
    EXPECT_TRUE(edit->OnChar(u'x', 0, 0, false));
    EXPECT_EQ(edit->GetText(), u"axc");
    EXPECT_EQ(edit->GetCaret(), 2);
}

// Starting text, caret and selection, then the key with its modifiers, then the expected state.
// handled is the expected return value of OnKeyDown, not a sign that something changed.
struct KeyRow {
    const char16_t* text;
    int caret, selStart, selEnd;
    int key, mods;
    const char16_t* outText;
    int outCaret, outStart, outEnd;
    bool handled;
};
class EditKeys : public EditTest, public ::testing::WithParamInterface<KeyRow> {};
TEST_P(EditKeys, KeyGivesTextCaretAndSelection) {
    const KeyRow& r = GetParam();
    // Some rows contain line breaks and expect Home and End to stop at the ends of the caret's
    // line.
    edit->SetMultiline(true);
    edit->SetText(r.text);
    edit->SetCaret(r.caret, true);
    edit->SetSelection(r.selStart, r.selEnd);
    // Set again after the selection so that the key starts from the row's caret. The row that
    // deletes a selection from 1 to 3 relies on this call leaving the selection in place.
    edit->SetCaret(r.caret, true);
    EXPECT_EQ(edit->OnKeyDown(r.key, r.mods, 0, false), r.handled);
    EXPECT_EQ(edit->GetText(), r.outText);
    EXPECT_EQ(edit->GetCaret(), r.outCaret);
    EXPECT_EQ(edit->GetSelectionStart(), r.outStart);
    EXPECT_EQ(edit->GetSelectionEnd(), r.outEnd);
}
// In "ab\ncd" Home goes from 4 to 3, just behind the break. With Control, Backspace removes "cd"
// and the space before it, while Delete removes "ab" and keeps the space. The selection start
// never exceeds its end, even when Shift+Left moves the caret to the start. Right at the end and
// Backspace at 0 change nothing yet count as handled; the clipboard keys and a plain Q do not, the
// first because the clipboard is off.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditKeys,
    ::testing::Values(KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyLeft, 0, u"abcd", 1, 1, 1, true},
                      KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyLeft, kShift, u"abcd", 1, 1, 2, true},
                      KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyRight, kShift, u"abcd", 3, 2, 3, true},
                      KeyRow{u"abcd", 4, 4, 4, CEditWidget::kKeyRight, 0, u"abcd", 4, 4, 4, true},
                      KeyRow{u"ab\ncd", 4, 4, 4, CEditWidget::kKeyHome, 0, u"ab\ncd", 3, 3, 3, true},
                      KeyRow{u"\nab\ncd", 5, 5, 5, CEditWidget::kKeyHome, 0, u"\nab\ncd", 4, 4, 4, true},
                      KeyRow{u"ab\ncd", 1, 1, 1, CEditWidget::kKeyEnd, 0, u"ab\ncd", 2, 2, 2, true},
                      KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyPageUp, kShift, u"abcd", 0, 0, 2, true},
                      KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyPageDown, 0, u"abcd", 4, 4, 4, true},
                      KeyRow{u"abcd", 2, 2, 2, CEditWidget::kKeyBackspace, 0, u"acd", 1, 1, 1, true},
                      KeyRow{u"ab cd", 5, 5, 5, CEditWidget::kKeyBackspace, kCtrl, u"ab", 2, 2, 2, true},
                      KeyRow{u"ab cd", 0, 0, 0, CEditWidget::kKeyDelete, kCtrl, u" cd", 0, 0, 0, true},
                      KeyRow{u"abcd", 1, 1, 1, CEditWidget::kKeyDelete, 0, u"acd", 1, 1, 1, true},
                      KeyRow{u"abcd", 3, 1, 3, CEditWidget::kKeyDelete, 0, u"ad", 1, 1, 1, true},
                      KeyRow{u"abcd", 0, 0, 0, CEditWidget::kKeyBackspace, 0, u"abcd", 0, 0, 0, true},
                      KeyRow{u"abcd", 1, 1, 1, 'A', kCtrl, u"abcd", 4, 0, 4, true},
                      KeyRow{u"abcd", 1, 1, 1, 'C', kCtrl, u"abcd", 1, 1, 1, false},
                      KeyRow{u"abcd", 1, 1, 1, 'V', kCtrl, u"abcd", 1, 1, 1, false},
                      KeyRow{u"abcd", 1, 1, 1, 'X', kCtrl, u"abcd", 1, 1, 1, false},
                      KeyRow{u"abcd", 1, 1, 1, 'Q', 0, u"abcd", 1, 1, 1, false}));

// The key is reported as handled although the text stays the same.
TEST_F(EditTest, EnterInASingleLineEditInsertsNothing) {
    Type(u"ab");
    EXPECT_TRUE(edit->OnKeyDown(CEditWidget::kKeyEnter, 0, 0, false));
    EXPECT_EQ(edit->GetText(), u"ab");
}

// After two undos leave "a", typing x drops the undone "ab" and "abc", so the redo that follows
// finds nothing and the text stays "ax".
TEST_F(EditTest, UndoRedoAndANewEditDiscardingRedo) {
    EXPECT_TRUE(edit->OnKeyDown('Z', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), u"") << "nothing to undo before any edit";
    Type(u"abc");
    EXPECT_EQ(edit->GetHistory().GetCount(), 3u);
    edit->OnKeyDown('Z', kCtrl, 0, false);
    edit->OnKeyDown('Z', kCtrl, 0, false);
    EXPECT_EQ(edit->GetText(), u"a");
    Type(u"x");
    edit->OnKeyDown('Y', kCtrl, 0, false);
    EXPECT_EQ(edit->GetText(), u"ax");
    edit->OnKeyDown('Z', kCtrl, 0, false);
    EXPECT_EQ(edit->GetText(), u"a");
}

// The numbers fit 41 stored texts of 20 to 60 letters: 40 steps lead back from 60 to 20, and the
// remaining 20 key presses find nothing older.
TEST_F(EditTest, HistoryHoldsAtMostFortyOneEntries) {
    for (int i = 0; i < 60; ++i) Type(u"a");
    EXPECT_EQ(edit->GetHistory().GetCount(), 41u);
    for (int i = 0; i < 60; ++i) edit->OnKeyDown('Z', kCtrl, 0, false);
    EXPECT_EQ(edit->GetText(), std::u16string(20, u'a'));
}

// Lowering the limit leaves the present text alone; the cut from 8 letters to 5 comes with the
// next SetText.
TEST_F(EditTest, MaxCharsIsAppliedOnTheNextCommit) {
    edit->SetText(u"abcdefgh");
    edit->SetMaxChars(5);
    EXPECT_EQ(edit->GetText(), u"abcdefgh");
    edit->SetText(u"abcdefgh");
    EXPECT_EQ(edit->GetText(), u"abcde");
}

// Shortened texts: the caret and the selection stay inside.
TEST_F(EditTest, LoweredMaxCharsLeavesCaretAndSelectionInsideTheText) {
    edit->SetText(u"abcdefgh");
    edit->SetMaxChars(5);
    // This is the first commit under the new limit, so the text shrinks by several letters at once
    // and positions valid before it may lie past the end.
    edit->OnKeyDown(CEditWidget::kKeyBackspace, 0, 0, false);
    EXPECT_EQ(edit->GetText(), u"abcde");
    EXPECT_LE(edit->GetCaret(), 5);
    EXPECT_LE(edit->GetSelectionStart(), 5);
    EXPECT_LE(edit->GetSelectionEnd(), 5);
    // Extending the selection starts from the position left by the cut, so a stale one would show
    // up here as an end above 5.
    edit->OnKeyDown(CEditWidget::kKeyLeft, kShift, 0, false);
    EXPECT_LE(edit->GetSelectionEnd(), 5);
}

// Control+A selects 0 to 3, then the undo leaves only two letters, so the selection has to shrink
// with the text. The second half does the same on a full history: 45 undos are more than its 41
// entries allow, so the oldest text is reached.
TEST_F(EditTest, UndoAndRedoLeaveTheSelectionInsideTheText) {
    Type(u"abc");
    edit->OnKeyDown('A', kCtrl, 0, false);
    edit->OnKeyDown('Z', kCtrl, 0, false);
    EXPECT_EQ(edit->GetText(), u"ab");
    EXPECT_LE(edit->GetSelectionEnd(), 2);
    EXPECT_LE(edit->GetCaret(), 2);
    for (int i = 0; i < 50; ++i) Type(u"b");
    edit->OnKeyDown('A', kCtrl, 0, false);
    for (int i = 0; i < 45; ++i) edit->OnKeyDown('Z', kCtrl, 0, false);
    const int len = static_cast<int>(edit->GetText().size());
    EXPECT_LE(edit->GetSelectionEnd(), len);
    EXPECT_LE(edit->GetCaret(), len);
}

TEST_F(EditTest, FocusShowsTheCaretAndTellsTheParent) {
    auto other = MakeProbe("other", 0, 100, 10, 10);
    win->AddChild(other);
    EXPECT_FALSE(edit->GetCaretImage()->IsHidden());
    Type(u"abc");
    edit->SetSelection(0, 2);
    // Drops the events raised by typing, so that losing the focus must account for exactly one.
    win->events.clear();
    win->SetFocus(other.get());
    EXPECT_TRUE(edit->GetCaretImage()->IsHidden());
    EXPECT_EQ(edit->GetSelectionStart(), edit->GetSelectionEnd());
    EXPECT_EQ(win->events, std::vector<std::string>{"name:lost_focus"});
    // The edit lies at the window's top left, so this press hits it and moves the focus back.
    win->OnMouseDown(CPoint(5, 10), 0, 0, false);
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(win->events.back(), "name:got_focus");
}

// A press goes to the nearest gap between letters: x 22 gives 2, and x 48 gives 5, not 4.
TEST_F(EditTest, PressPlacesTheCaretAndShiftPressExtends) {
    Type(u"abcdef");  // letters 10 wide from x 0
    win->OnMouseDown(CPoint(22, 15), 0, 0, false);
    win->OnMouseUp(CPoint(22, 15), 0, 0, false);
    EXPECT_EQ(edit->GetCaret(), 2);
    win->OnMouseDown(CPoint(48, 15), 0, kShift, false);
    EXPECT_EQ(edit->GetSelectionStart(), 2);
    EXPECT_EQ(edit->GetSelectionEnd(), 5);
    // At x 700 the pointer is off the 300 wide edit, so the move is sent as a broadcast, which
    // needs no hit. The button is still down from the last press, and the selection stops at the
    // text's end, 6.
    win->OnMouseMove(CPoint(700, 15), 0, true);
    EXPECT_EQ(edit->GetSelectionEnd(), 6) << "dragging outside keeps selecting";
    win->OnMouseUp(CPoint(700, 15), 0, 0, true);
}

// The bar exists as soon as the settings are loaded, before there is a font. Six lines of 20 need
// 120 pixels against a page of 60, so the range must exceed the page.
TEST(EditScroll, BarsFollowTheTextAndScrollTheCaretIntoView) {
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui><templates><edit_template id=\"e\"/></templates>"
        "<edit_widget edit_template=\"e\" multiline=\"true\" vert_scroll=\"true\" width=\"200\" height=\"60\"/></gui>"));
    const auto* root = doc.GetChild(CFixedString("gui"));
    boost::intrusive_ptr<CEditWidget> edit(new CEditWidget(CImageInstance(), CImageInstance(), u"", nullptr,
                                                           kw::gui::SInsets(), CFixedString("e"), 0, 0));
    edit->LoadFromSettings(*root->GetChild(CFixedString("edit_widget")), *root->GetChild(CFixedString("templates")));
    ASSERT_NE(edit->GetVerticalScroll(), nullptr);
    EXPECT_EQ(edit->GetHorizontalScroll(), nullptr);
    EXPECT_EQ(edit->GetVerticalScroll()->GetButtonStep(), 20);
    kw::graphics::test::SyntheticFont font;
    edit->SetFont(&font.Font());
    edit->SetSize(200, 60);
    edit->SetText(u"a\nb\nc\nd\ne\nf");  // six lines of pitch 20
    EXPECT_GT(edit->GetVerticalScroll()->GetMaxValue(), 60);
    EXPECT_EQ(edit->GetVerticalScroll()->GetPageSize(), 60);
    edit->OnChar(u'g', 0, 0, false);  // the ranges are known now: the caret is scrolled into view
    EXPECT_GT(edit->GetVerticalScroll()->GetValue(), 0);
    edit->SetCaret(0, true);
    EXPECT_EQ(edit->GetVerticalScroll()->GetValue(), 0);
}

// Control+X removes "hello" and leaves six characters; pasting at 6 gives eleven, with the caret
// behind the pasted text.
TEST_F(EditTest, ClipboardKeysGoThroughTheSystemClipboardWhenSwitchedOn) {
    kw::graphics::test::GlRenderHarness gl;
    const std::string why = gl.Open(64, 64, 64, 64, "clipboard");
    if (!why.empty()) GTEST_SKIP() << why;
    if (!kw::platform::InitVideo()) GTEST_SKIP() << "no video";
    // Finds out whether the driver has a clipboard, and also puts a different text there, so the
    // "hello" read later must come from the cut.
    if (!kw::core::SetClipboardText(u"probe")) GTEST_SKIP() << "no clipboard in this video driver";
    // The switch is static and thus shared by all edits; it has to be off again afterwards,
    // because the key table expects Control+C, V and X to be unhandled.
    CEditWidget::SetClipboardEnabled(true);
    Type(u"hello world");
    edit->SetSelection(0, 5);
    EXPECT_TRUE(edit->OnKeyDown('X', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), u" world");
    std::u16string clip;
    ASSERT_TRUE(kw::core::GetClipboardText(clip));
    EXPECT_EQ(clip, u"hello");
    edit->SetCaret(6, true);
    EXPECT_TRUE(edit->OnKeyDown('V', kCtrl, 0, false));
    EXPECT_EQ(edit->GetText(), u" worldhello");
    EXPECT_EQ(edit->GetCaret(), 11);
    CEditWidget::SetClipboardEnabled(false);
    gl.Close();
    kw::platform::QuitVideo();
}

}  // namespace
