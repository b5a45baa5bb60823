// Builds "properties/clips.bindump" and "properties/particles.bindump" from
// the clip and particle XML sources with the loaders' own writers, then
// reads each file back and checks that it loads and writes byte-equal.
//
// usage: kwclips OUT_DIR CLIPS_DIR PARTICLES_DIR

#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"
#include "core/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kw::misc::anim;
namespace fs = std::filesystem;

namespace {

// Compiles two folders of XML into two binary images and proves each by a round trip. XmlFiles
// gathers the sources in a fixed order, the two loaders build from them and save under
// OUT_DIR/properties, and ReadAll then fetches the saved bytes. Those bytes are parsed into fresh
// records and written again in memory, and the run fails unless the result equals the file.
std::vector<std::string> XmlFiles(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() != ".xml" || name == "groups.xml" || name == "state.xml") continue;
        out.push_back(e.path().string());
    }
    // A directory is listed in no particular order, so sorting keeps the order of the records the
    // same from one machine to the next.
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadAll(const fs::path& path) {
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kwclips OUT_DIR CLIPS_DIR PARTICLES_DIR\n");
        return 2;
    }
    kw::core::CLog::Instance().SetQuiet(true);
    fs::path out = fs::path(argv[1]) / "properties";
    fs::create_directories(out);

    ClipsLoader clips;
    clips.BuildFromXmlFiles(XmlFiles(argv[2]));
    const fs::path clipsFile = out / "clips.bindump";
    if (!clips.WriteBindump(clipsFile.string().c_str())) {
        std::fprintf(stderr, "kwclips: cannot write %s\n", clipsFile.string().c_str());
        return 1;
    }
    CParticleDeclarations particles;
    particles.BuildFromXmlFiles(XmlFiles(argv[3]));
    const fs::path particlesFile = out / "particles.bindump";
    if (!particles.Save(particlesFile.string().c_str())) {
        std::fprintf(stderr, "kwclips: cannot write %s\n", particlesFile.string().c_str());
        return 1;
    }

    // Reload both and write them again: the bytes must not change.
    std::string c = ReadAll(clipsFile), p = ReadAll(particlesFile);
    // The records come from the saved bytes alone and not from the loaders above, so the
    // comparison covers reading as well as writing.
    std::vector<ClipHeader> clipRecords;
    std::vector<ParticleDeclaration> particleRecords;
    int version = 0;
    std::string error;
    // The rewrite runs only after a successful read. When the read succeeds but the bytes differ,
    // error may be empty and the message then ends without a reason.
    if (!ReadClipsImage(reinterpret_cast<const uint8_t*>(c.data()), c.size(), clipRecords, &version, &error) ||
        WriteClipsImage(clipRecords) != c) {
        std::fprintf(stderr, "kwclips: %s does not reload byte-equal %s\n", clipsFile.string().c_str(), error.c_str());
        return 1;
    }
    if (!ReadParticlesImage(reinterpret_cast<const uint8_t*>(p.data()), p.size(), particleRecords, &version, &error) ||
        WriteParticlesImage(particleRecords) != p) {
        std::fprintf(stderr, "kwclips: %s does not reload byte-equal %s\n", particlesFile.string().c_str(),
                     error.c_str());
        return 1;
    }
    std::printf("kwclips: %d clips, %d particle effects\n", clips.GetClipCount(), particles.GetCount());
    return 0;
}
