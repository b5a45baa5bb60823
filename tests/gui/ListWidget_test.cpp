// List: fit and scroll bar, scrolling, selection and removal rules,
// SelectLine bounds, Clear keeping a stale selection that is never used as
// an index, and the hit test with a top inset.
#include <gtest/gtest.h>

#include "../graphics/FontTestSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"
#include "gui/ScrollWidget.h"

using namespace guitest;
using kw::graphics::CDrawableImage;
using kw::graphics::CImageInstance;
using kw::graphics::UVRect;
using kw::gui::CListWidget;
using kw::gui::CScrollWidget;

namespace {

// Font PixHeight 16 + label insets 2 and 2: line height 20; list 220 x 100.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        win = MakeWindow("win", 800, 600);
        boost::intrusive_ptr<CScrollWidget> bar(new CScrollWidget(CImageInstance(&track), CImageInstance(&thumb),
                                                                  CImageInstance(&arrow), CImageInstance(&arrow),
                                                                  true, CFixedString(), 0, 0));
        list = new CListWidget(CImageInstance(&back), bar, &font.Font(), CFixedString("names"), 0, 0);
        list->SetLabelInsets(kw::gui::SInsets{0, 0, 2, 2});
        list->SetSize(220, 100);
        win->AddChild(list);
    }
    // Adds "linea", "lineb" and so on, then drops the window's events so that a test sees only
    // those it causes itself.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) list->AddLine(u"line" + std::u16string(1, char16_t(u'a' + i)));
        win->events.clear();
    }
    // A press reaches the window as two calls, first with phase false and then with true; the
    // tests send both, as one click would.
    void Down(int x, int y) {
        win->OnMouseDown(CPoint(x, y), 0, 0, false);
        win->OnMouseDown(CPoint(x, y), 0, 0, true);
    }
    // Members are destroyed in reverse order, so the font and the images, declared before the
    // window and the list, outlive the widgets that point to them.
    kw::graphics::test::SyntheticFont font;
    CDrawableImage back{nullptr, 200, 100, {UVRect{0, 0, 1, 1}}};
    CDrawableImage arrow{nullptr, 80, 20, {UVRect{0, 0, 1, 1}}};
    CDrawableImage thumb{nullptr, 80, 10, {UVRect{0, 0, 1, 1}}};
    CDrawableImage track{nullptr, 20, 60, {UVRect{0, 0, 1, 1}}};
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CListWidget> list;
};

// Four lines take 80 of 100 and the bar stays hidden. The fifth fills the height exactly and
// already brings it up, and the background gives up the bar's 20 pixels: 220 - 20 = 200.
TEST_F(ListTest, BarShowsWhenNoMoreLinesWouldFitThanThereAre) {
    Fill(4);
    EXPECT_TRUE(list->GetScroll()->IsHidden());
    EXPECT_EQ(list->GetBackground()->GetSize().X, 220);
    list->AddLine(u"e");
    EXPECT_FALSE(list->GetScroll()->IsHidden());
    EXPECT_EQ(list->GetScroll()->GetMaxValue(), 5);
    EXPECT_EQ(list->GetScroll()->GetPageSize(), 5);
    EXPECT_EQ(list->GetBackground()->GetSize().X, 200);
}

TEST_F(ListTest, PreferredHeightHoldsTheVisibleLines) {
    list->SetInsets(0, 0, 4, 6);
    // Zero is not taken as a count: the list then reports 5. The preferred height is both insets
    // plus the lines, so 110 here and 170 with eight lines.
    list->SetVisibleLines(0);
    EXPECT_EQ(list->GetVisibleLines(), 5);
    EXPECT_EQ(list->GetPreferredSize().Y, 4 + 6 + 5 * 20);
    list->SetVisibleLines(8);
    EXPECT_EQ(list->GetPreferredSize().Y, 4 + 6 + 8 * 20);
    EXPECT_EQ(list->GetScrollWidth(), 20);
}

TEST_F(ListTest, ScrollValueCountsInLines) {
    Fill(8);
    // One unit of the bar is one line, so a value of 2 moves the lines up by 2 * 20 = 40. A wheel
    // step of -1 then goes one line further.
    list->GetScroll()->SetValue(2);
    EXPECT_EQ(list->GetLine(0)->GetPosition().Y, -40);
    EXPECT_EQ(list->GetLine(2)->GetPosition().Y, 0);
    win->OnMouseWheel(CPoint(50, 50), -1, 0, false);
    EXPECT_EQ(list->GetScroll()->GetValue(), 3);
}

// Removing a line above the selection lowers the index from 2 to 1, so the same text stays
// selected. Removing the selected line itself clears the selection and tells the window once. An
// index past the end removes nothing, which leaves three of the five lines.
TEST_F(ListTest, RemovalMovesTheSelectionWithItsLine) {
    Fill(5);
    list->SelectLine(2, false);
    list->RemoveLine(0);
    EXPECT_EQ(list->GetSelectedLine(), 1);
    EXPECT_EQ(list->GetLineText(1), u"linec");
    win->events.clear();
    list->RemoveLine(1);
    EXPECT_EQ(list->GetSelectedLine(), -1);
    EXPECT_EQ(win->events, std::vector<std::string>{"names:line_selected"});
    list->SelectLine(2, false);
    list->RemoveLine(9);
    EXPECT_EQ(list->GetLineCount(), 3);
}

// Index 7 of three lines changes nothing and sends nothing. The two accepted calls, selecting 1
// and clearing with -1, send one event each because their second argument is true.
TEST_F(ListTest, SelectLineIgnoresIndexesPastTheEndAndMinusOneClears) {
    Fill(3);
    list->SelectLine(7, true);
    EXPECT_EQ(list->GetSelectedLine(), -1);
    EXPECT_TRUE(win->events.empty());
    list->SelectLine(1, true);
    list->SelectLine(-1, true);
    EXPECT_EQ(list->GetSelectedLine(), -1);
    EXPECT_EQ(win->events.size(), 2u);
}

TEST_F(ListTest, ClearKeepsTheIndexButColoursOnlyExistingLines) {
    Fill(5);
    list->SetStateColor(0, kw::core::CColor::FromArgb(0xFF000001));
    list->SetStateColor(1, kw::core::CColor::FromArgb(0xFF000002));
    list->SelectLine(4, false);
    list->Clear();
    EXPECT_EQ(list->GetSelectedLine(), 4);
    list->AddLine(u"x");
    list->AddLine(u"y");
    list->RefreshColors();
    EXPECT_EQ(list->GetSelectedLine(), 4);
    EXPECT_EQ(list->GetLine(0)->GetColor(), kw::core::CColor::FromArgb(0xFF000001));
    EXPECT_EQ(list->GetLine(1)->GetColor(), kw::core::CColor::FromArgb(0xFF000001));
}

TEST_F(ListTest, PressPicksTheLineUnderThePointerWithATopInset) {
    list->SetInsets(0, 0, 10, 0);
    Fill(3);  // lines at 10, 30, 50
    Down(50, 35);
    EXPECT_EQ(list->GetSelectedLine(), 1);
    Down(50, 12);
    EXPECT_EQ(list->GetSelectedLine(), 0);
    win->OnMouseMove(CPoint(50, 55), 0, false);
    EXPECT_EQ(list->GetOverLine(), 2);
    win->events.clear();
    Down(50, 80);  // below the lines: nothing selected, still taken
    EXPECT_EQ(list->GetSelectedLine(), 0);
    EXPECT_TRUE(win->events.empty());
}

// Six lines bring up the bar, which covers x from 200 to 220, so the press at 210 lands on it.
TEST_F(ListTest, PressOverTheShownBarDoesNotSelect) {
    Fill(6);
    list->SelectLine(-1, false);
    // Whether the press is taken is left open; what counts is that it selects no line.
    EXPECT_FALSE(list->OnMouseDown(CPoint(210, 5), 0, 0, false) && list->GetSelectedLine() >= 0);
    EXPECT_EQ(list->GetSelectedLine(), -1);
}

// Draws two lines while the selection still says 4, to show that drawing does not use that index
// to reach a line. Without a GL context the test is skipped.
TEST_F(ListTest, StaleSelectionAfterClearDrawsOnTheGlRenderer) {
    kw::graphics::test::GlRenderHarness gl;
    const std::string why = gl.Open(320, 240, 320, 240, "list");
    if (!why.empty()) GTEST_SKIP() << why;
    Fill(5);
    list->SelectLine(4, false);
    list->Clear();
    list->AddLine(u"x");
    list->AddLine(u"y");
    kw::graphics::CRenderer& r = *gl.Renderer();
    ASSERT_TRUE(r.BeginFrame());
    list->Draw(r);
    r.EndFrame();
    EXPECT_EQ(list->GetSelectedLine(), 4);
    gl.Close();
}

}  // namespace
