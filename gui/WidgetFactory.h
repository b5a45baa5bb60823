#pragma once
// Maps a layout element name ("button_widget" ...) to a creator of its
// widget kind; kept sorted by name (byte order, case-sensitive). The creator
// returns a widget no handle holds yet; the caller takes the first one.

#include <functional>
#include <string>
#include <vector>

#include "core/FixedString.h"

namespace kw::gui {

class CWidget;
using WidgetCreator = std::function<CWidget*()>;

class CWidgetFactory {
public:
    // Created on first use, never destroyed.
    static CWidgetFactory& Instance();

    // False (nothing changed) when the name is registered already.
    bool Register(const kw::core::CFixedString& name, WidgetCreator creator);
    bool IsRegistered(const kw::core::CFixedString& name) const;
    // Null for a name that is not registered (or a kind not built yet).
    CWidget* Create(const kw::core::CFixedString& name) const;
    size_t GetCount() const { return m_Entries.size(); }

private:
    CWidgetFactory() = default;
    struct Entry {
        kw::core::CFixedString name;
        WidgetCreator creator;
    };
    std::vector<Entry>::const_iterator LowerBound(const kw::core::CFixedString& name) const;

    std::vector<Entry> m_Entries;
};

// The fifteen standard widget kinds, in their order.
void RegisterStandardWidgets();

}  // namespace kw::gui
