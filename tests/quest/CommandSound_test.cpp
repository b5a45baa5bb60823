// play_sound on the audio back end (OpenAL loopback, mixed by hand): the
// sound plays until its duration has passed, then fades out over 300 ms in
// the mix and ends; with -1 it plays on untouched.

#include "../sound/LoopbackMix.h"
#include "../sound/SoundTestUtil.h"
#include "ScriptTestSupport.h"
#include "sound/AudioManager.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

#include <cstring>

namespace {

using namespace qe;
using namespace qe::test;
using namespace kw::sound;
using namespace kw::sound::test;
using qe::scripts::CommandPtr;

// Steps a play_sound command and the audio manager together in 20 ms frames and judges the result
// by how loud the mixed samples are. The suite setup chooses the device, the pumped streaming and
// the declared sound once, on the manager that both tests share. A test then builds a level with
// Make, takes a command from it with Create and calls Frame; a null command there lets the sound
// run on alone.
constexpr int kRate = 44100;
CMemorySoundFiles g_Files;

const char* kDeclarations = R"(<?xml version="1.0"?>
<sounds><sound id="hum" file="sounds/hum.ogg" repeat="-1"/></sounds>
)";

class PlaySoundMix : public ScriptTest {
protected:
    static void SetUpTestSuite() {
        SetSoundFileSource(&g_Files);
        g_Files.Add("sounds/hum.ogg", MakeOgg(kRate, 1, kRate, 0.5));
        // The loopback device and the pumped mode are chosen before the first Audio() call, so the
        // manager is not reached before they are set.
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
        SetStreamingMode(StreamingMode::Pumped);
        ASSERT_TRUE(Audio().IsOpenALOk());
        CSoundDeclarations declarations;
        ASSERT_TRUE(declarations.LoadXml(kDeclarations, std::strlen(kDeclarations)));
        Audio().RegisterDeclarations(declarations);
    }
    void TearDown() override {
        // The manager outlives each test, so a still playing hum is stopped without a fade, then
        // updated and mixed once more to keep it out of the next test.
        Audio().StopAll(0);
        Audio().Update();
        Mix(1024);
        ScriptTest::TearDown();
    }
    static CAudioManager& Audio() { return CAudioManager::Instance(); }

    void Make(const std::vector<std::string>& trees) {
        std::string scripts;
        for (size_t i = 0; i < trees.size(); ++i)
            scripts += "<auto_action_block guid=\"t" + std::to_string(i) + "\"><commands>" + trees[i] +
                       "</commands></auto_action_block>";
        m_Level = std::make_unique<CScriptLevel>(Level({{"hall", "H", "1", Area("box", 0), scripts}}));
    }
    CommandPtr Create(int i) {
        auto* ss = m_Level->SceneScript("hall");
        auto tree = scripts::GetAutoActionLayout(ss->GetBlock(i)->GetRecord()).tree;
        return scripts::CreateCommand(tree, m_Level->Scene("hall"), nullptr);
    }
    // One 20 ms frame: the command, then audio time, mix and update. The
    // left channel's level of the frame's mix.
    static double Frame(scripts::CCommandBase* command) {
        g_FrameDelta = 20;
        if (command) command->Update();
        Audio().GetTimeGroup()->Update(20);
        // 20 ms at 44100 Hz are 882 samples per channel.
        auto mix = Mix(size_t(20) * kRate / 1000);
        Audio().Update();
        return MixRms(mix, 0, 0, mix.size() / 2);
    }
    std::unique_ptr<CScriptLevel> m_Level;
};

TEST_F(PlaySoundMix, ATimedSoundFadesOutInTheMixAfterItsDurationThenEnds) {
    Make({"<play_sound duration=\"100\" sound=\"hum\"/>"});
    CommandPtr c = Create(0);
    ASSERT_FALSE(c->IsFinished());
    double full = 0;
    // Four frames bring the command to 80 of its 100 ms, so it must still be waiting; the fifth
    // reaches 100 and asks for the stop.
    for (int i = 0; i < 4; ++i) full = Frame(c.get());
    ASSERT_GT(full, 0.1) << "the sound reaches the mix";
    EXPECT_FALSE(c->IsFinished());
    Frame(c.get());
    EXPECT_TRUE(c->IsFinished()) << "the command ends when the stop is asked";
    // The fade: the level falls frame by frame, not at once.
    std::vector<double> levels;
    // Twenty frames are 400 ms, more than the 300 ms fade. Index 2 lies roughly 60 to 80 ms into
    // it, where a linear fall would still leave over 70 percent.
    for (int i = 0; i < 20; ++i) levels.push_back(Frame(nullptr));
    EXPECT_GT(levels[2], full * 0.5) << "still sounding early in the fade";
    EXPECT_LT(levels[8], levels[2]);
    EXPECT_LT(levels[12], levels[8]);
    EXPECT_LT(levels.back(), 1e-4) << "ended after the 300 ms fade";
    EXPECT_EQ(Audio().GetPlayingCount(), 0);
}

TEST_F(PlaySoundMix, AnUntimedSoundPlaysOnAfterItsCommandEnded) {
    Make({"<play_sound duration=\"-1\" sound=\"hum\"/>"});
    CommandPtr c = Create(0);
    EXPECT_TRUE(c->IsFinished());
    double first = Frame(nullptr);
    // With the two measured frames this makes 32 frames, or 640 ms, far longer than a fade would
    // need to show.
    for (int i = 0; i < 30; ++i) Frame(nullptr);
    EXPECT_GT(first, 0.1);
    EXPECT_NEAR(Frame(nullptr), first, first * 0.05) << "nothing stops or fades it";
}

}  // namespace
