#include "core/SettingsString.h"

#include <vector>

#include "core/Log.h"

namespace kw::core {

namespace {

struct Store {
    CSettingsRefCountedConstString::Map maps[CSettingsRefCountedConstString::kMapCount];
    uint32_t internedBytes = 0;
    uint32_t referencedBytes = 0;
    // Entries whose count fell to 0 (or that were made with 0) since the
    // last sweep; some may have been taken up again since.
    std::vector<CSettingsRefCountedConstString::Map::value_type*> awaitingSweep;
};

Store& TheStore() {
    static Store* store = new Store();  // lives until the process ends
    return *store;
}

uint32_t Footprint(const std::string& text) { return static_cast<uint32_t>(text.size() + 1); }

void AwaitSweep(Store& s, CSettingsRefCountedConstString::Map::value_type& entry) {
    if (entry.second.awaitingSweep) return;
    entry.second.awaitingSweep = true;
    s.awaitingSweep.push_back(&entry);
}

// Removes every entry whose count is 0: only listed entries can be.
void Sweep(Store& s) {
    std::vector<CSettingsRefCountedConstString::Map::value_type*> listed;
    listed.swap(s.awaitingSweep);
    for (auto* entry : listed) {
        entry->second.awaitingSweep = false;
        if (entry->second.refs != 0) continue;
        s.internedBytes -= Footprint(entry->first);
        auto& map = CSettingsRefCountedConstString::SelectMap(entry->first);
        map.erase(map.find(std::string_view(entry->first)));
    }
    listed.clear();
    if (s.awaitingSweep.empty()) s.awaitingSweep.swap(listed);  // keeps the capacity
}

}  // namespace

CSettingsRefCountedConstString::Map& CSettingsRefCountedConstString::SelectMap(std::string_view text) {
    size_t index = text.size() < kMapCount - 1 ? text.size() : kMapCount - 1;
    return TheStore().maps[index];
}

CSettingsRefCountedConstString::Entry* CSettingsRefCountedConstString::Intern(std::string_view text) {
    Map& map = SelectMap(text);
    auto it = map.find(text);
    if (it == map.end()) {
        it = map.emplace(std::string(text), Count{}).first;
        Store& s = TheStore();
        s.internedBytes += Footprint(it->first);
        AwaitSweep(s, *it);
    }
    return &*it;
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other)
    : m_Entry(other.m_Entry) {
    AddRef();
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const CSettingsRefCountedConstString& other) {
    if (this == &other) return *this;
    // Hold the new text before releasing the old one: a sweep must not take it.
    Entry* entry = other.m_Entry;
    Hold(entry);
    Release();
    m_Entry = entry;
    return *this;
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(
    CSettingsRefCountedConstString&& other) noexcept {
    if (this == &other) return *this;
    Entry* entry = other.m_Entry;
    other.m_Entry = nullptr;
    Release();
    m_Entry = entry;
    return *this;
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::Assign(std::string_view text) {
    Entry* entry = Intern(text);
    Hold(entry);
    Release();
    m_Entry = entry;
    return *this;
}

void CSettingsRefCountedConstString::Attach(std::string_view text) {
    m_Entry = Intern(text);
    AddRef();
}

void CSettingsRefCountedConstString::Hold(Entry* entry) {
    if (entry && entry->second.refs++ == 0) TheStore().referencedBytes += Footprint(entry->first);
}

void CSettingsRefCountedConstString::AddRef() { Hold(m_Entry); }

void CSettingsRefCountedConstString::Release() {
    if (!m_Entry) return;
    Store& s = TheStore();
    Entry* entry = m_Entry;
    m_Entry = nullptr;
    if (--entry->second.refs == 0) {
        s.referencedBytes -= Footprint(entry->first);
        AwaitSweep(s, *entry);
    }
    if (s.internedBytes >= 4097 && (s.internedBytes - s.referencedBytes) * 100ull / s.internedBytes > 10) {
        CLog::Instance().Print("core", 0, "CSettingsRefCountedConstString strings gc start. bytes: %u", s.internedBytes);
        Sweep(s);
        CLog::Instance().Print("core", 0, "CSettingsRefCountedConstString strings gc end. bytes: %u", s.internedBytes);
    }
}

const std::string& CSettingsRefCountedConstString::GetString() const {
    static const std::string empty;
    return m_Entry ? m_Entry->first : empty;
}

uint32_t CSettingsRefCountedConstString::GetInternedBytes() { return TheStore().internedBytes; }
uint32_t CSettingsRefCountedConstString::GetReferencedBytes() { return TheStore().referencedBytes; }

uint32_t CSettingsRefCountedConstString::GetRefCount(std::string_view text) {
    Map& map = SelectMap(text);
    auto it = map.find(text);
    return it == map.end() ? 0 : it->second.refs;
}

bool CSettingsRefCountedConstString::IsInterned(std::string_view text) {
    Map& map = SelectMap(text);
    return map.find(text) != map.end();
}

void CSettingsRefCountedConstString::CollectUnreferenced() { Sweep(TheStore()); }

}  // namespace kw::core
