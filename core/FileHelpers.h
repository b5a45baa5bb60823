#pragma once
// File and folder helpers over POSIX. Wide (UTF-16) paths are converted to
// UTF-8; "/" is the separator, "\\" is accepted as one on input. No helper
// logs: each returns null, false, 0 or -1 and the caller reports.


#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace kw::core {

// Paths and folders.
std::string ToNativePath(std::u16string_view path);  // UTF-8, "\\" turned into "/"

// The extension of the last component with its ".", or the terminating zero.
const char16_t* FindExtension(const char16_t* path);
// The last component (a trailing separator stays with it).
const char16_t* FindFileName(const char16_t* path);
bool PathExists(const char16_t* path);
bool PathExists(const std::u16string& path);
// folder + "/" + file; file alone when it is absolute. False (destination
// empty) when the result does not fit capacity units with the terminator.
bool CombinePath(char16_t* destination, size_t capacity, const char16_t* folder, const char16_t* file);
// Appends more to path with one separator between them.
bool AppendPath(std::u16string& path, const char16_t* more);
bool IsRelativePath(const char16_t* path);
std::u16string JoinPath(const char16_t* folder, const char16_t* name);
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
bool GetCurrentDirectoryPath(std::u16string& out);
bool SetCurrentDirectoryPath(const char16_t* path);
// A relative path put after the current folder; others unchanged.
std::u16string MakeAbsolutePath(const char16_t* path);
// Creates the folder and its missing parents with the given mode. True when
// the folder was created; false when it already existed or creation failed.
bool CreateDirectories(const char16_t* path, uint32_t mode = 0755);
// Cuts the path before its last separator ("a/b/c.txt" gives "a/b", "x"
// gives ""). False, path unchanged, for fewer than two characters or a
// trailing separator.
bool RemoveLastPathComponent(char16_t* path);
bool RemoveLastPathComponent(std::u16string& path);

// Listing (no recursion, "." and ".." left out, sorted by name). The mask's
// last component is a pattern ("*.xml"; case-insensitive); each entry is
// appended as the mask's folder, "/", and the name (the bare name when the
// mask has no folder).
void ListFiles(std::vector<std::u16string>& list, const char16_t* mask);
void EnumerateFiles(std::vector<std::u16string>& list, const char16_t* mask);
// Calls back with folder + name for every entry of a narrow folder that is
// not a folder itself.
using ListFolderCallback = void (*)(void* user, const char* path);
void ListFolderFilesA(const char* folder, ListFolderCallback callback, void* user);

// C library wrappers. The mode letter "t" (text) is accepted and ignored.
FILE* OpenFile(const char16_t* path, const char* mode);
FILE* OpenFile(const char16_t* path, const char16_t* mode);
FILE* OpenFileA(const char* path, const char* mode);
// 0 when the path is accessible in mode (0 exists, 2 write, 4 read), else -1.
int FileAccess(const char16_t* path, int mode);
int FileAccessA(const char* path, int mode);
bool DeleteFilePath(const char16_t* path);

// Whole-file reads by mapping, through a table of 256 slots. Null when no
// slot is free or the file cannot be opened or mapped; a file of 0 bytes or
// of 4 GiB and more reads as missing. The view is read-only and stays valid
// until UnmapFile. Thread-safe.
const void* MapFileW(const char16_t* path, uint32_t* size = nullptr);
const void* MapFile(const char* path, uint32_t* size = nullptr);
void UnmapFile(const void* data);  // an unknown pointer is ignored
uint32_t GetMappedSize(const void* data);  // 0 for an unknown pointer
constexpr int kMappedFileSlots = 256;

// CRC-32 with the reflected polynomial 0xEDB88320, start 0, no final
// inversion ("abc" gives 0xCA6598D0).
uint32_t ComputeCrc32(const void* data, size_t length);
uint32_t CrcFile(const char16_t* path);  // 0xFFFFFFFF when it cannot be mapped

// gzip copies (level 6). True only when everything was read and written.
bool GzipFile(const char16_t* source, const char16_t* target);
bool GunzipFile(const char16_t* source, const char16_t* target);

// Writes a new file completely (temporary file in the same folder, fsync,
// rename over the old one). On failure the old file is left as it was.
using FilePiece = platform::FilePiece;
enum class AtomicWriteError { None, Open, Write };
bool WriteFileAtomic(const char16_t* path, const FilePiece* pieces, size_t count, AtomicWriteError* error = nullptr);
// The same with a fixed temporary file (path + ".tmp", replaced when left by
// an earlier failed write) and a step run once the new content is on disk,
// just before it replaces the old file.
struct AtomicWriteSteps {
    bool fixedTemp = false;
    std::function<void()> beforeReplace;
};
bool WriteFileAtomic(const char16_t* path, const FilePiece* pieces, size_t count, AtomicWriteError* error,
                     const AtomicWriteSteps& steps);
bool WriteFileAtomic(const char16_t* path, const void* data, size_t size);
bool WriteFileAtomic(const char16_t* path, std::string_view bytes);
// Narrow path (system code page).
bool WriteFileAtomic(const char* path, std::string_view bytes, AtomicWriteError* error = nullptr);

// Access rights: nothing to do here, POSIX permissions are set when files
// and folders are created.
void GrantEveryoneAccess(const char16_t* path, bool inherit);

// System queries. The kernel release ("6.1.0" gives 6 and 1).
bool GetOsVersion(int& major, int& minor);
bool IsOsVersionAtLeast(int major, int minor);
// The user-interface language as a 2-3 letter tag ("en", "de", "ru");
// false, buffer untouched, when there is none or it does not fit.
bool GetCurrentUserPreferredLanguage(char* buffer, size_t capacity);

}  // namespace kw::core
