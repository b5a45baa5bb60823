/*
 * Plays small Ogg files made in code through the pool's OpenAL voices and judges them by the
 * samples that a loopback device mixes. The suite setup starts that device, registers the files
 * and measures the level of one voice at gain 1, with which the level tests compare. A test
 * acquires a voice, starts it, mixes some frames and then reads its state, its position or the RMS
 * of the mix. Pool, files and level are shared by the tests, so the teardown gives the voices
 * back. The later tests take the device away and check what the voices keep.
 */
#include "sound/OpenALPool.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackMix.h"
#include "SoundTestUtil.h"
#include "platform/Clock.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;
using namespace kw::sound::test;

namespace {

constexpr int kRate = 44100;

class PoolTest : public ::testing::Test {
protected:
    // Files and device have to be in place before the first Acquire, so the reference level is
    // measured last. short.ogg holds 2205 frames at 22050 Hz, which is 0.1 s; blip.ogg holds 2205
    // frames at 44100 Hz, which is 0.05 s.
    static void SetUpTestSuite() {
        SetSoundFileSource(&s_Files);
        ASSERT_TRUE(StartLoopbackAudio());
        s_Files.Add("tone.ogg", MakeOgg(kRate * 2, 1, kRate, 0.5));
        s_Files.Add("stereo.ogg", MakeOgg(kRate * 2, 2, kRate, 0.5));
        s_Files.Add("short.ogg", MakeOgg(2205, 1, 22050, 0.5));
        s_Files.Add("blip.ogg", MakeOgg(kRate / 20, 1, kRate, 0.5));
        // Level of a 0.5 sine at gain 1 in the left channel of the mix.
        COpenALVoice* voice = Pool().Acquire("tone.ogg");
        ASSERT_NE(voice, nullptr);
        voice->Start();
        auto mix = Mix(kRate / 2);
        s_FullLevel = MixRms(mix, 0, 4096, kRate / 2);
        Pool().Release(voice);
        Mix(1024);
    }
    // Goes through all voices, acquired or not, because a failed ASSERT leaves a test before its
    // own Release. A voice left open would upset the tests that count open voices.
    void TearDown() override {
        for (int i = 0; i < COpenALPool::kVoiceCount; ++i) Pool().Release(&Pool().GetVoice(i));
        Mix(1024);
    }
    static COpenALPool& Pool() { return *COpenALPool::Instance(); }

    // Static because the sound code gets its address once for the whole suite. A file that one
    // test adds is still there for the next.
    static CMemorySoundFiles s_Files;
    static double s_FullLevel;
};

CMemorySoundFiles PoolTest::s_Files;
double PoolTest::s_FullLevel = 0;

// The RMS of a 0.5 sine is 0.5 / sqrt(2), about 0.354, so the level has to lie between 0.177 and
// 0.371. The wide lower side leaves room for the loss from panning.
TEST_F(PoolTest, FullGainMixCarriesTheSine) {
    // A centred mono source at gain 1: each channel gets the sine, panned.
    EXPECT_GT(s_FullLevel, 0.5 / std::sqrt(2.0) * 0.5);
    EXPECT_LT(s_FullLevel, 0.5 / std::sqrt(2.0) * 1.05);
}

TEST_F(PoolTest, GainScalesTheMixedSamples) {
    // The tolerance is 2% of the full level and not of the expected one. At gain 0 a relative
    // tolerance would be 0 and would demand exact silence.
    for (float gain : {0.5f, 0.25f, 0.0f}) {
        COpenALVoice* voice = Pool().Acquire("tone.ogg");
        ASSERT_NE(voice, nullptr);
        voice->SetGain(gain);
        voice->Start();
        auto mix = Mix(kRate / 2);
        // Same window as for s_FullLevel, frames 4096 to 22050, so that both levels leave out the
        // same start of the sound.
        EXPECT_NEAR(MixRms(mix, 0, 4096, kRate / 2), s_FullLevel * gain, s_FullLevel * 0.02) << gain;
        EXPECT_FLOAT_EQ(voice->GetGain(), gain);
        Pool().Release(voice);
    }
}

TEST_F(PoolTest, PauseSilencesTheVoiceAndResumeGoesOn) {
    COpenALVoice* voice = Pool().Acquire("tone.ogg");
    ASSERT_NE(voice, nullptr);
    voice->Start();
    Mix(4096);
    voice->Pause();
    EXPECT_TRUE(voice->IsPaused());
    double before = voice->GetPosition();
    auto paused = Mix(8192);
    // The first 1024 frames after the change are not judged, so a short fade-out by the mixer does
    // not count as sound.
    EXPECT_LT(MixRms(paused, 0, 1024, 8192), 1e-4);
    EXPECT_DOUBLE_EQ(voice->GetPosition(), before);
    voice->Resume();
    auto resumed = Mix(8192);
    EXPECT_NEAR(MixRms(resumed, 0, 1024, 8192), s_FullLevel, s_FullLevel * 0.05);
    EXPECT_FALSE(voice->IsStopped());
}

TEST_F(PoolTest, ShortFilePlaysOnceAndIsSeenStoppedAfterItsEnd) {
    COpenALVoice* voice = Pool().Acquire("short.ogg");
    ASSERT_NE(voice, nullptr);
    voice->Start();
    EXPECT_EQ(voice->CountQueuedBuffers(), 1);  // 0.1 s mono fills one buffer
    // Nothing has been mixed yet, so the end check must not take a voice that has just started for
    // a finished one.
    voice->CheckEnd();
    EXPECT_FALSE(voice->IsStopped());
    auto mix = Mix(kRate / 2);
    EXPECT_GT(MixRms(mix, 0, 0, kRate / 20), 0.05);
    // The sound ends at 0.1 s. The check starts at 0.2 s, frame 8820, well clear of the end.
    EXPECT_LT(MixRms(mix, 0, kRate / 5, kRate / 2), 1e-4);
    voice->CheckEnd();
    EXPECT_TRUE(voice->IsStopped());
}

TEST_F(PoolTest, LoopingVoiceNeverRunsDryAtTheLoopPoint) {
    COpenALVoice* voice = Pool().Acquire("blip.ogg");
    ASSERT_NE(voice, nullptr);
    voice->SetLoop(true);
    voice->Start();
    auto mix = Mix(kRate);
    // One second holds 20 windows of 2205 frames, each as long as the file, so each spans a loop
    // point or touches one. 0.05 s is 22 whole periods of 440 Hz, which keeps the RMS independent
    // of the phase. A silent gap of share g lowers the RMS to sqrt(1 - g), so a gap above about
    // 36% of a window fails.
    for (size_t from = 0; from + 2205 <= size_t(kRate); from += 2205)
        EXPECT_GT(MixRms(mix, 0, from, from + 2205), s_FullLevel * 0.8) << from;
    voice->CheckEnd();
    EXPECT_FALSE(voice->IsStopped());
}

// Voices count as open from Acquire on, since none is started here. After the release voices[17]
// is the only free one, so the next Acquire has to return that very voice.
TEST_F(PoolTest, SixtyFifthVoiceIsRefusedUntilOneIsReleased) {
    std::vector<COpenALVoice*> voices;
    for (int i = 0; i < COpenALPool::kVoiceCount; ++i) {
        voices.push_back(Pool().Acquire("short.ogg"));
        ASSERT_NE(voices.back(), nullptr) << i;
    }
    EXPECT_EQ(Pool().CountOpenVoices(), 64);
    EXPECT_EQ(Pool().Acquire("short.ogg"), nullptr);
    Pool().Release(voices[17]);
    EXPECT_EQ(Pool().Acquire("short.ogg"), voices[17]);
}

// A failed Acquire must hand its voice back. Otherwise each bad or absent file would use up one of
// the 64 for good.
TEST_F(PoolTest, FileThatDoesNotDecodeLeavesTheVoiceFree) {
    s_Files.Add("junk.ogg", std::vector<uint8_t>(3000, 7));
    EXPECT_EQ(Pool().Acquire("junk.ogg"), nullptr);
    EXPECT_EQ(Pool().Acquire("missing.ogg"), nullptr);
    EXPECT_EQ(Pool().CountOpenVoices(), 0);
}

TEST_F(PoolTest, PositionAfterSeekCountsFromTheTarget) {
    COpenALVoice* voice = Pool().Acquire("tone.ogg");
    ASSERT_NE(voice, nullptr);
    voice->Start();
    // Seeks after Start, when buffers from the beginning of the file are already queued. The
    // position has to be right at once, before any frame is mixed; 4410 frames then add 0.1 s.
    voice->Seek(1.5);
    EXPECT_NEAR(voice->GetPosition(), 1.5, 1e-6);
    Mix(4410);
    EXPECT_NEAR(voice->GetPosition(), 1.6, 0.01);
    EXPECT_NEAR(voice->GetDuration(), 2.0, 1e-9);
}

TEST_F(PoolTest, StopWithWrappedRingUnqueuesEveryBuffer) {
    COpenALVoice* voice = Pool().Acquire("tone.ogg");
    ASSERT_NE(voice, nullptr);
    voice->Start();
    ASSERT_EQ(voice->CountQueuedBuffers(), 4);
    // Each buffer holds 4096 mono frames: three play, are refilled (the
    // ring index is now 3), two more play.
    std::vector<float> out(4096 * 2);
    for (int i = 0; i < 3; ++i) kw::platform::RenderAudioLoopback(out.data(), 4096);
    voice->Refill();
    // After the refill the queue runs 3, 0, 1, 2, so the two buffers played here are 3 and 0, on
    // both sides of the ring's end. Stop then has to take back a range that wraps.
    for (int i = 0; i < 2; ++i) kw::platform::RenderAudioLoopback(out.data(), 4096);
    voice->Stop();
    EXPECT_EQ(voice->CountQueuedBuffers(), 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    voice->Start();
    EXPECT_EQ(voice->CountQueuedBuffers(), 4);
}

TEST_F(PoolTest, ReopenKeepsGainPauseAndPosition) {
    COpenALVoice* playing = Pool().Acquire("tone.ogg");
    COpenALVoice* paused = Pool().Acquire("stereo.ogg");
    COpenALVoice* finished = Pool().Acquire("short.ogg");
    ASSERT_TRUE(playing && paused && finished);
    playing->SetGain(0.5f);
    playing->Start();
    paused->Start();
    finished->Start();
    // Half a second is enough for the 0.1 s file to end, while the two files of 2 s are still
    // playing.
    Mix(kRate / 2);
    finished->CheckEnd();
    ASSERT_TRUE(finished->IsStopped());
    paused->Pause();
    double playingAt = playing->GetPosition();
    double pausedAt = paused->GetPosition();

    // A playing voice goes on by the time the device was away, which is
    // however long the reopen takes on this machine.
    const auto reopenStart = std::chrono::steady_clock::now();
    ReopenOpenAL();
    const double away = std::chrono::duration<double>(std::chrono::steady_clock::now() - reopenStart).count();

    EXPECT_TRUE(kw::platform::HasAudioContext());
    EXPECT_FLOAT_EQ(playing->GetGain(), 0.5f);
    EXPECT_EQ(playing->GetState(), COpenALVoice::Playing);
    EXPECT_EQ(paused->GetState(), COpenALVoice::Paused);
    EXPECT_TRUE(finished->IsStopped());
    // The queued buffers are not lost: both resume where they were.
    EXPECT_GE(playing->GetPosition(), playingAt - 1e-4);
    EXPECT_LE(playing->GetPosition(), playingAt + away + 1e-4);
    EXPECT_NEAR(paused->GetPosition(), pausedAt, 1e-3);
    auto mix = Mix(kRate / 4);
    // The paused stereo voice stays silent; the mono one sounds at its gain.
    EXPECT_NEAR(MixRms(mix, 0, 4096, kRate / 4), s_FullLevel * 0.5, s_FullLevel * 0.03);
    paused->Resume();
    EXPECT_EQ(paused->GetState(), COpenALVoice::Playing);
}

// The time a playing voice was away is read from the platform clock, so a
// test can say how long it was: 750 ms away puts it 0.75 s further on,
// while a paused voice stays where it was.
TEST_F(PoolTest, SuspendedVoiceResumesAsFarOnAsThePlatformClockMoved) {
    COpenALVoice* playing = Pool().Acquire("tone.ogg");
    COpenALVoice* paused = Pool().Acquire("stereo.ogg");
    ASSERT_TRUE(playing && paused);
    playing->Start();
    paused->Start();
    Mix(kRate / 4);
    paused->Pause();
    const double playingAt = playing->GetPosition();
    const double pausedAt = paused->GetPosition();
    {
        // The time away is the difference of two clock readings, so the suspend and the restore
        // both have to happen while this clock is in place.
        kw::platform::CSteppedClock clock(50000.0);
        Pool().SuspendVoices();
        clock.Advance(750.0);
        Pool().RestoreVoices();
    }
    EXPECT_EQ(playing->GetState(), COpenALVoice::Playing);
    // The voice was about 0.25 s in, so it resumes near 1.0 s, still inside the 2 s file.
    EXPECT_NEAR(playing->GetPosition(), playingAt + 0.75, 0.01);
    EXPECT_EQ(paused->GetState(), COpenALVoice::Paused);
    EXPECT_NEAR(paused->GetPosition(), pausedAt, 1e-3);
}

TEST_F(PoolTest, ReopenClosesTheOldDevice) {
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    ALCdevice* old = alcGetContextsDevice(context);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(ReopenOpenAL());
    // The new device may get the address of the old one. The pointers are then equal and the close
    // check below is left out, as it would hit the device in use.
    ALCdevice* now = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(now, nullptr);
    // OpenAL closes only a device it still has open; the pool's current
    // one is left alone.
    if (old != now) EXPECT_EQ(alcCloseDevice(old), ALC_FALSE) << "the device before the reopen was left open";
    EXPECT_TRUE(kw::platform::HasAudioContext());
    COpenALVoice* voice = Pool().Acquire("tone.ogg");
    ASSERT_NE(voice, nullptr);
    voice->Start();
    auto mix = Mix(kRate / 4);
    EXPECT_NEAR(MixRms(mix, 0, 4096, kRate / 4), s_FullLevel, s_FullLevel * 0.03) << "the new device plays";
}

TEST_F(PoolTest, SoundLostWithTheDeviceComesBackWithTheNextOne) {
    COpenALVoice* voice = Pool().Acquire("tone.ogg");
    ASSERT_NE(voice, nullptr);
    voice->SetGain(0.5f);
    voice->Start();
    Mix(4410);
    double at = voice->GetPosition();

    // The selection outlasts the test. Up to the switch back to Loopback the checks are EXPECT,
    // which go on after a failure, so the later tests get their device back.
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    ReopenOpenAL();  // the default went away
    EXPECT_FALSE(kw::platform::HasAudioContext());
    EXPECT_FALSE(voice->IsStopped());  // no device: nothing counts as stopped
    EXPECT_EQ(Pool().Acquire("tone.ogg"), nullptr);
    ReopenOpenAL();  // still none

    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
    ReopenOpenAL();
    ASSERT_TRUE(kw::platform::HasAudioContext());
    EXPECT_EQ(voice->GetState(), COpenALVoice::Playing);
    // There is no upper limit, because the time without a device counts as played time for a
    // playing voice.
    EXPECT_GE(voice->GetPosition(), at - 1e-3);
    auto mix = Mix(kRate / 4);
    EXPECT_NEAR(MixRms(mix, 0, 4096, kRate / 4), s_FullLevel * 0.5, s_FullLevel * 0.03);
}

}  // namespace
