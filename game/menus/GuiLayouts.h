#pragma once
// The game's windows load their layouts from the application's settings
// document ("GUI" and "GUITemplates"); tests may hand in another document.

#include "core/ApplicationInterfaces.h"
#include "core/Settings.h"
#include "gui/Window.h"

#include <functional>

namespace game {

void SetLayoutDocument(kw::core::CSettings* document);
// The document in use; null without an application.
kw::core::CSettings* GetLayoutDocument();
// Loads the window of that id; false when the layout is missing.
bool LoadWindowLayout(kw::gui::CWindow& window, const char* id);

// Makes the window the application's active window (it replaces the
// current one at the next update); tests may take the window instead.
using ActiveWindowSink = std::function<void(const kw::core::GuiWindowHandle& window)>;
void SetActiveWindowSink(ActiveWindowSink sink);
void MakeActiveWindow(const kw::core::GuiWindowHandle& window);

}  // namespace game
