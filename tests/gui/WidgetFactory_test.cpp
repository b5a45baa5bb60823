// The widget factory's registry of element names.
#include <gtest/gtest.h>

#include "gui/WidgetFactory.h"

using kw::core::CFixedString;
using kw::gui::CWidgetFactory;

namespace {

TEST(WidgetFactory, StandardKindsAreExactlyTheFifteenNamesAndCaseMatters) {
    kw::gui::RegisterStandardWidgets();
    kw::gui::RegisterStandardWidgets();  // a second call changes nothing
    CWidgetFactory& f = CWidgetFactory::Instance();
    EXPECT_EQ(f.GetCount(), 15u);
    for (const char* name : {"label_widget", "image_widget", "button_widget", "checkbox_widget", "scroll_widget",
                             "list_widget", "combobox_widget", "edit_widget", "slider_widget", "tab_widget",
                             "table_widget", "image_box_widget", "progress_bar_widget", "clip_widget", "flash_widget"})
        EXPECT_TRUE(f.IsRegistered(CFixedString(name))) << name;
    for (const char* name : {"Button_widget", "button_widget ", "button", "", "widget"})
        EXPECT_FALSE(f.IsRegistered(CFixedString(name))) << "'" << name << "'";
    EXPECT_EQ(f.Create(CFixedString("no_such_widget")), nullptr) << "an unknown name must not crash";
}

TEST(WidgetFactory, FirstRegistrationOfANameWins) {
    CWidgetFactory& f = CWidgetFactory::Instance();
    int first = 0, second = 0;
    EXPECT_TRUE(f.Register(CFixedString("aaa_test_widget"), [&] { ++first; return static_cast<kw::gui::CWidget*>(nullptr); }));
    EXPECT_FALSE(f.Register(CFixedString("aaa_test_widget"), [&] { ++second; return static_cast<kw::gui::CWidget*>(nullptr); }));
    f.Create(CFixedString("aaa_test_widget"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

}  // namespace
