#pragma once
// The file layer: every data file is read through CGamePack, from the packed
// data file "game.pack" when it holds the file, else from the disk, with the
// user-interface language's version ("!langs/<lang>/<path>") preferred.
//
// Paths are narrow, relative, "/"-separated. Absolute paths and paths with a
// ".." component are refused (logged, treated as missing). Main thread only.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kw::core {

// Called with the user pointer and a file name (a pack entry name, or a
// folder-prefixed path on disk).
using EnumerateFilesCallback = void (*)(void* user, const char* name);

// One opened pack: the whole file mapped read-only, its directory validated
// once at open. Never written to.
class CPackFile {
public:
    static constexpr uint32_t kMagic = 0x0150574B;  // 'K','W','P',1
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kEntrySize = 128;
    static constexpr uint16_t kNameCapacity = 112;
    static constexpr size_t kMaxNameLength = kNameCapacity - 1;
    static constexpr size_t kMaxLanguageKeyLength = 110;
    static constexpr size_t kLanguageCapacity = 64;

    // Maps the file and validates it; an invalid or missing pack is left
    // unmapped (IsValid false). language may be null when hasLanguage is false.
    CPackFile(const char* path, const char* language, bool hasLanguage);
    ~CPackFile();
    // Closes what is open, then maps and validates path; false when invalid.
    bool Open(const char* path, const char* language, bool hasLanguage);
    void Close();
    CPackFile(const CPackFile&) = delete;
    CPackFile& operator=(const CPackFile&) = delete;

    bool IsValid() const { return m_Image != nullptr; }

    // Entry data (pointer into the image, valid while the pack is open) and
    // size; the language entry first, then the plain one; null when absent.
    const uint8_t* Load(const char* path, uint32_t* size) const;
    bool Find(const char* path) const;
    bool HasLocalized(const char* path) const;
    // Offset of the entry's data from the pack's start, -1 when absent.
    int64_t GetOffset(const char* path, uint32_t* size) const;
    // A new "rb" stream on the pack's own file (caller closes it), or null.
    FILE* OpenStream(const char* path, uint32_t* offset, uint32_t* size) const;
    // Calls back every entry whose name begins with prefix (all when empty),
    // in directory order; returns the count.
    int Enumerate(const char* prefix, EnumerateFilesCallback callback, void* user) const;

    bool Owns(const void* p) const;
    // Entry data handed out (Hold) and given back (Release, once per Hold).
    // Once no caller holds a file any more, the pages of the files nobody
    // holds leave the process's resident set; the image stays mapped and
    // reads of it keep giving the same bytes.
    void Hold(const void* p);
    void Release(const void* p);
    uint32_t GetHeldCount() const;
    // The u32 stored before owned data, else 0.
    uint32_t SizeOf(const void* p) const;

    // Pages the image in on the layer's one preloader thread (first request
    // of the process only).
    void Preload();

    const std::string& GetPath() const { return m_Path; }
    const char* GetLanguage() const { return m_Language; }
    bool HasLanguage() const { return m_HasLanguage; }
    // Null or an unsafe tag: no language. Finds the language run again.
    void SetLanguage(const char* language);
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }
    const uint8_t* GetImage() const { return m_Image; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    // Entry name by directory index ("" past the end).
    const char* GetEntryName(uint32_t index) const;
    // First and one-past-last index of the language run (equal when empty).
    uint32_t GetLanguageFirst() const { return m_LangFirst; }
    uint32_t GetLanguageEnd() const { return m_LangEnd; }

    // The stored form of a directory entry, read field by field at open.
    struct Entry {
        const char* name;  // inside the image, zero-terminated
        uint16_t length;
        uint16_t hash;
        uint32_t size;
        uint32_t offset;
    };

private:
    void FindLanguageRange();
    bool Validate();
    // Index of the entry equal to key in [first, first + count), or -1.
    int BinarySearch(uint32_t first, uint32_t count, std::string_view key, uint16_t hash) const;
    int SearchAll(std::string_view key, uint16_t hash) const;
    // Entries whose names begin with prefix; see Enumerate.
    int FindRange(std::string_view prefix, EnumerateFilesCallback callback, void* user, uint32_t* first,
                  uint32_t* end) const;
    int FindLocalized(const char* path) const;
    int FindPlain(const char* path) const;
    int FindAny(const char* path) const;

    char m_Language[kLanguageCapacity] = {};
    bool m_HasLanguage = false;
    uint32_t m_LangFirst = 0;
    uint32_t m_LangEnd = 0;
    const uint8_t* m_Image = nullptr;
    uint32_t m_ImageSize = 0;
    std::string m_Path;
    std::vector<Entry> m_Entries;
    // Held entry data: start and the number of holds.
    std::map<const uint8_t*, uint32_t> m_Held;
    mutable std::mutex m_HeldLock;
    void DropUnheldPages();
};

// The process-wide file layer.
class CGamePack {
public:
    // Created on first use (opening "game.pack" in the current folder) and
    // never destroyed.
    static CGamePack& Instance();

    // A layer of its own for tools and tests: no pack opened, the given
    // language (null or "" for none).
    explicit CGamePack(const char* language);
    ~CGamePack();
    CGamePack(const CGamePack&) = delete;
    CGamePack& operator=(const CGamePack&) = delete;

    // True when open (or already open); an invalid or missing pack gives false.
    bool OpenPack(const char* path);
    void ClosePack(const char* path);
    void CloseAll();
    bool IsPackOpen(const char* path) const;
    void PreloadAll();

    // The whole file, read-only, valid until FreeFile; null when absent.
    const uint8_t* LoadFile(const char* path, uint32_t* size);
    void FreeFile(const void* data);
    uint32_t GetFileSize(const void* data) const;
    bool FileExists(const char* path) const;
    bool LocalizedFileExists(const char* path) const;
    // Streamed media from a pack (caller fcloses); loose files are not served.
    FILE* OpenFileStream(const char* path, uint32_t* offset, uint32_t* size) const;
    int64_t GetFileOffset(const char* path, uint32_t* size) const;
    void EnumerateFiles(const char* prefix, EnumerateFilesCallback callback, void* user) const;

    // The language tag must be safe for paths (letters, digits, '-', '_');
    // anything else clears the language. Open packs and packs opened later
    // use it.
    void SetLanguage(const char* language);
    const char* GetLanguage() const { return m_Language; }
    bool HasLanguage() const { return m_HasLanguage; }
    const CPackFile* GetPack(const char* path) const;

    // "!langs/<language>/<path>" into out; false when it does not fit the
    // 260-character path limit or the parts are unsafe.
    static bool MakeLanguagePath(const char* language, const char* path, std::string& out);
    // Relative, non-empty, no ".." component, no drive or root.
    static bool IsSafePath(std::string_view path);
    static bool IsSafeLanguage(std::string_view language);

private:
    CGamePack();

    std::map<std::string, std::unique_ptr<CPackFile>> m_Packs;
    char m_Language[CPackFile::kLanguageCapacity] = {};
    bool m_HasLanguage = false;
    bool m_Preload = false;
};

}  // namespace kw::core
