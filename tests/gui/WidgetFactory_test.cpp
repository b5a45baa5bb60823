// The widget factory's registry of element names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/ButtonWidget.h"
#include "gui/CheckboxWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ClipWidget.h"
#include "gui/ComboBoxWidget.h"
#include "gui/EditWidget.h"
#include "gui/FlashWidget.h"
#include "gui/ImageBoxWidget.h"
#include "gui/ListWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SliderWidget.h"
#include "gui/TabWidget.h"
#include "gui/TableWidget.h"
#include "gui/WidgetFactory.h"

using kw::core::CFixedString;
using kw::gui::CWidgetFactory;

namespace {

// The factory lives for the whole process and nothing leaves it: the names
// the cases below add themselves, so the count can tell the standard ones.
size_t g_OwnRegistrations = 0;

// Checks the registry from both sides: the count catches a kind added without updating the list,
// and the names catch one that was dropped or renamed.
TEST(WidgetFactory, StandardKindsAreExactlyTheFifteenNamesAndCaseMatters) {
    kw::gui::RegisterStandardWidgets();
    kw::gui::RegisterStandardWidgets();  // a second call changes nothing
    CWidgetFactory& f = CWidgetFactory::Instance();
    // Subtracting the test's own names keeps the result the same whether
    // FirstRegistrationOfANameWins has run before, after or several times in this process.
    EXPECT_EQ(f.GetCount() - g_OwnRegistrations, 15u);
    for (const char* name : {"label_widget", "image_widget", "button_widget", "checkbox_widget", "scroll_widget",
                             "list_widget", "combobox_widget", "edit_widget", "slider_widget", "tab_widget",
                             "table_widget", "image_box_widget", "progress_bar_widget", "clip_widget", "flash_widget"})
        EXPECT_TRUE(f.IsRegistered(CFixedString(name))) << name;
    // Near misses of a registered name, such as a capital letter, a trailing space or a missing
    // suffix, show that the lookup compares the whole name exactly.
    for (const char* name : {"Button_widget", "button_widget ", "button", "", "widget"})
        EXPECT_FALSE(f.IsRegistered(CFixedString(name))) << "'" << name << "'";
    EXPECT_EQ(f.Create(CFixedString("no_such_widget")), nullptr) << "an unknown name must not crash";
}

TEST(WidgetFactory, BuiltKindsCreateTheirClassWithNoHandleYet) {
    kw::gui::RegisterStandardWidgets();
    CWidgetFactory& f = CWidgetFactory::Instance();
    // The sample pointer is null and never read; it only carries the class into the generic lambda
    // as T. A failed ASSERT_TRUE returns from the lambda alone, so the kinds after it are still
    // checked.
    auto check = [&](const char* name, auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        boost::intrusive_ptr<kw::gui::CWidget> w(f.Create(CFixedString(name)));
        ASSERT_TRUE(w) << name;
        EXPECT_NE(dynamic_cast<T*>(w.get()), nullptr) << name;
        // Create hands out a raw pointer with no reference counted, and w makes it 1. A creator
        // that already counted one would show 2 here, and its object would never be freed.
        EXPECT_EQ(w->GetRefCount(), 1u) << "the caller takes the first handle";
        // Layer 0 means that none has been chosen yet; a parent assigns one when the widget is
        // added.
        EXPECT_EQ(w->GetLayer(), 0u);
        EXPECT_TRUE(w->GetName().IsEmpty());
    };
    check("label_widget", static_cast<kw::gui::CLabelWidget*>(nullptr));
    check("image_widget", static_cast<kw::gui::CImageWidget*>(nullptr));
    check("button_widget", static_cast<kw::gui::CButtonWidget*>(nullptr));
    check("checkbox_widget", static_cast<kw::gui::CCheckboxWidget*>(nullptr));
    check("scroll_widget", static_cast<kw::gui::CScrollWidget*>(nullptr));
    check("list_widget", static_cast<kw::gui::CListWidget*>(nullptr));
    check("edit_widget", static_cast<kw::gui::CEditWidget*>(nullptr));
    check("slider_widget", static_cast<kw::gui::CSliderWidget*>(nullptr));
    check("combobox_widget", static_cast<kw::gui::CComboBoxWidget*>(nullptr));
    check("tab_widget", static_cast<kw::gui::CTabWidget*>(nullptr));
    check("table_widget", static_cast<kw::gui::CTableWidget*>(nullptr));
    check("image_box_widget", static_cast<kw::gui::CImageBoxWidget*>(nullptr));
    check("progress_bar_widget", static_cast<kw::gui::CProgressBarWidget*>(nullptr));
    check("clip_widget", static_cast<kw::gui::CClipWidget*>(nullptr));
    check("flash_widget", static_cast<kw::gui::CFlashWidget*>(nullptr));
}

// A second Register under the same name must return false and leave the first creator in place,
// which the two counters show after a single Create.
TEST(WidgetFactory, FirstRegistrationOfANameWins) {
    CWidgetFactory& f = CWidgetFactory::Instance();
    // A name of its own on every run; the creators outlive the case, so
    // they count into shared counters rather than into its locals.
    static int run = 0;
    // Repeating the case in one process gives aaa_test_widget_1, then aaa_test_widget_2. A fixed
    // name would be refused on the second run, as the first creator is still registered.
    const CFixedString name(("aaa_test_widget_" + std::to_string(++run)).c_str());
    // The lambdas hold shared copies of the counters, so a creator called after this case has
    // ended still writes to live memory.
    auto first = std::make_shared<int>(0), second = std::make_shared<int>(0);
    const bool added = f.Register(name, [first] { ++*first; return static_cast<kw::gui::CWidget*>(nullptr); });
    // Counted before the check and only on success, so the tally stays exact for the standard
    // count even when the expectation fails.
    if (added) ++g_OwnRegistrations;
    EXPECT_TRUE(added);
    EXPECT_FALSE(f.Register(name, [second] { ++*second; return static_cast<kw::gui::CWidget*>(nullptr); }));
    // The creator returns null, so there is no widget to release here.
    f.Create(name);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 0);
}

}  // namespace
