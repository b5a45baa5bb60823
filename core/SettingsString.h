#pragma once
// Attribute text of the settings tree: one shared immutable copy per distinct
// text in a process-wide store, with a reference count. Texts that lose their
// last reference stay until more than 10 % of a store of at least 4097 bytes
// is unreferenced; the release that finds this sweeps them all.
// Main thread only; the store is unlocked and never destroyed.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kw::core {

class CSettingsRefCountedConstString {
public:
    using Map = std::map<std::string, uint32_t, std::less<>>;
    static constexpr int kMapCount = 17;  // lengths 0..15, then all longer texts

    CSettingsRefCountedConstString() = default;  // the empty text, not counted
    CSettingsRefCountedConstString(const std::string& text) { Attach(text); }
    CSettingsRefCountedConstString(std::string_view text) { Attach(text); }
    CSettingsRefCountedConstString(const char* text) { Attach(text ? std::string_view(text) : std::string_view()); }
    CSettingsRefCountedConstString(const CSettingsRefCountedConstString& other);
    ~CSettingsRefCountedConstString() { Release(); }

    CSettingsRefCountedConstString& operator=(const CSettingsRefCountedConstString& other);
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

private:
    using Entry = Map::value_type;
    static Entry* Intern(std::string_view text);
    void Attach(std::string_view text);
    static void Hold(Entry* entry);
    void AddRef();
    void Release();
    CSettingsRefCountedConstString& Assign(std::string_view text);

    Entry* m_Entry = nullptr;  // null: the empty text without an entry
};

}  // namespace kw::core
