// The game's demo sounds: the declarations of the staged pack and the files
// kwsound made there, and the music played from the built game.pack into
// the loopback mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "LoopbackMix.h"
#include "core/GamePack.h"
#include "core/TimeManager.h"
#include "sound/AudioManager.h"
#include "sound/OggVorbisMemoryDecoder.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
namespace fs = std::filesystem;

namespace {

// Installs the staged folder as the sound file source, then takes each declaration record in turn
// and opens the file it names, so a declaration without a decodable file fails here.
TEST(DemoSounds, EveryDeclaredSoundDecodesAndBothGroupsAreUsed) {
    const fs::path pack = fs::path(KW_BIN_DIR).parent_path() / "pack_source";
    ASSERT_TRUE(fs::exists(pack / "sounds" / "click.ogg")) << "demo data not built";
    CMemorySoundFiles files;
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The key is the path relative to the pack root with forward slashes, because the decoder
        // is later given the file name just as the declaration spells it.
        files.Add(fs::relative(entry.path(), pack).generic_string(), std::move(bytes));
    }
    SetSoundFileSource(&files);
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
        // One read of at most 8192 bytes shows that the headers and the first audio decode; the
        // rest of the file is not decoded.
        std::vector<uint8_t> pcm(8192);
        EXPECT_GT(decoder.Read(pcm.data(), 8192), 0u);
        EXPECT_EQ(r.groupFlags, 1u) << r.id.c_str();
    }
    for (const char* id : {"click", "button_press", "ambience_wind", "music_menu"}) EXPECT_TRUE(ids.count(id)) << id;
    // Compared as whole sets, so a missing group fails and so does an extra one, whereas further
    // ids beyond the four above are allowed.
    EXPECT_EQ(groups, (std::set<std::string>{"sound", "music"}));
    declarations.Release();
    SetSoundFileSource(nullptr);
}

TEST(DemoSounds, MusicFromTheGamePackReachesTheMix) {
    const std::string packPath = std::string(KW_BIN_DIR) + "/game.pack";
    if (!fs::exists(packPath)) GTEST_SKIP() << "game.pack is not built";
    kw::core::CGamePack pack("");
    ASSERT_TRUE(pack.OpenPack(packPath.c_str()));
    CPackSoundFiles files(&pack);
    SetSoundFileSource(&files);
    ASSERT_TRUE(test::StartLoopbackAudio());
    CAudioManager& audio = CAudioManager::Instance();
    {
        CSoundDeclarations declarations;
        ASSERT_TRUE(declarations.Load());
        audio.RegisterDeclarations(declarations);
    }
    // The declarations object is already gone at this point, so playing by id has to work from
    // what the manager took over at registration.
    int handle = audio.PlayInGroup("music_menu", "music");
    ASSERT_GT(handle, 0);
    EXPECT_NEAR(audio.GetLength(handle), 25000.0, 1.0);
    std::vector<float> mix;
    // 100 steps of 20 ms make 2 seconds. 882 frames are 20 ms at 44100 Hz, which keeps the
    // hand-driven clock in step with the mixed audio.
    for (int frame = 0; frame < 100; ++frame) {
        audio.GetTimeGroup()->Update(20);
        auto part = test::Mix(882);
        mix.insert(mix.end(), part.begin(), part.end());
        audio.Update();
    }
    // The mix is interleaved stereo, so half its size is the frame count: 176400 floats are 88200
    // frames. Each channel is measured alone, as music on one side only must fail.
    EXPECT_GT(test::MixRms(mix, 0, 0, mix.size() / 2), 0.01);
    EXPECT_GT(test::MixRms(mix, 1, 0, mix.size() / 2), 0.01);
    // The pack and the file source are locals of this test, so playback ends and the source is
    // cleared before they go out of scope.
    audio.StopAll(0);
    audio.Update();
    SetSoundFileSource(nullptr);
}

}  // namespace
