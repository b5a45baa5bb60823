/*
 * Serves read-only file data from memory-mapped packs, falling back to loose files on disk. A
 * request is first checked as a path, then each open pack is asked in order of its path string,
 * and each pack looks for its language entry before the plain one. Opening a pack validates its
 * directory into a sorted entry table, and lookups are binary searches over that table returning
 * pointers straight into the mapping. Pack data is counted by holds, so LoadFile must be paired
 * with FreeFile; when a file's last hold goes, unheld pages can be dropped. Closing a pack joins a
 * preloader still tied to its image before unmapping.
 */
#include "core/GamePack.h"

#include <cstring>

#include "core/ByteReader.h"
#include "core/FileHelpers.h"
#include "core/FixedString.h"
#include "core/Log.h"
#include "core/Thread.h"
#include "platform/FileSystem.h"

namespace kw::core {

namespace {

constexpr const char* kLog = "gamepack";
constexpr const char* kLangsFolder = "!langs";
constexpr size_t kMaxPath = 260;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Lookups and Validate both hash through here, so a stored hash that passed validation can be
// compared directly with the hash of a requested key.
uint16_t KeyHash(std::string_view key) {
    return CFixedStringBase<char>::HashUnits(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// Logs and refuses a requested path that could leave the game's folder.
bool CheckRequestedPath(const char* path) {
    // Null is refused silently; only a path that fails the safety rules is logged.
    if (!path) return false;
    if (CGamePack::IsSafePath(path)) return true;
    CLog::Instance().Print(kLog, kLogError, "refused unsafe path \"%s\"", path);
    return false;
}

// The layer's one preloader: a started Thread cannot start again, so only
// the first request of the process runs.
struct Preloader {
    kw::mt::Thread thread;
    // Also marks which pack the preloader is tied to. It stays set after the thread has finished,
    // until that pack closes, and is null when no pack is tied to it.
    const uint8_t* image = nullptr;
    uint32_t size = 0;
};
Preloader& ThePreloader() {
    // Allocated and never deleted, so a pack closed while the process shuts down can still look at
    // it.
    static Preloader* preloader = new Preloader;
    return *preloader;
}

// Touches one byte per page so the system pages the whole image in.
void PageIn(void* argument) {
    auto* pre = static_cast<Preloader*>(argument);
    // The volatile sink keeps the reads from being optimised away, since nothing uses their
    // result.
    volatile uint8_t sink = 0;
    // The 64-bit position cannot wrap: with an image size close to 4 GiB, a 32-bit counter
    // stepping by 4096 would pass its maximum and start again at 0.
    for (uint64_t pos = 0; pos < pre->size; pos += 4096) sink = static_cast<uint8_t>(sink + pre->image[pos]);
    (void)sink;
}

}  // namespace

// ---------------------------------------------------------------- CPackFile

CPackFile::CPackFile(const char* path, const char* language, bool hasLanguage) { Open(path, language, hasLanguage); }

// Reopens from scratch: the old mapping, holds and language go first. When it returns false no
// image is mapped, though the path and the language stay recorded.
bool CPackFile::Open(const char* path, const char* language, bool hasLanguage) {
    Close();
    m_Path = path ? path : "";
    // No image is mapped at this point, so the range search inside SetLanguage leaves the run
    // empty; the real search is the FindLanguageRange call after validation.
    SetLanguage(hasLanguage ? language : nullptr);
    if (m_Path.empty()) return false;

    uint32_t size = 0;
    const void* image = MapFile(m_Path.c_str(), &size);
    if (!image) return false;
    m_Image = static_cast<const uint8_t*>(image);
    m_ImageSize = size;
    if (!Validate()) {
        CLog::Instance().Print(kLog, kLogError, "game.pack is invalid");
        // Entry names point into the image, so the table is emptied before the mapping goes away.
        m_Entries.clear();
        UnmapFile(m_Image);
        m_Image = nullptr;
        m_ImageSize = 0;
        return false;
    }
    if (m_HasLanguage) CLog::Instance().Print(kLog, kLogInfo, "User preferred language: %s", m_Language);
    // Needs the entries filled by Validate, as it searches their names.
    FindLanguageRange();
    return true;
}

// Works before or after a pack is mapped. The buffer is zeroed first and at most 63 characters are
// copied, so the tag stays zero-terminated; a tag of 64 or more characters is refused by
// IsSafeLanguage instead of being cut.
void CPackFile::SetLanguage(const char* language) {
    std::memset(m_Language, 0, sizeof(m_Language));
    m_HasLanguage = language && *language && CGamePack::IsSafeLanguage(language);
    if (m_HasLanguage) std::strncpy(m_Language, language, kLanguageCapacity - 1);
    FindLanguageRange();
}

// Directory names are sorted, so all entries under one language folder sit side by side.
// Remembering that run as [first, end) lets localized lookups search it alone. Without a language,
// an image or a matching entry both bounds are 0, which FindLocalized reads as "no run".
void CPackFile::FindLanguageRange() {
    m_LangFirst = m_LangEnd = 0;
    if (!m_HasLanguage || !m_Image) return;
    std::string prefix = std::string(kLangsFolder) + "/" + m_Language + "/";
    uint32_t first = 0, end = 0;
    if (FindRange(prefix, nullptr, nullptr, &first, &end) > 0) {
        m_LangFirst = first;
        m_LangEnd = end;
    }
}

CPackFile::~CPackFile() { Close(); }

// Can be called repeatedly or on a pack that never opened. Every pointer handed out from the image
// is dead afterwards, whatever holds were left. The path is kept.
void CPackFile::Close() {
    if (m_Image) {
        // The preloader reads the image: it ends before the image goes.
        Preloader& pre = ThePreloader();
        if (pre.image == m_Image) {
            pre.thread.Join();
            pre.image = nullptr;
        }
        UnmapFile(m_Image);
    }
    m_Image = nullptr;
    m_ImageSize = 0;
    {
        std::lock_guard<std::mutex> lock(m_HeldLock);
        m_Held.clear();
    }
    m_Entries.clear();
    m_LangFirst = m_LangEnd = 0;
    std::memset(m_Language, 0, sizeof(m_Language));
    m_HasLanguage = false;
}

// The whole directory is checked once, so lookups follow only sound entries.
bool CPackFile::Validate() {
    // Stops at the first violation, logs it and returns false; Open then discards whatever entries
    // were gathered so far.
    CLog& log = CLog::Instance();
    CByteReader r(m_Image, m_ImageSize);
    uint32_t magic = r.ReadU32();
    uint32_t count = r.ReadU32();
    uint32_t total = r.ReadU32();
    if (!r.Ok()) {
        log.Print(kLog, kLogError, "%s: file too short for the header", m_Path.c_str());
        return false;
    }
    // The low 24 bits identify the format and the top byte is its version. They are tested apart
    // to give different messages: 0x0250574B passes this test and is then reported as unsupported
    // version 2.
    if ((magic & 0x00FFFFFF) != (kMagic & 0x00FFFFFF)) {
        log.Print(kLog, kLogError, "%s: wrong magic", m_Path.c_str());
        return false;
    }
    if (magic != kMagic) {
        log.Print(kLog, kLogError, "%s: unsupported version %u", m_Path.c_str(), magic >> 24);
        return false;
    }
    // Catches a file that was cut short or has extra bytes at its end.
    if (total != m_ImageSize) {
        log.Print(kLog, kLogError, "%s: stored size %u differs from the file size %u", m_Path.c_str(), total, m_ImageSize);
        return false;
    }
    // Computed in 64 bits because the count comes from the file: 0x02000000 entries of 128 bytes
    // make exactly 2^32, which would wrap to 0 in 32 bits and seem to fit. Passing this test also
    // bounds the reserve below by the real file size.
    uint64_t dirEnd = uint64_t(kHeaderSize) + uint64_t(count) * kEntrySize;
    if (dirEnd > m_ImageSize) {
        log.Print(kLog, kLogError, "%s: directory of %u entries does not fit the file", m_Path.c_str(), count);
        return false;
    }
    m_Entries.clear();
    m_Entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CByteReader e = r.Sub(kHeaderSize + uint64_t(i) * kEntrySize, kEntrySize);
        uint16_t length = e.ReadU16();
        uint16_t capacity = e.ReadU16();
        uint16_t hash = e.ReadU16();
        e.Skip(2);
        const uint8_t* chars = e.Take(kNameCapacity);
        uint32_t size = e.ReadU32();
        uint32_t offset = e.ReadU32();
        if (!e.Ok() || !chars) {
            log.Print(kLog, kLogError, "%s: entry %u cannot be read", m_Path.c_str(), i);
            return false;
        }
        const char* name = reinterpret_cast<const char*>(chars);
        // A result of 112 means no terminator within the field. Requiring a shorter name, equal to
        // the stored length, lets the name later be used both as a C string and as a view.
        size_t realLength = strnlen(name, kNameCapacity);
        if (capacity != kNameCapacity || length == 0 || realLength >= kNameCapacity || realLength != length) {
            log.Print(kLog, kLogError, "%s: entry %u has a malformed name", m_Path.c_str(), i);
            return false;
        }
        std::string_view view(name, length);
        if (hash != KeyHash(view)) {
            log.Print(kLog, kLogError, "%s: entry %u (%s) has a wrong hash", m_Path.c_str(), i, name);
            return false;
        }
        if (!CGamePack::IsSafePath(view)) {
            log.Print(kLog, kLogError, "%s: entry %u has an unsafe name \"%s\"", m_Path.c_str(), i, name);
            return false;
        }
        // Names must rise strictly in byte order, so duplicates are refused as well. Both the
        // binary searches and the contiguous language run depend on this order.
        if (i > 0 && !(std::string_view(m_Entries.back().name, m_Entries.back().length) < view)) {
            log.Print(kLog, kLogError, "%s: entry %u (%s) is out of order", m_Path.c_str(), i, name);
            return false;
        }
        // Data must leave room for the 4-byte size before it, and that size must lie past the
        // directory. With 2 entries the directory ends at 12 + 2 * 128 = 268, so the lowest
        // accepted offset is 272.
        if (offset < 4 || uint64_t(offset) - 4 < dirEnd || !r.InBounds(offset, size)) {
            log.Print(kLog, kLogError, "%s: entry %u (%s) has data outside the file", m_Path.c_str(), i, name);
            return false;
        }
        // SizeOf later reads this stored size with only a pointer to go by, so it has to agree
        // with the directory.
        CByteReader before = r.Sub(offset - 4, 4);
        if (before.ReadU32() != size || !before.Ok()) {
            log.Print(kLog, kLogError, "%s: entry %u (%s) size does not match the size before its data", m_Path.c_str(), i,
                      name);
            return false;
        }
        m_Entries.push_back(Entry{name, length, hash, size, offset});
    }
    return r.Ok();
}

// Returns an index into the whole directory, not one relative to first. With first 10 and count 5,
// the first probe is at mid 2, which is entry 12.
int CPackFile::BinarySearch(uint32_t first, uint32_t count, std::string_view key, uint16_t hash) const {
    if (count == 0 || uint64_t(first) + count > m_Entries.size()) return -1;
    auto equals = [&](const Entry& e) {
        return e.length == key.size() && e.hash == hash && std::memcmp(e.name, key.data(), key.size()) == 0;
    };
    // Signed, because hi becomes -1 when the key sorts before the first entry.
    int64_t lo = 0, hi = int64_t(count) - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        const Entry& e = m_Entries[first + mid];
        if (equals(e)) return int(first + mid);
        if (std::string_view(e.name, e.length) > key)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (lo < int64_t(count) && equals(m_Entries[first + lo])) return int(first + lo);
    return -1;
}

int CPackFile::SearchAll(std::string_view key, uint16_t hash) const {
    return BinarySearch(0, GetEntryCount(), key, hash);
}

// Finds one entry with the prefix by binary search, then walks outwards to both ends of the run. A
// name that begins with the prefix never sorts below it, so a greater name without the prefix lies
// after the run and a smaller one before it. An empty prefix matches every entry. The range is
// half-open, and both bounds are 0 when nothing matches.
int CPackFile::FindRange(std::string_view prefix, EnumerateFilesCallback callback, void* user, uint32_t* first,
                         uint32_t* end) const {
    int64_t n = int64_t(m_Entries.size());
    auto name = [&](int64_t i) { return std::string_view(m_Entries[i].name, m_Entries[i].length); };
    int64_t lo = 0, hi = n - 1, found = -1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        std::string_view s = name(mid);
        if (StartsWith(s, prefix)) {
            found = mid;
            break;
        }
        if (s > prefix)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (found < 0 && lo < n && StartsWith(name(lo), prefix)) found = lo;
    if (found < 0) {
        if (first) *first = 0;
        if (end) *end = 0;
        return 0;
    }
    while (found > 0 && StartsWith(name(found - 1), prefix)) --found;
    if (first) *first = uint32_t(found);
    int count = 0;
    int64_t i = found;
    for (; i < n && StartsWith(name(i), prefix); ++i, ++count)
        if (callback) callback(user, m_Entries[i].name);
    if (end) *end = uint32_t(i);
    return count;
}

int CPackFile::FindLocalized(const char* path) const {
    if (!m_Image || !m_HasLanguage || m_LangEnd <= m_LangFirst || !path) return -1;
    std::string key;
    // The limit applies to the complete key, not to the requested path. For "en-US" the folder
    // part "!langs/en-US/" takes 13 characters, which leaves 97 of the 110 for the path.
    if (!CGamePack::MakeLanguagePath(m_Language, path, key) || key.size() > kMaxLanguageKeyLength) return -1;
    return BinarySearch(m_LangFirst, m_LangEnd - m_LangFirst, key, KeyHash(key));
}

int CPackFile::FindPlain(const char* path) const {
    if (!m_Image || !path) return -1;
    std::string_view key(path);
    // A longer key would be truncated to an entry name it is not.
    if (key.empty() || key.size() > kMaxNameLength) return -1;
    return SearchAll(key, KeyHash(key));
}

// Common lookup behind Load, Find and GetOffset, so all three agree on which entry a path means.
// The language entry wins over the plain one.
int CPackFile::FindAny(const char* path) const {
    if (!path || !CGamePack::IsSafePath(path)) return -1;
    int i = FindLocalized(path);
    return i >= 0 ? i : FindPlain(path);
}

// Leaves size untouched when the entry is absent; a caller that reads it regardless must set it
// beforehand, as LoadFile does.
const uint8_t* CPackFile::Load(const char* path, uint32_t* size) const {
    int i = FindAny(path);
    if (i < 0) return nullptr;
    if (size) *size = m_Entries[i].size;
    return m_Image + m_Entries[i].offset;
}

bool CPackFile::Find(const char* path) const { return FindAny(path) >= 0; }

bool CPackFile::HasLocalized(const char* path) const {
    return path && CGamePack::IsSafePath(path) && FindLocalized(path) >= 0;
}

int64_t CPackFile::GetOffset(const char* path, uint32_t* size) const {
    int i = FindAny(path);
    if (i < 0) return -1;
    if (size) *size = m_Entries[i].size;
    return m_Entries[i].offset;
}

// The stream stands at the start of the pack, not at the entry: the caller must seek to the
// returned offset and stop after size bytes itself. The outputs are written only on success.
FILE* CPackFile::OpenStream(const char* path, uint32_t* offset, uint32_t* size) const {
    uint32_t entrySize = 0;
    int64_t at = GetOffset(path, &entrySize);
    if (at < 0) return nullptr;
    FILE* f = std::fopen(m_Path.c_str(), "rb");
    if (!f) return nullptr;
    if (offset) *offset = uint32_t(at);
    if (size) *size = entrySize;
    return f;
}

int CPackFile::Enumerate(const char* prefix, EnumerateFilesCallback callback, void* user) const {
    if (!m_Image) return 0;
    return FindRange(prefix ? prefix : "", callback, user, nullptr, nullptr);
}

bool CPackFile::Owns(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return m_Image && b > m_Image && b < m_Image + m_ImageSize;
}

// Reads the 4 bytes just before p, so the result is a file size only when p is the start of an
// entry's data, not a place inside it.
uint32_t CPackFile::SizeOf(const void* p) const {
    if (!Owns(p)) return 0;
    auto* b = static_cast<const uint8_t*>(p);
    size_t at = size_t(b - m_Image);
    // Keeps at - 4 from wrapping below zero.
    if (at < 4) return 0;
    CByteReader r(m_Image, m_ImageSize);
    r.Seek(at - 4);
    return r.ReadU32();
}

const char* CPackFile::GetEntryName(uint32_t index) const {
    return index < m_Entries.size() ? m_Entries[index].name : "";
}

void CPackFile::Hold(const void* p) {
    if (!Owns(p)) return;
    std::lock_guard<std::mutex> lock(m_HeldLock);
    // Loading the same file twice gives the same pointer, so both loads share one record with a
    // count of 2 and need two releases.
    ++m_Held[static_cast<const uint8_t*>(p)];
}

// A pointer without a record is ignored. Pages are reconsidered only when a file's last hold goes,
// not at each release.
void CPackFile::Release(const void* p) {
    std::lock_guard<std::mutex> lock(m_HeldLock);
    auto it = m_Held.find(static_cast<const uint8_t*>(p));
    if (it == m_Held.end()) return;
    if (--it->second > 0) return;
    m_Held.erase(it);
    // Runs with m_HeldLock still taken, so DropUnheldPages must not lock it again: std::mutex is
    // not recursive.
    DropUnheldPages();
}

uint32_t CPackFile::GetHeldCount() const {
    std::lock_guard<std::mutex> lock(m_HeldLock);
    return static_cast<uint32_t>(m_Held.size());
}

// Files are read once and given back (pictures decoded, declarations
// parsed): their pages need not stay in the process. The directory and
// every held file (with the size before it) stay.
void CPackFile::DropUnheldPages() {
    // A pack tied to the preloader keeps all its pages until it closes, since dropping them would
    // undo the preloading.
    if (!m_Image || ThePreloader().image == m_Image) return;
    const uint8_t* cursor = m_Image + kHeaderSize + size_t(m_Entries.size()) * kEntrySize;
    const uint8_t* const end = m_Image + m_ImageSize;
    // The map is ordered by address, so one pass visits the gaps between held files. With 2
    // entries the cursor starts at 268; a file held at offset 1000 with 500 bytes drops 268 to
    // 996, moves the cursor to 1500, and the rest goes after the loop.
    for (const auto& [data, count] : m_Held) {
        const uint8_t* from = data - 4;
        if (from > cursor) platform::DropMappedPages(cursor, size_t(from - cursor));
        const uint8_t* to = data + SizeOf(data);
        if (to > cursor) cursor = to;
    }
    if (end > cursor) platform::DropMappedPages(cursor, size_t(end - cursor));
}

void CPackFile::Preload() {
    if (!m_Image) return;
    Preloader& pre = ThePreloader();
    if (pre.thread.IsStarted()) return;
    // Both fields are set before the thread starts, because PageIn reads them without a lock. If
    // the start fails, the image is cleared again so that Close does not join for this pack.
    pre.image = m_Image;
    pre.size = m_ImageSize;
    if (!pre.thread.Start(&PageIn, &pre)) pre.image = nullptr;
}

// ---------------------------------------------------------------- CGamePack

CGamePack& CGamePack::Instance() {
    // Never deleted, so file access still works from other objects' destructors at exit.
    static CGamePack* layer = new CGamePack();
    return *layer;
}

CGamePack::CGamePack() {
    char language[CPackFile::kLanguageCapacity] = {};
    if (GetCurrentUserPreferredLanguage(language, sizeof(language)) && language[0]) {
        language[sizeof(language) - 1] = 0;
        CLog::Instance().Print(kLog, kLogInfo, "User preferred language: %s", language);
        SetLanguage(language);
    } else {
        CLog::Instance().Print(kLog, kLogInfo, "GetCurrentUserPreferredLanguage() returned false");
        SetLanguage(nullptr);
    }
    OpenPack("game.pack");
}

CGamePack::CGamePack(const char* language) { SetLanguage(language); }

CGamePack::~CGamePack() { CloseAll(); }

void CGamePack::SetLanguage(const char* language) {
    std::memset(m_Language, 0, sizeof(m_Language));
    m_HasLanguage = false;
    if (language && *language) {
        if (IsSafeLanguage(language)) {
            std::strncpy(m_Language, language, sizeof(m_Language) - 1);
            m_HasLanguage = true;
        } else {
            CLog::Instance().Print(kLog, kLogError, "ignored unsafe language tag");
        }
    }
    // Packs already open find their language run again at once, so the next lookup uses the new
    // language. Data loaded earlier stays valid because the images are not remapped.
    for (auto& [path, pack] : m_Packs) pack->SetLanguage(m_HasLanguage ? m_Language : nullptr);
}

bool CGamePack::OpenPack(const char* path) {
    if (!path || !*path) return false;
    // Packs are keyed by the exact path string; a second open of the same string succeeds without
    // mapping the file again.
    if (m_Packs.count(path)) return true;
    auto pack = std::make_unique<CPackFile>(path, m_Language, m_HasLanguage);
    if (!pack->IsValid()) return false;
    // Covers packs opened after PreloadAll, though only the process's first preload request gets
    // the thread.
    if (m_Preload) pack->Preload();
    m_Packs.emplace(path, std::move(pack));
    return true;
}

void CGamePack::ClosePack(const char* path) {
    // Destroys the pack and unmaps its image, so data loaded from it must no longer be in use.
    if (path) m_Packs.erase(path);
}

void CGamePack::CloseAll() { m_Packs.clear(); }

bool CGamePack::IsPackOpen(const char* path) const { return path && m_Packs.count(path) != 0; }

void CGamePack::PreloadAll() {
    m_Preload = true;
    for (auto& [path, pack] : m_Packs) pack->Preload();
}

const CPackFile* CGamePack::GetPack(const char* path) const {
    if (!path) return nullptr;
    auto it = m_Packs.find(path);
    return it == m_Packs.end() ? nullptr : it->second.get();
}

// Search order: the packs, the language folder on disk, then the plain path on disk. Data found in
// a pack is held there and points into its image, while a loose file gets a mapping of its own;
// FreeFile tells the two apart by address.
const uint8_t* CGamePack::LoadFile(const char* path, uint32_t* size) {
    if (size) *size = 0;
    if (!CheckRequestedPath(path)) return nullptr;
    for (auto& [packPath, pack] : m_Packs)
        if (const uint8_t* data = pack->Load(path, size)) {
            pack->Hold(data);
            return data;
        }
    std::string langPath;
    if (m_HasLanguage && MakeLanguagePath(m_Language, path, langPath))
        if (const void* data = MapFile(langPath.c_str(), size)) return static_cast<const uint8_t*>(data);
    if (std::strlen(path) >= kMaxPath) return nullptr;
    return static_cast<const uint8_t*>(MapFile(path, size));
}

void CGamePack::FreeFile(const void* data) {
    if (!data) return;
    for (auto& [path, pack] : m_Packs)
        if (pack->Owns(data)) {
            pack->Release(data);
            return;
        }
    // Reached only when no open pack owns the pointer, which is then treated as a loose file's own
    // mapping.
    UnmapFile(data);
}

uint32_t CGamePack::GetFileSize(const void* data) const {
    if (!data) return 0;
    for (auto& [path, pack] : m_Packs)
        if (pack->Owns(data)) return pack->SizeOf(data);
    return GetMappedSize(data);
}

bool CGamePack::FileExists(const char* path) const {
    if (!CheckRequestedPath(path)) return false;
    for (auto& [packPath, pack] : m_Packs)
        if (pack->Find(path)) return true;
    std::string langPath;
    if (m_HasLanguage && MakeLanguagePath(m_Language, path, langPath) && FileAccessA(langPath.c_str(), 0) == 0)
        return true;
    return std::strlen(path) < kMaxPath && FileAccessA(path, 0) == 0;
}

// Unlike FileExists, does not fall back to the plain file: true means a version for the current
// language exists in a pack or on disk.
bool CGamePack::LocalizedFileExists(const char* path) const {
    if (!m_HasLanguage || !CheckRequestedPath(path)) return false;
    for (auto& [packPath, pack] : m_Packs)
        if (pack->HasLocalized(path)) return true;
    std::string langPath;
    return MakeLanguagePath(m_Language, path, langPath) && FileAccessA(langPath.c_str(), 0) == 0;
}

FILE* CGamePack::OpenFileStream(const char* path, uint32_t* offset, uint32_t* size) const {
    if (!CheckRequestedPath(path)) return nullptr;
    // The first pack that has the entry decides the result: if its file cannot be opened, later
    // packs are not tried.
    for (auto& [packPath, pack] : m_Packs)
        if (pack->Find(path)) return pack->OpenStream(path, offset, size);
    return nullptr;
}

int64_t CGamePack::GetFileOffset(const char* path, uint32_t* size) const {
    if (!CheckRequestedPath(path)) return -1;
    for (auto& [packPath, pack] : m_Packs) {
        int64_t at = pack->GetOffset(path, size);
        if (at >= 0) return at;
    }
    return -1;
}

void CGamePack::EnumerateFiles(const char* prefix, EnumerateFilesCallback callback, void* user) const {
    if (!callback) return;
    const char* p = prefix ? prefix : "";
    // The disk is listed only when no pack is open, and then an empty prefix lists nothing. With
    // packs open, loose files are left out and a name found in several packs is reported once for
    // each.
    if (m_Packs.empty()) {
        if (!*p || !CheckRequestedPath(p)) return;
        ListFolderFilesA(p, callback, user);
        return;
    }
    for (auto& [path, pack] : m_Packs) pack->Enumerate(p, callback, user);
}

bool CGamePack::IsSafePath(std::string_view path) {
    if (path.empty() || path.size() >= kMaxPath) return false;
    if (path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // drive letter
    // Later calls pass the path on as a C string, which would end at an embedded zero and name
    // something other than what was checked.
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Compares whole components, split at either slash: "a/../b" is refused while "a..b" passes.
    // The <= lets the empty component after a trailing slash through; start then becomes size + 1
    // and the loop ends.
    while (start <= path.size()) {
        size_t stop = path.find_first_of("/\\", start);
        if (stop == std::string_view::npos) stop = path.size();
        if (path.substr(start, stop - start) == "..") return false;
        start = stop + 1;
    }
    return true;
}

bool CGamePack::IsSafeLanguage(std::string_view language) {
    if (language.empty() || language.size() >= CPackFile::kLanguageCapacity) return false;
    for (char c : language) {
        // With separators and dots excluded, a tag always stays a single folder name in the
        // language path.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool CGamePack::MakeLanguagePath(const char* language, const char* path, std::string& out) {
    out.clear();
    if (!language || !path || !IsSafeLanguage(language) || !IsSafePath(path)) return false;
    out.reserve(kMaxPath);
    out.append(kLangsFolder).append("/").append(language).append("/").append(path);
    // With "en-US" the prefix is 13 characters, so a path of 246 gives 259 and fits, while 247
    // gives 260 and is refused. On failure out is left empty.
    if (out.size() >= kMaxPath) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace kw::core
