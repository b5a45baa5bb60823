// The demo clip and particle sources: they build, hold what the demo
// shows, and the compiled files of the build reload byte-equal.

#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace kw::misc::anim;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order. Sorting the paths makes the build input the same on
// every run, which the byte comparison with the compiled files depends on.
std::vector<std::string> Sources(const char* folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(KW_SOURCE_DIR) / "data/pack" / folder))
        if (e.path().extension() == ".xml") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadAll(const fs::path& p) {
    // Binary mode prevents newline translation on platforms that do it, which would alter the
    // bytes being compared.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gathers what occurs across all layers of one clip into sets and then compares whole sets, so a
// missing kind or mode fails the test and so does an unexpected extra one.
TEST(ClipDemoData, DemoClipsHoldEveryLayerKindAndPlayMode) {
    ClipsLoader loader;
    loader.BuildFromXmlFiles(Sources("clips"));
    const ClipHeader* modes = loader.FindClip("demo_modes");
    ASSERT_NE(modes, nullptr);
    std::set<uint32_t> kinds;
    std::set<std::pair<int, int>> playModes;
    bool sound = false, textFromTable = false;
    for (const ClipElement& e : modes->elements) {
        kinds.insert(e.kind);
        // Play modes are collected from image layers alone; the pair keeps mode and direction
        // together, so {1, 0} and {1, 1} count as different.
        if (e.kind == KindImage) playModes.insert({e.playMode, e.direction});
        sound |= !e.soundPoints.empty();
        // A text layer counts as table text when its first character is '$'; an empty text yields
        // the terminator there and does not match.
        textFromTable |= e.kind == KindText && e.text.c_str()[0] == '$';
    }
    EXPECT_EQ(kinds, (std::set<uint32_t>{KindImage, KindParticle, KindClip, KindText}));
    EXPECT_EQ(playModes, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {1, 1}}));
    EXPECT_TRUE(sound);
    EXPECT_TRUE(textFromTable);
    EXPECT_NE(loader.FindClip("demo_badge"), nullptr);
    const ClipHeader* path = loader.FindClip("demo_path");
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->elements.at(0).kind, KindPath);
    EXPECT_EQ(path->elements.at(0).points.size(), 4u);
}

TEST(ClipDemoData, DemoParticlesAreABurstAndASteadyEffect) {
    CParticleDeclarations decls;
    decls.BuildFromXmlFiles(Sources("particles"));
    const ParticleDeclaration* burst = decls.Find("spark_burst");
    const ParticleDeclaration* smoke = decls.Find("smoke");
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(smoke, nullptr);
    // Each effect is checked for its own flag bit only; other bits may be set without failing the
    // test.
    EXPECT_TRUE(burst->flags & 0x1000);
    EXPECT_TRUE(smoke->flags & 0x800);
}

// The build compiles the sources with kwclips; what it wrote must be what
// the loaders build from the same sources.
TEST(ClipDemoData, CompiledFilesOfTheBuildMatchTheSources) {
    fs::path stage = fs::path(KW_BIN_DIR).parent_path() / "pack_source" / "properties";
    // The staged files exist only after the demo data was built, so their absence skips the test
    // instead of failing it.
    if (!fs::exists(stage / "clips.bindump")) GTEST_SKIP() << "demo data not built yet";
    ClipsLoader clips;
    clips.BuildFromXmlFiles(Sources("clips"));
    EXPECT_EQ(ReadAll(stage / "clips.bindump"), clips.GetImage());
    CParticleDeclarations particles;
    particles.BuildFromXmlFiles(Sources("particles"));
    EXPECT_EQ(ReadAll(stage / "particles.bindump"), particles.GetImage());
    std::string bytes = ReadAll(stage / "clips.bindump");
    // A fresh loader ensures the compared image comes from the file's bytes and not from the
    // earlier XML build. Loading and handing the image out again must change nothing.
    ClipsLoader reloaded;
    EXPECT_TRUE(reloaded.LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(reloaded.GetImage(), bytes);
}

}  // namespace
