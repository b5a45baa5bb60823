#pragma once
// Font declarations ("properties/fonts.xml"): a tree of groups, each holding
// font declarations (id, texture image, properties file, colour) in document
// order. Built once at start-up on the main thread; the font manager walks
// it. Log category "resdecl".

#include "core/Geometry.h"
#include "core/InternedName.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kw::core {

// The base of resource declarations: an id and the enclosing group's flags.
class Declaration {
public:
    InternedName m_Id;
    uint32_t m_Flags = 0;

    virtual void ParseAttribute(std::string_view name, std::string_view value) = 0;
    virtual void Finish() = 0;

protected:
    Declaration() = default;
    Declaration(const Declaration&) = default;
    Declaration& operator=(const Declaration&) = default;
    ~Declaration() = default;
};

class FontDeclaration final : public Declaration {
public:
    InternedName m_Image;
    std::string m_File;  // "/" separators
    CColor m_Color;      // packed 0xAARRGGBB from "color"; white when absent
    // An id or image name longer than a name record holds was given; such a
    // declaration is dropped rather than stored under a cut name.
    bool m_TooLong = false;

    FontDeclaration() = default;
    FontDeclaration(const FontDeclaration&) = default;
    FontDeclaration& operator=(const FontDeclaration&) = default;
    ~FontDeclaration() = default;

    // "id", "image", "file", "color", compared without case over the length
    // of the name as given; others are ignored.
    void ParseAttribute(std::string_view name, std::string_view value) override;
    void Finish() override {}
    bool operator==(const FontDeclaration& other) const;
};

class DeclarationGroup {
public:
    InternedName m_Id;
    uint32_t m_Flags = 0;
    std::list<DeclarationGroup> m_Children;
    std::vector<FontDeclaration> m_Declarations;

    // The first direct child with that id; with recursive, else the first
    // match in each child's subtree in turn (depth first). Null when none.
    DeclarationGroup* FindGroup(std::string_view id, bool recursive);
};

// Group flags in the declaration files: always 0.
uint32_t ParseDeclarationFlags(std::string_view text);

class FontDeclarations {
public:
    FontDeclarations() = default;

    DeclarationGroup& GetRoot() { return m_Root; }
    const DeclarationGroup& GetRoot() const { return m_Root; }
    DeclarationGroup& GetRootGroup() { return m_Root; }

    // Reads the file through the file layer; a missing file changes nothing.
    // False when missing or malformed (logged; what was read before stays).
    bool Load(const char* path, const char* groupName);
    // Into the root, or (with a group name) into the root's child of that id,
    // made when missing. False when the XML parser refuses the text (what
    // was read before stays).
    bool Parse(const char* text, size_t length, const char* groupName);

private:
    DeclarationGroup m_Root;
};

}  // namespace kw::core
