// A machine without sound: the audio starts silent after the warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundTestUtil.h"
#include "core/Log.h"
#include "platform/AudioDevice.h"
#include "sound/AudioManager.h"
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

TEST(AudioWithoutDevice, WarnsOnceThroughTheSuppressedSwitchAndRunsSilent) {
    static CMemorySoundFiles files;
    files.Add("a.ogg", test::MakeOgg(4410, 1, 44100));
    SetSoundFileSource(&files);
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    SetStreamingMode(StreamingMode::Pumped);
    kw::core::SetMessageBoxPresenter(CaptureBox);
    ASSERT_TRUE(kw::core::AreMessageBoxesSuppressed());

    CAudioManager& audio = CAudioManager::Instance();
    EXPECT_FALSE(audio.IsOpenALOk());
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Warning|Cannot initialize audio subsystem.");
    EXPECT_TRUE(kw::core::AreMessageBoxesSuppressed());  // the switch is put back
    ASSERT_NE(COpenALPool::Instance(), nullptr);         // the pool exists all the same

    const char* xml = "<?xml version=\"1.0\"?><sounds><sound id=\"a\" file=\"a.ogg\"/></sounds>";
    CSoundDeclarations declarations;
    ASSERT_TRUE(declarations.LoadXml(xml, std::strlen(xml)));
    audio.RegisterDeclarations(declarations);
    EXPECT_TRUE(audio.HasSound("a"));
    EXPECT_EQ(audio.Play("a"), 0);
    EXPECT_EQ(audio.PlayInGroup("a", "music"), 0);
    audio.PauseAll(true);
    audio.SetGroupVolume("music", 30);
    audio.StopAll(100);
    EXPECT_TRUE(audio.Update());
    EXPECT_EQ(audio.GetPlayingCount(), 0);
    EXPECT_EQ(g_Boxes.size(), 1u);  // no box for the failed plays

    // A device change with still no device warns again, only through the log.
    ReopenOpenAL();
    EXPECT_FALSE(kw::platform::HasAudioContext());
    EXPECT_EQ(g_Boxes.size(), 1u);
    kw::core::SetMessageBoxPresenter(nullptr);
}

}  // namespace
