// The XML reader on arbitrary bytes, with every callback, and the settings
// tree built from the same bytes: every group is walked, looked up and read
// through each typed getter, and the tree is copied.
#include "core/Log.h"
#include "core/Settings.h"
#include "core/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kw::core;

namespace {

// Handed to the parser as the user pointer, so all callbacks add to the same count.
struct Counts {
    size_t bytes = 0;
};

void OnElement(void* user, XmlParseFrame* frames, int depth) {
    static_cast<Counts*>(user)->bytes += frames[depth].Name().size();
}
void OnAttribute(void* user, XmlParseFrame*, int, const XmlSlice* name, const XmlSlice* value, bool) {
    static_cast<Counts*>(user)->bytes += name->View().size() + value->View().size();
}
void OnText(void* user, XmlParseFrame* frames, int depth, bool) {
    const XmlParseFrame& f = frames[depth];
    // A frame may have no text. The explicit length means the text need not end in a zero.
    if (f.text) static_cast<Counts*>(user)->bytes += std::string_view(f.text, f.textLength).size();
}

// Tries every getter on every attribute whatever its text looks like, then goes down into the
// children.
void Walk(const CSettingsGroup& group, int depth) {
    for (int i = 0; i < group.GetAttributeCount(); ++i) {
        CFixedString name(group.GetAttributeName(i).c_str());
        // Each numeric getter has its own try, so a value that fails as one type is still read as
        // the next. Any other exception is left to end the run.
        try {
            group.GetInt(name);
        } catch (const SettingsConversionError&) {
        }
        try {
            group.GetUInt(name);
        } catch (const SettingsConversionError&) {
        }
        try {
            group.GetFloat(name);
        } catch (const SettingsConversionError&) {
        }
        // These getters stand outside any try: they are expected to handle unsuitable text without
        // throwing.
        group.GetBool(name);
        group.GetColor(name);
        group.GetPoint(name);
        group.GetRect(name);
        group.GetPointF(name);
        group.GetWString(name);
        group.GetAttributeValue(i);
        CFixedString fixed;
        group.QueryFixedString(name, fixed);
        group.FindChildByAttribute(CFixedString(group.GetName().c_str()), name, group.GetAttributeValue(i), true);
    }
    // Asks for the index one past the last: with 2 attributes, the loop used 0 and 1 and this asks
    // for 2.
    group.GetAttributeName(group.GetAttributeCount());
    group.CountChildren();
    group.GetNextSibling();
    // Limits the recursion on deeply nested input. A group at depth 81 still has its attributes
    // read, but its children are not visited.
    if (depth > 80) return;
    for (const CSettingsGroupPtr& child : group.GetChildren()) {
        group.FindChild(CFixedString(child->GetName().c_str()), true);
        group.GetNamedChild(CFixedString(child->GetName().c_str()), true);
        Walk(*child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetMessageBoxesSuppressed(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    Counts counts;
    size_t errorOffset = 0;
    // The callback parse runs on its own and its status is ignored, so the settings tree is tried
    // even after an error here. OnElement fills three of the callback places.
    SaxParseXmlStatus(text, size, &counts, OnElement, OnAttribute, OnElement, OnElement, OnText, &errorOffset);

    CSettings settings;
    if (!settings.ParseXml(text, size)) return 0;
    Walk(settings, 0);
    CSettingsGroupPtr copy(new CSettingsGroup("copy"));
    settings.CopyTo(*copy);
    // The tree is changed only after it was walked and copied; a root without children has nothing
    // to remove.
    if (CSettingsGroup* first = settings.GetFirstChild()) settings.RemoveChild(first);
    return 0;
}
