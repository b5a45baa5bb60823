// Sound points of clip layers on the loopback audio device: started once
// per pass, late starts sought or skipped, muting, and stopping with the
// clip.

#include "anim/clips/Clip.h"
#include "anim/clips/ClipsLoader.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "sound/AudioManager.h"
#include "sound/OpenALPool.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

#include "../sound/SoundTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace kw::misc::anim;
using kw::sound::CAudioManager;

namespace {

// Plays clips against a stepped clock and a loopback audio device, so that sound starts can be
// counted at exact game times. The suite setup registers a 2 s and a 0.1 s sound and builds the
// clips once; each test then loads its own CClip at its own base time. What a layer is playing is
// read from the list of owner and handle pairs that the CClipObject class keeps for its layers.
// Sounds are stopped after each test so that none carries over into the next.
constexpr int kRate = 44100;
// Created in SetUpTestSuite and deleted in TearDownTestSuite; SetGameTime dereferences it, so it
// may be called only between the two.
kw::platform::CSteppedClock* g_Clock = nullptr;
// Given to the sound code by address, so it has to outlive the tests.
kw::sound::CMemorySoundFiles g_Files;

void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    // The clock moves by the difference, so ms is an absolute game time: from 100000, a target of
    // 1000000 advances it by 900000. The manager picks up the new time only in Update.
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
}

CAudioManager& Audio() { return CAudioManager::Instance(); }

const char* kSounds = R"(<?xml version="1.0"?>
<sounds>
  <sound id="long" file="sounds/long.ogg"/>
  <sound id="short" file="sounds/short.ogg"/>
</sounds>)";

// The k of a sound point names the time of a keypoint. In "late" both layers share their keypoints
// and differ only in the sound, so one seek shows how the length of the sound decides.
const char* kClips = R"(<?xml version="1.0"?>
<clips>
  <Clip id="beeps" w="10" h="10">
    <image id="l" vis="true" at="1">
      <kp t="0"/><kp t="1000"/><kp t="2000"/>
      <sd k="1000" id="long"/><sd k="0" id="short"/><sd k="777" id="long"/>
    </image>
  </Clip>
  <Clip id="late" w="10" h="10">
    <image id="l" vis="true"><kp t="0"/><kp t="1000"/><kp t="3000"/><sd k="1000" id="long"/></image>
    <image id="s" vis="true"><kp t="0"/><kp t="1000"/><kp t="3000"/><sd k="1000" id="short"/></image>
  </Clip>
</clips>)";

class ClipSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_Clock = new kw::platform::CSteppedClock(100000.0);
        kw::core::CTimeManager::Instance().Update();
        kw::sound::SetSoundFileSource(&g_Files);
        // The first argument counts samples: kRate * 2 lasts 2 s, and kRate / 10 is 4410 samples,
        // or 100 ms.
        g_Files.Add("sounds/long.ogg", kw::sound::test::MakeOgg(kRate * 2, 1, kRate, 0.5));
        g_Files.Add("sounds/short.ogg", kw::sound::test::MakeOgg(kRate / 10, 1, kRate, 0.5));
        // The device and the streaming mode are chosen before the first call to Audio() in this
        // setup.
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
        kw::sound::SetStreamingMode(kw::sound::StreamingMode::Pumped);
        kw::sound::CSoundDeclarations declarations;
        ASSERT_TRUE(declarations.LoadXml(kSounds, std::strlen(kSounds)));
        Audio().RegisterDeclarations(declarations);
        ClipsLoader::Instance().BuildFromXmlText(kClips, std::strlen(kClips));
    }
    static void TearDownTestSuite() {
        ClipsLoader::Instance().Clear();
        delete g_Clock;
        g_Clock = nullptr;
    }
    void SetUp() override {
        if (!Audio().IsOpenALOk()) GTEST_SKIP() << "no loopback audio device";
    }
    void TearDown() override {
        Audio().StopAll(0);
        Audio().Update();
    }
};

TEST_F(ClipSoundTest, SoundPointsStartOncePerPassAndOnlyAtKeypointTimes) {
    int32_t base = 1000000;
    SetGameTime(base);
    CClip clip;
    ASSERT_TRUE(clip.Load("beeps"));
    CClipObject* layer = clip.GetLayer(0);
    // Count each new handle in the layer's list (finished ones leave it).
    std::vector<int> seen;
    // The 50 ms steps hit each keypoint time exactly, and the list is read in the same step in
    // which a sound starts, so the 100 ms sound is seen before it ends.
    for (int32_t t = 0; t <= 4100; t += 50) {
        SetGameTime(base + t);
        clip.Update();
        Audio().Update();
        for (const auto& [owner, handle] : CClipObject::GetLayerSounds())
            if (owner == layer && std::find(seen.begin(), seen.end(), handle) == seen.end()) seen.push_back(handle);
    }
    // "short" at 0, 2000 and 4000 (the loop reaches the last and the first
    // keypoint together), "long" at 1000 and 3000; the point at 777 matches
    // no keypoint and never starts.
    EXPECT_EQ(seen.size(), 5u);
    // The long sound started at 3000 runs until 5000, past the last step at 4100.
    EXPECT_GE(layer->GetSoundCount(), 1) << "the long sound still plays";
    clip.Stop();
    EXPECT_EQ(layer->GetSoundCount(), 0) << "Stop stops the layer's sounds";
}

TEST_F(ClipSoundTest, SeekPastASoundPointStartsItLateOrNotAtAll) {
    int32_t base = 2000000;
    SetGameTime(base);
    CClip jump, seek;
    ASSERT_TRUE(jump.Load("late"));
    ASSERT_TRUE(seek.Load("late"));
    jump.Update();
    seek.Update();
    // Let a voice open the short file once, so that its length is known.
    int probe = Audio().Play("short");
    ASSERT_NE(probe, 0);
    Audio().Update();
    Audio().Stop(probe, 0);
    Audio().Update();
    jump.JumpTo(1500);
    EXPECT_EQ(jump.GetLayer(0)->GetSoundCount(), 0) << "a jump starts nothing it passed";
    // The seek lands 500 ms after the sound point at 1000. That is within the 2000 ms sound but
    // beyond the end of the 100 ms one.
    seek.SeekTo(1500);
    EXPECT_EQ(seek.GetLayer(0)->GetSoundCount(), 1) << "the 2 s sound starts 500 ms in";
    EXPECT_EQ(seek.GetLayer(1)->GetSoundCount(), 0) << "the 100 ms sound is over: not started";
}

TEST_F(ClipSoundTest, MutedLayerStartsNothingAndUnmutingRestoresTheVolume) {
    int32_t base = 3000000;
    SetGameTime(base);
    CClip clip;
    ASSERT_TRUE(clip.Load("late"));
    clip.SetMuted(true);
    clip.Update();
    clip.SeekTo(1000);
    EXPECT_EQ(clip.GetLayer(0)->GetSoundCount(), 0);
    clip.SetMuted(false);
    // A jump that lands exactly on the keypoint does start its sound, unlike the jump past it in
    // the test above.
    clip.JumpTo(1000);
    ASSERT_EQ(clip.GetLayer(0)->GetSoundCount(), 1);
    int handle = 0;
    for (const auto& [owner, h] : CClipObject::GetLayerSounds())
        if (owner == clip.GetLayer(0)) handle = h;
    // Muting a sound that is already playing keeps its handle and sets the volume to 0, which is
    // why unmuting can bring back the declared volume.
    clip.SetMuted(true);
    EXPECT_EQ(Audio().GetVolume(handle), 0.0f);
    clip.SetMuted(false);
    EXPECT_EQ(Audio().GetVolume(handle), Audio().GetDeclaredVolume(handle));
    // The handle is a plain number, so it can still be queried after the layer that owned it is
    // gone.
    clip.Clear();
    Audio().Update();
    EXPECT_FALSE(Audio().IsPlaying(handle)) << "deleting the layers stops their sounds";
}

}  // namespace
