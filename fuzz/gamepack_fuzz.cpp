// The pack directory reader on arbitrary bytes (written to a file, as packs
// are mapped); an accepted pack is searched, enumerated and every entry read.
#include "core/GamePack.h"
#include "core/Log.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The path is worked out on the first call and kept for the whole process. The process id in the
// name keeps fuzzing jobs that run side by side from overwriting each other's pack.
const std::string& PackPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, so process 42 would then use /tmp/kw_fuzz_pack_42.pack.
        return std::string(dir && *dir ? dir : "/tmp") + "/kw_fuzz_pack_" + std::to_string(getpid()) + ".pack";
    }();
    return path;
}

// Copies each name into a string of its own, so the list does not depend on how long the
// enumerator's pointer stays valid.
void Collect(void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = PackPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    // Closing flushes the buffered bytes, which must be in the file before OpenPack reads it.
    std::fclose(f);
    if (!written) return 0;

    kw::core::CGamePack layer("de");
    if (layer.OpenPack(path.c_str())) {
        const kw::core::CPackFile* pack = layer.GetPack(path.c_str());
        std::vector<std::string> names;
        layer.EnumerateFiles("", Collect, &names);
        layer.EnumerateFiles("properties/", Collect, &names);
        layer.EnumerateFiles("!langs/de/", Collect, &names);
        // The bound is inclusive on purpose: with 3 entries, indexes 0 to 3 are asked for, so the
        // index one past the end is tried too. That call must still return a string, as its result
        // is pushed as one.
        for (uint32_t i = 0; pack && i <= pack->GetEntryCount(); ++i) names.push_back(pack->GetEntryName(i));
        names.push_back("properties/strings.xml");
        for (const std::string& name : names) {
            uint32_t length = 0;
            if (const uint8_t* bytes = layer.LoadFile(name.c_str(), &length)) {
                volatile uint8_t sink = 0;
                // Touches both ends of the loaded range, and the volatile target keeps the reads
                // from being optimised away. An empty file has no byte to read.
                if (length) sink = static_cast<uint8_t>(bytes[0] + bytes[length - 1]);
                (void)sink;
                // The size is looked up by the data pointer, so this has to come before FreeFile.
                layer.GetFileSize(bytes);
                layer.FreeFile(bytes);
            }
            layer.LocalizedFileExists(name.c_str());
            uint32_t offset = 0;
            // The stream belongs to this code once returned; left open, it would use up file
            // handles over many inputs.
            if (FILE* s = layer.OpenFileStream(name.c_str(), &offset, &length)) std::fclose(s);
        }
        layer.SetLanguage(nullptr);
        layer.FileExists("properties/strings.xml");
        layer.ClosePack(path.c_str());
    }
    std::remove(path.c_str());
    return 0;
}
