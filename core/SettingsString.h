#pragma once
// Attribute text of the settings tree: one shared immutable copy per distinct
// text in a process-wide store, with a reference count. Texts that lose their
// last reference stay until more than 10 % of a store of at least 4097 bytes
// is unreferenced; the release that finds this sweeps them all.
// Main thread only; the store is unlocked and never destroyed.
//
// The store is 17 hash tables, one per text length 0..15 and one for longer
// texts; entries never move, so a handle is a pointer to its entry. A sweep
// visits only the texts that lost their last reference since the last one.

#include <cstdint>
#include <string>
#include <string_view>

namespace kw::core {

class CSettingsRefCountedConstString {
public:
    // One stored text. Entries never move while they exist.
    struct Entry {
        std::string text;
        uint32_t refs = 0;
        uint32_t hash = 0;
        uint32_t index = 0;          // in the entry pool
        bool awaitingSweep = false;  // listed for the next sweep
    };
    class Map;  // a hash table of entries, one per length class
    static constexpr int kMapCount = 17;  // lengths 0..15, then all longer texts

    CSettingsRefCountedConstString() = default;  // the empty text, not counted
    CSettingsRefCountedConstString(const std::string& text) { Attach(text); }
    CSettingsRefCountedConstString(std::string_view text) { Attach(text); }
    CSettingsRefCountedConstString(const char* text) { Attach(text ? std::string_view(text) : std::string_view()); }
    // The text with the hash PrefetchSlot gave for it: the same as from the text.
    CSettingsRefCountedConstString(std::string_view text, uint32_t hash) {
        m_Entry = Intern(text, hash);
        AddRef();
    }
    CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other);
    // Takes over the reference: counts are untouched.
    CSettingsRefCountedConstString(CSettingsRefCountedConstString&& other) noexcept : m_Entry(other.m_Entry) {
        other.m_Entry = nullptr;
    }
    ~CSettingsRefCountedConstString() { Release(); }

    CSettingsRefCountedConstString& operator=(const CSettingsRefCountedConstString& other);
    CSettingsRefCountedConstString& operator=(CSettingsRefCountedConstString&& other) noexcept;
    CSettingsRefCountedConstString& operator=(const std::string& text) { return Assign(text); }
    CSettingsRefCountedConstString& operator=(std::string_view text) { return Assign(text); }
    CSettingsRefCountedConstString& operator=(const char* text) {
        return Assign(text ? std::string_view(text) : std::string_view());
    }

    // Valid while this handle refers to the text.
    const std::string& GetString() const;

    bool operator==(const CSettingsRefCountedConstString& other) const {
        return m_Entry == other.m_Entry || GetString() == other.GetString();
    }
    bool operator==(std::string_view text) const { return GetString() == text; }
    bool operator<(const CSettingsRefCountedConstString& other) const { return GetString() < other.GetString(); }
    bool operator<(std::string_view text) const { return GetString() < text; }

    // The store, for diagnostics and tests.
    static Map& SelectMap(std::string_view text);
    static uint32_t GetInternedBytes();
    static uint32_t GetReferencedBytes();
    static uint32_t GetRefCount(std::string_view text);  // 0 also when absent
    static bool IsInterned(std::string_view text);
    // Removes every unreferenced text now.
    static void CollectUnreferenced();
    // For a batch of texts about to be stored, so that their cache misses
    // overlap: PrefetchSlot loads the text's table slot and returns its hash;
    // PrefetchEntry, once every slot of the batch is on its way, loads the
    // entry found there. Neither changes anything.
    static uint32_t PrefetchSlot(std::string_view text);
    static void PrefetchEntry(std::string_view text, uint32_t hash);
    // Loads this handle's entry ahead of a release.
    void PrefetchForRelease() const {
        if (m_Entry) __builtin_prefetch(m_Entry, 1);
    }

private:
    static Entry* Intern(std::string_view text);
    static Entry* Intern(std::string_view text, uint32_t hash);
    void Attach(std::string_view text);
    static void Hold(Entry* entry);
    void AddRef();
    void Release();
    CSettingsRefCountedConstString& Assign(std::string_view text);

    Entry* m_Entry = nullptr;  // null: the empty text without an entry
};

}  // namespace kw::core
