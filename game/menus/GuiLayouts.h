#pragma once
// The game's windows load their layouts from the application's settings
// document ("GUI" and "GUITemplates"); tests may hand in another document.

#include "core/Settings.h"
#include "gui/Window.h"

namespace game {

void SetLayoutDocument(kw::core::CSettings* document);
// The document in use; null without an application.
kw::core::CSettings* GetLayoutDocument();
// Loads the window of that id; false when the layout is missing.
bool LoadWindowLayout(kw::gui::CWindow& window, const char* id);

}  // namespace game
