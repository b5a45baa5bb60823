/*
 * Fills a tree of declaration groups with the fonts listed in an XML document. Load passes a
 * file's bytes to Parse, which picks the target group and runs the SAX parser over three
 * callbacks. These share a ParseState and keep the open element's group, kind and index in its
 * frame's user slots, so attributes reach the right object. A font is appended when its element
 * starts, filled by its attributes, and taken out again at the end of the start tag if a name is
 * too long or its id was already seen.
 */
#include "graphics/FontDeclarations.h"

#include "core/GamePack.h"
#include "core/Keyword.h"
#include "core/Log.h"
#include "core/XmlParser.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace kw::core {

namespace {

constexpr size_t kMaxNameLength = CFixedString::kCapacity - 1;

// Without case, over the length of the name as given.
bool AttributeIs(std::string_view name, const char* keyword) {
    return !name.empty() && kw::core::AbbreviatesKeyword(name, keyword);
}
// Without case and of exactly the keyword's length.
bool ElementIs(std::string_view name, const char* keyword) {
    return kw::core::IsKeyword(name, keyword);
}

// Held in user[1] of a frame. An element that OnElementStart does not recognise leaves the slot
// alone, so it must start out null to read as kNoNode.
enum NodeKind : uintptr_t { kNoNode = 0, kGroupNode = 1, kFontNode = 2 };

// Lives for one Parse call, so repeated ids are noticed within a document but not between two. The
// set compares interned name pointers, not text.
struct ParseState {
    DeclarationGroup* target = nullptr;
    bool isGroup = true;
    std::set<const CStoredName*> seen;
};

NodeKind KindOf(const XmlParseFrame& f) { return static_cast<NodeKind>(reinterpret_cast<uintptr_t>(f.user[1])); }
DeclarationGroup* GroupOf(const XmlParseFrame& f) { return static_cast<DeclarationGroup*>(f.user[0]); }
// A font node keeps its group and its index there (the array may move).
FontDeclaration* FontOf(const XmlParseFrame& f) {
    return &GroupOf(f)->m_Declarations[reinterpret_cast<uintptr_t>(f.user[2])];
}

void OnElementStart(void* user, XmlParseFrame* frames, int depth) {
    auto* st = static_cast<ParseState*>(user);
    XmlParseFrame& f = frames[depth];
    // The outermost element stands for the target group whatever its name is.
    if (depth == 0) {
        f.user[0] = st->target;
        f.user[1] = reinterpret_cast<void*>(uintptr_t(kGroupNode));
        st->isGroup = true;
        return;
    }
    const XmlParseFrame& parent = frames[depth - 1];
    // Anything inside a font or an unknown element is skipped, as is a whole unknown subtree,
    // since its frames never become groups.
    if (KindOf(parent) != kGroupNode) return;
    DeclarationGroup* p = GroupOf(parent);
    if (ElementIs(f.Name(), "group")) {
        p->m_Children.emplace_back();
        // A plain pointer is enough here: a sibling can be added to the parent only after this
        // element has closed.
        f.user[0] = &p->m_Children.back();
        f.user[1] = reinterpret_cast<void*>(uintptr_t(kGroupNode));
        st->isGroup = true;
    } else if (ElementIs(f.Name(), "font")) {
        p->m_Declarations.emplace_back();
        // The group's own attributes precede its content, so its flags are already set when a font
        // copies them.
        p->m_Declarations.back().m_Flags = p->m_Flags;
        f.user[0] = p;
        f.user[1] = reinterpret_cast<void*>(uintptr_t(kFontNode));
        f.user[2] = reinterpret_cast<void*>(uintptr_t(p->m_Declarations.size() - 1));
        st->isGroup = false;
    }
}

void OnAttribute(void* user, XmlParseFrame* frames, int depth, const XmlSlice* name, const XmlSlice* value, bool) {
    auto* st = static_cast<ParseState*>(user);
    const XmlParseFrame& f = frames[depth];
    NodeKind kind = KindOf(f);
    if (kind == kNoNode) return;
    if (st->isGroup) {
        DeclarationGroup* g = GroupOf(f);
        if (AttributeIs(name->View(), "id")) g->m_Id = InternedName(value->View());
        else if (AttributeIs(name->View(), "flags")) g->m_Flags = ParseDeclarationFlags(value->View());
        return;
    }
    if (kind == kFontNode) FontOf(f)->ParseAttribute(name->View(), value->View());
}

void OnStartTagEnd(void* user, XmlParseFrame* frames, int depth) {
    auto* st = static_cast<ParseState*>(user);
    const XmlParseFrame& f = frames[depth];
    if (KindOf(f) != kFontNode || st->isGroup) return;
    FontDeclaration* decl = FontOf(f);
    decl->Finish();
    DeclarationGroup* g = GroupOf(f);
    // Tested before the id is recorded, so an id dropped for its long image name stays free for a
    // later font. pop_back removes the right entry because this font is still the last in its
    // group.
    if (decl->m_TooLong) {
        CLog::Instance().Print("resdecl", kLogWarning, "Resource declaration \"%.*s\" has a name longer than %zu characters.",
                               int(decl->m_Id.GetLength()), decl->m_Id.c_str(), kMaxNameLength);
        g->m_Declarations.pop_back();
        return;
    }
    // The first declaration of an id wins; insert reports false for a later one.
    if (!st->seen.insert(decl->m_Id.GetPointer()).second) {
        CLog::Instance().Print("resdecl", kLogWarning, "Resource declaration \"%s\" already loaded.", decl->m_Id.c_str());
        g->m_Declarations.pop_back();
    }
}

}  // namespace

void FontDeclaration::ParseAttribute(std::string_view name, std::string_view value) {
    if (AttributeIs(name, "id")) {
        // Accumulated with |=, so a short image name cannot clear the mark left by a long id.
        m_TooLong |= value.size() > kMaxNameLength;
        m_Id = InternedName(value);
    } else if (AttributeIs(name, "image")) {
        m_TooLong |= value.size() > kMaxNameLength;
        m_Image = InternedName(value);
    } else if (AttributeIs(name, "file")) {
        m_File.assign(value);
        for (char& c : m_File)
            if (c == '\\') c = '/';
    } else if (AttributeIs(name, "color")) {
        std::string text(value);
        // The colour is a signed decimal whose bits are the ARGB value: "-1" gives 0xFFFFFFFF and
        // "-16777216" gives 0xFF000000.
        m_Color = CColor::FromArgb(static_cast<uint32_t>(std::atoi(text.c_str())));
    }
}

// Flags are left out, so declarations that differ only in them compare equal.
bool FontDeclaration::operator==(const FontDeclaration& other) const {
    return m_Id == other.m_Id && m_Image == other.m_Image && m_File == other.m_File &&
           m_Color.ToArgb() == other.m_Color.ToArgb();
}

// Looks at all direct children before descending, so a near match beats a deeper one. The group
// itself is not tested.
DeclarationGroup* DeclarationGroup::FindGroup(std::string_view id, bool recursive) {
    for (DeclarationGroup& child : m_Children)
        if (child.m_Id.View() == id) return &child;
    if (recursive)
        for (DeclarationGroup& child : m_Children)
            if (DeclarationGroup* found = child.FindGroup(id, true)) return found;
    return nullptr;
}

uint32_t ParseDeclarationFlags(std::string_view) { return 0; }

bool FontDeclarations::Load(const char* path, const char* groupName) {
    CGamePack& files = CGamePack::Instance();
    uint32_t size = 0;
    const uint8_t* data = files.LoadFile(path, &size);
    if (!data) return false;
    bool ok = Parse(reinterpret_cast<const char*>(data), size, groupName);
    // Released whether or not Parse succeeded, so nothing kept in the tree may point into the
    // buffer.
    files.FreeFile(data);
    if (!ok) CLog::Instance().Print("resdecl", kw::core::kLogError, "Cannot parse the font declarations in \"%s\"", path);
    return ok;
}

// A named group is sought only directly below the root and reused if found, so a second document
// with the same name adds to it. Without a name the root is filled. Declarations read before a
// parse error stay.
bool FontDeclarations::Parse(const char* text, size_t length, const char* groupName) {
    ParseState st;
    st.target = &m_Root;
    const bool named = groupName && *groupName;
    if (named) {
        st.target = m_Root.FindGroup(groupName, false);
        if (!st.target) {
            m_Root.m_Children.emplace_back();
            st.target = &m_Root.m_Children.back();
            st.target->m_Id = InternedName(groupName);
        }
    }
    bool ok = SaxParseXml(text, length, &st, &OnElementStart, &OnAttribute, &OnStartTagEnd, nullptr, nullptr);
    // The document's outermost element may carry an id that overwrote the name; restoring it lets
    // the next call find the group again.
    if (named) st.target->m_Id = InternedName(groupName);
    return ok;
}

}  // namespace kw::core
