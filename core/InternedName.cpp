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
    auto it = m_Names.find(name.View());
    if (it != m_Names.end()) return *it;
    return Store(name);
}

const CStoredName* CNameTable::Intern(std::string_view name) {
    // Long texts are cut, texts with a zero byte go as the fixed string holds them.
    if (name.size() >= CFixedString::kCapacity || (!name.empty() && std::memchr(name.data(), 0, name.size())))
        return Intern(CFixedString(name));
    auto it = m_Names.find(name);
    if (it != m_Names.end()) return *it;
    return Store(CFixedString(name));
}

const CStoredName* CNameTable::Store(const CStoredName& name) {
    size_t n = name.GetLength() ? name.GetLength() : 1;
    void* bytes = AllocFromPool(n + 9);
    if (!bytes) bytes = ::operator new(n + 9);  // never freed, like the pool
    auto* stored = new (bytes) CPooledName(static_cast<uint16_t>(n + 1));
    stored->CopyFromInterned(name);
    m_Names.insert(stored);
    return stored;
}

const CStoredName* InternName(const CFixedString& name) { return CNameTable::Instance().Intern(name); }

const CStoredName* InternName(std::string_view name) { return CNameTable::Instance().Intern(name); }

InternedName::InternedName() {
    static const CStoredName* empty = InternName(std::string_view());
    m_Name = empty;
}

}  // namespace kw::core
