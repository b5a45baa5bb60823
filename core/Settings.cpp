/*
 * Turns XML text into a tree of groups with name-sorted attributes and answers typed lookups on
 * it. The LoadXml overloads fetch the bytes from the pack or from a mapped file and hand them to
 * ParseXml, whose callbacks attach groups at once but collect attributes in batches. Values stay
 * text in the tree, and each Get or Query call converts them anew. Parents own their children
 * through shared pointers and children point back with a plain pointer, so code that changes the
 * child lists must keep m_Parent in step.
 */
#include "core/Settings.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "core/Keyword.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/XmlParser.h"

namespace kw::core {

// ---------------------------------------------------------------- conversions

bool IsTrueText(std::string_view text) { return text == "true"; }

// The cast takes only a text that is a number from end to end: "12" gives 12, while "12px", " 12"
// or a value outside int throws bad_lexical_cast. Empty text would throw too, so it is answered
// with 0 first; this is also what GetInt returns for a missing attribute.
int TextToInt(const std::string& text) {
    if (text.empty()) return 0;
    return boost::lexical_cast<int>(text);
}

unsigned TextToUInt(const std::string& text) {
    if (text.empty()) return 0;
    // The cast would wrap "-1" round to 4294967295.
    if (text[0] == '-') throw boost::bad_lexical_cast(typeid(std::string), typeid(unsigned));
    return boost::lexical_cast<unsigned>(text);
}

float TextToFloat(const std::string& text) {
    if (text.empty()) return 0.0f;
    return boost::lexical_cast<float>(text);
}

namespace {

// Up to count integers as "%i %i ..." reads them (decimal, 0x hex, 0 octal;
// blanks between), saturated to the int range instead of undefined. Stops at
// the first field that is not a number; the number of fields read.
int ReadInts(const char* p, long long low, long long high, long long* out, int count) {
    int n = 0;
    while (n < count) {
        char* end = nullptr;
        long long v = std::strtoll(p, &end, 0);
        // strtoll leaves end at its start when it finds no number, which also covers the end of
        // the text.
        if (end == p) break;
        // strtoll itself saturates on overflow, so the clamp gets a defined value however long the
        // number is. With limits 0 and 255, "300 -5" is stored as 255 and 0.
        out[n++] = std::clamp(v, low, high);
        p = end;
    }
    return n;
}

// Slots that are not reached keep what the caller put there, so callers fill in their defaults
// first. Only blanks separate the fields: "3;4" stores 3 and stops at the semicolon.
int ReadFloats(const char* p, float* out, int count) {
    int n = 0;
    while (n < count) {
        char* end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p) break;
        out[n++] = v;
        p = end;
    }
    return n;
}

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

}  // namespace

CColor ParseColor(const std::string& text) {
    if (text.empty()) return CColor::FromArgb(0);
    if (text[0] == '#') {
        // "#a r g b", channels not given staying 255, all kept in 0..255.
        long long argb[4] = {255, 255, 255, 255};
        // Fields fill from alpha onward, so "#128" is a half transparent white: alpha 128 and the
        // other three still 255.
        ReadInts(text.c_str() + 1, 0, 255, argb, 4);
        CColor c;
        c.Set(static_cast<int16_t>(argb[0]), static_cast<int16_t>(argb[1]), static_cast<int16_t>(argb[2]),
              static_cast<int16_t>(argb[3]));
        return c;
    }
    // 0xAARRGGBB written signed ("-16777216") or unsigned ("4294901760").
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Clamping first keeps both spellings in reach of 32 bits, and the cast then maps the signed
    // one onto its bit pattern: -16777216 becomes 0xFF000000, and 4294901760 becomes 0xFFFF0000.
    // Text without a leading number reads as 0.
    v = std::clamp<long long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
    return CColor::FromArgb(static_cast<uint32_t>(v));
}

CVector2 ParsePointF(const std::string& text) {
    float xy[2] = {0, 0};
    ReadFloats(text.c_str(), xy, 2);
    return CVector2(xy[0], xy[1]);
}

// ---------------------------------------------------------------- groups

CSettingsGroup::CSettingsGroup(const InternedName& name) : m_Name(name) {}

CSettingsGroup::~CSettingsGroup() {
    // The attribute texts and the children are released next: their cache
    // misses overlap when fetched ahead, the children's texts level by level.
    for (const Attribute& a : m_Attributes) a.value.PrefetchForRelease();
    // Two passes on purpose: the second reads each child to find its attribute array, so the child
    // itself has to be on its way already.
    for (const auto& child : m_Children) __builtin_prefetch(child.get(), 1);
    for (const auto& child : m_Children) __builtin_prefetch(child->m_Attributes.data(), 1);
    for (auto& child : m_Children) {
        // A child held elsewhere outlives this group, and its back pointer would dangle. The test
        // spares a child that has since been added to another group, whose link must stay.
        if (child->m_Parent == this) child->m_Parent = nullptr;
        for (const Attribute& a : child->m_Attributes) a.value.PrefetchForRelease();
    }
}

// Allocated once and never deleted, so pointers to it stay valid even while other static objects
// are destroyed at exit.
CSettingsGroup* CSettingsGroup::GetEmptyGroup() {
    static CSettingsGroup* empty = new CSettingsGroup();
    return empty;
}

// AddChild, AddAttribute, CopyTo and MergeFromFiles ask this before changing anything. The empty
// group is one shared object, so an edit let through would show up for every other holder of it.
bool CSettingsGroup::RefusesEdits(const char* what) const {
    if (!IsEmptyGroup()) return false;
    CLog::Instance().Print("core", kLogWarning, "CSettingsGroup::%s on the empty group ignored", what);
    return true;
}

// Counts direct children only; an empty name counts them all, whatever they are called.
int CSettingsGroup::CountChildren(const CFixedString& name) const {
    if (name.IsEmpty()) return static_cast<int>(m_Children.size());
    int n = 0;
    for (const auto& child : m_Children)
        if (child->m_Name.Equals(name)) ++n;
    return n;
}

// Searches depth first, so a recursive call may prefer a deep match to a direct child. With
// children A and x, where A holds another x, the recursive search returns the one inside A and the
// plain search returns the direct one. The result is borrowed from the tree.
CSettingsGroup* CSettingsGroup::FindChild(const CFixedString& name, bool recursive) const {
    for (const auto& child : m_Children) {
        if (child->m_Name.Equals(name)) return child.get();
        if (recursive)
            if (CSettingsGroup* found = child->FindChild(name, true)) return found;
    }
    return nullptr;
}

CSettingsGroup* CSettingsGroup::GetChild(const CFixedString& name, bool recursive) const {
    return Empty(FindChild(name, recursive));
}

// Recursion goes only through keyed children: a keyed group below an unkeyed one is not found from
// here. Skipping groups without children loses nothing, since AddChild puts every keyed child in
// m_Children as well. Several children may share a key, and the first in order wins.
CSettingsGroup* CSettingsGroup::FindNamedChild(const CFixedString& key, bool recursive) const {
    for (const auto& entry : m_NamedChildren) {
        if (entry.key.Equals(key)) return entry.group.get();
        if (recursive && !entry.group->m_Children.empty())
            if (CSettingsGroup* found = entry.group->FindNamedChild(key, true)) return found;
    }
    return nullptr;
}

CSettingsGroup* CSettingsGroup::GetNamedChild(const CFixedString& key, bool recursive) const {
    return Empty(FindNamedChild(key, recursive));
}

// The value must match exactly as text, so "1" does not find "01". A child with the right name but
// another value is still searched below when recursive is set.
CSettingsGroup* CSettingsGroup::FindChildByAttribute(const CFixedString& element, const CFixedString& attribute,
                                                     std::string_view value, bool recursive) const {
    for (const auto& child : m_Children) {
        if (child->m_Name.Equals(element)) {
            const CSettingsRefCountedConstString* v = child->FindAttribute(attribute);
            if (v && v->GetString() == value) return child.get();
        }
        if (recursive)
            if (CSettingsGroup* found = child->FindChildByAttribute(element, attribute, value, true)) return found;
    }
    return nullptr;
}

CSettingsGroup* CSettingsGroup::GetChildByAttribute(const CFixedString& element, const CFixedString& attribute,
                                                    std::string_view value, bool recursive) const {
    return Empty(FindChildByAttribute(element, attribute, value, recursive));
}

CSettingsGroup* CSettingsGroup::GetFirstChild() const {
    return m_Children.empty() ? nullptr : m_Children.front().get();
}

CSettingsGroup* CSettingsGroup::GetFirstChildOrEmpty() const { return Empty(GetFirstChild()); }

// Finds its own place by scanning the parent's list, so walking n children this way takes on the
// order of n squared steps; looping over GetChildren avoids that. A group without a parent or with
// an empty name ends the walk.
CSettingsGroup* CSettingsGroup::GetNextSibling() const {
    if (!m_Parent || m_Name.IsEmpty()) return nullptr;
    const auto& list = m_Parent->m_Children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i + 1 < list.size() ? list[i + 1].get() : nullptr;
    return nullptr;
}

CSettingsGroup* CSettingsGroup::GetNextSiblingOrEmpty() const { return Empty(GetNextSibling()); }

// Turns a borrowed pointer into an owning one, for a caller that keeps the child beyond the life
// of this tree. Only direct children are found; others give an empty pointer.
CSettingsGroupPtr CSettingsGroup::GetChildPtr(const CSettingsGroup* child) const {
    for (const auto& c : m_Children)
        if (c.get() == child) return c;
    return {};
}

// Binary search over the order that AddAttribute keeps. Where a name occurs more than once, the
// result is whichever entry a probe meets first: with x, x, x the first probe is at index 1 and
// returns the second.
const CSettingsRefCountedConstString* CSettingsGroup::FindAttribute(const CFixedString& name) const {
    int count = static_cast<int>(m_Attributes.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const Attribute& a = m_Attributes[mid];
        if (a.name.Equals(name)) return &a.value;
        if (a.name.Get().CompareString(name) > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // The range is empty; lo may stand one past the last entry.
    if (lo < count && m_Attributes[lo].name.Equals(name)) return &m_Attributes[lo].value;
    return nullptr;
}

// A missing attribute and one with empty text look the same here; FindAttribute or the Query
// methods tell them apart. The reference for a missing one is to a static string and stays valid.
const std::string& CSettingsGroup::GetAttribute(const CFixedString& name) const {
    static const std::string empty;
    const CSettingsRefCountedConstString* v = FindAttribute(name);
    return v ? v->GetString() : empty;
}

const InternedName& CSettingsGroup::GetAttributeName(int index) const {
    static const InternedName empty;
    return index >= 0 && index < GetAttributeCount() ? m_Attributes[index].name : empty;
}

const std::string& CSettingsGroup::GetAttributeValue(int index) const {
    static const std::string empty;
    return index >= 0 && index < GetAttributeCount() ? m_Attributes[index].value.GetString() : empty;
}

bool CSettingsGroup::GetBool(const CFixedString& name) const { return IsTrueText(GetAttribute(name)); }
int CSettingsGroup::GetInt(const CFixedString& name) const { return TextToInt(GetAttribute(name)); }
unsigned CSettingsGroup::GetUInt(const CFixedString& name) const { return TextToUInt(GetAttribute(name)); }
float CSettingsGroup::GetFloat(const CFixedString& name) const { return TextToFloat(GetAttribute(name)); }
std::string CSettingsGroup::GetString(const CFixedString& name) const { return GetAttribute(name); }
std::u16string CSettingsGroup::GetWString(const CFixedString& name) const { return AnsiToWide(GetAttribute(name)); }
CColor CSettingsGroup::GetColor(const CFixedString& name) const { return ParseColor(GetAttribute(name)); }

// Fields that are missing or unreadable stay 0 and nothing throws, unlike GetInt: "10" gives (10,
// 0). GetRect works the same way with four fields.
CPoint CSettingsGroup::GetPoint(const CFixedString& name) const {
    long long v[2] = {0, 0};
    ReadInts(GetAttribute(name).c_str(), kIntMin, kIntMax, v, 2);
    return CPoint(static_cast<int>(v[0]), static_cast<int>(v[1]));
}

CRect CSettingsGroup::GetRect(const CFixedString& name) const {
    long long v[4] = {0, 0, 0, 0};
    ReadInts(GetAttribute(name).c_str(), kIntMin, kIntMax, v, 4);
    return CRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
}

CVector2 CSettingsGroup::GetPointF(const CFixedString& name) const { return ParsePointF(GetAttribute(name)); }

namespace {
// A missing attribute leaves out untouched, so callers can preset a default. One that is present
// but empty counts as found and is converted, to 0 for the numbers. A conversion that throws does
// so before out is assigned.
template <class T, class Get>
bool QueryValue(const CSettingsGroup& g, const CFixedString& name, T& out, Get get) {
    const CSettingsRefCountedConstString* v = g.FindAttribute(name);
    if (!v) return false;
    out = get(v->GetString());
    return true;
}
}  // namespace

bool CSettingsGroup::QueryBool(const CFixedString& name, bool& out) const {
    return QueryValue(*this, name, out, [](const std::string& t) { return IsTrueText(t); });
}
bool CSettingsGroup::QueryInt(const CFixedString& name, int& out) const {
    return QueryValue(*this, name, out, TextToInt);
}
bool CSettingsGroup::QueryUInt(const CFixedString& name, unsigned& out) const {
    return QueryValue(*this, name, out, TextToUInt);
}
bool CSettingsGroup::QueryFloat(const CFixedString& name, float& out) const {
    return QueryValue(*this, name, out, TextToFloat);
}
bool CSettingsGroup::QueryColor(const CFixedString& name, CColor& out) const {
    return QueryValue(*this, name, out, ParseColor);
}
bool CSettingsGroup::QueryWString(const CFixedString& name, std::u16string& out) const {
    return QueryValue(*this, name, out, [](const std::string& t) { return AnsiToWide(t); });
}
// Unlike the other Query methods this one overwrites out even when the attribute is missing,
// leaving it empty, so a preset default does not survive.
bool CSettingsGroup::QueryFixedString(const CFixedString& name, CFixedStringBase<char>& out) const {
    const CSettingsRefCountedConstString* v = FindAttribute(name);
    out.Assign(v ? std::string_view(v->GetString()) : std::string_view());
    return v != nullptr;
}

// Copies the pointer and moves the copy on, so the caller's own pointer stays set.
void CSettingsGroup::AddChild(const CSettingsGroupPtr& child, const InternedName& key) {
    AddChild(CSettingsGroupPtr(child), key);
}

void CSettingsGroup::AddChild(CSettingsGroupPtr&& child, const InternedName& key) {
    // Refusing the group itself prevents a shared pointer cycle that would keep it alive for good.
    if (!child || child.get() == this || RefusesEdits("AddChild")) return;
    // The link names the latest parent only. A child already in another group stays in that
    // group's list too, but its GetNextSibling now walks this one.
    child->m_Parent = this;
    // Must come before the move below, which empties child; the keyed entry takes its own shared
    // reference.
    if (!key.IsEmpty()) m_NamedChildren.push_back({key, child});
    if (m_Children.empty()) m_Children.reserve(4);  // one allocation for most groups
    m_Children.push_back(std::move(child));
}

void CSettingsGroup::AddAttribute(const InternedName& name, std::string_view value) {
    // Checked before the value object is built, so a refused edit does no work on the text.
    if (RefusesEdits("AddAttribute")) return;
    AddAttribute(name, CSettingsRefCountedConstString(value));
}

void CSettingsGroup::AddAttribute(const InternedName& name, CSettingsRefCountedConstString&& value) {
    if (RefusesEdits("AddAttribute")) return;
    // Attributes often arrive in name order; a later same-named one goes last.
    if (m_Attributes.empty()) m_Attributes.reserve(4);  // one allocation for most elements
    // Appending on equality keeps same-named attributes in the order they came, as the upper_bound
    // below does for late arrivals. With a, c, c stored, a new b goes to index 1 and a new c to
    // the end. FindAttribute depends on this sorting.
    if (m_Attributes.empty() || name.Compare(m_Attributes.back().name) >= 0) {
        m_Attributes.push_back(Attribute{name, std::move(value)});
        return;
    }
    auto pos = std::upper_bound(m_Attributes.begin(), m_Attributes.end(), name,
                                [](const InternedName& n, const Attribute& a) { return n.Compare(a.name) < 0; });
    m_Attributes.insert(pos, Attribute{name, std::move(value)});
}

void CSettingsGroup::RemoveChild(const CSettingsGroup* child) {
    auto it = std::find_if(m_Children.begin(), m_Children.end(),
                           [child](const CSettingsGroupPtr& c) { return c.get() == child; });
    if (it == m_Children.end()) return;
    // The keyed entry holds a reference of its own; left behind, it would keep the removed group
    // alive and still findable by key.
    auto named = std::find_if(m_NamedChildren.begin(), m_NamedChildren.end(),
                              [child](const NamedChild& n) { return n.group.get() == child; });
    if (named != m_NamedChildren.end()) m_NamedChildren.erase(named);
    CSettingsGroupPtr keep = *it;  // the child may die with its last holder below
    keep->m_Parent = nullptr;
    m_Children.erase(it);
}

// Makes a deep copy in which the name and attributes replace those of target, while the children
// are appended after any it already has. Use a fresh group as target for an exact copy.
void CSettingsGroup::CopyTo(CSettingsGroup& target) const {
    if (&target == this || target.RefusesEdits("CopyTo")) return;
    target.m_Name = m_Name;
    // A snapshot: target may be one of our own descendants.
    std::vector<CSettingsGroupPtr> children = m_Children;
    std::vector<NamedChild> named = m_NamedChildren;
    for (const auto& child : children) {
        // The key is kept in the parent's keyed list and not in the child, so it has to be looked
        // up there for each child; an unkeyed child gets an empty one.
        InternedName key;
        for (const auto& n : named)
            if (n.group == child) {
                key = n.key;
                break;
            }
        auto copy = boost::make_shared<CSettingsGroup>();
        child->CopyTo(*copy);
        target.AddChild(copy, key);
    }
    target.m_Attributes = m_Attributes;
}

// Only one mask supplies files, since LoadXmlFiles turns to its second argument when the first
// finds none; secondFirst merely swaps which is tried first. The new group is added even when
// nothing matches, and the returned pointer is owned by this group.
CSettingsGroup* CSettingsGroup::MergeFromFiles(const char16_t* firstMask, const char16_t* secondMask,
                                               const InternedName& groupName, const CFixedString& element,
                                               bool secondFirst) {
    if (RefusesEdits("MergeFromFiles")) return this;
    CSettings files;
    if (secondFirst)
        files.LoadXmlFiles(secondMask, firstMask);
    else
        files.LoadXmlFiles(firstMask, secondMask);
    auto merged = boost::make_shared<CSettingsGroup>(groupName);
    // Being an lvalue, merged takes the copying overload and so stays usable in the loop and the
    // return below.
    AddChild(merged);
    for (const auto& top : files.GetChildren()) {
        if (!top->GetName().Equals(element)) continue;
        // The matching top element itself is dropped and its children from all files end up side
        // by side in merged. They are added without a key, though keys deeper inside them survive
        // through CopyTo.
        for (const auto& child : top->GetChildren()) {
            auto copy = boost::make_shared<CSettingsGroup>();
            child->CopyTo(*copy);
            merged->AddChild(copy);
        }
    }
    return merged.get();
}

// ---------------------------------------------------------------- documents

// Attributes are stored in batches that span start tags, so that their
// lookups in the text store overlap their cache misses: a value's table slot
// is fetched ahead when it is read, its entry when the batch is full. Groups
// get their attributes only in the parse's order, and all of them before
// ParseXml returns. A value decoded from references lives only during its
// callback: it and those before it are stored at once.
struct SettingsParseState {
    static constexpr int kBatch = 64;
    SettingsParseState(CSettings* d, const char* text, size_t length) : doc(d), begin(text), end(text + length) {}
    CSettings* doc;
    const char* begin;
    const char* end;
    int count = 0;
    CSettingsGroup* groups[kBatch];
    InternedName names[kBatch];
    std::string_view values[kBatch];
    uint32_t hashes[kBatch];

    void Flush() {
        // All entries are requested before the first one is used, so the waits overlap instead of
        // adding up.
        for (int i = 0; i < count; ++i) CSettingsRefCountedConstString::PrefetchEntry(values[i], hashes[i]);
        for (int i = 0; i < count;) {
            // A group's attributes in one allocation, also for a tag with many.
            int run = i + 1;
            while (run < count && groups[run] == groups[i]) ++run;
            std::vector<CSettingsGroup::Attribute>& list = groups[i]->m_Attributes;
            // Counts what the group already has, because one tag can span two batches. A tag with
            // 70 attributes that starts a batch stores 64 first, then reserves for 70 when the
            // other 6 follow.
            const size_t need = list.size() + size_t(run - i);
            if (need > list.capacity()) list.reserve(std::max<size_t>(need, 4));
            for (; i < run; ++i) groups[i]->AddAttribute(names[i], CSettingsRefCountedConstString(values[i], hashes[i]));
        }
        count = 0;
    }
    void Add(CSettingsGroup* to, const InternedName& name, std::string_view value) {
        // A view into the parsed text stays valid until ParseXml returns and may wait in the
        // batch; one from outside that range may not. Flushing first keeps same-named attributes
        // in document order.
        if (value.data() < begin || value.data() + value.size() > end) {
            if (count) Flush();
            to->AddAttribute(name, value);
            return;
        }
        if (count == kBatch) Flush();
        groups[count] = to;
        names[count] = name;
        values[count] = value;
        hashes[count] = CSettingsRefCountedConstString::PrefetchSlot(value);
        ++count;
    }
};

namespace {

// Frame words: user[0] the group made for the element (null for a
// named_object), user[1] a named_object's pending name (an interned name).
void OnElementStart(void* user, XmlParseFrame* frames, int depth) {
    auto* doc = static_cast<SettingsParseState*>(user)->doc;
    XmlParseFrame& f = frames[depth];
    // A named_object makes no group of its own; its name becomes the key of the elements inside
    // it. For a root holding a named_object with name "ok" around a button, the button becomes a
    // direct child of root under the key "ok".
    if (IsKeyword(f.Name(), "named_object")) {
        f.user[0] = nullptr;
        f.user[1] = nullptr;
        return;
    }
    auto group = boost::make_shared<CSettingsGroup>(InternedName(f.Name()));
    f.user[0] = group.get();
    // Stays the document for a top element, and also when every enclosing element is a
    // named_object.
    CSettingsGroup* parent = doc;
    InternedName key;
    if (depth > 0) {
        const XmlParseFrame& pf = frames[depth - 1];
        if (pf.user[0]) {
            parent = static_cast<CSettingsGroup*>(pf.user[0]);
        } else {
            key = InternedName::FromInterned(static_cast<const CStoredName*>(pf.user[1]));
            // Looks past nested named_objects for the nearest real group. The key was taken from
            // the innermost one, so the outer names have no effect.
            for (int d = depth - 2; d >= 0; --d) {
                if (frames[d].user[0]) {
                    parent = static_cast<CSettingsGroup*>(frames[d].user[0]);
                    break;
                }
            }
        }
    }
    // The parent now owns the group, which keeps the raw pointer in user[0] valid for the
    // attributes and child elements that follow.
    parent->AddChild(std::move(group), key);
}

void OnAttribute(void* user, XmlParseFrame* frames, int depth, const XmlSlice* name, const XmlSlice* value, bool) {
    XmlParseFrame& f = frames[depth];
    if (f.user[0]) {
        static_cast<SettingsParseState*>(user)->Add(static_cast<CSettingsGroup*>(f.user[0]), InternedName(name->View()),
                                            value->View());
    } else if (IsKeyword(name->View(), "name")) {
        // The name is interned because the frame keeps only a pointer, while the value's view may
        // end with this callback. Other attributes of a named_object are ignored.
        f.user[1] = const_cast<CStoredName*>(InternName(value->View()));
    }
}

}  // namespace

CSettings::CSettings() = default;
CSettings::~CSettings() = default;

bool CSettings::ParseXml(const char* text, size_t length) {
    // Remembers what earlier calls left, since documents add up in one CSettings: a refused one is
    // taken back to this count and those before it stay.
    size_t before = GetChildren().size();
    size_t offset = 0;
    SettingsParseState state(this, text, length);
    XmlParseStatus status =
        SaxParseXmlStatus(text, length, &state, OnElementStart, OnAttribute, nullptr, nullptr, nullptr, &offset);
    // Also after a refusal: a start tag cut off keeps the attributes read before it.
    if (state.count) state.Flush();
    // The batch is empty by now, as it must be before the removal below: it refers to groups by
    // raw pointers, and those groups may be destroyed there.
    if (status == XmlParseStatus::Ok) return true;
    // Nothing of a refused document stays.
    while (GetChildren().size() > before) RemoveChild(GetChildren().back().get());
    // A text without a prolog is refused without a message here; LoadXml still logs the failure
    // with the file's path.
    if (status != XmlParseStatus::NoProlog)
        CLog::Instance().Print("core", kLogError, "CSettings::ParseXml: %s at byte %zu", XmlParseStatusText(status), offset);
    return false;
}

bool CSettings::LoadXml(const char* path) {
    CLog::Instance().Print("core", kLogDetail, "CSettings::LoadXml loading %s", path);
    uint32_t size = 0;
    CGamePack& pack = CGamePack::Instance();
    const uint8_t* data = path ? pack.LoadFile(path, &size) : nullptr;
    bool ok = false;
    if (data) {
        ok = ParseXml(reinterpret_cast<const char*>(data), size);
        // Not before ParseXml is done, because batched attribute values point into these bytes
        // until its flush.
        pack.FreeFile(data);
    }
    if (!ok) CLog::Instance().Print("core", kLogError, "CSettings::LoadXml failed on file %s", path ? path : "");
    return ok;
}

bool CSettings::LoadXml(const char16_t* path) {
    const char16_t* shown = path ? path : u"";
    CLog::Instance().PrintW("core", kLogDetail, u"CSettings::LoadXml loading %ls", shown);
    bool ok = false;
    // Reads through a file mapping and does not ask the pack, unlike the narrow overload. A null
    // or empty path counts as a failed load and is logged as one.
    if (path && *path) {
        std::u16string absolute = MakeAbsolutePath(path);
        uint32_t size = 0;
        const void* view = MapFileW(absolute.c_str(), &size);
        if (view) {
            ok = ParseXml(static_cast<const char*>(view), size);
            UnmapFile(view);
        }
    }
    if (!ok) CLog::Instance().PrintW("core", kLogError, u"CSettings::LoadXml failed on file %ls", shown);
    return ok;
}

int CSettings::LoadXmlFiles(const char16_t* firstMask, const char16_t* secondMask) {
    std::vector<std::u16string> files;
    if (firstMask) EnumerateFiles(files, firstMask);
    // The second mask is a fallback, tried only when the first is null or matches nothing; the two
    // are not combined.
    if (files.empty() && secondMask) EnumerateFiles(files, secondMask);
    // The narrow overload loads each file, so the bytes come through the pack's LoadFile. A file
    // that fails is logged and the rest still load, and the result counts the files found, not
    // those parsed.
    for (const auto& file : files) LoadXml(WideToAnsi(file).c_str());
    return static_cast<int>(files.size());
}

}  // namespace kw::core
