#include "platform/WorkingSet.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kw::platform {

namespace {

// One mapping of /proc/self/smaps, as far as the trim needs it.
struct Mapping {
    uintptr_t begin = 0, end = 0;
    bool candidate = false;  // read-only, private, of a plain file
    long residentKb = 0;
    long anonymousKb = -1;   // unknown until its line is read
    long lockedKb = 0;
    bool special = false;    // device memory or the like (VmFlags io/pf)
};

bool IsPlainFilePath(const char* path) {
    if (path[0] != '/') return false;  // anonymous, [heap], [stack], [vdso] ...
    return std::strncmp(path, "/dev/", 5) != 0 && std::strncmp(path, "/memfd:", 7) != 0 &&
           std::strncmp(path, "/SYSV", 5) != 0;
}

// The header line "begin-end perms offset dev inode path".
bool ReadHeader(const char* line, Mapping& m) {
    unsigned long begin = 0, end = 0, offset = 0, inode = 0;
    char perms[8] = "", dev[32] = "";
    int used = 0;
    if (std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %n", &begin, &end, perms, &offset, dev, &inode, &used) < 6)
        return false;
    m = Mapping{};
    m.begin = begin;
    m.end = end;
    const char* path = line + used;
    m.candidate = inode != 0 && std::strlen(perms) == 4 && perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p' &&
                  IsPlainFilePath(path);
    return true;
}

size_t Drop(const Mapping& m) {
    if (!m.candidate || m.special || m.anonymousKb != 0 || m.lockedKb != 0 || m.residentKb <= 0) return 0;
    if (m.end <= m.begin || madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) != 0)
        return 0;
    return size_t(m.residentKb) * 1024;
}

}  // namespace

TrimmedMemory TrimWorkingSet() {
    TrimmedMemory trimmed;
    trimmed.heapTrimmed = malloc_trim(0) != 0;
    FILE* maps = std::fopen("/proc/self/smaps", "re");
    if (!maps) return trimmed;
    char line[4096];
    Mapping current;
    bool have = false;
    while (std::fgets(line, sizeof line, maps)) {
        // A line longer than the buffer: the rest is skipped with it.
        const bool whole = std::strchr(line, '\n') != nullptr;
        Mapping next;
        if (ReadHeader(line, next)) {
            if (have) trimmed.fileBytes += Drop(current);
            current = next;
            have = true;
        } else if (have) {
            long kb = 0;
            if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) current.residentKb = kb;
            else if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1) current.anonymousKb = kb;
            else if (std::sscanf(line, "Locked: %ld kB", &kb) == 1) current.lockedKb = kb;
            else if (std::strncmp(line, "VmFlags:", 8) == 0)
                current.special = std::strstr(line, " io") || std::strstr(line, " pf");
        }
        while (!whole && std::fgets(line, sizeof line, maps) && !std::strchr(line, '\n')) {
        }
    }
    if (have) trimmed.fileBytes += Drop(current);
    std::fclose(maps);
    return trimmed;
}

}  // namespace kw::platform
