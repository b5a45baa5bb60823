// Combo box: loading of strings and "selected" (negative values read as
// none), open and close by label, button and outside presses, heights and
// the events of picking a line.
#include <gtest/gtest.h>

#include "../graphics/FontTestSupport.h"
#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ButtonWidget.h"
#include "gui/ComboBoxWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"
#include "gui/ScrollWidget.h"

using namespace guitest;
using kw::gui::CComboBoxWidget;

namespace {

// Builds a combo box from a small XML document held in memory, then drives it directly or through
// a parent window. Parse supplies the document, Load turns it into a widget with three lines and
// one of them selected, and both the parameterised rows and the ComboTest fixture start from Load.
// The fixture adds sizes and an event-recording window, because presses are routed by position.
std::unique_ptr<kw::core::CSettings> Parse(const std::string& xml) {
    auto doc = std::make_unique<kw::core::CSettings>();
    EXPECT_TRUE(doc->ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    return doc;
}

// The font is created once and never deleted, so the pointer handed to SetFont stays valid for any
// widget that still holds it.
kw::graphics::test::SyntheticFont& Font() {
    static auto* font = new kw::graphics::test::SyntheticFont();
    return *font;
}

// The template names no font here, so the lines are added after the list
// is given one.
boost::intrusive_ptr<CComboBoxWidget> Load(int selected) {
    // doc owns the groups that root and its children point into, so it must stay alive until
    // LoadFromSettings has returned.
    auto doc = Parse("<gui><templates><combobox_template id=\"c\"/></templates>"
                     "<combobox_widget id=\"pick\" combobox_template=\"c\"/></gui>");
    const auto* root = doc->GetChild(CFixedString("gui"));
    boost::intrusive_ptr<CComboBoxWidget> c(new CComboBoxWidget(CFixedString(), 0, 0));
    c->LoadFromSettings(*root->GetChild(CFixedString("combobox_widget")), *root->GetChild(CFixedString("templates")));
    c->GetList()->SetFont(&Font().Font());
    for (const char16_t* s : {u"one", u"two", u"three"}) c->AddString(s);
    // Selecting comes after the strings are added, since an index such as 1 can only name "two"
    // once that line exists.
    c->SelectLine(selected, true);
    return c;
}

// One case: the value passed to SelectLine, then the selection and label text expected back. For
// example, -5 must come back as -1 with an empty label.
struct SelectedRow {
    int value;
    int selected;
    const char16_t* label;
};
class ComboSelected : public ::testing::TestWithParam<SelectedRow> {};
TEST_P(ComboSelected, SelectedValueChoosesTheLabelAndNegativeReadsNone) {
    auto c = Load(GetParam().value);
    EXPECT_EQ(c->GetCount(), 3);
    EXPECT_EQ(c->GetSelectedLine(), GetParam().selected);
    // The inner list is asked as well, so a combo that tidied the number only in its own getter,
    // leaving -5 in the list, would fail here.
    EXPECT_EQ(c->GetList()->GetSelectedLine(), GetParam().selected) << "the stored value too";
    EXPECT_EQ(c->GetLabel()->GetText(), GetParam().label);
    EXPECT_FALSE(c->IsListOpen());
}
INSTANTIATE_TEST_SUITE_P(Rows, ComboSelected,
                         ::testing::Values(SelectedRow{0, 0, u"one"}, SelectedRow{1, 1, u"two"},
                                           SelectedRow{-1, -1, u""}, SelectedRow{-5, -1, u""}));

// The loaded parts have no pictures: the fixture gives them sizes.
class ComboTest : public ::testing::Test {
protected:
    // The closed row is 130 wide: label from x 0 to 100, button from 100 to 130. A press at (50,
    // 15) therefore lands on the label. The log is cleared last to keep events from attaching out
    // of the comparisons.
    void SetUp() override {
        win = MakeWindow("win", 800, 600);
        combo = Load(0);
        combo->GetLabel()->SetSize(100, 30);
        combo->GetButton()->SetSize(30, 30);
        combo->GetButton()->SetPosition(100, 0);
        combo->GetList()->SetSize(130, 80);
        combo->SetSize(130, 30);
        win->AddChild(combo);
        win->events.clear();
    }
    // One press is two passes through the window, with the last argument false and then true; a
    // test that sent only one would exercise half of the handling.
    void Down(int x, int y) {
        win->OnMouseDown(CPoint(x, y), 0, 0, false);
        win->OnMouseDown(CPoint(x, y), 0, 0, true);
    }
    void Up(int x, int y) {
        win->OnMouseUp(CPoint(x, y), 0, 0, false);
        win->OnMouseUp(CPoint(x, y), 0, 0, true);
    }
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CComboBoxWidget> combo;
};

TEST_F(ComboTest, LabelPressOpensBelowTheRowAndAgainCloses) {
    Down(50, 15);
    EXPECT_TRUE(combo->IsListOpen());
    // The open height is the 30 of the row plus the 80 of the list, and the list starts at 30,
    // just under the row.
    EXPECT_EQ(combo->GetSize().Y, 110);
    EXPECT_EQ(combo->GetList()->GetPosition().Y, 30);
    EXPECT_EQ(win->events, std::vector<std::string>{"pick:list_showed"});
    Down(50, 15);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetSize().Y, 30);
}

TEST_F(ComboTest, ButtonTogglesTheList) {
    combo->OnEvent("pressed", combo->GetButton());
    EXPECT_TRUE(combo->IsListOpen());
    // The different capital is deliberate input: the second event must toggle the list too, so the
    // event name is matched without regard to case.
    combo->OnEvent("Pressed", combo->GetButton());
    EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboTest, PressOutsideClosesAnOpenList) {
    combo->ShowList(true);
    Down(500, 500);
    EXPECT_FALSE(combo->IsListOpen());
}

TEST_F(ComboTest, HeightAlwaysFollowsTheButton) {
    combo->SetSize(130, 300);
    EXPECT_EQ(combo->GetSize().Y, 30);
}

TEST_F(ComboTest, PickingALineClosesAndShowsIt) {
    combo->ShowList(true);
    // Drops whatever opening the list logged, so the comparison below holds only the events of the
    // pick.
    win->events.clear();
    // The pick is made on the inner list, whose name is the template id "c". Its event comes
    // first, followed by the combo's own under "pick".
    combo->GetList()->SelectLine(2, true);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), u"three");
    EXPECT_EQ(win->events, (std::vector<std::string>{"c:line_selected", "pick:line_selected"}));
    combo->SelectLine(-7, false);
    EXPECT_EQ(combo->GetSelectedLine(), -1);
    EXPECT_EQ(combo->GetLabel()->GetText(), u"");
}

}  // namespace
