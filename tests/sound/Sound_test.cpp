// Parameters and fades of sounds, on the audio time group.
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/TimeManager.h"
#include "platform/AudioDevice.h"
#include "sound/AudioManager.h"
#include "sound/OpenALPool.h"

using namespace kw::sound;

namespace {

// Tests sounds, fades and types without a device. Device, streaming mode and message boxes are set
// before the manager is first asked for, so it comes up with them. Time moves only when a test
// calls Advance, which makes fades and delays exact to the millisecond.
class SoundParametersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
        SetStreamingMode(StreamingMode::Pumped);
        kw::core::SetMessageBoxesSuppressed(true);
        CAudioManager::Instance();
    }
    static void Advance(int ms) { CAudioManager::Instance().GetTimeGroup()->Update(ms); }
};

TEST_F(SoundParametersTest, SettersClampAndMinusTwoKeeps) {
    CBaseSound s;
    s.SetBalance(2, 0, 0);
    EXPECT_FLOAT_EQ(s.GetBalance(), 1.0f);
    // Exactly -2 means keep the current value, so the balance stays at 1; -1.5 is merely out of
    // range and is clamped to -1.
    s.SetBalance(-2, 0, 0);
    EXPECT_FLOAT_EQ(s.GetBalance(), 1.0f);
    s.SetBalance(-1.5f, 0, 0);
    EXPECT_FLOAT_EQ(s.GetBalance(), -1.0f);
    s.SetPriority(-5);
    EXPECT_EQ(s.GetPriority(), 0);
    s.SetPriority(4);
    s.SetPriority(-2);
    EXPECT_EQ(s.GetPriority(), 4);
    s.SetRepeat(-5);
    EXPECT_EQ(s.GetRepeat(), -1);
    s.SetRepeat(3);
    s.SetRepeat(-2);
    EXPECT_EQ(s.GetRepeat(), 3);
    s.SetVolume(150, 0, 0);
    EXPECT_FLOAT_EQ(s.GetVolume(), 100.0f);
    s.ChangeVolume(-130, 0, 0);
    EXPECT_FLOAT_EQ(s.GetVolume(), 0.0f);
    s.SetSpeed(3);
    EXPECT_FLOAT_EQ(s.GetSpeed(), 1.0f);
}

// Step returns the change since the previous Step, not a level, so the caller adds the results up.
// At 1000 ms the 500 ms delay is over and half of the span has passed, giving -25. The late last
// step brings only the remaining -25, however far time has overshot.
TEST_F(SoundParametersTest, FadeStepsSumToTheTotalOverItsSpan) {
    SoundFade fade(-50, 1000, 500);
    float sum = 0;
    Advance(250);
    sum += fade.Step();
    EXPECT_FLOAT_EQ(sum, 0.0f);
    Advance(750);  // half way
    sum += fade.Step();
    EXPECT_NEAR(sum, -25.0f, 1e-3);
    EXPECT_FALSE(fade.IsFinished());
    Advance(2000);
    sum += fade.Step();
    EXPECT_NEAR(sum, -50.0f, 1e-3);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_FLOAT_EQ(fade.Step(), 0.0f);
}

TEST_F(SoundParametersTest, FadeWithoutDurationGivesItsTotalOnceWhenDue) {
    SoundFade fade(30, 0, 200);
    EXPECT_FALSE(fade.IsFinished());
    Advance(100);
    EXPECT_FLOAT_EQ(fade.Step(), 0.0f);
    EXPECT_FALSE(fade.IsFinished());
    // The delay is reached at exactly 200 ms and already counts as over.
    Advance(100);
    EXPECT_FLOAT_EQ(fade.Step(), 30.0f);
    EXPECT_TRUE(fade.IsFinished());
    Advance(100);
    EXPECT_FLOAT_EQ(fade.Step(), 0.0f);
}

TEST_F(SoundParametersTest, PausedFadeHaltsAndACopyKeepsItsOwnTimer) {
    SoundFade fade(100, 1000, 0);
    Advance(200);
    EXPECT_NEAR(fade.Step(), 20.0f, 1e-3);
    SoundFade copy = fade;
    fade.SetPaused(true);
    // The copy was made at 200 ms with 20 already given out, so it yields only the next 30. The
    // paused fade does not catch up: 100 ms after resuming it gives 10, not 40.
    Advance(300);
    EXPECT_FLOAT_EQ(fade.Step(), 0.0f);
    EXPECT_NEAR(copy.Step(), 30.0f, 1e-3);
    fade.SetPaused(false);
    Advance(100);
    EXPECT_NEAR(fade.Step(), 10.0f, 1e-3);
}

TEST_F(SoundParametersTest, IdleFadeIsNeverDue) {
    SoundFade idle;
    EXPECT_TRUE(idle.IsIdle());
    Advance(5000);
    EXPECT_FLOAT_EQ(idle.Step(), 0.0f);
}

TEST_F(SoundParametersTest, TypeLimitsAndDelay) {
    CSoundType type;
    EXPECT_TRUE(type.CanPlay());
    type.SetFile("none.ogg", 2, false);
    EXPECT_EQ(type.GetMaxConcurrent(), 2);
    EXPECT_TRUE(type.GetFile().empty());
    EXPECT_EQ(type.AcquireVoice(), nullptr);
    // The type just counts starts and stops, so the limit of 2 can be tested without any voice.
    type.OnStarted();
    type.OnStarted();
    EXPECT_FALSE(type.CanPlay());
    type.OnStopped();
    EXPECT_TRUE(type.CanPlay());
    type.OnStopped();
    type.OnStopped();  // never below 0
    EXPECT_EQ(type.GetPlayingCount(), 0);

    CSoundType spaced;
    spaced.SetDelay(300);
    EXPECT_TRUE(spaced.CanPlay());  // nothing started yet
    spaced.OnStarted();
    spaced.OnStopped();
    // The sound has already stopped, so only the delay can refuse it: 299 ms is too early, 300 ms
    // is enough.
    Advance(299);
    EXPECT_FALSE(spaced.CanPlay());
    Advance(1);
    EXPECT_TRUE(spaced.CanPlay());
}

TEST_F(SoundParametersTest, SoundWithoutVoiceDoesNotStartAndStopsAtItsFirstUpdate) {
    CSoundType type;
    CSound sound(&type);
    // Passing -2 for all five parameters keeps the values the sound has. Without a voice the start
    // fails and is not counted, and the first Update turns the sound into a stopped one.
    EXPECT_FALSE(sound.Start(-2, -2, -2, -2, -2));
    EXPECT_EQ(type.GetPlayingCount(), 0);
    sound.Update();
    EXPECT_TRUE(sound.IsStopped());
    EXPECT_EQ(sound.GetPosition(), 0.0);
    EXPECT_EQ(type.GetPlayingCount(), 0);
}

}  // namespace
