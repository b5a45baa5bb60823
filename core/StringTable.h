#pragma once
// The table of player-visible UTF-16 texts keyed by a signed 32-bit id, and
// the holder of widget texts that expands "$<id>" references through it.
// Main thread only.
//
// Blob (little-endian): u32 magic, u32 count, count x {i32 id, u32 offset}
// sorted by id, then the zero-terminated UTF-16LE texts. Every blob is
// checked once when it is taken: offsets inside the blob, even and
// terminated, ids in order; anything else is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kw::core {

class CGamePack;

class StringTable {
public:
    static constexpr uint32_t kMagicBindump = 0x01363153;  // 'S','1','6',1
    static constexpr uint32_t kMagicUtf16 = 0x4C363153;    // 'S','1','6','L'
    static constexpr uint32_t kMagicUtf32 = 0x4C323353;    // 'S','3','2','L'
    static constexpr size_t kMissingCapacity = 255;
    static constexpr size_t kXmlPoolBlock = 32768;

    struct Record {
        int32_t id;
        std::u16string text;
    };

    // Created empty on first use; never destroyed.
    static StringTable& Instance();

    StringTable();
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // "properties/strings.bindump", else "properties/strings.xml.bin_utf16le",
    // else "properties/strings.xml", through the file layer. False (table
    // empty, logged) when no source works.
    bool Load();
    bool Load(CGamePack& layer);
    // Builds the table from an XML document in memory.
    bool LoadXml(const char* text, size_t length);
    // Takes a copy of a blob of the given magic; false when it is not valid.
    bool LoadBlob(const void* data, size_t size, uint32_t magic);

    // The id's text, valid for the run. A missing id gives the shared
    // missing-entry text, valid until the next missing lookup.
    const char16_t* Get(int32_t id) const;
    bool Has(int32_t id) const { return Find(id) >= 0; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Index.size()); }
    bool IsLoaded() const { return m_Blob != nullptr; }

    // "$<digits>" becomes the id's text, "$$" one "$"; a "$" before anything
    // else (or at the end) stays as written, so "5$ off" reads as it stands.
    std::u16string Expand(std::u16string_view text) const;
    std::u16string ExpandNarrow(std::string_view text) const;
    std::u16string ExpandNarrow(const char* text) const;

    void Free();
    // Writes "strings.xml.bin_utf16le" and "strings.xml.bin_utf32le" in the
    // current folder; false when nothing is loaded or a write fails.
    bool DumpBinary() const;

    // The blob of the given magic for records (stable-sorted by id).
    static std::string BuildBlob(std::vector<Record> records, uint32_t magic);
    // The records of an XML source, in document order. False when the
    // document cannot be read at all; records read before an error stay.
    static bool ParseXml(const char* text, size_t length, std::vector<Record>& out);
    // True when data is a well-formed blob of that magic.
    static bool IsValidBlob(const uint8_t* data, size_t size, uint32_t magic);

private:
    struct IndexEntry {
        int32_t id;
        uint32_t offset;  // in units of bytes from the blob start
    };
    // Checks and indexes a blob; nothing is kept on failure.
    static bool IndexBlob(const uint8_t* data, size_t size, uint32_t magic, std::vector<IndexEntry>& index,
                          std::string* problem);
    bool Adopt(const uint8_t* data, size_t size, uint32_t magic, CGamePack* layer, const char* name);
    int Find(int32_t id) const;

    const uint8_t* m_Blob = nullptr;
    uint32_t m_BlobSize = 0;
    bool m_Owned = false;
    std::unique_ptr<uint8_t[]> m_OwnedBlob;
    CGamePack* m_Layer = nullptr;  // gets a not-owned blob back
    std::vector<IndexEntry> m_Index;
};

// The text holder of widgets: the source text (may hold references), the
// shown text, and a value carried along uninterpreted.
class LocalizedText {
public:
    LocalizedText() = default;
    LocalizedText(std::u16string_view source);
    LocalizedText(const char16_t* source);

    void SetText(std::u16string_view source);
    void SetText(const char16_t* source) { SetText(std::u16string_view(source ? source : u"")); }
    // Replaces the shown text without expansion; the source stays.
    void SetExpandedText(std::u16string_view text) { m_Expanded.assign(text); }
    const std::u16string& GetExpandedText() const { return m_Expanded; }
    const std::u16string& GetSourceText() const { return m_Source; }
    // Expands the source again (after the table changed).
    void Refresh();

    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }

    bool operator==(const LocalizedText& other) const { return m_Expanded == other.m_Expanded; }
    bool operator!=(const LocalizedText& other) const { return !(*this == other); }
    // Equal when the shown text equals the expansion of text.
    bool operator==(std::u16string_view text) const;
    bool operator!=(std::u16string_view text) const { return !(*this == text); }
    bool operator==(const char16_t* text) const { return *this == std::u16string_view(text ? text : u""); }
    bool operator!=(const char16_t* text) const { return !(*this == text); }

private:
    std::u16string m_Source;
    std::u16string m_Expanded;
    int32_t m_Tag = 0;
};

}  // namespace kw::core
