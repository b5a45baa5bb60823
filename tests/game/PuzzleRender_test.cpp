// The switchboard drawn by the OpenGL renderer on llvmpipe: its scene with
// the lamps as pictures from the staged demo pack, before and after a switch
// press. A lit lamp (fade alpha 100) draws its picture, an unlit one (0)
// leaves the background; the frames go to PNGs in the build folder.

#include "../graphics/RendererTestSupport.h"
#include "game/minigames/SwitchboardMinigame.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "MinigameHarness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using game::CSwitchboardMinigame;
using game::test::Box;

// The top byte is alpha; the checks compare only the low three, so the background reads back as
// 0x204060.
constexpr uint32_t kBackground = 0xFF204060u;
float LampX(int l) { return 100.0f + 90.0f * float(l); }
constexpr float kLampY = 300.0f;
float SwitchX(int s) { return 100.0f + 90.0f * float(s); }
constexpr float kSwitchY = 600.0f;

// Lamps lie 90 apart and are 64 wide, so 26 pixels of background separate neighbours; lamp 3 has
// its offset at x 370. They all use the same picture, which lets the test compare one lamp's pixel
// with another's.
std::string Lamp(int l) {
    return "<image id=\"lamp" + std::to_string(l) + "\" image_id=\"obj_coin\" color=\"#255 255 255 255\" offset=\"" +
           std::to_string(LampX(l)) + " " + std::to_string(kLampY) + "\" size=\"64 64\"/>";
}

class PuzzleRender : public game::test::MinigameTest {
protected:
    // The GL device comes first, so a machine without one skips before the working folder or the
    // textures are touched. m_Open is set last and tells TearDown that there is something to undo.
    void SetUp() override {
        MinigameTest::SetUp();
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "puzzle");
        if (!why.empty()) GTEST_SKIP() << why;
        // getcwd returns the buffer it was given, or null on failure, so comparing with m_Old is
        // the success check.
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(KW_BIN_DIR "/../pack_source"), 0);
        Textures().Clear();
        ASSERT_TRUE(m_Decls.BuildFromXml());
        Textures().CreateTextureInfo(m_Decls);
        m_Open = true;
    }
    // This runs after a skip too, hence the m_Open test. The textures go while the device is still
    // open, and Close comes last.
    void TearDown() override {
        MinigameTest::TearDown();
        if (m_Open) {
            Textures().Clear();
            EXPECT_EQ(chdir(m_Old), 0);
        }
        m_Gl.Close();
    }
    static kw::graphics::CTextureManager& Textures() { return kw::graphics::CTextureManager::Instance(); }

    // One frame of the scene and the puzzle's overlay, read back.
    std::vector<uint32_t> DrawFrame(game::CMinigame* game, const char* png) {
        kw::graphics::test::DrawnFrame frame =
            kw::graphics::test::DrawFrame(*m_Gl.Renderer(), kBackground, [&](kw::graphics::CRenderer& renderer) {
                Scene()->Draw(renderer);
                game->Draw(renderer);
            });
        EXPECT_EQ(frame.width, 1024);
        EXPECT_EQ(frame.height, 768);
        kw::graphics::test::WriteFramePng(frame.pixels, frame.width, frame.height, "puzzle_render", png);
        std::vector<uint32_t> px = std::move(frame.pixels);
        return px;
    }
    // Pixels are stored row by row, 1024 to a row: (100, 300) is index 300 * 1024 + 100 = 307300.
    // The mask drops alpha.
    static uint32_t At(const std::vector<uint32_t>& px, float x, float y) {
        return px[size_t(y) * 1024 + size_t(x)] & 0xFFFFFFu;
    }

    kw::graphics::test::GlRenderHarness m_Gl;
    kw::graphics::CTextureDeclarations m_Decls;
    char m_Old[4096] = {};
    bool m_Open = false;
};

TEST_F(PuzzleRender, SwitchboardLampsShowWhereTheyAreOn) {
    std::string objects;
    for (int s = 0; s < CSwitchboardMinigame::kSwitches; ++s) objects += Box("switch" + std::to_string(s), SwitchX(s), kSwitchY);
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) objects += Lamp(l);
    objects += Box("reset", 900, 600);
    auto* board = Make<CSwitchboardMinigame>(game::test::PuzzleScene{objects, {}}, "minigame_switchboard");
    ASSERT_NE(board, nullptr);
    Start(board);
    ASSERT_TRUE(qe::test::g_Boxes.empty()) << qe::test::g_Boxes[0];
    ASSERT_NE(static_cast<qe::CImageObject*>(Object("lamp0"))->GetImage(), nullptr) << "obj_coin from the pack";

    std::vector<uint32_t> start = DrawFrame(board, "switchboard_start.png");
    // The lit colour is taken from lamp 0 instead of being written down, so the test doesn't
    // depend on the picture's content. The next check matters: if lamp 0 drew nothing, lit and
    // unlit would be the same colour.
    const uint32_t lit = At(start, LampX(0), kLampY);
    EXPECT_NE(lit, kBackground & 0xFFFFFFu) << "lamp 0 starts on";
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) {
        // The shift binds tighter than the mask, so this is bit l of kStartLamps.
        const bool on = CSwitchboardMinigame::kStartLamps >> l & 1;
        EXPECT_EQ(At(start, LampX(l), kLampY), on ? lit : kBackground & 0xFFFFFFu) << "lamp " << l;
    }
    // A point at y 400, clear of the 64 high pictures, shows that nothing spills below the row.
    EXPECT_EQ(At(start, LampX(0), kLampY + 100), kBackground & 0xFFFFFFu);

    // Switch 7 toggles every lamp.
    ASSERT_TRUE(Click(board, SwitchX(7), kSwitchY));
    std::vector<uint32_t> pressed = DrawFrame(board, "switchboard_switch7.png");
    for (int l = 0; l < CSwitchboardMinigame::kLamps; ++l) {
        // The expected state is the inverse of the start bit, still measured against the colour
        // from the first frame.
        const bool on = !(CSwitchboardMinigame::kStartLamps >> l & 1);
        EXPECT_EQ(At(pressed, LampX(l), kLampY), on ? lit : kBackground & 0xFFFFFFu) << "lamp " << l;
    }
}

}  // namespace
