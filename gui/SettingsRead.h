#pragma once
// Number keys of layout and template files. A malformed number (outside
// input) is reported with the "Error" message box and the key keeps its
// default; the settings tree's conversion error never leaves the loader.

#include "core/Settings.h"

namespace kw::gui {

bool ReadInt(const kw::core::CSettingsGroup& group, const char* key, int& out);
bool ReadUInt(const kw::core::CSettingsGroup& group, const char* key, unsigned& out);
bool ReadFloat(const kw::core::CSettingsGroup& group, const char* key, float& out);
// Texts of layout files are UTF-8, as the rest of the data.
std::u16string ReadWText(const kw::core::CSettingsGroup& group, const char* key);
bool QueryWText(const kw::core::CSettingsGroup& group, const char* key, std::u16string& out);

}  // namespace kw::gui
