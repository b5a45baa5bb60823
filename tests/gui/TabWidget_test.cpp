// Tabs: building from "tabs", layers of back, panels and buttons, switching
// by the buttons' "pressed", indexes outside the tabs (negative ones too),
// and an element without tabs.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/TabWidget.h"

using namespace guitest;
using kw::gui::CTabWidget;

namespace {

// A parse failure is recorded without stopping, so the caller still gets a document. The caller
// owns it and must keep it alive while using pointers from GetChild.
std::unique_ptr<kw::core::CSettings> Parse(const std::string& xml) {
    auto doc = std::make_unique<kw::core::CSettings>();
    EXPECT_TRUE(doc->ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    return doc;
}

// Builds the widget from a one-template document. The document is destroyed on return, so what the
// cases query afterwards has to live in the widget itself. The attributes string is pasted into
// the element's tag and must be written as XML attributes.
boost::intrusive_ptr<CTabWidget> Load(const std::string& tabs, const std::string& attributes = "") {
    auto doc = Parse("<gui><templates><tab_template id=\"t\" tab_offset_left=\"10\" tab_space=\"5\"/></templates>"
                     "<tab_widget id=\"tabs\" tab_template=\"t\" " +
                     attributes + ">" + tabs + "</tab_widget></gui>");
    const auto* root = doc->GetChild(CFixedString("gui"));
    boost::intrusive_ptr<CTabWidget> t(new CTabWidget(CFixedString(), 0, 0));
    t->LoadFromSettings(*root->GetChild(CFixedString("tab_widget")), *root->GetChild(CFixedString("templates")));
    return t;
}

// The skip element between the tabs must not take an index: b is 1 and c is 2.
const char* kThree =
    "<named_object name=\"tabs\"><tabs><tab id=\"a\" caption=\"A\"/><skip/><tab id=\"b\" caption=\"B\"/>"
    "<tab id=\"c\" caption=\"C\"/></tabs></named_object>";

TEST(TabWidget, FirstTabIsOpenOnTopAndTheOthersHidden) {
    auto t = Load(kThree);
    ASSERT_EQ(t->GetTabCount(), 3);
    EXPECT_EQ(t->GetSelectedTab(), 0);
    EXPECT_FALSE(t->GetPanel(0)->IsHidden());
    EXPECT_TRUE(t->GetPanel(1)->IsHidden() && t->GetPanel(1)->IsDisabled());
    // The open tab's button is disabled, so the state of a button also tells which tab is
    // selected.
    EXPECT_EQ(t->GetTabButton(0)->GetState(), kw::gui::CButtonWidget::kDisabled);
    EXPECT_EQ(t->GetTabButton(0)->GetLayer(), 0xFFFFFFFFu);
    // From bottom to top: back 1, panels 2, then the closed tabs' buttons at 5 minus their index,
    // so an earlier button lies over a later one. The open tab's button gets the highest layer
    // value there is.
    EXPECT_EQ(t->GetTabButton(1)->GetLayer(), 4u);
    EXPECT_EQ(t->GetTabButton(2)->GetLayer(), 3u);
    EXPECT_EQ(t->GetPanel(1)->GetLayer(), 2u);
    ASSERT_NE(t->GetBack(), nullptr);
    EXPECT_EQ(t->GetBack()->GetLayer(), 1u);
    EXPECT_EQ(t->GetTabButton(0)->GetPosition().X, 10);
    EXPECT_EQ(t->FindPanelIndex(CFixedString("c")), 2);
    EXPECT_EQ(t->FindPanel(CFixedString("zz")), nullptr);
}

TEST(TabWidget, PressedTabButtonSwitchesPanelsAndLayers) {
    auto win = MakeWindow("win", 800, 600);
    auto t = Load(kThree);
    win->AddChild(t);
    win->events.clear();
    // The button is passed as the sender, as if its event had climbed to the tab widget; the
    // sender decides which panel opens.
    t->OnEvent("pressed", t->GetTabButton(1));
    EXPECT_EQ(t->GetSelectedTab(), 1);
    EXPECT_TRUE(t->GetPanel(0)->IsHidden());
    EXPECT_FALSE(t->GetPanel(1)->IsHidden());
    // Button 0 falls back to its closed layer, 5 - 0 = 5, and becomes enabled again.
    EXPECT_EQ(t->GetTabButton(0)->GetLayer(), 5u);
    EXPECT_NE(t->GetTabButton(0)->GetState(), kw::gui::CButtonWidget::kDisabled);
    EXPECT_EQ(t->GetTabButton(1)->GetLayer(), 0xFFFFFFFFu);
    // The button's own event is still passed up to the window, ahead of the one the tab widget
    // sends for the switch.
    EXPECT_EQ(win->events, (std::vector<std::string>{"t:pressed", "tabs:panel_selected"}));
}

TEST(TabWidget, IndexesOutsideTheTabsSelectNothing) {
    auto win = MakeWindow("win", 800, 600);
    auto t = Load(kThree);
    win->AddChild(t);
    win->events.clear();
    // 3 is one past the last tab, 0 is the tab already open, and the others are negative; none may
    // change the selection or send an event.
    for (int index : {3, 0, -1, -100}) t->SelectTab(index);
    EXPECT_EQ(t->GetSelectedTab(), 0);
    EXPECT_TRUE(win->events.empty());
    // A negative index in the settings, unlike one given to SelectTab, leaves no tab open: the
    // selection reads -1 and the three panels stay hidden.
    auto negative = Load(kThree, "selected=\"-2\"");
    EXPECT_EQ(negative->GetSelectedTab(), -1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(negative->GetPanel(i)->IsHidden());
}

TEST(TabWidget, NoTabsGivesNoBackAndNoSelectionButReadsCommonKeys) {
    // The missing tabs must not cut the loading short: x is still read from the element.
    auto t = Load("<named_object name=\"tabs\"><tabs/></named_object>", "x=\"12\"");
    EXPECT_EQ(t->GetTabCount(), 0);
    EXPECT_EQ(t->GetBack(), nullptr);
    EXPECT_EQ(t->GetSelectedTab(), -1);
    EXPECT_EQ(t->GetPosition().X, 12);
    EXPECT_EQ(t->GetPreferredSize(), kw::core::CVector2());
}

}  // namespace
