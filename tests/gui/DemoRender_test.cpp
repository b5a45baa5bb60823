// The demo window from the game's pack (its layout files, pictures, fonts
// and texts) drawn on llvmpipe with the pointer over the play button: the
// frame goes to a PNG in the build folder, and the hovered button differs
// from the one under it where the pointer is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "core/GamePack.h"
#include "core/Settings.h"
#include "core/StringTable.h"
#include "core/TimeManager.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "gui/ButtonWidget.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetFactory.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Window.h"

using namespace kw::graphics;
using kw::core::CFixedString;
using kw::core::CPoint;
namespace fs = std::filesystem;

namespace {

// Draws one window of the game pack in a single frame and judges it by a handful of pixels.
// LoadPackOnce prepares the pack and layouts once, and the fixture opens a GL harness for the
// test. The test sends a mouse move through the GUI manager, steps the clock until the button's
// look has settled, and draws the window with the cursor over it. Most checks compare two spots of
// the same frame, so they do not depend on exact colours.
bool g_PackReady = false;
kw::platform::CSteppedClock* g_Clock = nullptr;
kw::core::CSettings* g_Docs = nullptr;

void LoadPackOnce() {
    static bool done = false;
    if (done) return;
    // Marked done before trying, so a failed load leaves g_PackReady false for good instead of
    // being tried again.
    done = true;
    // The cursors are first looked up before the pictures are declared.
    if (!kw::graphics::test::OpenDemoPack(g_Clock, [] { kw::gui::CCursorManager::Instance(); })) return;
    g_Docs = new kw::core::CSettings();
    // The button picture and the caption font are probed as well, so a pack holding only the
    // layout files leads to a skip.
    g_PackReady = g_Docs->LoadXml("properties/gui.xml") && g_Docs->LoadXml("properties/guitemplates.xml") &&
                  CTextureManager::Instance().GetImage("gui_button") && kw::core::CFontManager::Instance().FindFont("font_20");
}

class DemoRender : public ::testing::Test {
protected:
    void SetUp() override {
        LoadPackOnce();
        // The pack is checked before GL is opened, so a missing pack skips without creating a
        // context.
        if (!g_PackReady) GTEST_SKIP() << "game.pack with the GUI pictures not built (build the demo_data target)";
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "demo");
        if (!why.empty()) GTEST_SKIP() << why;
        kw::gui::RegisterStandardWidgets();
    }
    void TearDown() override {
        // Textures are released while the harness is still open, since deleting them needs the GL
        // context that Close ends.
        CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }
    kw::graphics::test::GlRenderHarness m_Gl;
};

TEST_F(DemoRender, HoveredButtonShowsItsOverFrame) {
    boost::intrusive_ptr<kw::gui::CWindow> window(new kw::gui::CWindow());
    ASSERT_TRUE(window->LoadFrom(*g_Docs->GetChild(CFixedString("GUI")), *g_Docs->GetChild(CFixedString("GUITemplates")),
                                 "demo_window"));
    // A static cast keeps a null result null, which the assertion below catches, but does not
    // check the type: these two names must stay buttons in the layout.
    auto play = boost::static_pointer_cast<kw::gui::CButtonWidget>(window->FindChild(CFixedString("play_button"), false));
    auto options =
        boost::static_pointer_cast<kw::gui::CButtonWidget>(window->FindChild(CFixedString("options_button"), false));
    ASSERT_TRUE(play && options);
    kw::gui::WidgetHandle music = window->FindChild(CFixedString("music_check"), true);
    kw::gui::WidgetHandle timer = window->FindChild(CFixedString("timer_check"), true);
    ASSERT_TRUE(music && timer);
    // Disabled before the first update, so that the frame holds one enabled and one disabled tick
    // to compare.
    timer->AddFlags(kw::gui::kWidgetDisabled);
    ASSERT_TRUE(play->GetStateImage(0)) << "the strip is declared";
    EXPECT_EQ(play->GetCaption()->GetText(), u"New game");

    CRenderer& renderer = *m_Gl.Renderer();
    kw::gui::CGuiManager gui;
    gui.SetViewport(renderer.GetViewportRect(), renderer.GetAspectK());
    gui.SetActiveWindow(window);
    gui.Update();
    const kw::core::CVector2 p = play->GetAbsolutePosition(true);
    const CPoint pointer(static_cast<int>(p.X + 40), static_cast<int>(p.Y + 24));
    gui.HandleMessage(nullptr, kw::platform::WM_MOUSEMOVE, 0, kw::platform::MakeLParam(pointer.X, pointer.Y));
    // The looks fade for 120 ms of game time: let them settle.
    for (int frame = 0; frame < 10; ++frame) {
        // Ten steps of 20 ms make 200 ms, which is past the 120 ms fade; fewer than six would
        // sample a half-faded button.
        g_Clock->Advance(20);
        kw::core::CTimeManager::Instance().Update();
        gui.Update();
    }
    ASSERT_EQ(play->GetState(), kw::gui::CButtonWidget::kOver);
    kw::gui::CCursorManager& cursors = kw::gui::CCursorManager::Instance();
    // Custom cursors have to be on for the hand to be drawn into the frame. The manager is shared,
    // so the setting is switched off again after drawing.
    cursors.SetCustomCursors(true);
    cursors.ApplyCursor();
    ASSERT_TRUE(cursors.GetDrawnImage() && cursors.GetDrawnImage()->GetDrawableImage())
        << "the hand is found once the pictures are declared";

    kw::graphics::test::DrawnFrame drawn = kw::graphics::test::DrawFrame(renderer, 0xFF203040u, [&](CRenderer& r) {
        // The cursor is drawn after the widgets, otherwise the button would cover it.
        gui.Render(r);
        cursors.Draw(r);
    });
    cursors.SetCustomCursors(false);
    const std::vector<uint32_t>& px = drawn.pixels;
    ASSERT_EQ(drawn.width * drawn.height, 1024 * 768);
    ASSERT_TRUE(kw::graphics::test::WriteFramePng(px, drawn.width, drawn.height, "gui_render", "demo_window.png"));

    const kw::core::CVector2 o = options->GetAbsolutePosition(true);
    // Both samples sit 100 pixels in and 24 down from their button's corner, as the pointer is at
    // 40 and beside adds 60. The same spot is thus compared in the hovered and the normal look,
    // away from the pointer.
    const CPoint same(static_cast<int>(o.X + 100), static_cast<int>(o.Y + 24));
    const CPoint beside(pointer.X + 60, pointer.Y);
    // The mask drops alpha, so pixels compare with plain values such as 0x203040, the clear
    // colour.
    auto at = [&](const CPoint& q) { return px[static_cast<size_t>(q.Y) * 1024 + static_cast<size_t>(q.X)] & 0xFFFFFFu; };
    EXPECT_NE(at(beside), at(same)) << "over and normal frames differ";
    EXPECT_NE(at(pointer), at(CPoint(pointer.X, same.Y))) << "the hand cursor is drawn at the pointer";
    EXPECT_NE(at(CPoint(static_cast<int>(window->GetPosition().X) + 5, 400)), 0x203040u) << "the frame is drawn";
    EXPECT_EQ(at(CPoint(20, 20)), 0x203040u) << "outside the window";
    // A point on the tick of two checked boxes: green when enabled, gray when disabled.
    auto tick = [&](const kw::gui::CWidget& box) {
        const kw::core::CVector2 a = box.GetAbsolutePosition(true);
        // Both boxes are sampled at the same offset from their corner, so only their state can
        // account for different colours.
        return at(CPoint(static_cast<int>(a.X) + 13, static_cast<int>(a.Y) + 21));
    };
    const uint32_t green = tick(*music), gray = tick(*timer);
    const int gr = (green >> 16) & 0xFF, gg = (green >> 8) & 0xFF;
    const int yr = (gray >> 16) & 0xFF, yg = (gray >> 8) & 0xFF, yb = gray & 0xFF;
    EXPECT_GT(gg, gr + 30) << std::hex << green;
    // Gray means nearly equal channels: 120, 125, 118 sums to 5 + 7 = 12 and passes, while a green
    // of 60, 160, 60 sums to 200.
    EXPECT_LT(std::abs(yr - yg) + std::abs(yg - yb), 30) << "the gray tick of the disabled box: " << std::hex << gray;
}

}  // namespace
