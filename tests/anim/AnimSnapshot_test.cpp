// Frames of the demo clip and of both demo particle effects rendered on
// Mesa's software rasteriser at fixed times, saved as PNG files under the
// build folder, with a few pixels that must be covered. Runs from the
// build's staged pack source (compiled clips and particles, textures);
// skipped where the data or a GL 3.3 context is missing.

#include "anim/clips/Clip.h"
#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleSystem.h"
#include "core/GamePack.h"
#include "core/StringTable.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/GlRenderDevice.h"

#include "../graphics/RendererTestSupport.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>

using namespace kw::misc::anim;
using namespace kw::graphics;
namespace fs = std::filesystem;

namespace {

kw::platform::CSteppedClock* g_Clock = nullptr;
fs::path g_OldFolder;
bool g_DataReady = false;

void SetGameTime(int32_t ms) {
    auto& time = kw::core::CTimeManager::Instance();
    g_Clock->Advance(double(ms - time.GetTime()));
    time.Update();
}

class AnimSnapshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
        g_Clock = new kw::platform::CSteppedClock(100000.0);
        kw::core::CTimeManager::Instance().Update();
        fs::path stage = fs::path(KW_BIN_DIR).parent_path() / "pack_source";
        if (!fs::exists(stage / "properties" / "clips.bindump")) return;
        g_OldFolder = fs::current_path();
        fs::current_path(stage);
        // Once per process: the texture manager's info made from the first
        // declarations stays, so loading them again (a repeated run of the
        // suite) would leave it pointing into freed data.
        static bool loaded = false;
        if (loaded) return;
        loaded = true;
        // The expected pixels are those of the untranslated strings, whatever
        // language the environment of the run (LANGUAGE, LC_ALL, LANG) asks for.
        kw::core::CGamePack::Instance().SetLanguage(nullptr);
        g_DataReady = CTextureDeclarations::Instance().Load();
        // Fonts before the clips, as the game loads them: text layers look
        // their font up when a clip is made.
        static kw::core::FontDeclarations fonts;
        fonts.Load("properties/fonts.xml", nullptr);
        if (!CTextureManager::Instance().IsInfoCreated())
            CTextureManager::Instance().CreateTextureInfo(CTextureDeclarations::Instance());
        kw::core::CFontManager::Instance().LoadAll(fonts.GetRoot(), nullptr);
        kw::core::StringTable::Instance().Load();
        CParticleDeclarations::Instance().Load();
        ClipsLoader::Instance().Load();
        g_DataReady = g_DataReady && ClipsLoader::Instance().FindClip("demo_modes") &&
                      CParticleDeclarations::Instance().Find("smoke") &&
                      kw::core::CFontManager::Instance().FindFont("font_14");
    }
    static void TearDownTestSuite() {
        if (!g_OldFolder.empty()) fs::current_path(g_OldFolder);
        delete g_Clock;
        g_Clock = nullptr;
    }
    void SetUp() override {
        if (!g_DataReady) GTEST_SKIP() << "demo data not built (build the demo_data target)";
        std::string why = m_Gl.Open(1024, 768, 1024, 768, "anim");
        if (!why.empty()) GTEST_SKIP() << why;
        m_Renderer = m_Gl.Renderer();
        if (!CTextureManager::Instance().IsInfoCreated())
            CTextureManager::Instance().CreateTextureInfo(CTextureDeclarations::Instance());
        ASSERT_TRUE(m_Renderer->BeginFrame());
        m_Renderer->Clear(CColor::FromArgb(0xFF000000u));
    }
    void TearDown() override {
        if (m_Renderer) m_Renderer->EndFrame();
        CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }

    // Reads the frame back and writes it as <build>/tests/snapshots/<name>.png.
    void Snapshot(const char* name) {
        int w = 0, h = 0;
        ASSERT_TRUE(m_Renderer->ReadBackBuffer(m_Pixels, w, h, CRect()));
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
        ASSERT_TRUE(kw::graphics::test::WriteFramePng(m_Pixels, w, h, "tests/snapshots", std::string(name) + ".png"));
    }
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * 1024 + size_t(x)]; }
    static int R(uint32_t c) { return int((c >> 16) & 0xFF); }
    static int G(uint32_t c) { return int((c >> 8) & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    int LitIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (At(x, y) & 0xFFFFFF) != 0;
        return n;
    }

    test::GlRenderHarness m_Gl;
    CRenderer* m_Renderer = nullptr;
    std::vector<uint32_t> m_Pixels;
};

TEST_F(AnimSnapshotTest, DemoClipAt750Ms) {
    SetGameTime(1000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("demo_modes"));
    clip.SetPosition({512, 384});  // bounds 400 × 300: the clip's origin lands at (312, 234)
    SetGameTime(1000000 + 750);
    clip.Update();
    clip.Draw(*m_Renderer);
    Snapshot("clip_demo_modes_750ms");
    // "once" coin half way from (40, 40) to (360, 40): yellow at (512, 274).
    uint32_t once = At(512, 274);
    EXPECT_GT(R(once), 150);
    EXPECT_GT(G(once), 120);
    EXPECT_LT(B(once), 100);
    // "pingpong" gem at 750 of 1200 ms: x = 40 + 320 × 0.625 = 240, so (552, 394); green.
    uint32_t gem = At(552, 394);
    EXPECT_GT(G(gem), 120);
    EXPECT_LT(R(gem), 160);
    EXPECT_EQ(At(100, 100) & 0xFFFFFF, 0u) << "nothing outside the clip";
    EXPECT_GT(LitIn(602, 454, 682, 534), 200) << "the nested badge around (642, 494)";
    // The yellow caption, centred in its 240 × 24 quad around (452, 504).
    int yellow = 0;
    for (int y = 492; y < 516; ++y)
        for (int x = 332; x < 572; ++x) {
            uint32_t c = At(x, y);
            yellow += R(c) > 150 && G(c) > 150 && B(c) < 60;
        }
    EXPECT_GT(yellow, 150) << "the string-table caption in font_14";
    EXPECT_EQ(LitIn(332, 492, 352, 516) + LitIn(552, 492, 572, 516), 0) << "a centred line leaves both ends empty";
    EXPECT_EQ(LitIn(332, 516, 572, 530), 0) << "nothing below the caption's quad";
}

TEST_F(AnimSnapshotTest, DemoClipMirroredAndResized) {
    SetGameTime(2000000);
    CClip clip;
    ASSERT_TRUE(clip.Load("demo_modes"));
    clip.SetPosition({512, 384});
    clip.SetSize({800, 300});
    clip.AddFlags(1);
    SetGameTime(2000000 + 750);
    clip.Update();
    clip.Draw(*m_Renderer);
    Snapshot("clip_demo_modes_mirrored");
    // Declared x 200 is the bounds' centre; doubled and mirrored it stays at 512.
    EXPECT_GT(R(At(512, 274)), 150);
    // The "pingpong" gem at declared x 240 moves to 512 - 2 × 40 = 432.
    EXPECT_GT(G(At(432, 394)), 120);
}

TEST_F(AnimSnapshotTest, SparkBurstAfter100Ms) {
    ResetParticleRandom();
    CParticleSystem sparks(kw::core::CTimeManager::Instance().CreateTimer(nullptr));
    ASSERT_TRUE(sparks.Load("spark_burst"));
    sparks.Restart();
    sparks.MoveTo(300, 300);
    ASSERT_TRUE(sparks.Advance(100, 20));
    EXPECT_EQ(sparks.GetParticleCount(), 40);
    sparks.Draw(*m_Renderer);
    Snapshot("particles_spark_burst_100ms");
    EXPECT_GT(LitIn(200, 200, 400, 400), 300);
    EXPECT_EQ(LitIn(0, 0, 150, 150), 0);
}

TEST_F(AnimSnapshotTest, SmokeAfter1500Ms) {
    ResetParticleRandom();
    CParticleSystem smoke(kw::core::CTimeManager::Instance().CreateTimer(nullptr));
    ASSERT_TRUE(smoke.Load("smoke"));
    smoke.Restart();
    smoke.MoveTo(700, 500);
    ASSERT_TRUE(smoke.Advance(1500, 20));
    EXPECT_NEAR(smoke.GetParticleCount(), 18, 1) << "12 a second for 1.5 s";
    smoke.Draw(*m_Renderer);
    Snapshot("particles_smoke_1500ms");
    EXPECT_GT(LitIn(640, 400, 800, 510), 500) << "the plume rises above the emitter";
    EXPECT_EQ(LitIn(640, 560, 760, 700), 0) << "nothing below it";
}

}  // namespace
