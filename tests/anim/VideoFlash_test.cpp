#include "anim/video/Flash.h"
#include "core/FileHelpers.h"
#include "platform/FlashPlayer.h"
#include "tests/anim/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kw::graphics;
using namespace kw::graphics::test;
using kw::core::CFixedString;
using kw::platform::IFlashControl;
using kw::platform::IFlashEvents;

namespace {

// A control that plays nothing but keeps what the host asked of it.
struct ScriptedControl : IFlashControl {
    // Controls that exist now, kept by the constructor and destructor. A test can see through it
    // that a destroyed player also destroyed its control.
    static inline std::vector<ScriptedControl*> live;
    // Static because the control is created inside CFlash, where a test can't reach it beforehand.
    // It outlives a test, so SetUp clears it.
    static inline bool refuseMovies = false;
    std::u16string movie, windowMode, quality;
    // The -1 values mean "never set", which no expected value in these tests equals.
    int scaleMode = -1, frame = 0, rectWidth = -1, rectHeight = -1, draws = 0;
    bool playing = false;
    IFlashEvents* events = nullptr;
    std::map<std::u16string, std::u16string> variables;

    ScriptedControl() { live.push_back(this); }
    ~ScriptedControl() override { std::erase(live, this); }
    void SetWindowMode(const char16_t* mode) override { windowMode = mode; }
    void SetScaleMode(int mode) override { scaleMode = mode; }
    // A refusal returns before the path is stored, so movie still names the last accepted file.
    bool SetMovie(const char16_t* path) override {
        if (refuseMovies) return false;
        movie = path;
        return true;
    }
    void Play() override { playing = true; }
    void StopPlay() override { playing = false; }
    void GotoFrame(int f) override { frame = f; }
    // Reports the plain flag. A test clears it to play the part of a movie that ran out by itself,
    // without StopPlay being called.
    bool IsPlaying() override { return playing; }
    int GetTotalFrames() override { return 50; }
    int GetCurrentFrame() override { return frame; }
    void SetQuality(const char16_t* q) override { quality = q; }
    void SetVariable(const char16_t* name, const char16_t* value) override { variables[name] = value; }
    // A variable that was never set reads as an empty string and isn't added to the map.
    std::u16string GetVariable(const char16_t* name) override {
        auto it = variables.find(name);
        return it == variables.end() ? std::u16string() : it->second;
    }
    void SetObjectRects(int w, int h) override { rectWidth = w, rectHeight = h; }
    // The pitch is in bytes, so each row's address is worked out on a byte pointer before the
    // pixel index is applied. Every pixel gets the same value, which a test looks for in the
    // texture.
    void Draw(uint32_t* pixels, int w, int h, int pitch) override {
        ++draws;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch))[x] =
                    0x80FF0000u;
    }
    // Keeps the sink's pointer without owning it; Disconnect drops it.
    bool Connect(IFlashEvents* e) override {
        events = e;
        return true;
    }
    void Disconnect() override { events = nullptr; }
    // Major version in the high 16 bits, minor in the low ones: (11 << 16) | 2 is 720898, and
    // divided by 65536 that is the 11 + 2/65536 expected further down.
    int32_t GetFlashVersion() override { return (11 << 16) | 2; }
};

std::unique_ptr<IFlashControl> MakeScripted() { return std::make_unique<ScriptedControl>(); }

const CFixedString kNoSound("");

class FlashTest : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        ScriptedControl::refuseMovies = false;
        kw::platform::SetFlashControlFactory(&MakeScripted);
    }
    // Removes the factory first, so that no later test gets a scripted control by accident.
    void TearDown() override {
        kw::platform::SetFlashControlFactory(nullptr);
        VideoTest::TearDown();
    }
};

}  // namespace

// A plain TEST without the fixture: with no factory there is no control, and each call has to fall
// back to a neutral answer (null, 0, -1 or an empty string) instead of reaching through a null
// pointer.
TEST(FlashWithoutPlayer, EveryOperationDoesNothingWithoutAControl) {
    kw::platform::SetFlashControlFactory(nullptr);
    CFlash flash(u"movies/intro.swf", 320, 240, CFixedString("music"));
    EXPECT_FALSE(flash.HasControl());
    EXPECT_FALSE(flash.LoadMovie(u"movies/intro.swf", 320, 240, kNoSound));
    EXPECT_EQ(flash.GetTexture(true), nullptr);
    EXPECT_EQ(flash.GetState(), CFlash::kStopped);
    flash.Play();
    flash.Pause();
    flash.Resume();
    flash.Update();
    EXPECT_EQ(flash.GetState(), CFlash::kStopped);
    EXPECT_EQ(flash.GetPauseCount(), 0);
    EXPECT_EQ(flash.GetSize().X, 0);
    EXPECT_EQ(flash.GetTotalFrames(), -1);
    EXPECT_EQ(flash.GetCurrentFrame(), -1);
    EXPECT_EQ(flash.GetVariable(u"pause_count"), u"");
    // The static call also reaches players that have no control.
    CFlash::PauseAll(true);
    CFlash::PauseAll(false);
    EXPECT_EQ(CFlash::GetFlashVersion(), 0.0);
    EXPECT_FALSE(kw::platform::IsFlashModuleLoaded());
    EXPECT_EQ(flash.GetAttachedCount(), 2) << "site and sink point back to the player";
}

TEST_F(FlashTest, LoadPlaysInANewTextureAndARelativePathBecomesAbsolute) {
    CFlash flash(u"movies/intro.swf", 320, 240, kNoSound);
    ASSERT_TRUE(flash.HasControl());
    auto* control = static_cast<ScriptedControl*>(flash.GetControl());
    std::u16string cwd;
    // The fixture changes into the binary folder, so the expected path is built from the current
    // directory at run time and not from a fixed one.
    ASSERT_TRUE(kw::core::GetCurrentDirectoryPath(cwd));
    EXPECT_EQ(control->movie, kw::core::JoinPath(cwd.c_str(), u"movies/intro.swf"));
    EXPECT_EQ(control->windowMode, u"Transparent");
    EXPECT_EQ(control->scaleMode, 2);
    EXPECT_EQ(control->rectWidth, 320);
    EXPECT_EQ(flash.GetState(), CFlash::kPlaying);
    EXPECT_EQ(flash.GetSize().X, 320);
    CDrawableImage* image = flash.GetTexture(true);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_EQ(image->GetWidth(), 320);
    // GetTexture(true) makes the control draw once; GetTexture(false) below hands out the texture
    // as it is, so the count stays at 1.
    EXPECT_EQ(control->draws, 1);
    EXPECT_EQ(Texels(image->GetSurface())[0], 0x80FF0000u) << "the frame is drawn into the texture";
    flash.GetTexture(false);
    EXPECT_EQ(control->draws, 1);

    // A second movie stops the first and plays in a texture of its own size.
    EXPECT_TRUE(flash.LoadMovie(u"/abs/second.swf", 64, 32, kNoSound));
    EXPECT_EQ(control->movie, u"/abs/second.swf");
    EXPECT_EQ(flash.GetState(), CFlash::kPlaying);
    EXPECT_EQ(flash.GetTexture(false)->GetWidth(), 64);
    EXPECT_EQ(flash.GetTexture(false)->GetHeight(), 32);

    // A refused movie keeps the previous texture and size.
    ScriptedControl::refuseMovies = true;
    // The old movie is stopped before the new one is offered to the control. A refusal therefore
    // leaves the player stopped, while the size stays 64 and doesn't become 16.
    EXPECT_FALSE(flash.LoadMovie(u"third.swf", 16, 16, kNoSound));
    EXPECT_EQ(flash.GetSize().X, 64);
    EXPECT_EQ(flash.GetState(), CFlash::kStopped) << "the previous movie was stopped first";
    EXPECT_FALSE(flash.LoadMovie(u"", 16, 16, kNoSound));
}

TEST_F(FlashTest, PausesNestAndTheMovieLearnsItsDepth) {
    CFlash a(u"a.swf", 8, 8, kNoSound), b(u"b.swf", 8, 8, kNoSound);
    // Two pauses bring both players to depth 2. One resume leaves depth 1, still paused; only the
    // second resume starts them again.
    CFlash::PauseAll(true);
    CFlash::PauseAll(true);
    for (CFlash* f : {&a, &b}) {
        EXPECT_EQ(f->GetState(), CFlash::kPaused);
        EXPECT_EQ(f->GetPauseCount(), 2);
        EXPECT_EQ(f->GetVariable(u"pause_count"), u"2");
    }
    CFlash::PauseAll(false);
    EXPECT_EQ(a.GetState(), CFlash::kPaused);
    EXPECT_EQ(a.GetVariable(u"pause_count"), u"1");
    CFlash::PauseAll(false);
    for (CFlash* f : {&a, &b}) {
        EXPECT_EQ(f->GetState(), CFlash::kPlaying);
        EXPECT_EQ(f->GetPauseCount(), 0);
        EXPECT_TRUE(static_cast<ScriptedControl*>(f->GetControl())->playing);
    }
    a.Resume();
    EXPECT_EQ(a.GetPauseCount(), 0) << "a resume without a pause must not go below zero";
    a.Pause();
    EXPECT_EQ(a.GetState(), CFlash::kPaused) << "an extra resume must not swallow the next pause";
    // Overwrites the movie's own copy of the count. The host reads it back, takes the text as 0
    // and adds 1, which gives "1".
    static_cast<ScriptedControl*>(b.GetControl())->variables[u"pause_count"] = u"junk";
    CFlash::PauseAll(true);
    EXPECT_EQ(b.GetVariable(u"pause_count"), u"1") << "a non-numeric count counts as 0";
}

// The count held in the movie is clamped at both ends. "-3" with a pause becomes 1 and not -2,
// since it is raised to 0 first, and 2147483647 stays put because adding 1 would overflow an int.
TEST_F(FlashTest, ResumeAllWithoutAPauseNeverTakesTheMovieCountBelowZero) {
    CFlash flash(u"a.swf", 8, 8, kNoSound);
    auto& variables = static_cast<ScriptedControl*>(flash.GetControl())->variables;
    // The movie's own value, as the host reads and writes it back.
    const struct {
        const char16_t* held;
        bool pause;
        const char16_t* written;
    } cases[] = {
        {u"", false, u"0"},          {u"0", false, u"0"},  {u"1", false, u"0"},
        {u"-3", false, u"0"},        {u"-3", true, u"1"},  {u"junk", false, u"0"},
        {u"2147483647", true, u"2147483647"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Written straight into the control's map, past the host, as a movie's script could do.
        variables[u"pause_count"] = c.held;
        CFlash::PauseAll(c.pause);
        EXPECT_EQ(flash.GetVariable(u"pause_count"), c.written) << "case " << index++;
    }
    // The last case left the player paused once. The first resume takes that to 0, the second must
    // change nothing, and the next pause counts from 0 to 1.
    variables.erase(u"pause_count");
    CFlash::PauseAll(false);
    CFlash::PauseAll(false);
    EXPECT_EQ(flash.GetPauseCount(), 0);
    CFlash::PauseAll(true);
    EXPECT_EQ(flash.GetVariable(u"pause_count"), u"1") << "extra resumes must not swallow the next pause";
    EXPECT_EQ(flash.GetState(), CFlash::kPaused);
}

TEST_F(FlashTest, MovieThatEndsIsStoppedAndRewoundByTheNextUpdate) {
    CFlash flash(u"a.swf", 8, 8, kNoSound);
    auto* control = static_cast<ScriptedControl*>(flash.GetControl());
    // Any frame but 0 will do: it shows that an update during play leaves the position alone and
    // that the later one rewinds it.
    control->frame = 30;
    flash.Update();
    EXPECT_EQ(flash.GetState(), CFlash::kPlaying);
    control->playing = false;  // the movie reached its end
    flash.Update();
    EXPECT_EQ(flash.GetState(), CFlash::kStopped);
    EXPECT_EQ(flash.GetCurrentFrame(), 0);
    flash.Play();
    EXPECT_EQ(flash.GetState(), CFlash::kPlaying);
    flash.SetQuality(1);
    EXPECT_EQ(control->quality, u"Medium");
    EXPECT_EQ(flash.GetTotalFrames(), 50);
    EXPECT_DOUBLE_EQ(CFlash::GetFlashVersion(), 11.0 + 2.0 / 65536.0);
}

TEST_F(FlashTest, SinkAnswersTheControlsEvents) {
    CFlash flash(u"a.swf", 8, 8, kNoSound);
    auto* control = static_cast<ScriptedControl*>(flash.GetControl());
    // The sink was connected during construction. The test calls it the way the control would.
    ASSERT_NE(control->events, nullptr);
    const std::u16string args[2] = {u"quit", u""};
    EXPECT_EQ(control->events->Invoke(IFlashEvents::kFsCommand, 2, args), IFlashEvents::kOk);
    EXPECT_EQ(control->events->Invoke(IFlashEvents::kReadyStateChange, 0, nullptr), IFlashEvents::kOk);
    EXPECT_EQ(control->events->Invoke(IFlashEvents::kOnProgress, 0, nullptr), IFlashEvents::kOk);
    // An id the sink doesn't handle must be answered with an error code, not with kOk.
    EXPECT_EQ(control->events->Invoke(12345, 0, nullptr), IFlashEvents::kMemberNotFound);
    EXPECT_EQ(flash.GetAttachedCount(), 2);
}

TEST_F(FlashTest, TheModuleStaysLoadedWhileAPlayerLives) {
    const int before = CFlash::GetLivePlayerCount();
    // A player left over from an earlier test would keep the module loaded and spoil the checks
    // below.
    ASSERT_EQ(before, 0);
    {
        auto first = std::make_unique<CFlash>(u"a.swf", 8, 8, kNoSound);
        EXPECT_TRUE(kw::platform::IsFlashModuleLoaded());
        CFlash second(u"b.swf", 8, 8, kNoSound);
        // Destroys the older player while the younger one lives: the module must stay, and just
        // one control may be left.
        first.reset();
        EXPECT_TRUE(kw::platform::IsFlashModuleLoaded());
        EXPECT_EQ(ScriptedControl::live.size(), 1u);
    }
    EXPECT_FALSE(kw::platform::IsFlashModuleLoaded()) << "the last player unloads the module";
    EXPECT_TRUE(ScriptedControl::live.empty());
    CFlash again(u"a.swf", 8, 8, kNoSound);
    EXPECT_TRUE(kw::platform::IsFlashModuleLoaded());
}

TEST_F(FlashTest, UnknownSoundLeavesTheMovieSilent) {
    CFlash silent(u"b.swf", 8, 8, CFixedString("no such sound"));
    // A name that isn't found gives handle 0, the same as kNoSound, and the movie plays all the
    // same. The calls below run the sound handling with that handle.
    EXPECT_EQ(silent.GetSoundHandle(), 0);
    EXPECT_EQ(silent.GetState(), CFlash::kPlaying);
    silent.Pause();
    silent.SetMuted(true);
    silent.Resume();
    silent.Stop();
    EXPECT_EQ(silent.GetState(), CFlash::kStopped);
    CFlash none(u"c.swf", 8, 8, kNoSound);
    EXPECT_EQ(none.GetSoundHandle(), 0);
}
