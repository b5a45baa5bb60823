#pragma once
// The settings tree: an XML document held as groups (element name, parent,
// children in document order, children registered under a name, attributes
// sorted by name) with typed getters that parse attribute text on demand.
// Main thread only.
//
// Group lookups return plain pointers that the tree keeps alive. The Get
// forms return the shared empty group instead of null, so chains of lookups
// and getters need no null test; the empty group refuses edits.
//
// Conversion error: GetInt, GetUInt, GetFloat and their Query forms throw
// SettingsConversionError (boost::bad_lexical_cast) for text that is not a
// whole number. It is the only exception of the framework, and every loader
// that reads numbers from a settings tree must catch it at its load boundary
// (report the file, drop or default what it was loading) so that it never
// escapes into the frame loop.

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FixedString.h"
#include "core/Geometry.h"
#include "core/InternedName.h"
#include "core/SettingsString.h"

namespace kw::core {

using SettingsConversionError = boost::bad_lexical_cast;

class CSettingsGroup;
using CSettingsGroupPtr = boost::shared_ptr<CSettingsGroup>;

class CSettingsGroup {
public:
    struct Attribute {
        InternedName name;
        CSettingsRefCountedConstString value;
    };
    struct NamedChild {
        InternedName key;
        CSettingsGroupPtr group;
    };

    explicit CSettingsGroup(const InternedName& name = InternedName());
    explicit CSettingsGroup(const char* name) : CSettingsGroup(InternedName(name)) {}
    // Children held elsewhere survive, detached (their parent becomes null).
    ~CSettingsGroup();
    CSettingsGroup(const CSettingsGroup&) = delete;
    CSettingsGroup& operator=(const CSettingsGroup&) = delete;

    // The shared group with the empty name, no attributes and no children.
    static CSettingsGroup* GetEmptyGroup();
    bool IsEmptyGroup() const { return this == GetEmptyGroup(); }

    const InternedName& GetName() const { return m_Name; }
    CSettingsGroup* GetParent() const { return m_Parent; }
    const std::vector<CSettingsGroupPtr>& GetChildren() const { return m_Children; }
    const std::vector<NamedChild>& GetNamedChildren() const { return m_NamedChildren; }
    const std::vector<Attribute>& GetAttributes() const { return m_Attributes; }

    // Lookups. Names compare by length, cached hash and characters.
    // Children with that element name (not recursive); all for the empty name.
    int CountChildren(const CFixedString& name = CFixedString()) const;
    // Depth-first in document order when recursive. Null when absent.
    CSettingsGroup* FindChild(const CFixedString& name, bool recursive = false) const;
    CSettingsGroup* GetChild(const CFixedString& name, bool recursive = false) const;
    CSettingsGroup* FindNamedChild(const CFixedString& key, bool recursive = false) const;
    CSettingsGroup* GetNamedChild(const CFixedString& key, bool recursive = false) const;
    // The first child of that element name whose attribute text is exactly value.
    CSettingsGroup* FindChildByAttribute(const CFixedString& element, const CFixedString& attribute,
                                         std::string_view value, bool recursive = false) const;
    CSettingsGroup* GetChildByAttribute(const CFixedString& element, const CFixedString& attribute,
                                        std::string_view value, bool recursive = false) const;
    CSettingsGroup* GetFirstChild() const;
    CSettingsGroup* GetFirstChildOrEmpty() const;
    // Scans the parent's children: null for the last child, a detached group
    // or a group with the empty name.
    CSettingsGroup* GetNextSibling() const;
    CSettingsGroup* GetNextSiblingOrEmpty() const;
    // The shared pointer that holds a child of this group; empty if none.
    CSettingsGroupPtr GetChildPtr(const CSettingsGroup* child) const;

    // Attributes.
    bool HasAttribute(const CFixedString& name) const { return FindAttribute(name) != nullptr; }
    const CSettingsRefCountedConstString* FindAttribute(const CFixedString& name) const;
    // The value text; a shared empty text when missing. Valid while the group lives.
    const std::string& GetAttribute(const CFixedString& name) const;
    int GetAttributeCount() const { return static_cast<int>(m_Attributes.size()); }
    // In name order; the empty name past the end.
    const InternedName& GetAttributeName(int index) const;
    const std::string& GetAttributeValue(int index) const;

    // Typed getters: a missing attribute reads as the empty text.
    bool GetBool(const CFixedString& name) const;                // exactly "true"
    int GetInt(const CFixedString& name) const;                  // throws SettingsConversionError
    unsigned GetUInt(const CFixedString& name) const;            // throws SettingsConversionError
    float GetFloat(const CFixedString& name) const;              // throws SettingsConversionError
    std::string GetString(const CFixedString& name) const;
    std::u16string GetWString(const CFixedString& name) const;  // from the system code page
    CColor GetColor(const CFixedString& name) const;             // ParseColor
    CPoint GetPoint(const CFixedString& name) const;             // "%i %i"
    CRect GetRect(const CFixedString& name) const;               // "%i %i %i %i": x, y, width, height
    CVector2 GetPointF(const CFixedString& name) const;          // "%f %f"

    // Query forms: only when the attribute exists is the output written
    // (true returned); otherwise it is left as it was.
    bool QueryBool(const CFixedString& name, bool& out) const;
    bool QueryInt(const CFixedString& name, int& out) const;
    bool QueryUInt(const CFixedString& name, unsigned& out) const;
    bool QueryFloat(const CFixedString& name, float& out) const;
    bool QueryColor(const CFixedString& name, CColor& out) const;
    bool QueryWString(const CFixedString& name, std::u16string& out) const;
    // Always assigns: the text (cut to the capacity), or empty when missing.
    bool QueryFixedString(const CFixedString& name, CFixedStringBase<char>& out) const;

    // Building and editing.
    // Sets the child's parent; a non-empty key also registers it as a named child.
    void AddChild(const CSettingsGroupPtr& child, const InternedName& key = InternedName());
    void AddChild(CSettingsGroupPtr&& child, const InternedName& key = InternedName());
    // Keeps the attributes sorted by name; same-named attributes are all kept,
    // a later one after the earlier ones.
    void AddAttribute(const InternedName& name, std::string_view value);
    void AddAttribute(const InternedName& name, CSettingsRefCountedConstString&& value);
    void AddAttribute(const char* name, std::string_view value) { AddAttribute(InternedName(name), value); }
    // Nothing happens when the group is not a child of this one.
    void RemoveChild(const CSettingsGroup* child);
    // Deep copy into target: its name, copies of all children (after those it
    // has) with their keys, and this group's attributes in place of its own.
    void CopyTo(CSettingsGroup& target) const;
    // Loads the files of the first mask (of the second when the first matches
    // none; swapped with secondFirst) into a document of its own, adds a new
    // child named groupName, and gives it deep copies of the children of
    // every outermost element named element. Returns the new group.
    CSettingsGroup* MergeFromFiles(const char16_t* firstMask, const char16_t* secondMask, const InternedName& groupName,
                                   const CFixedString& element, bool secondFirst);

private:
    friend struct SettingsParseState;
    static CSettingsGroup* Empty(CSettingsGroup* found) { return found ? found : GetEmptyGroup(); }
    bool RefusesEdits(const char* what) const;

    InternedName m_Name;
    CSettingsGroup* m_Parent = nullptr;
    std::vector<CSettingsGroupPtr> m_Children;
    std::vector<NamedChild> m_NamedChildren;
    std::vector<Attribute> m_Attributes;
};

// A document: a group with the empty name whose children are the outermost
// elements of the files loaded into it.
class CSettings : public CSettingsGroup {
public:
    CSettings();
    ~CSettings();

    // Through the file layer (packs, then loose files). False, with a log
    // line, when the file cannot be read or parsed; the document then holds
    // nothing of that file.
    bool LoadXml(const char* path);
    // From disk; a relative path is taken from the current folder.
    bool LoadXml(const char16_t* path);
    bool ParseXml(const char* text, size_t length);
    bool ParseXmlString(const std::string& text) { return ParseXml(text.data(), text.size()); }
    // Loads (narrow LoadXml) every file matching the first mask, or the
    // second when the first matches none; the number of files listed.
    int LoadXmlFiles(const char16_t* firstMask, const char16_t* secondMask);
};

// Text conversions behind the getters.
bool IsTrueText(std::string_view text);
int TextToInt(const std::string& text);            // throws SettingsConversionError
unsigned TextToUInt(const std::string& text);      // throws SettingsConversionError
float TextToFloat(const std::string& text);        // throws SettingsConversionError
// "#a r g b" (decimal 16-bit numbers, channels not given stay 255), else a
// decimal 32-bit 0xAARRGGBB (saturating); empty text is transparent black.
CColor ParseColor(const std::string& text);
CVector2 ParsePointF(const std::string& text);

}  // namespace kw::core
