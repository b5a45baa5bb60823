#pragma once
// Names stored once for the whole run (settings element and attribute names,
// font keys, widget names). An InternedName is one pointer to the stored
// copy; equal texts give the same pointer, so handles compare by address.
// Main thread only; stored names are never freed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FixedString.h"

namespace kw::core {

using CStoredName = CFixedStringBase<char>;

class CNameTable {
public:
    // Created on first use, never destroyed.
    static CNameTable& Instance();

    // The stored copy of the name, made and entered on first use. The copy's
    // capacity is length + 1 (at least 2), allocated from the block pool.
    const CStoredName* Intern(const CStoredName& name);
    // The same for a text that fits a CFixedString, without copying it first.
    const CStoredName* Intern(std::string_view name);
    size_t GetCount() const { return m_Count; }
    // The hash of the characters that the name and value stores use.
    static uint32_t HashText(std::string_view text);

private:
    CNameTable() = default;
    // Open addressing with linear probing over the characters' hash.
    struct Slot {
        uint32_t hash = 0;
        const CStoredName* name = nullptr;
    };
    const CStoredName* Find(std::string_view text, uint32_t hash) const;
    const CStoredName* Store(const CStoredName& name, uint32_t hash);
    void Place(const Slot& slot);
    std::vector<Slot> m_Slots;
    size_t m_Count = 0;
};

const CStoredName* InternName(const CFixedString& name);
// Texts longer than a CFixedString holds are cut to 87 characters first.
const CStoredName* InternName(std::string_view name);

class InternedName {
public:
    InternedName();  // the empty name
    InternedName(const CFixedString& name) : m_Name(InternName(name)) {}
    InternedName(std::string_view name) : m_Name(InternName(name)) {}
    InternedName(const char* name) : m_Name(InternName(std::string_view(name ? name : ""))) {}
    // A handle to a pointer that InternName returned (null gives the empty name).
    static InternedName FromInterned(const CStoredName* stored) {
        InternedName n;
        if (stored) n.m_Name = stored;
        return n;
    }

    const CStoredName& Get() const { return *m_Name; }
    const CStoredName* GetPointer() const { return m_Name; }
    const char* c_str() const { return m_Name->c_str(); }
    uint16_t GetLength() const { return m_Name->GetLength(); }
    bool IsEmpty() const { return m_Name->IsEmpty(); }
    std::string_view View() const { return m_Name->View(); }
    std::string str() const { return std::string(View()); }
    operator CFixedString() const { return CFixedString(View()); }

    // Length, cached hash, then characters.
    bool Equals(const CStoredName& other) const { return m_Name->Equals(other); }
    int Compare(const InternedName& other) const { return m_Name->CompareString(*other.m_Name); }

    bool operator==(const InternedName& other) const { return m_Name == other.m_Name; }
    bool operator!=(const InternedName& other) const { return m_Name != other.m_Name; }
    bool operator==(const CStoredName& other) const { return m_Name->Equals(other); }
    bool operator==(const char* text) const { return m_Name->Compare(text) == 0; }
    bool operator!=(const char* text) const { return m_Name->Compare(text) != 0; }
    // Text order (as strcmp), not address order.
    bool operator<(const InternedName& other) const { return Compare(other) < 0; }

private:
    const CStoredName* m_Name;
};
static_assert(sizeof(InternedName) == sizeof(void*), "a name handle is one pointer");

}  // namespace kw::core
