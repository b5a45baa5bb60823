// The play screen's small panels drawn on llvmpipe in the demo level: the
// menu button changes its look while hovered and nowhere else, the hall's
// navigation arrow is highlighted on the door to its scene (not on a
// close-up's passage) and fades in over the room, and the end credits
// cover the screen with their backdrop while their lines rise into view.
// The frames go to PNGs in the build folder.

#include "DemoPlayFixture.h"
#include "anim/clips/ClipsLoader.h"
#include "core/TextConvert.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/ProfileManager.h"
#include "game/window/PlayPanels.h"
#include "graphics/ImageDecoders.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "quest/QuestData.h"
#include "quest/Scene.h"
#include "quest/ScriptData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kw::core::CPoint;

namespace {

class PlayPanelsRender : public game::test::DemoPlayRender {
protected:
    static int Brightness(uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }
};

TEST_F(PlayPanelsRender, MenuButtonArrowAndCreditsShowOverTheRoom) {
    boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow());
    ASSERT_TRUE(window->NewGame());
    // A new game opens with the intro; these panels are seen without it.
    window->GetCutscenePlayer().Stop();
    // The workshop's hall, with its door and arrow to the garden.
    window->GetSceneStack().OpenScene("hall");
    ASSERT_EQ(window->GetSceneStack().GetTopView().GetScene()->GetName(), kw::core::CFixedString("hall"));
    kw::graphics::CRenderer& renderer = *m_Gl.Renderer();
    kw::gui::CGuiManager gui;
    gui.SetViewport(renderer.GetViewportRect(), renderer.GetAspectK());
    gui.SetActiveWindow(kw::core::GuiWindowHandle(window.get()));
    Frames(gui, 3);
    // The intro's note asks for the tutorial: no.
    ASSERT_TRUE(AnswerTutorial(*window, gui, "no"));
    // The ready hint button raised the bar at the level start: the mouse
    // away from it lets it slide down before the first look.
    window->OnMouseMove({500, 100}, 0, false);
    Frames(gui, 30);
    std::vector<uint32_t> plain = Draw(gui, "panels_plain.png");
    ASSERT_EQ(plain.size(), size_t(1024 * 768));

    // The menu button: frame 1 of its picture while hovered.
    auto* menu = dynamic_cast<game::CMenuButtonPanel*>(&window->GetGameScreen().GetPanel(game::PanelId::MenuButton));
    ASSERT_NE(menu, nullptr);
    kw::core::CRect rect = menu->GetButton().GetRect();
    ASSERT_EQ(rect.Width, 120);
    const CPoint face(30, 760), beside(300, 760);
    EXPECT_NE(At(plain, face), At(plain, beside)) << "the button lies over the room";
    window->OnMouseMove({30, 750}, 0, false);
    EXPECT_TRUE(menu->GetButton().IsHovered());
    Frames(gui, 2);
    std::vector<uint32_t> hovered = Draw(gui, "panels_menu_hover.png");
    ASSERT_EQ(hovered.size(), plain.size());
    EXPECT_GT(Brightness(At(hovered, face)), Brightness(At(plain, face))) << "the lit frame";
    EXPECT_EQ(At(hovered, beside), At(plain, beside));

    // The hall's arrow to the garden, faded in by the compass flag.
    auto* arrows =
        dynamic_cast<game::CNavigationArrowsPanel*>(&window->GetGameScreen().GetPanel(game::PanelId::NavigationArrows));
    ASSERT_NE(arrows, nullptr);
    ASSERT_TRUE(arrows->GetArrows().HasArrows()) << "the hall has its arrow";
    // A passage to a close-up (the frame) highlights no arrow; once the
    // coin is taken the door to the garden is a passage, and the pointer
    // on it highlights the garden's arrow. The panels see the hover the
    // scene found at the move before (the scenes take a move after them).
    for (CPoint p : {CPoint{404, 300}, CPoint{405, 300}}) window->OnMouseMove(p, 0, false);
    EXPECT_EQ(arrows->GetArrows().GetHighlighted(), -1);
    window->OnMouseDown({200, 300}, 0, 0, false);
    Frames(gui, 40);
    for (CPoint p : {CPoint{950, 500}, CPoint{951, 500}}) window->OnMouseMove(p, 0, false);
    EXPECT_EQ(arrows->GetArrows().GetHighlighted(), 0);
    for (CPoint p : {CPoint{500, 100}, CPoint{501, 100}}) window->OnMouseMove(p, 0, false);
    EXPECT_EQ(arrows->GetArrows().GetHighlighted(), -1);
    arrows->GetArrows().SetCompassOn(true);
    Frames(gui, 25);
    EXPECT_EQ(arrows->GetArrows().GetCurrentEntry()->arrows[0].alpha, 255);
    std::vector<uint32_t> arrow = Draw(gui, "panels_arrow.png");
    ASSERT_EQ(arrow.size(), plain.size());
    const CPoint onArrow(855, 500), away(500, 300);
    EXPECT_NE(At(arrow, onArrow), At(plain, onArrow)) << "the arrow is drawn at its place";
    EXPECT_EQ(At(arrow, away), At(plain, away));

    // The end credits cover the room with their night backdrop.
    window->StartCredits(false);
    Frames(gui, 3);
    std::vector<uint32_t> credits = Draw(gui, "panels_credits.png");
    ASSERT_EQ(credits.size(), plain.size());
    for (CPoint p : {CPoint{100, 100}, CPoint{900, 650}, away}) {
        EXPECT_NE(At(credits, p), At(plain, p));
        EXPECT_LT(Brightness(At(credits, p)), 3 * 90) << p.X << "," << p.Y;
    }
    // Twelve seconds on, the first lines have risen into the lower part.
    Frames(gui, 600);
    std::vector<uint32_t> rolling = Draw(gui, "panels_credits_text.png");
    ASSERT_EQ(rolling.size(), plain.size());
    int lit = 0;
    for (int y = 600; y < 768; ++y)
        for (int x = 312; x < 712; ++x) lit += Brightness(At(rolling, {x, y})) > 600;
    EXPECT_GT(lit, 50) << "light text over the dark backdrop";
    window->OnMouseDown({500, 400}, 0, 0, false);
    ASSERT_EQ(m_Activated.size(), 1u) << "a click ends the credits";
    gui.SetActiveWindow(kw::core::GuiWindowHandle());
    gui.Update();
}

}  // namespace
