/*
 * Interns text, so that equal texts held by different handles share one counted entry. A handle
 * gets its entry from Intern, which picks a table by text length, searches it by hash and, on a
 * miss, makes the entry in the pool and inserts it. Hold and Release keep the count and the two
 * byte totals in step; an entry whose count falls to 0 is only listed and can still be found until
 * a sweep removes it. Interning takes no reference, so a caller must Hold the entry before it
 * releases another: that release may sweep an entry found with count 0.
 */
#include "core/SettingsString.h"

#include <memory>
#include <new>
#include <vector>

#include "core/InternedName.h"
#include "core/Log.h"

namespace kw::core {

using Entry = CSettingsRefCountedConstString::Entry;

namespace {

uint32_t HashText(std::string_view text) { return CNameTable::HashText(text); }

// Entries come from blocks that are kept, numbered by their place; freed ones
// are reused first.
class EntryPool {
public:
    Entry* Make(std::string_view text, uint32_t hash) {
        if (m_Free.empty()) {
            const uint32_t first = uint32_t(m_Blocks.size() * kBlock);
            m_Blocks.push_back(std::make_unique<Slot[]>(kBlock));
            // Pushed from high to low, so that Make, which pops from the back, hands out a new
            // block from its first slot upwards.
            for (uint32_t i = kBlock; i-- > 0;) m_Free.push_back(first + i);
        }
        const uint32_t index = m_Free.back();
        m_Free.pop_back();
        // Free entries are taken in list order: fetch the one a few makes
        // ahead, whose memory has usually gone cold since it was freed.
        if (m_Free.size() > kAhead) {
            unsigned char* ahead = At(m_Free[m_Free.size() - kAhead])->bytes;
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + sizeof(Entry) - 1, 1);
        }
        Entry* e = new (At(index)->bytes) Entry();
        e->text.assign(text.data(), text.size());
        e->hash = hash;
        e->index = index;
        return e;
    }
    void Free(Entry* e) {
        // The number lives inside the entry, so it is read before the destructor runs.
        const uint32_t index = e->index;
        e->~Entry();
        m_Free.push_back(index);
    }
    Entry* Get(uint32_t index) const { return std::launder(reinterpret_cast<Entry*>(At(index)->bytes)); }

private:
    struct Slot {
        alignas(Entry) unsigned char bytes[sizeof(Entry)];
    };
    static constexpr uint32_t kBlock = 1024;
    static constexpr size_t kAhead = 16;
    // The division picks the block and the remainder the slot: 2500 is slot 452 of block 2. When
    // m_Blocks grows, only the block pointers move, so entries keep their addresses.
    Slot* At(uint32_t index) const { return &m_Blocks[index / kBlock][index % kBlock]; }
    std::vector<std::unique_ptr<Slot[]>> m_Blocks;
    std::vector<uint32_t> m_Free;
};

EntryPool& Pool() {
    static EntryPool* pool = new EntryPool();  // lives until the process ends
    return *pool;
}

}  // namespace

// Open addressing with linear probing; a slot is the entry's hash and its
// pool number plus one (0: free), eight bytes.
class CSettingsRefCountedConstString::Map {
public:
    // Probes from the home slot until it meets the text or a free slot. The loop ends because
    // Insert keeps at least half of the slots free. Comparing the stored hash first avoids loading
    // the entries of most other texts.
    Entry* Find(std::string_view text, uint32_t hash) const {
        if (m_Slots.empty()) return nullptr;
        for (size_t i = hash & m_Mask;; i = (i + 1) & m_Mask) {
            const Slot& slot = m_Slots[i];
            if (!slot.entry) return nullptr;
            if (slot.hash == hash) {
                Entry* e = Pool().Get(slot.entry - 1);
                if (e->text == text) return e;
            }
        }
    }
    void PrefetchSlot(uint32_t hash) const {
        if (!m_Slots.empty()) __builtin_prefetch(&m_Slots[hash & m_Mask]);
    }
    void PrefetchEntry(uint32_t hash) const {
        if (m_Slots.empty()) return;
        // Looks at the home slot only. An entry that probing pushed further along is not
        // prefetched, which costs time but changes no result.
        const Slot& slot = m_Slots[hash & m_Mask];
        if (slot.entry && slot.hash == hash) __builtin_prefetch(Pool().Get(slot.entry - 1));
    }
    void Insert(Entry* e) {
        // Grows before the table would be more than half full: with 64 slots, the 33rd entry
        // doubles it to 128.
        if ((m_Count + 1) * 2 > m_Slots.size()) Grow();
        Place(e->hash, e->index + 1);
        ++m_Count;
    }
    // Backward-shift deletion: no tombstones.
    void Erase(const Entry* e) {
        // The entry must be in this table, or this search does not find its end.
        size_t i = e->hash & m_Mask;
        while (m_Slots[i].entry != e->index + 1) i = (i + 1) & m_Mask;
        for (size_t j = (i + 1) & m_Mask; m_Slots[j].entry; j = (j + 1) & m_Mask) {
            const size_t home = m_Slots[j].hash & m_Mask;
            // Move j into the hole at i when its home is not in (i, j].
            if (((j - home) & m_Mask) >= ((j - i) & m_Mask)) {
                // Filling the hole keeps later entries reachable, since Find stops at the first
                // free slot. With the hole at 5, an entry at 6 whose home is 5 moves down (1 >=
                // 1), but one at 6 whose home is 6 stays (0 >= 1 fails).
                m_Slots[i] = m_Slots[j];
                i = j;
            }
        }
        m_Slots[i] = Slot{};
        --m_Count;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0;
    };
    void Place(uint32_t hash, uint32_t entry) {
        size_t i = hash & m_Mask;
        while (m_Slots[i].entry) i = (i + 1) & m_Mask;
        m_Slots[i] = Slot{hash, entry};
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_Slots);
        // Starts at 64 and doubles, so the size is a power of two and size - 1 works as the mask.
        // The hashes kept in the slots let entries be placed again without loading them.
        m_Slots.resize(old.empty() ? 64 : old.size() * 2);
        m_Mask = m_Slots.size() - 1;
        for (const Slot& slot : old)
            if (slot.entry) Place(slot.hash, slot.entry);
    }

    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};

namespace {

struct Store {
    CSettingsRefCountedConstString::Map maps[CSettingsRefCountedConstString::kMapCount];
    // The size of all stored texts, referenced or not; referencedBytes covers those with a count
    // above 0. Their difference is what a sweep could free.
    uint32_t internedBytes = 0;
    uint32_t referencedBytes = 0;
    // Entries whose count fell to 0 since the last sweep; some may have been
    // taken up again since.
    std::vector<Entry*> awaitingSweep;
};

Store& TheStore() {
    static Store* store = new Store();  // lives until the process ends
    return *store;
}

// Counts the terminator too, so "true" is 5 bytes and the empty text is 1.
uint32_t Footprint(const std::string& text) { return static_cast<uint32_t>(text.size() + 1); }

void AwaitSweep(Store& s, Entry& entry) {
    // An entry that loses its last reference twice between sweeps is listed once. A second listing
    // would make Sweep visit an entry it has already freed.
    if (entry.awaitingSweep) return;
    entry.awaitingSweep = true;
    s.awaitingSweep.push_back(&entry);
}

// Removes every entry whose count is 0: only listed entries can be.
void Sweep(Store& s) {
    std::vector<Entry*> listed;
    listed.swap(s.awaitingSweep);
    // Entries are loaded well ahead, their table slots a little less so.
    constexpr size_t kEntryAhead = 16, kSlotAhead = 8;
    const size_t n = listed.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kEntryAhead < n) __builtin_prefetch(listed[i + kEntryAhead], 1);
        if (i + kSlotAhead < n) {
            const Entry* ahead = listed[i + kSlotAhead];
            CSettingsRefCountedConstString::SelectMap(ahead->text).PrefetchSlot(ahead->hash);
        }
        Entry* entry = listed[i];
        // Cleared before the count is tested, so that an entry taken up again can be listed anew
        // when it next falls to 0.
        entry->awaitingSweep = false;
        if (entry->refs != 0) continue;
        // The footprint and the table lookup both need the text and hash, so the entry goes back
        // to the pool last.
        s.internedBytes -= Footprint(entry->text);
        CSettingsRefCountedConstString::SelectMap(entry->text).Erase(entry);
        Pool().Free(entry);
    }
    listed.clear();
    if (s.awaitingSweep.empty()) s.awaitingSweep.swap(listed);  // keeps the capacity
}

}  // namespace

CSettingsRefCountedConstString::Map& CSettingsRefCountedConstString::SelectMap(std::string_view text) {
    // Lengths 0 to 15 have a table each; 16 and above share the last one.
    size_t index = text.size() < kMapCount - 1 ? text.size() : kMapCount - 1;
    return TheStore().maps[index];
}

Entry* CSettingsRefCountedConstString::Intern(std::string_view text) { return Intern(text, HashText(text)); }

// The hash must be the one HashText gives for this text. With another, later lookups would miss
// the entry and store the text a second time.
Entry* CSettingsRefCountedConstString::Intern(std::string_view text, uint32_t hash) {
    Map& map = SelectMap(text);
    Entry* e = map.Find(text, hash);
    if (!e) {
        Store& s = TheStore();
        e = Pool().Make(text, hash);
        map.Insert(e);
        // Not listed: every caller holds the new entry before any release.
        s.internedBytes += Footprint(e->text);
    }
    return e;
}

CSettingsRefCountedConstString::CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other)
    : m_Entry(other.m_Entry) {
    AddRef();
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(const CSettingsRefCountedConstString& other) {
    if (this == &other) return *this;
    // Hold the new text before releasing the old one: a sweep must not take it.
    Entry* entry = other.m_Entry;
    // Also covers two handles on the same entry: its count goes up before it goes down, so it
    // never touches 0.
    Hold(entry);
    Release();
    m_Entry = entry;
    return *this;
}

CSettingsRefCountedConstString& CSettingsRefCountedConstString::operator=(
    CSettingsRefCountedConstString&& other) noexcept {
    if (this == &other) return *this;
    Entry* entry = other.m_Entry;
    // The reference moves with the pointer. The entry keeps its count above 0 during the release
    // below, so a sweep there leaves it alone.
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

// For constructors only: it overwrites m_Entry without releasing what was there.
void CSettingsRefCountedConstString::Attach(std::string_view text) {
    m_Entry = Intern(text);
    AddRef();
}

void CSettingsRefCountedConstString::Hold(Entry* entry) {
    // The byte total changes only when the count leaves 0, so further handles on the same text add
    // nothing. Null, the uncounted empty text, is skipped.
    if (entry && entry->refs++ == 0) TheStore().referencedBytes += Footprint(entry->text);
}

void CSettingsRefCountedConstString::AddRef() { Hold(m_Entry); }

void CSettingsRefCountedConstString::Release() {
    if (!m_Entry) return;
    Store& s = TheStore();
    Entry* entry = m_Entry;
    // The handle lets go first, because the sweep below may free the entry.
    m_Entry = nullptr;
    if (--entry->refs == 0) {
        s.referencedBytes -= Footprint(entry->text);
        AwaitSweep(s, *entry);
    }
    // Tested on every release of an entry, not just a last one. The percentage is a whole number,
    // so 11 is the least that sweeps: of 10000 bytes, 1050 unreferenced give 10 and stay, 1100
    // give 11 and go. The 64-bit factor keeps the product from overflowing.
    if (s.internedBytes >= 4097 && (s.internedBytes - s.referencedBytes) * 100ull / s.internedBytes > 10) {
        CLog::Instance().Print("core", kLogDetail, "CSettingsRefCountedConstString strings gc start. bytes: %u", s.internedBytes);
        Sweep(s);
        CLog::Instance().Print("core", kLogDetail, "CSettingsRefCountedConstString strings gc end. bytes: %u", s.internedBytes);
    }
}

const std::string& CSettingsRefCountedConstString::GetString() const {
    static const std::string empty;
    return m_Entry ? m_Entry->text : empty;
}

uint32_t CSettingsRefCountedConstString::GetInternedBytes() { return TheStore().internedBytes; }
uint32_t CSettingsRefCountedConstString::GetReferencedBytes() { return TheStore().referencedBytes; }

// Looks the text up without interning it, so asking leaves the store as it was.
uint32_t CSettingsRefCountedConstString::GetRefCount(std::string_view text) {
    const Entry* e = SelectMap(text).Find(text, HashText(text));
    return e ? e->refs : 0;
}

// True also for a text with count 0 that no sweep has removed yet.
bool CSettingsRefCountedConstString::IsInterned(std::string_view text) {
    return SelectMap(text).Find(text, HashText(text)) != nullptr;
}

void CSettingsRefCountedConstString::CollectUnreferenced() { Sweep(TheStore()); }

uint32_t CSettingsRefCountedConstString::PrefetchSlot(std::string_view text) {
    const uint32_t hash = HashText(text);
    SelectMap(text).PrefetchSlot(hash);
    return hash;
}

void CSettingsRefCountedConstString::PrefetchEntry(std::string_view text, uint32_t hash) {
    SelectMap(text).PrefetchEntry(hash);
}

}  // namespace kw::core
