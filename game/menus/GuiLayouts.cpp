/*
 * Finds the settings document that window layouts come from and hands new active windows on. A
 * document or sink set here takes precedence over the application, which is looked up on each
 * call, so neither has to exist at start-up.
 */
#include "game/menus/GuiLayouts.h"

#include "core/Application.h"

namespace game {

namespace {
kw::core::CSettings* g_Document = nullptr;
ActiveWindowSink& Sink() {
    static ActiveWindowSink sink;
    return sink;
}
}  // namespace

void SetActiveWindowSink(ActiveWindowSink sink) { Sink() = std::move(sink); }

void MakeActiveWindow(const kw::core::GuiWindowHandle& window) {
    // With neither a sink nor an application the call does nothing.
    if (Sink())
        Sink()(window);
    else if (kw::core::TheApplication)
        kw::core::TheApplication->SetActiveWindow(window);
}

void SetLayoutDocument(kw::core::CSettings* document) { g_Document = document; }

kw::core::CSettings* GetLayoutDocument() {
    return g_Document ? g_Document : (kw::core::TheApplication ? &kw::core::TheApplication->GetSettings() : nullptr);
}

bool LoadWindowLayout(kw::gui::CWindow& window, const char* id) {
    kw::core::CSettings* document = GetLayoutDocument();
    if (!document) return false;
    // A missing group is replaced by the empty one, so LoadFrom gets a valid reference either way.
    const kw::core::CSettingsGroup* gui = document->GetChild(kw::core::CFixedString("GUI"));
    const kw::core::CSettingsGroup* templates = document->GetChild(kw::core::CFixedString("GUITemplates"));
    return window.LoadFrom(gui ? *gui : *kw::core::CSettingsGroup::GetEmptyGroup(),
                           templates ? *templates : *kw::core::CSettingsGroup::GetEmptyGroup(), id);
}

}  // namespace game
