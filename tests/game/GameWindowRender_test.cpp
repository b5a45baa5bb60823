// The demo level played on llvmpipe: play from the main menu asks for the
// difficulty and opens the game window on the bedroom, drawn over the whole
// screen; a click takes the roses into the inventory and they leave the
// picture; a click on the table opens its close-up over its darkening; in
// the workshop the gem plays the intro cut-scene, skipped to its second
// video. The fireplace opens once the ether oil has lit it. The frames go
// to PNGs in the build folder.

#include "DemoPlayFixture.h"
#include "anim/clips/ClipsLoader.h"
#include "core/TextConvert.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/OptionsWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/SmallWindows.h"
#include "graphics/ImageDecoders.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"
#include "quest/ScriptData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using kw::core::CFixedString;
using kw::core::CPoint;

namespace {

class GameWindowRender : public game::test::DemoPlayRender {};

TEST_F(GameWindowRender, PlayOpensTheFirstSceneWhereItemsAreTakenAndCloseUpsOpen) {
    boost::intrusive_ptr<game::CMainMenuWindow> menu(new game::CMainMenuWindow());
    menu->Play();
    auto* difficulty = dynamic_cast<game::CDifficultyWindow*>(menu->GetChildWindow());
    ASSERT_NE(difficulty, nullptr) << "no saved game yet: the difficulty question";
    kw::gui::WidgetHandle ok = difficulty->FindChild(CFixedString("ok_button"), true);
    ASSERT_TRUE(ok);
    difficulty->OnEvent("pressed", ok.get());
    auto* window = dynamic_cast<game::CGameWindow*>(LastActivated().get());
    ASSERT_NE(window, nullptr) << "ok starts a new game in a new game window";
    ASSERT_TRUE(window->IsStarted());
    ASSERT_NE(window->GetQuestWorld(), nullptr);
    qe::CScene* bedroom = window->GetSceneStack().GetTopView().GetScene();
    ASSERT_NE(bedroom, nullptr);
    EXPECT_EQ(bedroom->GetName(), CFixedString("Bedroom"));
    EXPECT_FALSE(window->IsCutscenePlaying()) << "the fixture stopped the intro";

    kw::graphics::CRenderer& renderer = *m_Gl.Renderer();
    kw::gui::CGuiManager gui;
    gui.SetViewport(renderer.GetViewportRect(), renderer.GetAspectK());
    gui.SetActiveWindow(LastActivated());
    Frames(gui, 3);
    ASSERT_TRUE(AnswerTutorial(*window, gui, "no"));
    std::vector<uint32_t> first = Draw(gui, "game_window.png");
    ASSERT_EQ(first.size(), size_t(1024 * 768));
    size_t cleared = 0;
    for (uint32_t p : first) cleared += (p & 0xFFFFFFu) == 0xFF00FFu;
    EXPECT_LT(cleared, first.size() / 100) << "the room covers the screen";

    // The corner lies above the journal button.
    const CPoint roses(207, 511), table(900, 300), frame(404, 300), corner(20, 560);
    window->OnMouseDown(roses, 0, 0, false);
    Frames(gui, 10);
    EXPECT_EQ(window->GetGameScreen().GetInventory().GetItemCount(), 1);
    EXPECT_TRUE(window->GetQuestWorld()->FindObject("Bedroom/Roses_inv")->HasFlags(qe::CSceneObject::kHidden));
    std::vector<uint32_t> taken = Draw(gui, "game_window_taken.png");
    ASSERT_EQ(taken.size(), first.size());
    EXPECT_NE(At(taken, roses), At(first, roses)) << "the roses left the picture";
    EXPECT_EQ(At(taken, corner), At(first, corner));

    // The hint button points at what the bedroom's script waits for.
    window->OnMouseDown({970, 700}, 0, 0, false);
    game::CGameScreen& screen = window->GetGameScreen();
    EXPECT_EQ(screen.GetHintButton().GetState(), game::CHintButton::kShowing);
    ASSERT_NE(screen.GetHintTarget(), nullptr);
    // Nothing waits here without an item; the guest room's fireplace waits
    // for nothing: the door there.
    EXPECT_EQ(screen.GetHintTarget()->GetName(), CFixedString("Bedroom_Door_area"));
    EXPECT_EQ(screen.GetHintPoint(), CPoint(365, 298)) << "the door's middle";
    EXPECT_TRUE(screen.GetHintButton().HasTargetGlow());
    Frames(gui, 60);
    EXPECT_EQ(screen.GetHintButton().GetState(), game::CHintButton::kRecharging);
    // The button's orb in the corner: lit in the first frame, dark now.
    std::vector<uint32_t> recharging = Draw(gui, "game_window_hint_recharging.png");
    ASSERT_EQ(recharging.size(), first.size());
    const CPoint orb(947, 706);
    const uint32_t lit = At(first, orb), dark = At(recharging, orb);
    EXPECT_GT((lit >> 16) & 0xFF, 200u) << std::hex << lit;
    EXPECT_GT(dark & 0xFF, (dark >> 16) & 0xFF) << std::hex << dark;

    window->OnMouseDown(table, 0, 0, false);
    Frames(gui, 10);
    ASSERT_EQ(window->GetSceneStack().GetOpenCount(), 1);
    EXPECT_EQ(window->GetSceneStack().GetTopView().GetScene()->GetName(), CFixedString("Bedroom_Closeup_Table"));
    std::vector<uint32_t> closeup = Draw(gui, "game_window_closeup.png");
    ASSERT_EQ(closeup.size(), first.size());
    const uint32_t before = At(first, corner), after = At(closeup, corner);
    EXPECT_LT(((after >> 8) & 0xFF) + (after & 0xFF), ((before >> 8) & 0xFF) + (before & 0xFF) + 1)
        << "the room darkens behind the close-up";
    EXPECT_NE(after, before);

    // The gem plays the intro: a click beside the skip label is swallowed,
    // one on it goes to the second video, which plays to its end.
    window->GetSceneStack().CloseScene("Bedroom_Closeup_Table");
    ASSERT_EQ(window->GetSceneStack().GetOpenCount(), 0);
    window->GetSceneStack().OpenScene("hall");
    ASSERT_EQ(window->GetSceneStack().GetTopView().GetScene()->GetName(), CFixedString("hall"));
    window->OnMouseDown({300, 300}, 0, 0, false);
    Frames(gui, 3);
    ASSERT_TRUE(window->IsCutscenePlaying());
    game::CCutscenePlayer& player = window->GetCutscenePlayer();
    EXPECT_EQ(player.GetCurrentIndex(), 0);
    Draw(gui, "game_window_cutscene.png");
    EXPECT_TRUE(window->OnMouseDown(frame, 0, 0, false));
    EXPECT_EQ(window->GetSceneStack().GetOpenCount(), 0) << "the click did not reach the hall";
    const kw::core::CRect skip = player.GetSkipRect();
    window->OnMouseDown({skip.X + skip.Width / 2, skip.Y + skip.Height / 2}, 0, 0, false);
    Frames(gui, 2);
    EXPECT_EQ(player.GetCurrentIndex(), 1);
    for (int i = 0; i < 1500 && window->IsCutscenePlaying(); ++i) Frames(gui, 1);
    EXPECT_FALSE(window->IsCutscenePlaying());
    Frames(gui, 2);
    EXPECT_FALSE(window->GetQuestWorld()->IsScriptBusy()) << "the command ended with the cut-scene";

    // The options over the game: the veil lies over the scenes, under the
    // options window.
    window->GetSceneStack().OpenScene("Bedroom");
    window->OpenOptions();
    ASSERT_NE(window->GetChildWindow(), nullptr);
    Frames(gui, 2);
    std::vector<uint32_t> veiled = Draw(gui, "game_window_options.png");
    ASSERT_EQ(veiled.size(), first.size());
    const uint32_t under = At(veiled, corner);
    EXPECT_LT((under >> 16) & 0xFF, ((after >> 16) & 0xFF) * 3 / 4) << std::hex << under << " over " << after;
    auto* options = dynamic_cast<kw::gui::CWindow*>(window->GetChildWindow());
    ASSERT_NE(options, nullptr);
    const kw::core::CVector2 o = options->GetAbsolutePosition(true);
    const kw::core::CVector2 size = options->GetSize();
    const CPoint inside(int(o.X + size.X / 2), int(o.Y + 8));
    EXPECT_NE(At(veiled, inside), At(closeup, inside)) << "the options window is drawn";
    game::SetGamePausedFlag(false);
    gui.SetActiveWindow(kw::core::GuiWindowHandle());
    gui.Update();
}

// The bedroom door leads to the guest room; the fireplace there opens the
// hidden-object scene and the music box its close-up, each with its game
// running in the game window's host.
TEST_F(GameWindowRender, TheRoomsLeadToTheFireplacesHiddenObjectsAndTheMusicBox) {
    boost::intrusive_ptr<game::CMainMenuWindow> menu(new game::CMainMenuWindow());
    menu->Play();
    auto* difficulty = dynamic_cast<game::CDifficultyWindow*>(menu->GetChildWindow());
    ASSERT_NE(difficulty, nullptr);
    difficulty->OnEvent("pressed", difficulty->FindChild(CFixedString("ok_button"), true).get());
    auto* window = dynamic_cast<game::CGameWindow*>(LastActivated().get());
    ASSERT_NE(window, nullptr);
    kw::gui::CGuiManager gui;
    gui.SetViewport(m_Gl.Renderer()->GetViewportRect(), m_Gl.Renderer()->GetAspectK());
    gui.SetActiveWindow(LastActivated());
    Frames(gui, 3);
    ASSERT_TRUE(AnswerTutorial(*window, gui, "no"));
    auto top = [&] { return window->GetSceneStack().GetTopView().GetScene(); };
    ASSERT_EQ(top()->GetName(), CFixedString("Bedroom"));

    window->OnMouseDown({365, 298}, 0, 0, false);  // the bedroom door
    Frames(gui, 60);
    ASSERT_EQ(top()->GetName(), CFixedString("Guestroom"));
    Draw(gui, "game_window_guestroom.png");

    // The music box's rusted key takes the ether oil first (the bedroom's
    // table has it), then the box opens.
    qe::CSceneObject* oil = window->GetQuestWorld()->FindObject("Bedroom_Closeup_Table/Table_Ether_Oil_inv");
    ASSERT_TRUE(window->GetGameScreen().GetInventory().AddItem(oil, false));
    oil->AddFlags(qe::CSceneObject::kHidden);
    window->GetGameScreen().GetInventory().PickCell(0);
    window->OnMouseDown({312, 425}, 0, 0, false);
    Frames(gui, 5);
    ASSERT_EQ(window->GetGameScreen().GetInventory().GetItemCount(), 0) << "the oil freed the key";
    window->OnMouseDown({312, 425}, 0, 0, false);  // the music box
    Frames(gui, 20);
    ASSERT_EQ(top()->GetName(), CFixedString("Guestroom_Closeup_Musicbox"));
    EXPECT_TRUE(window->GetMinigameHost().HasActiveInScene(top()));
    Draw(gui, "game_window_musicbox.png");
    window->GetSceneStack().CloseScene("Guestroom_Closeup_Musicbox");
    Frames(gui, 5);
    ASSERT_EQ(top()->GetName(), CFixedString("Guestroom"));

    window->OnMouseDown({572, 418}, 0, 0, false);  // the fireplace
    Frames(gui, 60);
    ASSERT_EQ(top()->GetName(), CFixedString("HOG_Fireplace"));
    EXPECT_TRUE(window->GetMinigameHost().HasActiveInScene(top()));
    std::vector<uint32_t> hog = Draw(gui, "game_window_hog.png");
    ASSERT_EQ(hog.size(), size_t(1024 * 768));
    gui.SetActiveWindow(kw::core::GuiWindowHandle());
    gui.Update();
}

}  // namespace
