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

namespace {
uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
uint32_t Load4(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
}  // namespace

uint32_t CNameTable::HashText(std::string_view text) {
    // Eight bytes a step; the tail as overlapping whole loads (no byte
    // copies); a final mix so that the low bits spread.
    const char* p = text.data();
    const size_t n = text.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    if (n >= 8) {
        const char* last = p + n - 8;
        for (; p < last; p += 8) {
            h = (h ^ Load8(p)) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        h = (h ^ Load8(last)) * 0x100000001B3ull;
    } else if (n >= 4) {
        h = (h ^ (Load4(p) | uint64_t(Load4(p + n - 4)) << 32)) * 0x100000001B3ull;
    } else if (n > 0) {
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        h = (h ^ (b[0] | uint64_t(b[n / 2]) << 8 | uint64_t(b[n - 1]) << 16)) * 0x100000001B3ull;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

const CStoredName* CNameTable::Find(std::string_view text, uint32_t hash) const {
    if (m_Slots.empty()) return nullptr;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_Slots[i];
        if (!slot.name) return nullptr;
        if (slot.hash == hash && slot.name->View() == text) return slot.name;
    }
}

void CNameTable::Place(const Slot& slot) {
    const size_t mask = m_Slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_Slots[i].name) i = (i + 1) & mask;
    m_Slots[i] = slot;
}

const CStoredName* CNameTable::Intern(const CStoredName& name) {
    // Names order like C strings: one with a zero inside is the name up to
    // that zero (else it would stand in for that shorter name).
    if (std::strlen(name.c_str()) != name.GetLength()) return Intern(CFixedString(std::string_view(name.c_str())));
    const uint32_t hash = HashText(name.View());
    if (const CStoredName* found = Find(name.View(), hash)) return found;
    return Store(name, hash);
}

const CStoredName* CNameTable::Intern(std::string_view name) {
    const uint32_t hash = HashText(name);
    if (const CStoredName* found = Find(name, hash)) return found;
    // Long texts are cut; a text with a zero byte is the name up to it.
    if (name.size() >= CFixedString::kCapacity || (!name.empty() && std::memchr(name.data(), 0, name.size())))
        return Intern(CFixedString(name));
    return Store(CFixedString(name), hash);
}

const CStoredName* CNameTable::Store(const CStoredName& name, uint32_t hash) {
    if ((m_Count + 1) * 2 > m_Slots.size()) {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(old.empty() ? 256 : old.size() * 2);
        for (const Slot& slot : old)
            if (slot.name) Place(slot);
    }
    size_t n = name.GetLength() ? name.GetLength() : 1;
    void* bytes = AllocFromPool(n + 9);
    if (!bytes) bytes = ::operator new(n + 9);  // never freed, like the pool
    auto* stored = new (bytes) CPooledName(static_cast<uint16_t>(n + 1));
    stored->CopyFromInterned(name);
    Place(Slot{hash, stored});
    ++m_Count;
    return stored;
}

const CStoredName* InternName(const CFixedString& name) { return CNameTable::Instance().Intern(name); }

const CStoredName* InternName(std::string_view name) { return CNameTable::Instance().Intern(name); }

InternedName::InternedName() {
    static const CStoredName* empty = InternName(std::string_view());
    m_Name = empty;
}

}  // namespace kw::core
