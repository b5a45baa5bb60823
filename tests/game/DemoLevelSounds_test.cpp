// The sounds the game plays by name exist in the demo data: every music id
// of the scene-music table, the first level's ambience, and the effects of
// scene changes and the hidden-object scene, each decoding from the files
// the build synthesised into the staged pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "game/window/SceneMusic.h"
#include "sound/OggVorbisMemoryDecoder.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
namespace fs = std::filesystem;

namespace {

class DemoLevelSounds : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path pack = fs::path(KW_BIN_DIR).parent_path() / "pack_source";
        ASSERT_TRUE(fs::exists(pack / "properties" / "sounds.xml")) << "demo data not built";
        for (const auto& entry : fs::recursive_directory_iterator(pack)) {
            std::string name = fs::relative(entry.path(), pack).generic_string();
            if (!entry.is_regular_file() || (name.rfind("sounds/", 0) != 0 && name.rfind("properties/sounds", 0) != 0)) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            m_Files.Add(name, std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        SetSoundFileSource(&m_Files);
        ASSERT_TRUE(m_Declarations.Load());
        for (uint32_t i = 0; i < m_Declarations.GetCount(); ++i) {
            SoundDeclaration r;
            ASSERT_TRUE(m_Declarations.GetRecord(i, r));
            m_Ids[r.id.c_str()] = r;
        }
    }
    void TearDown() override {
        m_Declarations.Release();
        SetSoundFileSource(nullptr);
    }

    // The id is declared in the group and its file decodes to some sound.
    void ExpectPlayable(const std::string& id, const char* group, bool loops) {
        SCOPED_TRACE(id);
        auto found = m_Ids.find(id);
        ASSERT_NE(found, m_Ids.end()) << "not declared";
        EXPECT_STREQ(found->second.groupTemplate.c_str(), group);
        EXPECT_EQ(found->second.repeat < 0, loops);
        OggVorbisMemoryDecoder decoder;
        ASSERT_TRUE(decoder.Open(found->second.file.c_str())) << found->second.file.c_str();
        EXPECT_GT(decoder.GetDuration(), 0.0);
    }

    CMemorySoundFiles m_Files;
    CSoundDeclarations m_Declarations;
    std::map<std::string, SoundDeclaration> m_Ids;
};

TEST_F(DemoLevelSounds, EverySceneMusicRowPlaysADeclaredLoop) {
    // One scene of each row of the table.
    for (const char* scene : {"Bedroom", "Wintergarden", "Garem", "Secretcorridor_Kotel", "Forest", "Koridor", "Palata"}) {
        const char* music = game::FindSceneMusic(scene);
        ASSERT_NE(music, nullptr) << scene;
        ExpectPlayable(music, "music", true);
    }
}

TEST_F(DemoLevelSounds, TheFirstLevelsScenesHaveAmbienceAndTheGamesEffectsExist) {
    for (const char* scene : {"Bedroom", "Guestroom", "Gallery", "HOG_Fireplace"}) ExpectPlayable(std::string(scene) + "_back_1", "music", true);
    for (const char* effect : {"steps", "click", "button_press", "ispy", "ispy_wrong", "ispy_crash", "win", "door", "take"})
        ExpectPlayable(effect, "sound", false);
}

}  // namespace
