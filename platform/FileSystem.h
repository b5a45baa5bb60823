#pragma once
// The file system under native (UTF-8, "/"-separated) paths: existence and
// access, folders, read-only mappings, whole-file replacement and the
// system's release number. The file layer in core/ builds on these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kw::platform {

bool PathExists(const char* path);
// 0 exists, 2 writable, 4 readable (or both); true when the path allows it.
bool PathAllows(const char* path, int mode);
bool IsFolder(const char* path);
bool RemoveFile(const char* path);

enum class MakeFolderResult { Made, Exists, Failed };
// Exists when a folder of that name is already there; Failed for anything
// else in the way.
MakeFolderResult MakeFolder(const char* path, uint32_t mode);

// The entries of a folder but "." and ".." (in no order); false when it
// cannot be read.
bool ReadFolder(const char* folder, std::vector<std::string>& names);
// A shell pattern ("*.xml") against a name, without case.
bool MatchesPattern(const char* pattern, const char* name);

// A regular, non-empty file of at most 4 GiB - 1 mapped read-only; null
// otherwise (a FIFO or device of that name does not block the open).
const void* MapReadOnly(const char* path, size_t& size);
void UnmapReadOnly(const void* data, size_t size);
// Takes the whole pages inside [data, data + size) of a read-only mapping
// out of the process's resident set; a later read maps them in again from
// the file, unchanged.
void DropMappedPages(const void* data, size_t size);

struct FilePiece {
    const void* data;
    size_t size;
};
enum class ReplaceResult { Done, OpenFailed, WriteFailed };
// Writes the pieces to a new file beside the path (keeping the old file's
// permissions, else 0644), flushes it to the disk and renames it over the
// path; on failure the old file is left as it was. With fixedTemp the new
// file is path + ".tmp" (one left by an earlier failure is replaced);
// beforeReplace runs once the new file is on the disk, before the rename.
ReplaceResult ReplaceFile(const char* path, const FilePiece* pieces, size_t count, bool fixedTemp = false,
                          const std::function<void()>& beforeReplace = {});

// The kernel release ("6.1" → 6, 1); false when it does not read.
bool GetSystemRelease(int& major, int& minor);

}  // namespace kw::platform
