#include "gui/WidgetFactory.h"

#include <algorithm>

#include "gui/ButtonWidget.h"
#include "gui/CheckboxWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"

namespace kw::gui {

using kw::core::CFixedString;

CWidgetFactory& CWidgetFactory::Instance() {
    static CWidgetFactory* factory = new CWidgetFactory();
    return *factory;
}

std::vector<CWidgetFactory::Entry>::const_iterator CWidgetFactory::LowerBound(const CFixedString& name) const {
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const Entry& e, const CFixedString& n) { return e.name.Compare(n) < 0; });
}

bool CWidgetFactory::Register(const CFixedString& name, WidgetCreator creator) {
    auto it = LowerBound(name);
    if (it != m_Entries.end() && name.Compare(it->name) == 0) return false;
    m_Entries.insert(m_Entries.begin() + (it - m_Entries.begin()), Entry{name, std::move(creator)});
    return true;
}

bool CWidgetFactory::IsRegistered(const CFixedString& name) const {
    auto it = LowerBound(name);
    return it != m_Entries.end() && name.Compare(it->name) == 0;
}

CWidget* CWidgetFactory::Create(const CFixedString& name) const {
    auto it = LowerBound(name);
    if (it == m_Entries.end() || name.Compare(it->name) != 0 || !it->creator) return nullptr;
    return it->creator();
}

namespace {

CWidget* CreateLabel() { return new CLabelWidget(); }
CWidget* CreateImage() { return new CImageWidget(CFixedString(), CFixedString(), 0, 0); }
CWidget* CreateButton() { return new CButtonWidget(kw::graphics::CImageInstance(), nullptr, CFixedString(), 0, 0); }
CWidget* CreateCheckbox() {
    return new CCheckboxWidget(kw::graphics::CImageInstance(), kw::graphics::CImageInstance(), nullptr, u"",
                               CFixedString(), 0, 0);
}
// The kinds not built yet: registered, so their elements are known, but
// they make no widget.
CWidget* CreateNothing() { return nullptr; }

}  // namespace

void RegisterStandardWidgets() {
    struct Kind {
        const char* name;
        CWidget* (*create)();
    };
    static const Kind kKinds[] = {
        {"label_widget", CreateLabel},          {"image_widget", CreateImage},      {"button_widget", CreateButton},
        {"checkbox_widget", CreateCheckbox},    {"scroll_widget", CreateNothing},   {"list_widget", CreateNothing},
        {"combobox_widget", CreateNothing},     {"edit_widget", CreateNothing},     {"slider_widget", CreateNothing},
        {"tab_widget", CreateNothing},          {"table_widget", CreateNothing},    {"image_box_widget", CreateNothing},
        {"progress_bar_widget", CreateNothing}, {"clip_widget", CreateNothing},     {"flash_widget", CreateNothing},
    };
    CWidgetFactory& factory = CWidgetFactory::Instance();
    for (const Kind& kind : kKinds) factory.Register(CFixedString(kind.name), kind.create);
}

}  // namespace kw::gui
