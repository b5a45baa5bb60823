/*
 * Reads typed values out of a settings group without letting a badly written number stop the load.
 * The number readers share one template, which handles the conversion error and leaves the
 * caller's variable alone on failure; the text readers convert from UTF-8.
 */
#include "gui/SettingsRead.h"

#include "core/Log.h"
#include "core/TextConvert.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;

namespace {

void ReportMalformed(const CSettingsGroup& group, const char* key) {
    kw::core::ShowMessageBoxF("Error", "Malformed number \"%s\" in key \"%s\" of element \"%s\"",
                              group.GetAttribute(CFixedString(key)).c_str(), key, group.GetName().c_str());
}

// Works on a copy, so out changes only after a successful query. False means either a missing or a
// malformed key, and only the latter is reported. Exceptions other than the conversion error pass
// through to the caller.
template <class T, class Query>
bool Read(const CSettingsGroup& group, const char* key, T& out, Query query) {
    T value = out;
    try {
        if (!query(group, CFixedString(key), value)) return false;
    } catch (const kw::core::SettingsConversionError&) {
        ReportMalformed(group, key);
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool ReadInt(const CSettingsGroup& group, const char* key, int& out) {
    return Read(group, key, out, [](const CSettingsGroup& g, const CFixedString& k, int& v) { return g.QueryInt(k, v); });
}

bool ReadUInt(const CSettingsGroup& group, const char* key, unsigned& out) {
    return Read(group, key, out,
                [](const CSettingsGroup& g, const CFixedString& k, unsigned& v) { return g.QueryUInt(k, v); });
}

bool ReadFloat(const CSettingsGroup& group, const char* key, float& out) {
    return Read(group, key, out,
                [](const CSettingsGroup& g, const CFixedString& k, float& v) { return g.QueryFloat(k, v); });
}

std::u16string ReadWText(const CSettingsGroup& group, const char* key) {
    return kw::core::Utf8ToWide(group.GetAttribute(CFixedString(key)));
}

// Checks for presence rather than content: a key that is there but empty still replaces out, while
// a missing one leaves the caller's default.
bool QueryWText(const CSettingsGroup& group, const char* key, std::u16string& out) {
    if (!group.HasAttribute(CFixedString(key))) return false;
    out = ReadWText(group, key);
    return true;
}

}  // namespace kw::gui
