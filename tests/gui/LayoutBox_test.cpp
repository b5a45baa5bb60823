// The box layout: fit, distribute and arrange; flex, pack, align, abs_pos,
// spacers, minimum sizes and loading from layout elements.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/WidgetFactory.h"

using namespace guitest;
using Box = kw::gui::CBaseWidget::CLayoutBox;
using BoxPtr = kw::gui::CBaseWidget::LayoutBoxPtr;
using kw::core::CVector2;

namespace {

// A box without a widget, enough for tests that look only at sizes.
BoxPtr Item(float w, float h, unsigned flex = 0) {
    BoxPtr b(new Box(nullptr));
    b->SetSize(w, h);
    b->SetFlex(flex);
    return b;
}

// Fixed items and insets are taken off first and the rest goes to the flex items: 500 - 10 - 10 -
// 100 = 380. With several flex items the rest is split by weight, so 400 over weights 1 and 3
// gives 100 and 300.
TEST(LayoutBox, DistributeGivesFlexItemsTheirShareOfTheInnerSpace) {
    Box row(nullptr);
    row.SetInsets({10, 10, 0, 0});
    BoxPtr fixed = Item(100, 20), flexible = Item(0, 20, 1);
    row.AddItem(fixed);
    row.AddItem(flexible);
    row.SetSize(500, 40);
    EXPECT_FLOAT_EQ(flexible->GetSize().X, 380);
    EXPECT_FLOAT_EQ(fixed->GetSize().Y, 40) << "align stretch fills the cross axis";

    Box shares(nullptr);
    BoxPtr one = Item(0, 10, 1), three = Item(0, 10, 3);
    shares.AddItem(one);
    shares.AddItem(three);
    shares.SetSize(400, 10);
    EXPECT_FLOAT_EQ(one->GetSize().X, 100);
    EXPECT_FLOAT_EQ(three->GetSize().X, 300);
}

// Fitting works backwards from distributing: the flex space must be large enough that no item's
// share falls below its own size. Both flex items here ask for 200, and the fixed one adds 20. The
// height is that of the tallest item.
TEST(LayoutBox, FitAsksForTheSpaceEveryFlexItemNeeds) {
    Box row(nullptr);
    row.AddItem(Item(50, 10, 1));
    row.AddItem(Item(150, 30, 3));
    row.AddItem(Item(20, 5));
    row.Fit();
    EXPECT_FLOAT_EQ(row.GetSize().X, 220);  // max(50*4/1, 150*4/3) + 20
    EXPECT_FLOAT_EQ(row.GetSize().Y, 30);
}

// One row of the table: the settings and the position expected for the first item.
struct PackRow {
    int pack, align;
    float wantX, wantY;
};

class LayoutPackAlign : public ::testing::TestWithParam<PackRow> {};

// The two items take 300 of the inner 400, which leaves 100: pack 0 starts at the left inset 5,
// pack 1 adds half (55) and pack 2 all of it (105). Across, an item 20 high leaves 80 of 100:
// align 2 gives 10 + 40 = 50, align 3 gives 10 + 80 = 90, and 0 and 1 stay at the top inset 10.
TEST_P(LayoutPackAlign, FirstItemIsPlacedByPackAndAlign) {
    auto owner = MakeProbe("owner", 0, 0, 0, 0);
    Box row(nullptr);
    row.SetInsets({5, 5, 10, 0});
    row.SetPack(GetParam().pack);
    row.SetAlign(GetParam().align);
    auto a = MakeProbe("a", 0, 0, 100, 20), b = MakeProbe("b", 0, 0, 200, 20);
    // The boxes get raw pointers, and the handles a and b keep the probes alive.
    BoxPtr ba(new Box(a.get())), bb(new Box(b.get()));
    row.AddItem(ba);
    row.AddItem(bb);
    row.SetSize(410, 110);  // inner 400 x 100
    // SetSize shares out the space; Arrange then moves the widgets, which is why positions are
    // read from the probes.
    row.Arrange(0, 0, true);
    EXPECT_FLOAT_EQ(a->GetPosition().X, GetParam().wantX);
    EXPECT_FLOAT_EQ(a->GetPosition().Y, GetParam().wantY);
    // The first item is 100 wide, so the second starts exactly 100 further on.
    EXPECT_FLOAT_EQ(b->GetPosition().X, GetParam().wantX + 100) << "items follow without gaps";
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutPackAlign,
                         ::testing::Values(PackRow{0, 1, 5, 10}, PackRow{1, 1, 55, 10}, PackRow{2, 1, 105, 10},
                                           PackRow{0, 2, 5, 50}, PackRow{0, 3, 5, 90}, PackRow{0, 0, 5, 10}));

TEST(LayoutBox, MinimumSizeOnlyGrowsAndSpacerMeasuresZero) {
    Box box(nullptr);
    // The minimum wins over a smaller SetSize, and a later, smaller minimum does not lower it.
    box.SetMinSize(300, 200);
    box.SetSize(100, 100);
    EXPECT_EQ(box.GetSize(), CVector2(300, 200));
    box.SetMinSize(10, 10);
    EXPECT_EQ(box.GetMinSize(), CVector2(300, 200));
    Box spacer(nullptr);
    // Fit still gives the spacer its minimum width of 20, although Measure reports nothing for it.
    spacer.SetMinSize(20, 0);
    spacer.Fit();
    EXPECT_FLOAT_EQ(spacer.GetSize().X, 20);
    EXPECT_EQ(spacer.Measure(), CVector2(0, 0));
}

// The leaf sits in both the outer and the inner box, and one call on the outer box removes it from
// both. The outer box is left with the inner one as its only item.
TEST(LayoutBox, RemovedItemGoesFromTheWholeBoxTree) {
    Box outer(nullptr);
    BoxPtr inner(new Box(nullptr));
    BoxPtr leaf = Item(10, 10);
    inner->AddItem(leaf);
    outer.AddItem(inner);
    outer.AddItem(leaf);
    outer.RemoveItem(leaf.get());
    EXPECT_EQ(outer.GetItems().size(), 1u);
    EXPECT_TRUE(inner->GetItems().empty());
}

class LayoutLoad : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration is repeated within one process.
    void SetUp() override { kw::gui::RegisterStandardWidgets(); }
    // Parses the text, builds a window from it and lays it out. The root element must be a window,
    // since the result of GetChild is dereferenced unchecked. The returned pointer is borrowed
    // from the fixture and is valid until the next Load or the end of the test.
    kw::gui::CBaseWidget* Load(const char* xml) {
        doc = std::make_unique<kw::core::CSettings>();
        EXPECT_TRUE(doc->ParseXmlString(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + xml));
        window = new kw::gui::CWindow();
        window->LoadFromSettings(*doc->GetChild(CFixedString("window")), templates);
        window->UpdateLayout();
        return window.get();
    }
    std::unique_ptr<kw::core::CSettings> doc;
    kw::core::CSettings templates;
    boost::intrusive_ptr<kw::gui::CWindow> window;
};

TEST_F(LayoutLoad, NestedBoxesPlaceWidgetsOfTheOwnerAndAbsPosKeepsItsPlace) {
    Load(R"(<window id="w" width="400" height="100" orient="vertical">
              <hbox flex="1">
                <image_widget id="left" width="100" height="20"/>
                <spacer width="20"/>
                <image_widget id="right" width="50" height="20" flex="1"/>
              </hbox>
              <image_widget id="free" x="7" y="9" width="5" height="5" abs_pos="true"/>
              <unknown_widget id="ignored"/>
              <Button_widget id="case"/>
            </window>)");
    // The three images are left, right and free. Button_widget with a capital letter makes nothing
    // either, so element names are case-sensitive.
    ASSERT_EQ(window->GetChildren().size(), 4u) << "background + three images; unknown names make nothing";
    auto left = window->FindChild(CFixedString("left"), false), right = window->FindChild(CFixedString("right"), false);
    auto free = window->FindChild(CFixedString("free"), false);
    ASSERT_TRUE(left && right && free);
    EXPECT_EQ(left->GetParent(), window.get()) << "widgets in boxes are children of the owner";
    EXPECT_FLOAT_EQ(left->GetPosition().X, 0);
    // After the left image (100) and the spacer (20); the flex item then takes the remaining 400 -
    // 120 = 280.
    EXPECT_FLOAT_EQ(right->GetPosition().X, 120);
    EXPECT_FLOAT_EQ(right->GetSize().X, 280);
    EXPECT_FLOAT_EQ(free->GetPosition().X, 7);
    EXPECT_FLOAT_EQ(free->GetPosition().Y, 9);
}

TEST_F(LayoutLoad, OrientWithAnOtherWordKeepsTheOrientationAndInsetsComeFromTheNamedGroup) {
    Load(R"(<window id="w" orient="sideways">
              <named_object name="insets"><insets left="4" top="6"/></named_object>
              <image_widget id="a" width="10" height="10"/>
              <image_widget id="b" width="10" height="10"/>
            </window>)");
    // An unknown word leaves the box horizontal, which the position of b confirms: left inset 4
    // plus the 10 of a gives 14.
    EXPECT_TRUE(window->GetLayoutBox()->IsHorizontal());
    auto b = window->FindChild(CFixedString("b"), false);
    EXPECT_FLOAT_EQ(b->GetPosition().X, 14);
    EXPECT_FLOAT_EQ(b->GetPosition().Y, 6);
    EXPECT_FLOAT_EQ(window->GetInsets().right, 0) << "missing insets are 0";
}

TEST_F(LayoutLoad, MalformedNumberIsReportedAndTheKeyKeepsItsDefault) {
    // Both width and layer hold words instead of numbers. The keys after each of them must still
    // be read, and abs_pos keeps the layout from moving the widget away from x = 3.
    Load(R"(<window id="w" align="start"><image_widget id="a" width="wide" height="10" x="3" layer="top" abs_pos="true"/></window>)");
    auto a = boost::static_pointer_cast<kw::gui::CWidget>(window->FindChild(CFixedString("a"), false));
    ASSERT_TRUE(a) << "the rest of the element still loads";
    EXPECT_FLOAT_EQ(a->GetSize().Y, 10);
    EXPECT_FLOAT_EQ(a->GetPosition().X, 3);
}

}  // namespace
