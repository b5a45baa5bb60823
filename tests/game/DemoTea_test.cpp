// The demo level's tea tray played on llvmpipe with mouse clicks through the
// game window: the tray in the hall offers Martha's tea once; drinking it
// dreams in "Bad_End" until a click wakes the player in the hall, refusing
// it finds aunt Vera's workshop, where the map's Workshop location now leads;
// the workshop's photograph unlocks the map's last portal, and the story told
// in its room captures it.
// The frames go to PNGs in the build folder.

#include "DemoGameFixture.h"
#include "game/window/Map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DemoTea : public game::test::DemoGame {
protected:
    void SetUp() override {
        DemoGame::SetUp();
        if (IsSkipped()) return;
        ASSERT_NE(NewGame(), nullptr);
    }
    void ClickObject(const char* path, int frames = 60) { Click(ScreenPoint(path), frames); }
    game::CTeaWindow* TeaWindow() { return dynamic_cast<game::CTeaWindow*>(m_Window->GetChildWindow()); }
    // Clicks the tray and answers the tea window's question.
    void OfferTea(const char* answer) {
        OpenScene("Hall");
        ASSERT_EQ(Top(), "Hall");
        ASSERT_TRUE(Visible("Hall/Hall_TeaTray"));
        Draw(m_Gui, "demo_tea_tray.png");
        ClickObject("Hall/Hall_TeaTray", 30);
        EXPECT_EQ(Said(), Line(3600));
        EXPECT_FALSE(Visible("Hall/Hall_TeaTray")) << "the tray is taken away once offered";
        game::CTeaWindow* tea = TeaWindow();
        ASSERT_NE(tea, nullptr) << "the tray opens the tea window";
        Draw(m_Gui, "demo_tea_window.png");
        kw::gui::WidgetHandle button = tea->FindChild(kw::core::CFixedString(answer), true);
        ASSERT_NE(button.get(), nullptr) << answer;
        tea->OnEvent("pressed", button.get());
        Frames(m_Gui, 60);
        EXPECT_EQ(TeaWindow(), nullptr) << "the answer closes the tea window";
    }
    const game::CMap& Map() { return m_Window->GetGameScreen().GetMap(); }
    // Opens the journal, its compass opens the map, and a click travels to
    // the location's scene. The compass shows with a note in the journal:
    // the fireplace's, found before the tea in any game.
    void TravelByMap(int location) {
        m_Window->GetJournalPanels().GetNotepad().AddEntry("note_hog", "notes");
        Click({55, 670}, 60);
        Move({515, 80}, 15);
        Click({515, 80}, 60);
        ASSERT_TRUE(Map().IsShown()) << "the compass opens the map";
        Draw(m_Gui, "demo_tea_map.png");
        const kw::core::CPoint button = Map().GetLocation(location).point;
        const kw::core::CPoint at(button.X + 22, button.Y + 22);
        Move(at, 15);
        Click(at, 60);
    }
};

TEST_F(DemoTea, DrinkingTheTeaDreamsUntilAClickWakesThePlayerInTheHallAndTheTrayIsNotOfferedAgain) {
    OfferTea("yes");
    ASSERT_EQ(Top(), "Bad_End");
    EXPECT_EQ(Said(), Line(3601));
    Draw(m_Gui, "demo_bad_end.png");
    EXPECT_EQ(Map().GetLocation(game::CMap::kWorkshop).scene, "Workshop") << "only refusing finds the workshop";
    for (int i = 0; i < 3 && Top() != "Hall"; ++i) ClickObject("Bad_End/BadEnd_area", 60);
    EXPECT_EQ(Top(), "Hall") << "a click wakes the player in the hall";
    EXPECT_EQ(Said(), Line(3602));
    EXPECT_FALSE(Visible("Hall/Hall_TeaTray"));
    Click(kw::core::CPoint(685, 620), 30);
    EXPECT_EQ(TeaWindow(), nullptr) << "the tea is offered once";
    ASSERT_NE(SaveAndLoad(), nullptr);
    EXPECT_EQ(Top(), "Hall");
    EXPECT_FALSE(Visible("Hall/Hall_TeaTray")) << "the offered tray stays away after a load";
}

TEST_F(DemoTea, RefusingTheTeaFindsAuntVerasWorkshopWhereTheMapsWorkshopLeadsAndItsDoorLeadsBack) {
    OfferTea("no");
    ASSERT_EQ(Top(), "Workshop1");
    EXPECT_EQ(Map().GetLocation(game::CMap::kWorkshop).scene, "Workshop1");
    EXPECT_EQ(Map().GetLocation(game::CMap::kWorkshop).state, game::CMap::kNew) << "the found workshop is on the map";
    EXPECT_EQ(Said(), Line(3603));
    Draw(m_Gui, "demo_workshop1.png");
    ClickObject("Workshop1/Workshop1_Bench_area", 30);
    EXPECT_EQ(Said(), Line(3604)) << "the bench tells its clue";
    ASSERT_NE(SaveAndLoad(), nullptr);
    EXPECT_EQ(Top(), "Workshop1");
    EXPECT_FALSE(Visible("Hall/Hall_TeaTray"));
    ClickObject("Workshop1/Workshop1_Hall_area");
    EXPECT_EQ(Top(), "Hall") << "the workshop's door leads back";
    EXPECT_EQ(TeaWindow(), nullptr);

    // After the load the map's Workshop still leads to the workshop.
    TravelByMap(game::CMap::kWorkshop);
    EXPECT_FALSE(Map().IsShown());
    EXPECT_EQ(Top(), "Workshop1") << "the map travels to the workshop";
}

TEST_F(DemoTea, TheWorkshopsPhotographUnlocksItsMapPortalAndItsStoryCapturesItAcrossASaveAndLoad) {
    OfferTea("no");
    ASSERT_EQ(Top(), "Workshop1");
    ASSERT_TRUE(Visible("Workshop1/Workshop1_Photo"));
    EXPECT_EQ(Map().GetPortal(6).target, "PhotoStudy");
    EXPECT_EQ(Map().GetPortal(6).state, game::CMap::kLocked);
    ClickObject("Workshop1/Workshop1_Photo");
    ASSERT_EQ(Top(), "PhotoStudy");
    EXPECT_EQ(Said(), Line(3605));
    EXPECT_NE(Map().GetPortal(6).state, game::CMap::kLocked) << "entering the scene unlocks its portal";
    EXPECT_FALSE(Map().GetPortal(6).captured);
    Draw(m_Gui, "demo_photostudy.png");
    ClickObject("PhotoStudy/PhotoStudy_Camera_area", 30);
    EXPECT_EQ(Said(), Line(3606)) << "the camera tells the photograph's story";
    EXPECT_TRUE(Map().GetPortal(6).captured) << "the story told captures the portal";
    for (int i = 0; i < game::CMap::kPortalCount - 1; ++i) EXPECT_FALSE(Map().GetPortal(i).captured) << i;
    ASSERT_NE(SaveAndLoad(), nullptr);
    EXPECT_EQ(Top(), "PhotoStudy");
    EXPECT_TRUE(Map().GetPortal(6).captured) << "the captured portal survives a load";
    ClickObject("PhotoStudy/PhotoStudy_Camera_area", 30);
    ClickObject("PhotoStudy/PhotoStudy_Workshop_area");
    EXPECT_EQ(Top(), "Workshop1") << "the curtained doorway leads back";
}

}  // namespace
