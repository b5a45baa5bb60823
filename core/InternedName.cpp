#include "core/InternedName.h"

#include <cstring>
#include <new>

#include "core/BlockPool.h"

namespace kw::core {

namespace {

// A fixed string whose characters follow its header in the pool block.
class CPooledName : public CFixedStringBase<char> {
public:
    explicit CPooledName(uint16_t capacity) : CFixedStringBase<char>(capacity) { Chars()[0] = 0; }
    void CopyFromInterned(const CFixedStringBase<char>& other) {
        AssignN(other.c_str(), other.GetLength());
        m_Hash = other.GetCachedHash();
    }
};
static_assert(sizeof(CPooledName) == 8, "characters follow the 8-byte header");

}  // namespace

CNameTable& CNameTable::Instance() {
    static CNameTable* table = new CNameTable();
    return *table;
}

const CStoredName* CNameTable::Intern(const CStoredName& name) {
    // Names order like C strings: one with a zero inside is the name up to
    // that zero (else it would stand in for that shorter name).
    if (std::strlen(name.c_str()) != name.GetLength()) return Intern(CFixedString(std::string_view(name.c_str())));
    auto it = m_Names.find(&name);
    if (it != m_Names.end()) return *it;
    size_t n = name.GetLength() ? name.GetLength() : 1;
    void* bytes = AllocFromPool(n + 9);
    if (!bytes) bytes = ::operator new(n + 9);  // never freed, like the pool
    auto* stored = new (bytes) CPooledName(static_cast<uint16_t>(n + 1));
    stored->CopyFromInterned(name);
    m_Names.insert(stored);
    return stored;
}

const CStoredName* InternName(const CFixedString& name) { return CNameTable::Instance().Intern(name); }

const CStoredName* InternName(std::string_view name) { return InternName(CFixedString(name)); }

InternedName::InternedName() {
    static const CStoredName* empty = InternName(std::string_view());
    m_Name = empty;
}

}  // namespace kw::core
