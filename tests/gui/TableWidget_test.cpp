// Table: column widths with flex, preferred sizes, the scroll bar over
// "table_height" rows with a title, selection rules (title row, repeats,
// removed rows), double clicks and the line strip.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ImageWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/TableWidget.h"
#include "gui/WidgetFactory.h"

using namespace guitest;
using kw::gui::CTableWidget;

namespace {

std::unique_ptr<kw::core::CSettings> Parse(const std::string& xml) {
    auto doc = std::make_unique<kw::core::CSettings>();
    EXPECT_TRUE(doc->ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    return doc;
}

// Makes one cell element; a flex of 0 keeps the column at its content width, a higher one gives it
// a share of the spare width.
std::string Cell(int w, int h, int flex = 0) {
    return "<cell width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" flex=\"" +
           std::to_string(flex) + "\"/>";
}

// Registers the widget kinds first, which may be repeated because the factory ignores names it
// already has. With scroll set, the table template names the scroll template; without it the table
// has no such reference. The document dies on return, so the table must keep what it needs.
boost::intrusive_ptr<CTableWidget> Load(const std::string& rows, const std::string& attributes = "",
                                        bool scroll = false) {
    kw::gui::RegisterStandardWidgets();
    auto doc = Parse(std::string("<gui><templates><table_template id=\"t\"") +
                     (scroll ? " scroll_template=\"s\"" : "") +
                     "/><scroll_template id=\"s\"/></templates><table_widget id=\"grid\" table_template=\"t\" " +
                     attributes + "><named_object name=\"rows\"><rows>" + rows +
                     "</rows></named_object></table_widget></gui>");
    const auto* root = doc->GetChild(CFixedString("gui"));
    boost::intrusive_ptr<CTableWidget> t(new CTableWidget(CFixedString(), 0, 0));
    t->LoadFromSettings(*root->GetChild(CFixedString("table_widget")), *root->GetChild(CFixedString("templates")));
    return t;
}

// Makes n equal rows of two fixed columns, 50 and 60 wide. With the default height row i starts at
// y = 20 * i, which the scroll and click cases count on.
std::string Rows(int n, int h = 20) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<row>" + Cell(50, h) + Cell(60, h) + "</row>";
    return s;
}

TEST(TableWidget, FlexColumnTakesTheRestAndPreferredWidthFitsTheContent) {
    auto t = Load("<row>" + Cell(100, 20) + Cell(50, 20, 1) + "</row>");
    EXPECT_EQ(t->GetPreferredSize().X, 150);
    t->SetSize(300, 20);
    // The fixed column keeps its 100 and the flex column takes 300 - 100 = 200, more than its
    // content width of 50.
    EXPECT_EQ(t->GetColumnWidths(), (std::vector<float>{100, 200}));
    EXPECT_EQ(t->GetCellWidget(0, 1)->GetPosition().X, 100);
    EXPECT_EQ(t->GetCellWidget(0, 1)->GetSize().X, 200);
}

TEST(TableWidget, PreferredFlexibleWidthGivesEveryFlexColumnItsContent) {
    auto t = Load("<row>" + Cell(40, 20, 1) + Cell(90, 20, 2) + "</row>");
    // One flex unit must be wide enough for the neediest column: the larger of 40 / 1 and 90 / 2
    // is 45, and three units make 135. The plain sum of 130 would leave the second column about
    // 87, too narrow for its 90.
    EXPECT_EQ(t->GetPreferredSize().X, 135);
}

TEST(TableWidget, ShortRowsArePaddedWithEmptyCells) {
    auto t = Load("<row>" + Cell(10, 10) + Cell(10, 10) + Cell(10, 10) + "</row><row>" + Cell(10, 10) + "</row>");
    EXPECT_EQ(t->GetColumnCount(), 3);
    // The longest row sets the column count. A padded cell exists but is empty and has no widget,
    // so code that walks the cells has to allow for a null widget; a row past the end gives null
    // too.
    ASSERT_NE(t->GetCell(1, 2), nullptr);
    EXPECT_TRUE(t->GetCell(1, 2)->IsEmpty());
    EXPECT_EQ(t->GetCellWidget(1, 2), nullptr);
    EXPECT_EQ(t->GetCellWidget(7, 0), nullptr);
}

TEST(TableWidget, TitleStaysWhileTheRowsScroll) {
    auto t = Load(Rows(10), "table_height=\"4\" has_title=\"true\"", true);
    ASSERT_NE(t->GetScroll(), nullptr);
    // Four visible rows of 20 make 80, title included. The bar covers only the nine rows below the
    // title: 9 * 20 = 180 as the maximum and 80 - 20 = 60 as the page.
    EXPECT_EQ(t->GetPreferredSize().Y, 80);
    EXPECT_FALSE(t->GetScroll()->IsHidden());
    EXPECT_EQ(t->GetScroll()->GetMaxValue(), 180);
    EXPECT_EQ(t->GetScroll()->GetPageSize(), 60);
    EXPECT_EQ(t->GetScroll()->GetWheelFactor(), 12);
    EXPECT_EQ(t->GetScroll()->GetButtonStep(), 35);
    // Scrolling by 30 moves row 1 from 20 to -10 and row 3 from 60 to 30, while the title stays at
    // 0.
    t->GetScroll()->SetValue(30);
    EXPECT_EQ(t->GetCellWidget(0, 0)->GetPosition().Y, 0);
    EXPECT_EQ(t->GetCellWidget(1, 0)->GetPosition().Y, -10);
    EXPECT_EQ(t->GetCellWidget(3, 1)->GetPosition().Y, 30);
}

TEST(TableWidget, FewerRowsThanTheTableHeightHideTheBar) {
    auto t = Load(Rows(3), "table_height=\"4\"", true);
    EXPECT_TRUE(t->GetScroll()->IsHidden() && t->GetScroll()->IsDisabled());
    // The table shrinks to its three rows, 3 * 20 = 60, and does not reserve the fourth.
    EXPECT_EQ(t->GetPreferredSize().Y, 60);
}

TEST(TableWidget, SelectionSkipsTheTitleAndRepeats) {
    auto win = MakeWindow("win", 800, 600);
    auto t = Load(Rows(6), "has_title=\"true\" enable_selection=\"true\"");
    win->AddChild(t);
    win->events.clear();
    win->OnMouseDown(CPoint(10, 5), 0, 0, false);
    EXPECT_EQ(t->GetSelectedRow(), -1) << "title row";
    // A double click on the title is ignored as well: the empty list covers both the press and the
    // double click.
    win->OnMouseDoubleClick(CPoint(10, 5), 0, false);
    EXPECT_TRUE(win->events.empty());
    t->SelectRow(2);
    t->SelectRow(5);
    t->SelectRow(5);
    // Three calls give two events, because selecting row 5 again is no change.
    EXPECT_EQ(win->events, (std::vector<std::string>{"grid:row_selected", "grid:row_selected"}));
    // 65 / 20 falls in row 3; the title counts as row 0 in the indexes.
    win->OnMouseDown(CPoint(60, 65), 0, 0, false);
    EXPECT_EQ(t->GetSelectedRow(), 3);
    win->events.clear();
    // Row 3 is already selected, so the double click sends its own event with no row_selected
    // beside it.
    win->OnMouseDoubleClick(CPoint(60, 65), 0, false);
    EXPECT_EQ(win->events, std::vector<std::string>{"grid:table_double_click"});
}

TEST(TableWidget, RemovingRowsKeepsTheSelectionInsideTheRows) {
    auto t = Load(Rows(6), "enable_selection=\"true\"");
    t->SelectRow(5);
    t->RemoveRow(5);
    // Removing the selected row clears the selection; it does not pass to a neighbour.
    EXPECT_EQ(t->GetSelectedRow(), -1);
    t->SelectRow(4);
    // A removal above the selection shifts the index down with its row, from 4 to 3. An index left
    // at 4 would be outside the four rows that remain.
    t->RemoveRow(0);
    EXPECT_EQ(t->GetSelectedRow(), 3) << "stays on its row";
    t->RemoveRow(3);
    t->RemoveRow(2);
    // Two rows are left here, so 1 is the last valid index.
    t->SelectRow(1);
    EXPECT_EQ(t->GetSelectedRow(), 1);
    EXPECT_LT(t->GetSelectedRow(), t->GetRowCount());
}

TEST(TableWidget, LineStripIsCutIntoFifteenFramesLessAPixelEachSide) {
    kw::graphics::CDrawableImage strip(nullptr, 150, 6, {kw::graphics::UVRect{0, 0, 1, 1}});
    CTableWidget t(CFixedString(), 0, 0);
    t.SetLinesImage(kw::graphics::CImageInstance(&strip));
    // Each frame is 150 / 15 = 10 wide and loses a pixel left and right: frame 14 starts at 14 *
    // 10 + 1 = 141 and is 8 wide. The height of 6 is not trimmed.
    EXPECT_EQ(t.GetLineImage(0).GetSourceRect().X, 1);
    EXPECT_EQ(t.GetLineImage(14).GetSourceRect().X, 141);
    EXPECT_EQ(t.GetLineImage(3).GetSourceRect().W, 8);
    EXPECT_EQ(t.GetLineImage(3).GetSourceRect().H, 6);
}

}  // namespace
