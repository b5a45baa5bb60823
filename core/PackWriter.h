#pragma once
// Builds "game.pack" images: the mirror of CPackFile's reader, used by the
// kwpack tool, the tests and the benchmarks.
//
// Names are relative "/" paths of at most 111 characters without ".."
// components; the directory is sorted by name in byte order and every
// entry's hash is stored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kw::core {

class CPackWriter {
public:
    // Adds one file; false with a message in error (when given) for a bad or
    // duplicate name.
    bool Add(std::string_view name, std::string_view data, std::string* error = nullptr);
    // Adds every regular file under folder, named by its relative "/" path;
    // names beginning with "." are skipped.
    bool AddFolder(const std::string& folder, std::string* error = nullptr);

    size_t GetCount() const { return m_Files.size(); }
    void Clear() { m_Files.clear(); }

    // The whole pack image; empty when it would not fit 32-bit offsets.
    std::string Build() const;
    // Writes the image to a new file beside path, then renames it over path.
    bool Write(const std::string& path, std::string* error = nullptr) const;

    static bool IsValidName(std::string_view name, std::string* error = nullptr);

private:
    struct File {
        std::string name;
        std::string data;
    };
    std::vector<File> m_Files;
};

}  // namespace kw::core
