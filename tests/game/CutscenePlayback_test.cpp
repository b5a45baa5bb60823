// The demo's intro cut-scene played from game.pack on the GL device
// (llvmpipe, offscreen) with the audio manager on OpenAL's null device:
// the first video with its subtitles and skip label drawn, its sound
// playing and the music group silent; a click on the label starts the
// second video, which has no label; its end gives the music back. The
// frames go to PNGs in the build folder.

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "core/Log.h"
#include "game/window/CutscenePlayer.h"
#include "game/window/SoundCalls.h"
#include "graphics/ImageDecoders.h"
#include "gui/CursorManager.h"
#include "platform/AudioDevice.h"
#include "sound/AudioManager.h"
#include "sound/SoundDeclarations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kw::core::CRect;

// Handed to OpenDemoPack and moved on by Step, which needs the pack to be open first.
kw::platform::CSteppedClock* g_Clock = nullptr;

bool OpenPackWithSound() {
    // Tried once per process: the static keeps the result, a failure too, so later calls do not
    // open the pack or register the sounds a second time.
    static const bool ready = [] {
        if (!kw::graphics::test::OpenDemoPack(g_Clock, [] {
                kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::System);
                kw::gui::CCursorManager::Instance();
            }))
            return false;
        kw::sound::CSoundDeclarations declarations;
        if (!declarations.Load()) return false;
        kw::sound::CAudioManager::Instance().RegisterDeclarations(declarations);
        return kw::misc::anim::ClipsLoader::Instance().Load();
    }();
    return ready;
}

// Reports 64, the volume the test gives the music group before it starts, so the value given back
// at the end can be compared.
struct Host : game::CCutsceneHost {
    unsigned GetMusicVolume() const override { return 64; }
};

struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixels of the rectangle whose three channels are all above the level.
    int CountBright(const CRect& r, int level) const {
        // White and light grey letters count, while a strong single colour such as 0xFF0000 does
        // not, as two of its channels are 0. The rectangle must lie inside the frame, since At
        // does no clipping.
        int n = 0;
        for (int y = r.Y; y < r.Y + r.Height; ++y)
            for (int x = r.X; x < r.X + r.Width; ++x) {
                const uint32_t p = At(x, y);
                n += int((p >> 16) & 255) > level && int((p >> 8) & 255) > level && int(p & 255) > level;
            }
        return n;
    }
    // Mean luma over the rectangle: the weights add up to 1, so black gives 0 and white 255. The
    // rectangle must not be empty, or the mean would divide by zero.
    double Brightness(const CRect& r) const {
        double sum = 0;
        for (int y = r.Y; y < r.Y + r.Height; ++y)
            for (int x = r.X; x < r.X + r.Width; ++x) {
                const uint32_t p = At(x, y);
                sum += 0.299 * double((p >> 16) & 255) + 0.587 * double((p >> 8) & 255) + 0.114 * double(p & 255);
            }
        return sum / double(r.Width * r.Height);
    }
};

class CutscenePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        kw::core::SetMessageBoxesSuppressed(true);
        if (!OpenPackWithSound()) GTEST_SKIP() << "game.pack with the cut-scene not built (build the demo_data target)";
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "cutscene");
        if (!why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        // The textures go first, while the GL context that holds them is still open. TearDown also
        // runs after a skipped SetUp.
        kw::graphics::CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }
    static void Step(game::CCutscenePlayer& player, int ms = 40) {
        // The order matters: the clock moves, the time manager takes the new time, and then the
        // player and the sound manager update with it.
        g_Clock->Advance(ms);
        kw::core::CTimeManager::Instance().Update();
        player.Update();
        kw::sound::CAudioManager::Instance().Update();
    }
    Frame Render(game::CCutscenePlayer& player, const char* name) {
        kw::graphics::test::DrawnFrame drawn = kw::graphics::test::DrawFrame(
            *m_Gl.Renderer(), 0xFF000000u, [&](kw::graphics::CRenderer& renderer) { player.Draw(renderer); });
        EXPECT_EQ(drawn.width * drawn.height, 1024 * 768);
        kw::graphics::test::WriteFramePng(drawn.pixels, drawn.width, drawn.height, "cutscene_render", name);
        return Frame{std::move(drawn.pixels), drawn.width, drawn.height};
    }
    kw::graphics::test::GlRenderHarness m_Gl;
};

TEST_F(CutscenePlayback, IntroPlaysWithSubtitlesSkipsToTheSecondVideoAndGivesTheMusicBack) {
    kw::sound::CAudioManager& audio = kw::sound::CAudioManager::Instance();
    audio.SetGroupVolume("music", 64.0f);
    Host host;
    game::CCutscenePlayer player(host, game::CAudioManagerCalls::Instance(), game::CreateWebMCutsceneVideo());
    const CRect skip = player.GetSkipRect();
    ASSERT_GT(skip.Width, 0) << "the skip label's font";

    player.Start("intro");
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.GetEntryCount(), 2);
    EXPECT_FLOAT_EQ(audio.GetGroupVolume("music"), 0.0f);
    // Kept for the check after the skip, when the player has moved on to the second video.
    const int wind = player.GetSoundHandle();
    EXPECT_GT(wind, 0) << "the first video's sound";
    EXPECT_TRUE(audio.IsPlaying(wind));

    for (int i = 0; i < 15; ++i) Step(player);  // 600 ms in
    ASSERT_EQ(player.GetCurrentIndex(), 0);
    EXPECT_EQ(player.GetSubtitlesTime(), 600) << "the subtitles follow the video's position";
    const Frame first = Render(player, "cutscene_intro_1.png");
    EXPECT_GT(first.Brightness({300, 250, 450, 250}), 25.0) << "the manor picture is not drawn";
    EXPECT_GT(first.CountBright({112, 660, 800, 64}, 200), 150) << "no subtitle line";
    EXPECT_GT(first.CountBright(skip, 200), 10) << "no skip label";

    EXPECT_TRUE(player.OnClick({skip.X + skip.Width / 2, skip.Y + skip.Height / 2}));
    EXPECT_EQ(player.GetCurrentIndex(), 1) << "the label skips to the second video";
    // Updates the sound manager alone, with the clock standing still, before asking whether the
    // old sound has stopped.
    audio.Update();
    EXPECT_FALSE(audio.IsPlaying(wind)) << "the first video's sound goes on";
    EXPECT_FLOAT_EQ(audio.GetGroupVolume("music"), 0.0f);
    for (int i = 0; i < 20; ++i) Step(player);  // 800 ms into the second
    const Frame second = Render(player, "cutscene_intro_2.png");
    // The rectangle that held bright letters before must now have none at all, so the picture
    // behind it has to be dark there as well.
    EXPECT_EQ(second.CountBright(skip, 200), 0) << "the second video has no label";
    EXPECT_GT(second.CountBright({112, 660, 800, 64}, 200), 150) << "no subtitle line";
    // The player still reports the click as taken when no label is shown, but the index must stay.
    EXPECT_TRUE(player.OnClick({skip.X + skip.Width / 2, skip.Y + skip.Height / 2}));
    EXPECT_EQ(player.GetCurrentIndex(), 1) << "a click without the label skipped";

    int frames = 0;
    // 800 ms have been played, so about 1200 ms or 30 frames remain; the cap of 100 ends the loop
    // if the video never does, and the lower bound of 20 below catches one that stops early.
    while (player.IsPlaying() && frames < 100) {
        Step(player);
        ++frames;
    }
    EXPECT_FALSE(player.IsPlaying()) << "the second video (2 s) never ended";
    EXPECT_GE(frames, 20);
    EXPECT_FLOAT_EQ(audio.GetGroupVolume("music"), 64.0f) << "the music stays silent after the cut-scene";
}

}  // namespace
