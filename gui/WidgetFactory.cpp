/*
 * Turns layout element names into new widgets. Name and creator pairs sit in one vector sorted by
 * name, and registering, checking and creating all find their place with the same binary search.
 * RegisterStandardWidgets fills the shared instance from a table of small creator functions, so it
 * has to run before Create can find those names.
 */
#include "gui/WidgetFactory.h"

#include <algorithm>

#include "gui/ButtonWidget.h"
#include "gui/CheckboxWidget.h"
#include "gui/ClipWidget.h"
#include "gui/ComboBoxWidget.h"
#include "gui/EditWidget.h"
#include "gui/FlashWidget.h"
#include "gui/ImageBoxWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SliderWidget.h"
#include "gui/TabWidget.h"
#include "gui/TableWidget.h"

namespace kw::gui {

using kw::core::CFixedString;

CWidgetFactory& CWidgetFactory::Instance() {
    // The language makes this initialisation happen once, even if two threads arrive together. As
    // the object is not deleted, static destructors can still use the factory at exit.
    static CWidgetFactory* factory = new CWidgetFactory();
    return *factory;
}

// Gives the first entry whose name is not less than the one asked for, which may be a different
// name or the end. With "edit_widget" and "tab_widget" stored, "list_widget" lands on
// "tab_widget", so callers must test for the end and then for equality.
std::vector<CWidgetFactory::Entry>::const_iterator CWidgetFactory::LowerBound(const CFixedString& name) const {
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const Entry& e, const CFixedString& n) { return e.name.Compare(n) < 0; });
}

bool CWidgetFactory::Register(const CFixedString& name, WidgetCreator creator) {
    auto it = LowerBound(name);
    if (it != m_Entries.end() && name.Compare(it->name) == 0) return false;
    // Inserting at the lower bound keeps the vector sorted, which the binary search relies on. The
    // arithmetic turns the const iterator into a mutable one.
    m_Entries.insert(m_Entries.begin() + (it - m_Entries.begin()), Entry{name, std::move(creator)});
    return true;
}

bool CWidgetFactory::IsRegistered(const CFixedString& name) const {
    auto it = LowerBound(name);
    return it != m_Entries.end() && name.Compare(it->name) == 0;
}

CWidget* CWidgetFactory::Create(const CFixedString& name) const {
    auto it = LowerBound(name);
    // An entry may hold an empty creator, and calling an empty std::function would throw, so that
    // case gives null as well.
    if (it == m_Entries.end() || name.Compare(it->name) != 0 || !it->creator) return nullptr;
    return it->creator();
}

namespace {

// These creators take no arguments, so that they all fit the one function pointer type in the
// table below. Constructor arguments are filled with empty or neutral values.
CWidget* CreateLabel() { return new CLabelWidget(); }
CWidget* CreateImage() { return new CImageWidget(CFixedString(), CFixedString(), 0, 0); }
CWidget* CreateButton() { return new CButtonWidget(kw::graphics::CImageInstance(), nullptr, CFixedString(), 0, 0); }
CWidget* CreateCheckbox() {
    return new CCheckboxWidget(kw::graphics::CImageInstance(), kw::graphics::CImageInstance(), nullptr, u"",
                               CFixedString(), 0, 0);
}
CWidget* CreateScroll() {
    using kw::graphics::CImageInstance;
    return new CScrollWidget(CImageInstance(), CImageInstance(), CImageInstance(), CImageInstance(), true,
                             CFixedString(), 0, 0);
}
CWidget* CreateList() { return new CListWidget(kw::graphics::CImageInstance(), nullptr, nullptr, CFixedString(), 0, 0); }
CWidget* CreateEdit() {
    return new CEditWidget(kw::graphics::CImageInstance(), kw::graphics::CImageInstance(), u"", nullptr, SInsets(),
                           CFixedString(), 0, 0);
}
CWidget* CreateSlider() {
    return new CSliderWidget(kw::graphics::CImageInstance(), kw::graphics::CImageInstance(), CFixedString(), 0, 0);
}
CWidget* CreateComboBox() { return new CComboBoxWidget(CFixedString(), 0, 0); }
CWidget* CreateTab() { return new CTabWidget(CFixedString(), 0, 0); }
CWidget* CreateTable() { return new CTableWidget(CFixedString(), 0, 0); }
CWidget* CreateImageBox() { return new CImageBoxWidget(CFixedString(), CFixedString(), 0, 0); }
CWidget* CreateProgressBar() { return new CProgressBarWidget(CFixedString(), 0, 0); }
CWidget* CreateClip() { return new CClipWidget(CFixedString(), 0, 0); }
CWidget* CreateFlash() { return new CFlashWidget(u"", 0, 0, CFixedString(), CFixedString(), 0, 0); }

}  // namespace

void RegisterStandardWidgets() {
    struct Kind {
        const char* name;
        CWidget* (*create)();
    };
    // The table need not be in name order, since Register puts each entry in its sorted place.
    static const Kind kKinds[] = {
        {"label_widget", CreateLabel},          {"image_widget", CreateImage},      {"button_widget", CreateButton},
        {"checkbox_widget", CreateCheckbox},    {"scroll_widget", CreateScroll},    {"list_widget", CreateList},
        {"combobox_widget", CreateComboBox},     {"edit_widget", CreateEdit},        {"slider_widget", CreateSlider},
        {"tab_widget", CreateTab},          {"table_widget", CreateTable},    {"image_box_widget", CreateImageBox},
        {"progress_bar_widget", CreateProgressBar}, {"clip_widget", CreateClip},     {"flash_widget", CreateFlash},
    };
    CWidgetFactory& factory = CWidgetFactory::Instance();
    // A refused name is ignored here, so a second call changes nothing, and a creator registered
    // earlier under one of these names stays in force.
    for (const Kind& kind : kKinds) factory.Register(CFixedString(kind.name), kind.create);
}

}  // namespace kw::gui
