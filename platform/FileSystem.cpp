/*
 * Puts plain POSIX calls behind functions that report failure as false, null or a small enum
 * value. The functions hold no data for one another, but two groups belong together. The pointer
 * and size from MapReadOnly go to UnmapReadOnly, with DropMappedPages allowed in between, and
 * ReplaceFile sends its pieces through WriteAll to a temporary file that takes the old file's
 * place only after a flush.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kw::platform {

namespace {

// One write may take fewer bytes than asked, so the loop moves on by what was taken. An
// interrupted call is repeated from the same place; a count of zero fails, since looping on it
// might never end.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool PathExists(const char* path) { return path && *path && access(path, F_OK) == 0; }

bool PathAllows(const char* path, int mode) {
    if (!path) return false;
    // Mode 6 becomes W_OK | R_OK, so both rights must be there.
    return access(path, mode == 0 ? F_OK : ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0)) == 0;
}

bool IsFolder(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const char* path) { return path && unlink(path) == 0; }

MakeFolderResult MakeFolder(const char* path, uint32_t mode) {
    if (mkdir(path, static_cast<mode_t>(mode)) == 0) return MakeFolderResult::Made;
    // EEXIST also comes for a plain file of that name, hence the second look. IsFolder follows
    // links, so a link to a folder counts as Exists.
    if (errno != EEXIST || !IsFolder(path)) return MakeFolderResult::Failed;
    return MakeFolderResult::Exists;
}

// Names are appended; what the vector already holds stays.
bool ReadFolder(const char* folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

bool MatchesPattern(const char* pattern, const char* name) { return fnmatch(pattern, name, FNM_CASEFOLD) == 0; }

const void* MapReadOnly(const char* path, size_t& size) {
    size = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The open descriptor is checked, not the path, so the file tested is the one mapped. An empty
    // file is refused here because mmap takes no zero length.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        close(fd);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(st.st_size);
    void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) return nullptr;
    size = length;
    return view;
}

void UnmapReadOnly(const void* data, size_t size) {
    if (data) munmap(const_cast<void*>(data), size);
}

void DropMappedPages(const void* data, size_t size) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (!data || size == 0 || page == 0) return;
    // Rounds inwards so that bytes outside the range keep their pages. With 4096-byte pages,
    // address 5000 and size 10000, begin is 8192 and end 12288: one page goes.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page * page;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

ReplaceResult ReplaceFile(const char* path, const FilePiece* pieces, size_t count, bool fixedTemp,
                          const std::function<void()>& beforeReplace) {
    std::string native = path ? path : "";
    if (native.empty() || native.back() == '/') return ReplaceResult::OpenFailed;
    // In the same folder, because rename cannot cross file systems.
    std::string temp = native + (fixedTemp ? ".tmp" : ".tmpXXXXXX");
    int fd = fixedTemp ? open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                       : mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ReplaceResult::OpenFailed;
    struct stat old {};
    mode_t mode = stat(native.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    bool ok = true;
    for (size_t i = 0; ok && i < count; ++i)
        if (pieces[i].size > 0) ok = pieces[i].data && WriteAll(fd, pieces[i].data, pieces[i].size);
    // Flushed before the rename, or a power cut could leave the path naming a file without its
    // contents.
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && beforeReplace) beforeReplace();
    if (ok && rename(temp.c_str(), native.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        return ReplaceResult::WriteFailed;
    }
    // Make the rename itself durable; failure here loses nothing already written.
    size_t slash = native.rfind('/');
    // "a.xml" gives ".", "/a.xml" gives "/", "/d/a.xml" gives "/d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return ReplaceResult::Done;
}

bool GetSystemRelease(int& major, int& minor) {
    utsname name{};
    if (uname(&name) != 0) return false;
    int a = 0, b = 0;
    // One number is enough: "6" gives 6 and 0.
    if (std::sscanf(name.release, "%d.%d", &a, &b) < 1) return false;
    major = a;
    minor = b;
    return true;
}

}  // namespace kw::platform
