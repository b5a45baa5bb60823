// The game's demo sounds: the declarations of data/pack and their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "sound/OggVorbisMemoryDecoder.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
namespace fs = std::filesystem;

namespace {

class DemoSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path pack = fs::path(KW_SOURCE_DIR) / "data" / "pack";
        for (const auto& entry : fs::recursive_directory_iterator(pack)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            m_Files.Add(fs::relative(entry.path(), pack).generic_string(), std::move(bytes));
        }
        SetSoundFileSource(&m_Files);
    }
    void TearDown() override { SetSoundFileSource(nullptr); }
    CMemorySoundFiles m_Files;
};

TEST_F(DemoSoundsTest, EveryDeclaredSoundDecodesAndBothGroupsAreUsed) {
    CSoundDeclarations declarations;
    ASSERT_TRUE(declarations.Load());
    ASSERT_GE(declarations.GetCount(), 3u);
    std::set<std::string> ids, groups;
    for (uint32_t i = 0; i < declarations.GetCount(); ++i) {
        SoundDeclaration r;
        ASSERT_TRUE(declarations.GetRecord(i, r));
        ids.insert(r.id.c_str());
        groups.insert(r.groupTemplate.c_str());
        OggVorbisMemoryDecoder decoder;
        ASSERT_TRUE(decoder.Open(r.file.c_str())) << r.file.c_str();
        EXPECT_GT(decoder.GetDuration(), 0.0) << r.file.c_str();
        std::vector<uint8_t> pcm(8192);
        EXPECT_GT(decoder.Read(pcm.data(), 8192), 0u);
        EXPECT_EQ(r.groupFlags, 1u) << r.id.c_str();
    }
    for (const char* id : {"click", "button_press", "ambience_wind", "music_menu"}) EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_EQ(groups, (std::set<std::string>{"sound", "music"}));
}

}  // namespace
