/*
 * Brings paths into native UTF-8 form and hands them to the platform layer, the C library or zlib,
 * with failures reported through return values. Wide paths are converted by Native, while the
 * narrow open, access, mapping and listing functions replace backslashes themselves. Mapped views
 * share one mutex-guarded table: MapNative records the pointer and size there, and UnmapFile and
 * GetMappedSize look them up by pointer. CrcFile is built on that table, whereas the gzip copies
 * stream through a buffer. The WriteFileAtomic overloads all end in the one taking
 * AtomicWriteSteps.
 */
#include "core/FileHelpers.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/TextConvert.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace kw::core {

namespace {
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

size_t WideLength(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Null turns into an empty string, which CreateDirectories relies on: its test for an empty path
// covers null too.
std::string Native(const char16_t* path) { return path ? ToNativePath(path) : std::string(); }
}  // namespace

std::string ToNativePath(std::u16string_view path) {
    std::string native = WideToUtf8(path);
    // Replacing single bytes after the conversion is enough, since every byte of a multi-byte
    // UTF-8 sequence is 0x80 or above and cannot be mistaken for a backslash.
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

const char16_t* FindExtension(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* dot = nullptr;
    const char16_t* p = path;
    for (; *p; ++p) {
        // A separator forgets the dot seen so far, so "a.b/c" has no extension. A leading dot does
        // count: ".cfg" is returned whole.
        if (IsSeparator(*p)) dot = nullptr;
        else if (*p == u'.') dot = p;
    }
    // Without a dot, p already stands on the terminator, so the result for a non-null path can be
    // read as an empty string.
    return dot ? dot : p;
}

const char16_t* FindFileName(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p) {
        // A name starts only where a separator is followed by another character: "a//b" gives "b",
        // and "a/b/" keeps "b/".
        if (IsSeparator(*p) && p[1] && !IsSeparator(p[1])) name = p + 1;
    }
    return name;
}

bool PathExists(const char16_t* path) { return path && *path && platform::PathExists(Native(path).c_str()); }
bool PathExists(const std::u16string& path) { return PathExists(path.c_str()); }

// Looks at the first unit only. Null and empty paths count as relative, so CombinePath sends them
// to JoinPath.
bool IsRelativePath(const char16_t* path) { return !path || !IsSeparator(path[0]); }

// Leading separators of more are dropped, so "a" and "/b" give "a/b", and an empty path with "/b"
// gives "b". An empty more adds no separator. The text of more must not lie inside path, because
// push_back may reallocate it.
bool AppendPath(std::u16string& path, const char16_t* more) {
    if (!more) return false;
    while (IsSeparator(*more)) ++more;
    if (!path.empty() && !IsSeparator(path.back()) && *more) path.push_back(u'/');
    path.append(more);
    return true;
}

std::u16string JoinPath(const char16_t* folder, const char16_t* name) {
    std::u16string path = folder ? folder : u"";
    AppendPath(path, name ? name : u"");
    return path;
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    return JoinPath(folder.c_str(), name.c_str());
}

bool CombinePath(char16_t* destination, size_t capacity, const char16_t* folder, const char16_t* file) {
    if (!destination || capacity == 0) return false;
    destination[0] = 0;
    std::u16string path;
    if (file && !IsRelativePath(file)) path = file;
    else path = JoinPath(folder, file);
    // The terminator is counted here: "a" and "b" join to three units and need a capacity of 4.
    if (path.size() + 1 > capacity) return false;
    std::copy(path.begin(), path.end(), destination);
    destination[path.size()] = 0;
    return true;
}

bool GetCurrentDirectoryPath(std::u16string& out) {
    std::string folder;
    if (!platform::GetCurrentFolder(folder)) return false;
    out = Utf8ToWide(folder);
    return true;
}

bool SetCurrentDirectoryPath(const char16_t* path) { return path && platform::SetCurrentFolder(Native(path)); }

std::u16string MakeAbsolutePath(const char16_t* path) {
    if (!path) return {};
    if (!IsRelativePath(path)) return path;
    std::u16string folder;
    // If the current folder cannot be read, the path comes back still relative, so callers can't
    // take an absolute result for granted.
    if (!GetCurrentDirectoryPath(folder)) return path;
    return JoinPath(folder.c_str(), path);
}

// Walks the path from left to right and makes each prefix in turn: "a/b/c" tries "a", "a/b", then
// "a/b/c". A parent that already exists doesn't stop the walk, but a failure does, and parents
// made before it stay.
bool CreateDirectories(const char16_t* path, uint32_t mode) {
    std::string native = Native(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) return false;
    bool created = false;
    for (size_t i = 1; i <= native.size(); ++i) {
        if (i < native.size() && native[i] != '/') continue;
        // Skips the root as well: for "/" no prefix is tried and the result is false.
        if (native[i - 1] == '/') continue;  // doubled separator
        std::string prefix = native.substr(0, i);
        const platform::MakeFolderResult made = platform::MakeFolder(prefix.c_str(), mode);
        if (made == platform::MakeFolderResult::Failed) return false;
        // Overwritten on each turn, so only the last prefix, the requested folder itself, decides
        // the result.
        created = made == platform::MakeFolderResult::Made;
    }
    return created;
}

bool RemoveLastPathComponent(char16_t* path) {
    if (!path) return false;
    size_t n = WideLength(path);
    if (n < 2 || IsSeparator(path[n - 1])) return false;
    // Stays 0 when there is no separator, so "x.txt" becomes empty. So does "/a", whose only
    // separator is at 0.
    size_t cut = 0;
    for (size_t i = 0; i < n; ++i)
        if (IsSeparator(path[i])) cut = i;
    path[cut] = 0;
    return true;
}

bool RemoveLastPathComponent(std::u16string& path) {
    if (path.size() < 2 || IsSeparator(path.back())) return false;
    size_t cut = path.find_last_of(u"/\\");
    path.resize(cut == std::u16string::npos ? 0 : cut);
    return true;
}

void ListFiles(std::vector<std::u16string>& list, const char16_t* mask) {
    if (!mask) return;
    std::string native = Native(mask);
    size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    if (pattern.empty()) return;
    // Taken as a request for all names, including those without a dot.
    if (pattern == "*.*") pattern = "*";
    std::vector<std::string> entries;
    if (!platform::ReadFolder(folder.empty() ? "." : folder.c_str(), entries)) return;
    std::vector<std::string> names;
    for (std::string& entry : entries)
        if (platform::MatchesPattern(pattern.c_str(), entry.c_str())) names.push_back(std::move(entry));
    // Sorts only the names found now, by byte value; entries already in the caller's list keep
    // their place before them.
    std::sort(names.begin(), names.end());
    std::string prefix = folder;
    // The root folder already ends in a separator, so its entries become "/x" and not "//x".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const std::string& name : names) list.push_back(Utf8ToWide(prefix + name));
}

void EnumerateFiles(std::vector<std::u16string>& list, const char16_t* mask) { ListFiles(list, mask); }

void ListFolderFilesA(const char* folder, ListFolderCallback callback, void* user) {
    if (!folder || !*folder || !callback) return;
    std::string base = folder;
    if (base.back() != '/' && base.back() != '\\') base += '/';
    // Two spellings are kept: native is used for the file system, while base goes to the callback
    // as the caller wrote it, so "a\b" reports "a\b/x".
    std::string native = base;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::vector<std::string> entries;
    if (!platform::ReadFolder(native.c_str(), entries)) return;
    std::vector<std::string> names;
    for (std::string& entry : entries)
        if (!platform::IsFolder((native + entry).c_str())) names.push_back(std::move(entry));
    std::sort(names.begin(), names.end());
    // Runs after the whole folder has been read, so the callback may change the folder without
    // disturbing the list. The path it receives is a temporary and must be copied to outlive the
    // call.
    for (const std::string& name : names) callback(user, (base + name).c_str());
}

FILE* OpenFileA(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    std::string m;
    // Drops "t" wherever it stands, so "rt" opens as "r".
    for (const char* c = mode; *c; ++c)
        if (*c != 't') m.push_back(*c);
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return std::fopen(native.c_str(), m.c_str());
}

FILE* OpenFile(const char16_t* path, const char* mode) {
    if (!path) return nullptr;
    return OpenFileA(Native(path).c_str(), mode);
}

FILE* OpenFile(const char16_t* path, const char16_t* mode) {
    if (!mode) return nullptr;
    return OpenFile(path, WideToUtf8(mode).c_str());
}

int FileAccessA(const char* path, int mode) {
    if (!path) return -1;
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    // Keeps only the write (2) and read (4) bits; 0 remains the plain existence test.
    int m = mode & 6;
    return platform::PathAllows(native.c_str(), m) ? 0 : -1;
}

int FileAccess(const char16_t* path, int mode) { return path ? FileAccessA(Native(path).c_str(), mode) : -1; }

bool DeleteFilePath(const char16_t* path) { return path && platform::RemoveFile(Native(path).c_str()); }

namespace {
struct MappedFileSlot {
    // Null marks a free slot.
    const void* data = nullptr;
    uint32_t size = 0;
};

struct MappedFileTable {
    std::mutex lock;
    std::array<MappedFileSlot, kMappedFileSlots> slots{};
};

// The table is created on first use and never destroyed, so destructors of static objects can
// still unmap their files at exit.
MappedFileTable& Mappings() {
    static MappedFileTable* table = new MappedFileTable();
    return *table;
}

// Finds a free slot before mapping, so a full table can't leave a view that nobody recorded. The
// lock is held throughout, so two threads can't claim the same slot. On failure sizeOut is not
// written.
const void* MapNative(const std::string& path, uint32_t* sizeOut) {
    MappedFileTable& table = Mappings();
    std::lock_guard<std::mutex> guard(table.lock);
    MappedFileSlot* slot = nullptr;
    for (MappedFileSlot& s : table.slots) {
        if (!s.data) {
            slot = &s;
            break;
        }
    }
    if (!slot) return nullptr;
    size_t size = 0;
    const void* view = platform::MapReadOnly(path.c_str(), size);
    if (!view) return nullptr;
    slot->data = view;
    slot->size = static_cast<uint32_t>(size);
    if (sizeOut) *sizeOut = slot->size;
    return view;
}
}  // namespace

const void* MapFileW(const char16_t* path, uint32_t* size) {
    return path && *path ? MapNative(Native(path), size) : nullptr;
}

const void* MapFile(const char* path, uint32_t* size) {
    if (!path || !*path) return nullptr;
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return MapNative(native, size);
}

void UnmapFile(const void* data) {
    if (!data) return;
    MappedFileTable& table = Mappings();
    std::lock_guard<std::mutex> guard(table.lock);
    for (MappedFileSlot& s : table.slots) {
        // Compares start addresses only; a pointer into the middle of a view is not found and
        // nothing is unmapped.
        if (s.data == data) {
            platform::UnmapReadOnly(s.data, s.size);
            s = {};
            return;
        }
    }
}

uint32_t GetMappedSize(const void* data) {
    if (!data) return 0;
    MappedFileTable& table = Mappings();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const MappedFileSlot& s : table.slots)
        if (s.data == data) return s.size;
    return 0;
}

namespace {
// Entry n is what remains of byte n after eight shift steps, which lets ComputeCrc32 take a whole
// byte at once. For n = 128, seven shifts leave 1 and the eighth gives the polynomial itself.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
}  // namespace

// Starting at 0 means leading zero bytes leave the result unchanged, since entry 0 is 0. The
// values differ from zlib's crc32, which inverts before and after, so the two can't be mixed.
uint32_t ComputeCrc32(const void* data, size_t length) {
    uint32_t crc = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes) return 0;
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

uint32_t CrcFile(const char16_t* path) {
    uint32_t size = 0;
    const void* data = MapFileW(path, &size);
    if (!data) return 0xFFFFFFFFu;
    uint32_t crc = ComputeCrc32(data, size);
    UnmapFile(data);
    return crc;
}

bool GzipFile(const char16_t* source, const char16_t* target) {
    if (!source || !target) return false;
    FILE* in = OpenFile(source, "rb");
    if (!in) return false;
    gzFile out = gzopen(Native(target).c_str(), "wb6");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> chunk(32768);
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
        ok = gzwrite(out, chunk.data(), static_cast<unsigned>(n)) == static_cast<int>(n);
    // The loop also ends on a read error, so only a clean end of file counts as a full copy.
    ok = ok && !std::ferror(in) && std::feof(in);
    std::fclose(in);
    // Closing flushes the last compressed data, so a full disk may show up only here.
    if (gzclose(out) != Z_OK) ok = false;
    return ok;
}

bool GunzipFile(const char16_t* source, const char16_t* target) {
    if (!source || !target) return false;
    gzFile in = gzopen(Native(source).c_str(), "rb");
    if (!in) return false;
    FILE* out = OpenFile(target, "wb");
    if (!out) {
        gzclose(in);
        return false;
    }
    std::vector<char> chunk(32768);
    bool ok = true;
    for (;;) {
        // zlib passes input without a gzip header through unchanged, so a plain source file is
        // simply copied.
        int n = gzread(in, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (std::fwrite(chunk.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            break;
        }
    }
    // zlib reports here a stream that broke off in the middle, which the reads alone may not show.
    if (gzclose(in) != Z_OK) ok = false;
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

bool WriteFileAtomic(const char16_t* path, const FilePiece* pieces, size_t count, AtomicWriteError* error) {
    return WriteFileAtomic(path, pieces, count, error, AtomicWriteSteps{});
}

bool WriteFileAtomic(const char16_t* path, const FilePiece* pieces, size_t count, AtomicWriteError* error,
                     const AtomicWriteSteps& steps) {
    if (error) *error = AtomicWriteError::None;
    const platform::ReplaceResult result =
        platform::ReplaceFile(Native(path).c_str(), pieces, count, steps.fixedTemp, steps.beforeReplace);
    if (result == platform::ReplaceResult::Done) return true;
    // Every result other than Done and OpenFailed is reported as Write.
    if (error) *error = result == platform::ReplaceResult::OpenFailed ? AtomicWriteError::Open : AtomicWriteError::Write;
    return false;
}

bool WriteFileAtomic(const char16_t* path, const void* data, size_t size) {
    FilePiece piece{data, size};
    // The piece pointer selects the overload for pieces; passing data and size on directly would
    // call this function again.
    return WriteFileAtomic(path, &piece, 1);
}

bool WriteFileAtomic(const char16_t* path, std::string_view bytes) {
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool WriteFileAtomic(const char* path, std::string_view bytes, AtomicWriteError* error) {
    FilePiece piece{bytes.data(), bytes.size()};
    return WriteFileAtomic(AnsiToWide(path ? path : "").c_str(), &piece, 1, error);
}

void GrantEveryoneAccess(const char16_t*, bool) {}

bool GetOsVersion(int& major, int& minor) { return platform::GetSystemRelease(major, minor); }

bool IsOsVersionAtLeast(int major, int minor) {
    int a = 0, b = 0;
    if (!GetOsVersion(a, b)) return false;
    // The minor number matters only when the majors are equal: release 6.1 satisfies a request for
    // 5.10.
    return a > major || (a == major && b >= minor);
}

bool GetCurrentUserPreferredLanguage(char* buffer, size_t capacity) {
    if (!buffer) return false;
    std::string tag = platform::GetUserInterfaceLanguage();
    // The terminator must fit as well: "en" needs a capacity of 3.
    if (tag.empty() || tag.size() + 1 > capacity) return false;
    std::memcpy(buffer, tag.c_str(), tag.size() + 1);
    return true;
}

}  // namespace kw::core
