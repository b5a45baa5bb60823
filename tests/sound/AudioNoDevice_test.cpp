// A machine without sound: the audio starts silent after the warning, and
// takes up a device that appears later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackMix.h"
#include "SoundTestUtil.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "platform/AudioDevice.h"
#include "sound/AudioManager.h"
#include "sound/DeviceChangeNotifier.h"
#include "sound/OpenALPool.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;

namespace {

std::vector<std::string> g_Boxes;

int CaptureBox(const char* caption, const char* text) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 0;
}

// The audio started once for the process, with no device.
CAudioManager& SilentAudio() {
    static CMemorySoundFiles files;
    static bool started = false;
    if (!started) {
        started = true;
        files.Add("a.ogg", test::MakeOgg(4410, 1, 44100));
        SetSoundFileSource(&files);
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
        SetStreamingMode(StreamingMode::Pumped);
        kw::core::SetMessageBoxPresenter(CaptureBox);
        EXPECT_TRUE(kw::core::AreMessageBoxesSuppressed());
        CAudioManager& audio = CAudioManager::Instance();
        const char* xml = "<?xml version=\"1.0\"?><sounds><sound id=\"a\" file=\"a.ogg\"/></sounds>";
        CSoundDeclarations declarations;
        EXPECT_TRUE(declarations.LoadXml(xml, std::strlen(xml)));
        audio.RegisterDeclarations(declarations);
    }
    return CAudioManager::Instance();
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(AudioWithoutDevice, WarnsOnceThroughTheSuppressedSwitchAndRunsSilent) {
    CAudioManager& audio = SilentAudio();
    EXPECT_FALSE(audio.IsOpenALOk());
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Warning|Cannot initialize audio subsystem.");
    EXPECT_TRUE(kw::core::AreMessageBoxesSuppressed());  // the switch is put back
    ASSERT_NE(COpenALPool::Instance(), nullptr);         // the pool exists all the same

    EXPECT_TRUE(audio.HasSound("a"));
    EXPECT_EQ(audio.Play("a"), 0);
    EXPECT_EQ(audio.PlayInGroup("a", "music"), 0);
    audio.PauseAll(true);
    audio.SetGroupVolume("music", 30);
    audio.StopAll(100);
    EXPECT_TRUE(audio.Update());
    EXPECT_EQ(audio.GetPlayingCount(), 0);
    EXPECT_EQ(g_Boxes.size(), 1u);  // no box for the failed plays

    // Trying again with still no device shows nothing.
    EXPECT_FALSE(ReopenOpenAL());
    EXPECT_FALSE(kw::platform::HasAudioContext());
    EXPECT_EQ(g_Boxes.size(), 1u);
}

TEST(AudioWithoutDevice, DeviceThatAppearsUnderTheSameDefaultNameIsTakenUpWithoutBoxes) {
    CAudioManager& audio = SilentAudio();
    ASSERT_FALSE(kw::platform::HasAudioContext());
    const char* tmp = std::getenv("KW_TEST_TMP");
    std::filesystem::path folder = std::filesystem::absolute(tmp ? tmp : "/tmp");
    std::filesystem::create_directories(folder);
    std::filesystem::path logPath = folder / "audio_no_device.kwlog";
    kw::core::CLog::Instance().Open(kw::core::Utf8ToWide(logPath.string()).c_str());
    ASSERT_TRUE(kw::core::CLog::Instance().IsOpen());
    // What happens from here on (the log starts with the lines held before it opened).
    size_t start = 0;
    auto logText = [&] {
        kw::core::CLog::Instance().Flush();
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().substr(start);
    };
    start = logText().size();

    // OpenAL's default name stays the same whether a device opens or not.
    static std::string name = "ALSA Default";
    DeviceChangeNotifier& watch = DeviceChangeNotifier::Instance();
    watch.SetSources([] { return name; }, nullptr, nullptr, [] { return std::vector<std::string>{"ALSA Default"}; });
    watch.Remember();
    // Polls run where the watch runs: on a thread of their own.
    auto poll = [&] {
        bool called = false;
        std::thread([&] { called = watch.Poll(); }).join();
        return called;
    };
    kw::core::SetMessageBoxesSuppressed(false);
    const size_t boxes = g_Boxes.size();

    EXPECT_TRUE(poll());
    EXPECT_FALSE(poll());  // the retries back off
    EXPECT_TRUE(poll());
    EXPECT_FALSE(kw::platform::HasAudioContext());
    EXPECT_EQ(CountOf(logText(), "[message]"), 0u);  // the retries are quiet

    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
    int polls = 1;
    while (!poll() && polls < 8) ++polls;
    EXPECT_EQ(polls, 4) << "taken up by the retry due 4 polls after the last";
    ASSERT_TRUE(kw::platform::HasAudioContext());
    EXPECT_FALSE(poll());  // open now: nothing to do under the same name
    EXPECT_EQ(CountOf(logText(), "audio device is back: \"Loopback\""), 1u);

    int handle = audio.Play("a");
    EXPECT_GT(handle, 0);
    auto mix = test::Mix(4410);
    EXPECT_GT(test::MixRms(mix, 0, 0, 4410), 0.05);

    // Lost again with none to take its place: told once, then quiet retries.
    name = "";
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    int calls = 0;
    for (int i = 0; i < 7; ++i) calls += poll() ? 1 : 0;
    EXPECT_EQ(calls, 3) << "the loss, then retries 1 and 2 polls apart";
    EXPECT_FALSE(kw::platform::HasAudioContext());
    std::string text = logText();
    EXPECT_EQ(CountOf(text, "Cannot initialize audio subsystem."), 1u);
    EXPECT_EQ(CountOf(text, "trying again later"), 1u);
    EXPECT_EQ(g_Boxes.size(), boxes);  // never a box off the main thread

    audio.StopAll(0);
    audio.Update();
    kw::core::SetMessageBoxesSuppressed(true);
    watch.SetSources(nullptr, nullptr);
    kw::core::CLog::Instance().Close();
}

TEST(AudioWithoutDevice, RetryWithoutADeviceTakesNeitherThePoolNorAVoiceLock) {
    SilentAudio();
    ASSERT_FALSE(kw::platform::HasAudioContext());
    COpenALPool* pool = COpenALPool::Instance();
    ASSERT_NE(pool, nullptr);
    // Another thread holds the pool and every voice, as a reopen does.
    std::promise<void> held, release;
    std::thread holder([&] {
        pool->SuspendVoices();
        held.set_value();
        release.get_future().wait();
        pool->RestoreVoices();
    });
    held.get_future().wait();
    auto retry = std::async(std::launch::async, [] { return ReopenOpenAL(); });
    const bool returned = retry.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    release.set_value();
    holder.join();
    EXPECT_TRUE(returned) << "the failed try waited for the locks";
    EXPECT_FALSE(retry.get());
    EXPECT_FALSE(kw::platform::HasAudioContext());
}

}  // namespace
