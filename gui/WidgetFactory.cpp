#include "gui/WidgetFactory.h"

#include <algorithm>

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

void RegisterStandardWidgets() {
    static const char* const kKinds[] = {
        "label_widget",  "image_widget",  "button_widget", "checkbox_widget",  "scroll_widget",
        "list_widget",   "combobox_widget", "edit_widget", "slider_widget",    "tab_widget",
        "table_widget",  "image_box_widget", "progress_bar_widget", "clip_widget", "flash_widget",
    };
    CWidgetFactory& factory = CWidgetFactory::Instance();
    for (const char* kind : kKinds) factory.Register(CFixedString(kind), [] { return static_cast<CWidget*>(nullptr); });
}

}  // namespace kw::gui
