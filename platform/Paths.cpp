/*
 * Finds folders and the interface language from environment variables first and system calls
 * second. A folder variable counts only when it holds an absolute path; otherwise the next source
 * is tried. Failure is reported by an empty string or false, except that the home lookup ends at
 * /tmp.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kw::platform {

namespace {
const char* GetEnvNonEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The size test keeps the root: "/home/a//" becomes "/home/a", but "/" stays "/".
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder() {
    if (const char* home = GetEnvNonEmpty("HOME"); home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A zero return with a null result means there is no entry for the user. The entry's strings
    // lie in buffer, so the path is copied out on return.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    return "/tmp";
}
}  // namespace

std::string GetUserDataFolder() {
    if (const char* xdg = GetEnvNonEmpty("XDG_DATA_HOME"); xdg && xdg[0] == '/') return StripTrailingSlashes(xdg);
    return StripTrailingSlashes(HomeFolder()) + "/.local/share";
}

std::string GetRuntimeFolder() {
    if (const char* xdg = GetEnvNonEmpty("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') return StripTrailingSlashes(xdg);
    std::string path = "/tmp/" + std::to_string(getuid()) + "-runtime";
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Only a real folder that we own and nobody else can enter will do.
    struct stat st {};
    // lstat looks at a link itself, so a link fails the folder test even if its target would pass.
    // A mode of 0750 leaves 0050 under the mask and is refused.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
        return {};
    return path;
}

std::string GetExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may be incomplete and is doubled and read again.
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            size_t slash = path.rfind('/');
            if (slash == std::string::npos) return {};
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool GetCurrentFolder(std::string& out) {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            out = buffer.data();
            return true;
        }
        // Only ERANGE is cured by a larger buffer. Doubling from 4096 bytes, the last attempt is
        // made with 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string ReduceLanguageTag(std::string_view value) {
    std::string tag;
    for (char c : value) {
        if (c == '_' || c == '.' || c == '@' || c == '-' || c == ':') break;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return {};
        tag.push_back(c);
        if (tag.size() > 3) return {};
    }
    return tag.size() >= 2 ? tag : std::string();
}

std::string GetUserInterfaceLanguage() {
    if (const char* language = GetEnvNonEmpty("LANGUAGE")) {
        std::string_view list(language);
        // Only the first entry is tried: "C:de" falls through to the variables below, not to "de".
        std::string tag = ReduceLanguageTag(list.substr(0, list.find(':')));
        if (!tag.empty()) return tag;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable set decides even if it reduces to nothing: LC_ALL=C hides LANG=de_DE.
        if (const char* value = GetEnvNonEmpty(name)) return ReduceLanguageTag(value);
    }
    return {};
}


}  // namespace kw::platform
