/*
 * Plays sounds through the audio manager on a loopback device and checks them two ways: by the
 * level of the captured mix and by what the manager reports about its handles, types and groups.
 * The suite setup puts generated Ogg files in memory, registers the declarations and measures one
 * reference level, of which the expected levels are fractions. Cases move time themselves: Run
 * steps game time, mixes the same span of audio and then updates the manager, so results do not
 * hang on real time. The manager, its groups and the file store are shared by the cases, so
 * whatever a case changes has to be put back, by the teardown or by the case itself.
 */
#include "sound/AudioManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "LoopbackMix.h"
#include "SoundTestUtil.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "core/TimeManager.h"
#include "sound/DeviceChangeNotifier.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
using namespace kw::sound::test;

namespace {

// Rate of the generated files and of the mix. A 20 ms step is a whole number of frames: 20 * 44100
// / 1000 = 882.
constexpr int kRate = 44100;

// Shared by the whole suite and filled once, so a case that removes a file must add it again for
// the cases after it.
CMemorySoundFiles g_Files;
double g_FullLevel = 0;  // left-channel level of tone.ogg at gain 1
// Copies of the last box shown. The teardown does not clear them, so a case clears what it is
// about to check.
std::string g_BoxCaption, g_BoxText;

// The path of "tone" has a backslash and capitals while the file is stored as "sounds/tone.ogg",
// so playing it also shows that paths are matched in a normal form. Several ids share one file on
// purpose: limits and counts belong to the declared type, not to the file.
const char* kDeclarations = R"(<?xml version="1.0"?>
<sounds>
  <sound_group flags="load_on_demand">
    <sound id="tone" file="Sounds\Tone.OGG" group_template="sound"/>
    <sound id="blip" file="sounds/blip.ogg" group_template="sound"/>
    <sound id="blip3" file="sounds/blip.ogg" repeat="3"/>
    <sound id="blip0" file="sounds/blip.ogg" repeat="0"/>
    <sound id="pair" file="sounds/tone.ogg" max_concurrent_sound_play="2"/>
    <sound id="single" file="sounds/blip.ogg" max_concurrent_sound_play="1"/>
    <sound id="spaced" file="sounds/blip.ogg" concurrent_sound_play_delay="300"/>
    <sound id="loop" file="sounds/second.ogg" repeat="-1" group_template="music"/>
    <sound id="measured" file="sounds/second.ogg"/>
    <sound id="quiet" file="sounds/tone.ogg" volume="99" priority="7"/>
    <sound id="fragile" file="sounds/fragile.ogg" repeat="2"/>
    <sound id="fragile_loop" file="sounds/fragile.ogg" repeat="-1"/>
  </sound_group>
  <sound id="missing" file="sounds/not_there.ogg"/>
</sounds>
)";

// The file with every page's granule position cleared (-1) and its CRC
// made anew: it decodes, but its length reads as 0.
std::vector<uint8_t> WithoutGranules(std::vector<uint8_t> bytes) {
    // Walks the file page by page and stops at the first place that holds no complete page; bytes
    // from there on stay as they were. Each size is checked before the bytes it covers are read.
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0) {
        const size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size()) break;
        // A page is a 27-byte header, a table of segment lengths and then the segments. With
        // lengths 255 and 10 the page takes 27 + 2 + 265 = 294 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const size_t size = 27 + segments + body;
        if (at + size > bytes.size()) break;
        // Bytes 6 to 13 hold the granule position, where all ones mean -1. Bytes 22 to 25 hold the
        // CRC, which must be zero while the sum over the page is taken.
        for (int i = 6; i < 14; ++i) bytes[at + i] = 0xFF;
        for (int i = 22; i < 26; ++i) bytes[at + i] = 0;
        uint32_t crc = 0;  // Ogg's CRC-32: polynomial 0x04C11DB7, no reflection
        for (size_t i = 0; i < size; ++i) {
            crc ^= uint32_t(bytes[at + i]) << 24;
            for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        // The CRC is stored lowest byte first. A page with a wrong CRC would be dropped by the
        // decoder, and the file would then have no audio at all.
        for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += size;
    }
    return bytes;
}

// Level of the mix over steps [from, to) of 20 ms into a linear fade from
// full volume to 0 over fadeMs: each step sounds at the truncated volume
// the update before it left.
double FadeLevel(int fadeMs, int from, int to) {
    // Volumes are squared, averaged and rooted because the level compared with it is an RMS. For a
    // 1000 ms fade, steps 0 to 9 sound at 100, 98, ... 82, which gives about 0.91 of the full
    // level.
    double sum = 0;
    for (int j = from; j < to; ++j) {
        // The small addend keeps a volume that should be whole, such as 58, from being cut to 57
        // by a rounding error.
        double v = std::trunc(100.0 * (1.0 - 20.0 * j / fadeMs) + 1e-3);
        // Past the end of the fade the formula goes negative, and squaring would turn that into
        // sound.
        if (v < 0) v = 0;
        sum += (v / 100) * (v / 100);
    }
    return g_FullLevel * std::sqrt(sum / (to - from));
}

// Stands in for the real message box: it copies both texts, since the pointers may not outlive the
// call, and returns at once.
int CaptureBox(const char* caption, const char* text) {
    g_BoxCaption = caption;
    g_BoxText = text;
    return 0;
}

class AudioTest : public ::testing::Test {
protected:
    // Files are added before the declarations are registered, because a sound whose file is not
    // found is not registered. The file source, the device and the streaming mode are chosen
    // before this function first asks for the manager.
    static void SetUpTestSuite() {
        SetSoundFileSource(&g_Files);
        g_Files.Add("sounds/tone.ogg", MakeOgg(kRate * 2, 1, kRate, 0.5));
        g_Files.Add("sounds/blip.ogg", MakeOgg(kRate / 10, 1, kRate, 0.5));
        g_Files.Add("sounds/second.ogg", MakeOgg(kRate, 1, kRate, 0.5));
        g_Files.Add("sounds/fragile.ogg", MakeOgg(kRate / 10, 1, kRate, 0.5));
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
        SetStreamingMode(StreamingMode::Pumped);
        ASSERT_TRUE(Audio().IsOpenALOk());
        CSoundDeclarations declarations;
        ASSERT_TRUE(declarations.LoadXml(kDeclarations, std::strlen(kDeclarations)));
        Audio().RegisterDeclarations(declarations);

        // The reference is taken from a bare pool voice, so no master, group or own volume enters
        // it. The voice is released afterwards because cases count on all voices of the pool being
        // free.
        COpenALVoice* voice = COpenALPool::Instance()->Acquire("sounds/tone.ogg");
        voice->Start();
        // The mix is interleaved stereo, so its frame count is half its size. Measuring starts at
        // frame 4096, about 93 ms in, to leave out the start of the sound.
        g_FullLevel = MixRms(Mix(kRate / 2), 0, 4096, kRate / 2);
        COpenALPool::Instance()->Release(voice);
    }
    // Volumes and playing sounds live in the one manager and would leak into the next case.
    // StopAll needs the Update after it, since a stopped sound is only removed there.
    void TearDown() override {
        Audio().StopAll(0);
        Audio().SetMasterVolume(100);
        Audio().SetGroupVolume("sound", 100);
        Audio().SetGroupVolume("music", 100);
        Audio().Update();
        Mix(1024);
        kw::core::SetMessageBoxesSuppressed(true);
        kw::core::SetMessageBoxPresenter(nullptr);
        // The sources set by the device cases refer to a local string of the case, so they must be
        // gone before anything polls again.
        DeviceChangeNotifier::Instance().SetSources(nullptr, nullptr);
    }
    static CAudioManager& Audio() { return CAudioManager::Instance(); }

    // Frames of stepMs game time each: time, mix (with the refill), update.
    static std::vector<float> Run(int ms, int stepMs = 20) {
        // A volume changed by Update is first heard in the mix of the next step, which FadeLevel
        // relies on. The time is rounded up to whole steps: Run(50) runs three steps, 60 ms.
        std::vector<float> all;
        for (int t = 0; t < ms; t += stepMs) {
            Audio().GetTimeGroup()->Update(stepMs);
            auto part = Mix(size_t(stepMs) * kRate / 1000);
            all.insert(all.end(), part.begin(), part.end());
            Audio().Update();
        }
        return all;
    }
    // Game time in ms until the handle is gone (limit when it never goes).
    static int MsUntilGone(int handle, int limit = 3000) {
        // The result is a multiple of 20 ms. Reaching the limit looks like an ordinary result, so
        // a case that needs the sound gone also asks IsPlaying.
        int t = 0;
        while (Audio().IsPlaying(handle) && t < limit) {
            Run(20);
            t += 20;
        }
        return t;
    }
};

// "tone" belongs to the group "sound" by its template. The group at 50 gives half the level; the
// own volume of 20 then makes it 0.5 * 0.2 = 0.1 of full.
TEST_F(AudioTest, DeclaredSoundReachesTheMixAtItsGain) {
    Audio().SetGroupVolume("sound", 50);
    int handle = Audio().Play("tone");
    ASSERT_GT(handle, 0);
    auto mix = Run(400);
    EXPECT_NEAR(MixRms(mix, 0, 4096, mix.size() / 2), g_FullLevel * 0.5, g_FullLevel * 0.02);
    Audio().SetVolume(handle, 20);
    mix = Run(200);
    EXPECT_NEAR(MixRms(mix, 0, 1024, mix.size() / 2), g_FullLevel * 0.1, g_FullLevel * 0.01);
}

TEST_F(AudioTest, GainIsMasterTimesGroupTimesOwnTruncated) {
    Audio().SetMasterVolume(50);
    Audio().SetGroupVolume("sound", 50);
    int handle = Audio().PlayInGroup("quiet", "sound");
    ASSERT_GT(handle, 0);
    // The teardown of the case before left no sound playing, so the first open voice is taken as
    // the one of "quiet".
    COpenALPool& pool = *COpenALPool::Instance();
    COpenALVoice* voice = nullptr;
    for (int i = 0; i < COpenALPool::kVoiceCount && !voice; ++i)
        if (pool.GetVoice(i).IsOpen()) voice = &pool.GetVoice(i);
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->GetGain(), 0.24f);  // 50% x 50% x 99 = 24.75 -> 24
    Audio().SetMasterVolume(100);
    // With the master at 100 the product is 50% x 99 = 49.5, cut to 49. The voice follows at once,
    // with no Update between.
    EXPECT_FLOAT_EQ(voice->GetGain(), 0.49f);
    Audio().SetGroupVolume("sound", 150);  // clamped
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume("sound"), 100.0f);
    EXPECT_FLOAT_EQ(voice->GetGain(), 0.99f);
}

TEST_F(AudioTest, UnknownGroupIsCreatedBySettingItsVolume) {
    // A group outlives its case, so a repeated run in the same process needs a fresh name to find
    // the group unknown again.
    static int run = 0;
    const std::string group = "voices" + std::to_string(run++);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(group.c_str()), 100.0f);
    // A volume below 0 is held at 0, so the sound started in this group plays but is silent.
    Audio().SetGroupVolume(group.c_str(), -5);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(group.c_str()), 0.0f);
    int handle = Audio().PlayInGroup("tone", group.c_str());
    ASSERT_GT(handle, 0);
    auto mix = Run(200);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
}

TEST_F(AudioTest, HandlesCountUpAndAreNeverReusedEvenWhenAPlayFails) {
    int first = Audio().Play("blip");
    int second = Audio().Play("blip");
    EXPECT_EQ(second, first + 1);
    // After the update only the second "blip" holds a voice, and the loop below fills up the rest.
    // No audio is mixed meanwhile, so no sound runs to its end and frees one.
    Audio().Stop(first);
    Audio().Update();
    std::vector<int> handles;
    while (COpenALPool::Instance()->CountOpenVoices() < COpenALPool::kVoiceCount) handles.push_back(Audio().Play("tone"));
    int last = handles.back();
    EXPECT_EQ(Audio().Play("tone"), 0);  // no voice free: a number is used up
    // One voice is freed for the last Play. The refused Play used up last + 1, hence the expected
    // last + 2.
    Audio().Stop(handles[3]);
    Audio().Update();
    EXPECT_EQ(Audio().Play("tone"), last + 2);
}

TEST_F(AudioTest, SixtyFifthSoundShowsTheMaximumBoxAndFails) {
    for (int i = 0; i < COpenALPool::kVoiceCount; ++i) ASSERT_GT(Audio().Play("tone"), 0) << i;
    // Boxes are switched on only after the pool is full, so the captured text can come only from
    // the one Play too many.
    kw::core::SetMessageBoxesSuppressed(false);
    kw::core::SetMessageBoxPresenter(CaptureBox);
    g_BoxCaption.clear();
    EXPECT_EQ(Audio().Play("tone"), 0);
    EXPECT_EQ(g_BoxCaption, "Error");
    EXPECT_EQ(g_BoxText, "Total number of concurrently playing sounds exceeded allowed maximum (64).");
}

TEST_F(AudioTest, NameLongerThanAnIdIsNotFoundEvenWhenItsPrefixIsDeclared) {
    const std::string id(87, 'n');  // the longest id there can be
    const std::string xml = "<?xml version=\"1.0\"?><sounds><sound id=\"" + id +
                            "\" file=\"sounds/blip.ogg\" group_template=\"" + id + "\"/></sounds>";
    CSoundDeclarations declarations;
    ASSERT_TRUE(declarations.LoadXml(xml.c_str(), xml.size()));
    Audio().RegisterDeclarations(declarations);
    ASSERT_TRUE(Audio().HasSound(id.c_str()));
    Audio().SetGroupVolume(id.c_str(), 100);  // the group outlives the case: a repeated run starts from full
    // One character over the longest id. If a lookup cut the name to the length of an id, it would
    // find the declared sound, and each check below would hit the wrong entry.
    const std::string longer = id + "x";
    EXPECT_FALSE(Audio().HasSound(longer.c_str()));
    EXPECT_EQ(Audio().FindType(longer.c_str()), nullptr);
    EXPECT_EQ(Audio().Play(longer.c_str()), 0);
    EXPECT_FALSE(Audio().SetTypeVolume(longer.c_str(), 10));
    EXPECT_FLOAT_EQ(Audio().GetTypeVolume(id.c_str()), 100.0f);
    // Group names likewise: the longer one is no group of its prefix.
    Audio().SetGroupVolume(longer.c_str(), 10);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(id.c_str()), 100.0f);
    Audio().SetGroupVolume(id.c_str(), 40);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(longer.c_str()), 100.0f);
    int handle = Audio().Play(id.c_str());
    ASSERT_GT(handle, 0);
    // Neither call may reach the sound, which is in the group named by the shorter id. The two
    // steps after them include the updates in which a stop would take effect.
    Audio().StopGroup(longer.c_str());
    Audio().PauseGroup(longer.c_str(), true);
    auto mix = Run(40);
    EXPECT_TRUE(Audio().IsPlaying(handle));
    EXPECT_NEAR(MixRms(mix, 0, 256, mix.size() / 2), g_FullLevel * 0.4, g_FullLevel * 0.05);
}

// An unknown name or handle is answered with 0 or false, not with an error. The last check is the
// contrast: a declared endless sound reports -1 as its repeat.
TEST_F(AudioTest, UnknownNamesAndHandlesChangeNothing) {
    EXPECT_EQ(Audio().Play(""), 0);
    EXPECT_EQ(Audio().Play(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Audio().Play("nope"), 0);
    EXPECT_EQ(Audio().Play("missing"), 0);  // its file is unknown: never registered
    EXPECT_FALSE(Audio().HasSound("missing"));
    EXPECT_FALSE(Audio().Stop(999999));
    EXPECT_FALSE(Audio().Pause(999999, true));
    EXPECT_FALSE(Audio().SetVolume(999999, 5));
    EXPECT_EQ(Audio().GetVolume(999999), 0.0f);
    EXPECT_EQ(Audio().GetSoundRepeat("nope"), 0);
    EXPECT_EQ(Audio().GetSoundLength("nope"), 0.0);
    EXPECT_EQ(Audio().GetSoundRepeat("loop"), -1);
}

TEST_F(AudioTest, LengthIsKnownOnceAVoiceOpenedTheFile) {
    static bool played = false;  // the length stays known for the whole run
    if (!played) {
        // -1 means the length is not known yet. No other case plays "measured", so the first run
        // finds it so.
        EXPECT_EQ(Audio().GetSoundLength("measured"), -1.0);
    }
    played = true;
    int handle = Audio().Play("measured");
    ASSERT_GT(handle, 0);
    // The file has 44100 frames at 44100 per second, which is 1000 ms.
    EXPECT_NEAR(Audio().GetSoundLength("measured"), 1000.0, 1e-6);
    EXPECT_NEAR(Audio().GetLength(handle), 1000.0, 1e-6);
}

TEST_F(AudioTest, EndlessSoundPositionIsWithinTheCurrentLoop) {
    int handle = Audio().Play("loop");
    ASSERT_GT(handle, 0);
    Run(2500);
    EXPECT_TRUE(Audio().IsPlaying(handle));
    // 2500 ms into a sound of 1000 ms is 500 ms into its third pass. The tolerance is a little
    // wider than one 20 ms step.
    EXPECT_NEAR(Audio().GetPosition(handle), 500.0, 30.0);
}

TEST_F(AudioTest, RepeatPlaysThatManyTimesAndZeroPlaysOnce) {
    // "blip" lasts 100 ms, and the repeat value counts all passes, not the extra ones: 3 gives
    // about 300 ms. A repeat of 0 plays once, as 1 would.
    int once = MsUntilGone(Audio().Play("blip0"));
    int thrice = MsUntilGone(Audio().Play("blip3"));
    EXPECT_GE(once, 100);
    EXPECT_LT(once, 200);
    EXPECT_GE(thrice, 300);
    EXPECT_LT(thrice, 500);
}

TEST_F(AudioTest, FailedRestartDoesNotGiveBackTheTypeSlotTwice) {
    const CSoundType* type = Audio().FindType("fragile");
    ASSERT_NE(type, nullptr);
    // Both types use the same file, but only "fragile" has to start again after its first 100 ms.
    // The count of 1 below shows that the endless type is counted apart.
    int looping = Audio().Play("fragile_loop");
    int repeating = Audio().Play("fragile");
    ASSERT_GT(looping, 0);
    ASSERT_GT(repeating, 0);
    ASSERT_EQ(type->GetPlayingCount(), 1);
    auto bytes = MakeOgg(kRate / 10, 1, kRate, 0.5);
    // Removed only after both sounds have started, so it is the restart that fails and not the
    // first Play.
    g_Files.Remove("sounds/fragile.ogg");  // the restart finds no file
    MsUntilGone(repeating);
    EXPECT_FALSE(Audio().IsPlaying(repeating));
    EXPECT_EQ(type->GetPlayingCount(), 0);
    g_Files.Add("sounds/fragile.ogg", bytes);
    EXPECT_TRUE(Audio().IsPlaying(looping));
}

TEST_F(AudioTest, FailedRestartGivesBackOnlyItsOwnSlotOfATypeWithTwoInstances) {
    const CSoundType* type = Audio().FindType("fragile");
    ASSERT_NE(type, nullptr);
    // Both sounds are now of one type. A slot given back twice would leave a count of 0 instead of
    // 1, which shows even if the count could not drop below 0.
    int looping = Audio().Play("fragile", -2.0f, -2.0f, -2, -1);  // the same type, endless
    int repeating = Audio().Play("fragile");
    ASSERT_GT(looping, 0);
    ASSERT_GT(repeating, 0);
    ASSERT_EQ(type->GetPlayingCount(), 2);
    auto bytes = MakeOgg(kRate / 10, 1, kRate, 0.5);
    g_Files.Remove("sounds/fragile.ogg");  // the restart finds no file
    MsUntilGone(repeating);
    // Put back before the checks, because a failed ASSERT leaves the case and the file would be
    // missing for the cases after it.
    g_Files.Add("sounds/fragile.ogg", bytes);
    EXPECT_FALSE(Audio().IsPlaying(repeating));
    ASSERT_TRUE(Audio().IsPlaying(looping));
    EXPECT_EQ(type->GetPlayingCount(), 1) << "the endless instance still plays";
    Audio().Stop(looping);
    Audio().Update();
    EXPECT_EQ(type->GetPlayingCount(), 0);
}

TEST_F(AudioTest, VolumeFadeWaitsForItsDelayThenRunsLinearly) {
    int handle = Audio().Play("loop");
    ASSERT_GT(handle, 0);
    // The arguments are target volume, fade time and delay. The volume stays at 100 until 500 ms,
    // is 100 - 50 * 0.5 = 75 at 1000 ms and reaches 50 at 1500 ms.
    Audio().SetVolume(handle, 50, 1000, 500);
    Run(260);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 100.0f);
    Run(740);  // 500 ms into the fade
    EXPECT_NEAR(Audio().GetVolume(handle), 75.0f, 0.5f);
    Run(600);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 50.0f);
}

TEST_F(AudioTest, NewVolumeDropsTheRunningFade) {
    int handle = Audio().Play("loop");
    Audio().SetVolume(handle, 0, 1000, 0);
    Run(500);
    EXPECT_NEAR(Audio().GetVolume(handle), 50.0f, 0.5f);
    // The old fade would reach 0 at 1000 ms. Running on to 1100 ms shows that it no longer touches
    // the volume.
    Audio().SetVolume(handle, 80);
    Run(600);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 80.0f);
}

TEST_F(AudioTest, FadeWithDelayAndNoDurationAppliesAtOnceWhenDue) {
    int handle = Audio().Play("loop");
    // With no fade time the volume jumps once the 200 ms are over: still 100 at 100 ms, 30 at 220
    // ms, and unchanged later.
    Audio().SetVolume(handle, 30, 0, 200);
    Run(100);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 100.0f);
    Run(120);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 30.0f);
    Run(200);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), 30.0f);
}

TEST_F(AudioTest, VolumeFadeLowersTheGainInTheMixStepByStep) {
    int handle = Audio().Play("loop");
    ASSERT_GT(handle, 0);
    Run(100);
    Audio().SetVolume(handle, 0, 1000, 0);
    // Starts above the full level so that the first slice passes the check for falling levels.
    double previous = g_FullLevel * 1.1;
    for (int slice = 0; slice < 5; ++slice) {
        auto mix = Run(200);
        double level = MixRms(mix, 0, 0, mix.size() / 2);
        // A slice of 200 ms is ten steps, so the slices cover steps 0 to 49 of the fade, all of
        // it.
        EXPECT_NEAR(level, FadeLevel(1000, slice * 10, slice * 10 + 10), g_FullLevel * 0.03) << "slice " << slice;
        EXPECT_LT(level, previous) << "slice " << slice;
        previous = level;
    }
    auto mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 1024, mix.size() / 2), 1e-3);  // faded out, still there
    EXPECT_TRUE(Audio().IsPlaying(handle));
}

TEST_F(AudioTest, StopWithFadeLowersTheGainInTheMixUntilTheSoundEnds) {
    int handle = Audio().Play("loop");
    ASSERT_GT(handle, 0);
    Run(100);
    Audio().Stop(handle, 400);
    double previous = g_FullLevel * 1.1;
    for (int slice = 0; slice < 4; ++slice) {
        auto mix = Run(100);
        double level = MixRms(mix, 0, 0, mix.size() / 2);
        // Here a slice is five steps of a 400 ms fade. The first sounds at 100, 95, 90, 85 and 80,
        // about 0.90 of full.
        EXPECT_NEAR(level, FadeLevel(400, slice * 5, slice * 5 + 5), g_FullLevel * 0.03) << "slice " << slice;
        EXPECT_LT(level, previous) << "slice " << slice;
        previous = level;
    }
    MsUntilGone(handle, 200);
    EXPECT_FALSE(Audio().IsPlaying(handle));
    auto mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
}

TEST_F(AudioTest, SoundOfZeroLengthNeverTakesItsPositionModuloZero) {
    // Half a second of real audio with an unreadable length, beside a file with no audio at all:
    // both report length 0, but only the first is heard.
    g_Files.Add("sounds/nolength.ogg", WithoutGranules(MakeOgg(kRate / 2, 1, kRate, 0.5)));
    g_Files.Add("sounds/empty.ogg", MakeOgg(0, 1, kRate));
    const char* xml = R"(<?xml version="1.0"?><sounds>
        <sound id="nolength_loop" file="sounds/nolength.ogg" repeat="-1"/>
        <sound id="empty_loop" file="sounds/empty.ogg" repeat="-1"/>
        <sound id="empty" file="sounds/empty.ogg"/></sounds>)";
    CSoundDeclarations declarations;
    ASSERT_TRUE(declarations.LoadXml(xml, std::strlen(xml)));
    Audio().RegisterDeclarations(declarations);

    // Audio whose length reads as 0 loops with a position that only grows.
    int looping = Audio().Play("nolength_loop");
    ASSERT_GT(looping, 0);
    EXPECT_EQ(Audio().GetSoundLength("nolength_loop"), 0.0);
    // 700 ms goes past the end of the 500 ms of audio, so the sound has looped. A position above
    // 600 shows that it was not wrapped.
    auto mix = Run(700);
    EXPECT_GT(MixRms(mix, 0, 4096, mix.size() / 2), g_FullLevel * 0.5);
    double position = Audio().GetPosition(looping);
    EXPECT_TRUE(std::isfinite(position));
    EXPECT_GT(position, 600.0);

    // Moved to another device, its place is not wrapped by the length either.
    std::string name = "A";
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetSources([&] { return name; }, [] { return true; });
    // Notes "A" as the device in use, so that Poll sees the change to "B" and the sounds are
    // moved.
    watch.Remember();
    name = "B";
    EXPECT_TRUE(watch.Poll());
    Run(100);
    EXPECT_TRUE(std::isfinite(Audio().GetPosition(looping)));
    EXPECT_TRUE(Audio().IsPlaying(looping));

    // A file without audio: length 0, position 0, once or looping.
    for (const char* id : {"empty", "empty_loop"}) {
        // The handle is not checked here; what counts is that length and position stay 0, before
        // and after some time has run.
        int handle = Audio().Play(id);
        EXPECT_EQ(Audio().GetSoundLength(id), 0.0) << id;
        EXPECT_EQ(Audio().GetPosition(handle), 0.0) << id;
        Run(100);
        EXPECT_EQ(Audio().GetPosition(handle), 0.0) << id;
    }
}

TEST_F(AudioTest, StopAtOnceLeavesTheSoundUntilTheNextUpdate) {
    int handle = Audio().Play("loop");
    // Stop only marks the sound, and the next Update removes it. That is why the other cases call
    // Update after Stop before they look at counts or free slots.
    ASSERT_TRUE(Audio().Stop(handle, 0));
    EXPECT_TRUE(Audio().IsPlaying(handle));
    Audio().Update();
    EXPECT_FALSE(Audio().IsPlaying(handle));
}

TEST_F(AudioTest, StopWithFadeFadesOutAndThenEnds) {
    int handle = Audio().Play("loop");
    Audio().Stop(handle, 400);
    Run(200);
    EXPECT_NEAR(Audio().GetVolume(handle), 50.0f, 0.5f);
    int rest = MsUntilGone(handle);
    // Half of the 400 ms is left, so about 200 ms; the bounds leave room for a few steps.
    EXPECT_GE(rest, 180);
    EXPECT_LE(rest, 260);
}

TEST_F(AudioTest, PausedDuringFadeOutTheVolumeHaltsAndTheStopStillComes) {
    int handle = Audio().Play("loop");
    Audio().Stop(handle, 400);
    Run(200);
    Audio().Pause(handle, true);
    float halted = Audio().GetVolume(handle);
    Run(100);
    EXPECT_FLOAT_EQ(Audio().GetVolume(handle), halted);
    // The pause halts the volume but not the time of the stop: 300 of the 400 ms have passed, so
    // about 100 remain. Had the pause held the stop back too, 200 would remain and the limit of
    // 160 would fail.
    int rest = MsUntilGone(handle);
    EXPECT_LE(rest, 160);
}

TEST_F(AudioTest, PausesNestAndOnlyTheLastResumeIsHeard) {
    int handle = Audio().Play("tone");
    Run(100);
    Audio().PauseAll(true);
    Audio().PauseAll(true);
    auto mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 1024, mix.size() / 2), 1e-4);
    // Two pauses need two resumes. After the first the mix must be silent from its very first
    // frame, so nothing is skipped in the measurement.
    Audio().PauseAll(false);
    mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
    Audio().PauseAll(false);
    mix = Run(200);
    EXPECT_NEAR(MixRms(mix, 0, 1024, mix.size() / 2), g_FullLevel, g_FullLevel * 0.05);
    EXPECT_TRUE(Audio().IsPlaying(handle));
}

TEST_F(AudioTest, SoundStartedWhileTimeIsPausedTwiceWaitsForTwoResumes) {
    kw::core::CTimeGroup* group = Audio().GetTimeGroup();
    group->SetPaused(true);
    group->SetPaused(true);
    int handle = Audio().Play("tone");
    ASSERT_GT(handle, 0);
    auto mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
    // The sound took over the two pauses when it started. Two resumes of the time group and one of
    // its own still leave it silent; its own second resume lets it be heard.
    group->SetPaused(false);
    group->SetPaused(false);
    Audio().Pause(handle, false);
    mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
    Audio().Pause(handle, false);
    mix = Run(200);
    EXPECT_GT(MixRms(mix, 0, 1024, mix.size() / 2), g_FullLevel * 0.9);
}

TEST_F(AudioTest, ConcurrencyLimitFreesTheSlotOfAPausedSound) {
    int a = Audio().Play("pair");
    int b = Audio().Play("pair");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(Audio().Play("pair"), 0);
    // Both slots are taken and a third start was refused. The pause gives one slot back, which the
    // next Play takes, so the resumed sound finds none left and is removed at the update.
    Audio().Pause(a, true);
    int c = Audio().Play("pair");
    EXPECT_GT(c, 0);
    Audio().Pause(a, false);  // its slot is taken: it is given up
    Audio().Update();
    EXPECT_FALSE(Audio().IsPlaying(a));
    EXPECT_TRUE(Audio().IsPlaying(b));
}

TEST_F(AudioTest, SingleInstanceTypePlaysAgainAfterTheUpdateRemovedIt) {
    int a = Audio().Play("single");
    ASSERT_GT(a, 0);
    EXPECT_EQ(Audio().Play("single"), 0);
    Audio().Stop(a);
    Audio().Update();
    EXPECT_GT(Audio().Play("single"), 0);
}

TEST_F(AudioTest, DelayRefusesASecondStartTooSoonButNotTheFirst) {
    int first = Audio().Play("spaced");
    EXPECT_GT(first, 0);
    // The sound of 100 ms is long over after 200 ms, so the refusal comes from the 300 ms delay
    // alone. At 320 ms a start is allowed again, which shows that the refused try did not begin
    // the wait anew.
    Run(200);
    EXPECT_EQ(Audio().Play("spaced"), 0);
    Run(120);
    EXPECT_GT(Audio().Play("spaced"), 0);
}

TEST_F(AudioTest, RemovedSoundLeavesThePriorityTable) {
    // Compared with the count before, so the case does not depend on what else has priority 7.
    int before = Audio().GetPriorityCount(7);
    int handle = Audio().Play("quiet");
    EXPECT_EQ(Audio().GetPriorityCount(7), before + 1);
    Audio().Stop(handle);
    Audio().Update();
    EXPECT_EQ(Audio().GetPriorityCount(7), before);
}

TEST_F(AudioTest, DuckOfAPlayingHigherPriorityLowersTheOthers) {
    int low = Audio().Play("tone");  // priority 0
    int high = Audio().Play("quiet");
    ASSERT_GT(low, 0);
    ASSERT_GT(high, 0);
    // The duck of priority 7 lowers the sounds below it, not its own, and only while a sound of
    // that priority is in play.
    Audio().SetDuck(7, -50);
    EXPECT_FLOAT_EQ(Audio().GetDuck(0), -50.0f);
    EXPECT_FLOAT_EQ(Audio().GetDuck(7), 0.0f);
    Audio().Stop(high);
    Audio().Update();
    EXPECT_FLOAT_EQ(Audio().GetDuck(0), 0.0f);
    // The teardown does not reset ducks, so the case takes its own back.
    Audio().SetDuck(7, 0);
}

TEST_F(AudioTest, SeekKeepsAPausedSoundPaused) {
    int handle = Audio().Play("tone");
    Audio().Pause(handle, true);
    ASSERT_TRUE(Audio().Seek(handle, 1.0f));
    auto mix = Run(100);
    EXPECT_LT(MixRms(mix, 0, 0, mix.size() / 2), 1e-4);
    // Seek takes seconds and GetPosition gives ms. A sound that had started to run would stand
    // near 1100 after the 100 ms.
    EXPECT_NEAR(Audio().GetPosition(handle), 1000.0, 1.0);
}

TEST_F(AudioTest, DeviceChangeMovesPlayingSoundsAtTheirGain) {
    std::string name = "A";
    auto& watch = DeviceChangeNotifier::Instance();
    watch.SetSources([&] { return name; }, [] { return true; });
    watch.Remember();
    Audio().SetGroupVolume("music", 50);
    int music = Audio().Play("loop");
    int paused = Audio().Play("tone");
    Audio().Pause(paused, true);
    Run(300);
    name = "B";
    EXPECT_TRUE(watch.Poll());
    auto mix = Run(300);
    // Half the full level is the music alone. It also shows that the paused sound stayed paused
    // through the move, as it would have added to the level.
    EXPECT_NEAR(MixRms(mix, 0, 2048, mix.size() / 2), g_FullLevel * 0.5, g_FullLevel * 0.03);
    EXPECT_TRUE(Audio().IsPlaying(music));
    Audio().Stop(music);
    Audio().Pause(paused, false);
    mix = Run(200);
    // The stopped music still sounds in the first step of 882 frames, until its Update, so
    // measuring starts at frame 2048.
    EXPECT_NEAR(MixRms(mix, 0, 2048, mix.size() / 2), g_FullLevel, g_FullLevel * 0.05);
}

TEST_F(AudioTest, StatisticsFilesOnlyFromDebugLevelThreeAfterFiveSeconds) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path dir = fs::absolute(fs::path(tmp ? tmp : "/tmp") / "sound_stat");
    // Begins with an empty folder, since the case counts the files in it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    };
    // The folder and the debug level go back however the case ends: the
    // cases after it in this process must not inherit them.
    struct Restore {
        fs::path folder = fs::current_path();
        ~Restore() {
            Audio().SetDebugLevel(0);
            // A failure to change back is ignored through the error code, because an exception
            // leaving a destructor would end the program.
            std::error_code ignored;
            fs::current_path(folder, ignored);
        }
    } restore;
    // Statistics files are written to the current folder. The guard above was made first, so it
    // holds the old one.
    fs::current_path(dir);
    // The statistics are timed by this clock and not by game time, so Advance is enough and no
    // audio needs to be mixed.
    kw::platform::CSteppedClock clock(1000.0);
    Audio().Play("loop");

    Audio().SetDebugLevel(2);
    Audio().Update();
    clock.Advance(6000);
    Audio().Update();
    EXPECT_TRUE(files().empty());

    Audio().SetDebugLevel(3);
    Audio().Update();  // the first such update only notes the time
    // Exactly 5000 ms is not yet enough; the one more below is what brings the file.
    clock.Advance(5000);
    Audio().Update();
    EXPECT_TRUE(files().empty());
    clock.Advance(1);
    Audio().Update();
    auto written = files();
    ASSERT_EQ(written.size(), 1u);
    // "sound_stat_" must be the start of the name. It has 11 characters, so a size of 12 leaves
    // one for the letter.
    EXPECT_EQ(written[0].rfind("sound_stat_", 0), 0u);
    EXPECT_EQ(written[0].size(), 12u);  // one letter, no extension
    FILE* f = std::fopen(written[0].c_str(), "r");
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(line, "                loop 1\n");
    clock.Advance(5001);
    Audio().Update();
    auto more = files();
    ASSERT_EQ(more.size(), 2u);  // the next letter
    // A folder is listed in no fixed order, so the names are only checked to differ.
    EXPECT_NE(more[0], more[1]);
}

TEST_F(AudioTest, StatisticsFileLetterWrapsFromZBackToA) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path dir = fs::absolute(fs::path(tmp ? tmp : "/tmp") / "sound_stat_wrap");
    struct Restore {
        fs::path folder = fs::current_path();
        ~Restore() {
            Audio().SetDebugLevel(0);
            std::error_code ignored;
            fs::current_path(folder, ignored);
        }
    } restore;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    kw::platform::CSteppedClock clock(1000.0);
    Audio().SetDebugLevel(3);
    Audio().Update();
    // More files than letters, one at a time: each one's letter is A to Z,
    // and Z is followed by A.
    std::string letters;
    for (int i = 0; i < 30; ++i) {
        // Emptying the folder each time leaves just the newest file, whose letter is then known
        // without relying on the listing order.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        clock.Advance(5001);
        Audio().Update();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 1u) << i;
        ASSERT_EQ(names[0].size(), 12u) << names[0];
        const char letter = names[0].back();
        ASSERT_TRUE(letter >= 'A' && letter <= 'Z') << names[0];
        letters += letter;
    }
    // The first letter depends on the files written earlier in this process, so Z is searched for.
    // It comes among the first 26 of the 30, whatever the start, and one more always follows:
    // starting at C, Z is at index 23 and A at 24.
    const size_t z = letters.find('Z');
    ASSERT_NE(z, std::string::npos) << letters;
    ASSERT_LT(z + 1, letters.size()) << letters;
    EXPECT_EQ(letters[z + 1], 'A') << letters;
}

}  // namespace
