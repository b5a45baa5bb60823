// The demo level's hall and library played on llvmpipe with mouse clicks
// through the game window: the hall's doors lead to every wing and back; the
// book of hours opens when its clasp spells the cover's title and gives the
// clock key; the key opens the hall clock, whose crowns set it to the hour
// the book's note names, with a save and a load in the middle of the turns.
// Each solve says its line, adds its journal note and closes its close-up.
// The frames go to PNGs in the build folder.

#include "DemoGameFixture.h"
#include "game/minigames/ClockMinigame.h"

#include <gtest/gtest.h>

#include <string>

using kw::core::CPoint;

namespace {

// Where a close-up of 512 x 512 sits on the screen.
const CPoint kCloseup512(256, 103);

class DemoHall : public game::test::DemoGame {
protected:
    void SetUp() override {
        DemoGame::SetUp();
        if (IsSkipped()) return;
        ASSERT_NE(NewGame(), nullptr);
    }
    void TearDown() override {
        m_Loaded.reset();
        DemoGame::TearDown();
    }
    void ClickObject(const char* path, int frames, CPoint origin = {0, 0}) { Click(ScreenPoint(path, origin), frames); }
    void OpenHall() {
        OpenScene("Hall");
        ASSERT_EQ(Top(), "Hall");
    }
    float Degrees(const char* path) { return game::CClockMinigame::ReadDegrees(Object(path)); }

    boost::intrusive_ptr<game::CGameWindow> m_Loaded;
};

TEST_F(DemoHall, TheHallsDoorsLeadToEveryWingAndTheLibraryLeadsBack) {
    OpenHall();
    EXPECT_EQ(Said(), Line(3000)) << "the hall greets the player once";
    std::vector<uint32_t> hall = Draw(m_Gui, "demo_hall.png");
    ASSERT_EQ(hall.size(), size_t(1024 * 768));
    size_t cleared = 0;
    for (uint32_t p : hall) cleared += (p & 0xFFFFFFu) == 0xFF00FFu;
    EXPECT_LT(cleared, hall.size() / 100) << "the hall covers the screen";

    const struct {
        const char* door;
        const char* scene;
    } exits[] = {{"Hall/Hall_Gallery_area", "Gallery"},
                 {"Hall/Hall_Liblary_area", "Liblary"},
                 {"Hall/Hall_Dvor_area", "Dvor"},
                 {"Hall/Hall_Kunstkamera_area", "Kunstkamera"},
                 {"Hall/Hall_Podvalcheg_area", "Podvalcheg"}};
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.door);
        ClickObject(exit.door, 60);
        EXPECT_EQ(Top(), exit.scene);
        if (Top() == "Liblary") {
            Draw(m_Gui, "demo_liblary.png");
            ClickObject("Liblary/Liblary_Hall_area", 60);
            EXPECT_EQ(Top(), "Hall") << "the library's door leads back";
        } else {
            m_Window->GetSceneStack().OpenScene("Hall");
            Frames(m_Gui, 40);
        }
        ASSERT_EQ(Top(), "Hall");
    }
}

TEST_F(DemoHall, TheBookGivesTheClockKeyAndTheClockIsSetWithTheCrownsAcrossASaveAndLoad) {
    OpenHall();
    // Locked: the clock only says so, and stays closed.
    ClickObject("Hall/Hall_Clock", 20);
    EXPECT_EQ(Top(), "Hall");
    EXPECT_EQ(Said(), Line(3001));

    ClickObject("Hall/Hall_Liblary_area", 60);
    ASSERT_EQ(Top(), "Liblary");
    EXPECT_EQ(Said(), Line(3010));
    ClickObject("Liblary/Liblary_Book", 30);
    ASSERT_EQ(Top(), "Liblary_Closeup_Book");
    EXPECT_TRUE(m_Window->GetMinigameHost().HasActiveInScene(TopScene()));
    EXPECT_EQ(Said(), Line(3011));
    Draw(m_Gui, "demo_book.png");

    // The studs R E H O A are digits 1 to 5: H, then a wrong R taken back,
    // then O, R, A, E spell the title.
    auto stud = [&](int digit, bool down) {
        std::string path = "Liblary_Closeup_Book/button_" + std::to_string(digit) + (down ? "_down" : "_up");
        ClickObject(path.c_str(), 3, kCloseup512);
    };
    stud(3, false);
    stud(1, false);
    EXPECT_LT(Object("Liblary_Closeup_Book/button_1_up")->GetAlpha(), 1.0f) << "R went down";
    stud(1, true);
    EXPECT_GT(Object("Liblary_Closeup_Book/button_1_up")->GetAlpha(), 1.0f) << "and came up again";
    EXPECT_LT(Object("Liblary_Closeup_Book/button_3_up")->GetAlpha(), 1.0f) << "H stays down";
    stud(4, false);
    stud(1, false);
    stud(5, false);
    Draw(m_Gui, "demo_book_pressed.png");
    EXPECT_FALSE(HasNote("note_book"));
    stud(2, false);
    Frames(m_Gui, 4);
    EXPECT_EQ(Said(), Line(3012));
    EXPECT_TRUE(HasNote("note_book"));
    Frames(m_Gui, 30);
    EXPECT_FALSE(Object("Liblary_Closeup_Book/Book_Key_inv")->HasFlags(qe::CSceneObject::kHidden))
        << "the key shows in the open clasp";
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0) << "before it is taken";
    Draw(m_Gui, "demo_book_open.png");
    Frames(m_Gui, 60);
    ASSERT_EQ(Top(), "Liblary") << "the close-up closed after the solve";
    ASSERT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1);
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItem(0), Object("Liblary_Closeup_Book/Book_Key_inv"));
    ClickObject("Liblary/Liblary_Book", 30);
    EXPECT_EQ(Top(), "Liblary") << "the solved book does not open again";
    EXPECT_EQ(Said(), Line(3013));

    // The key opens the clock's case; the next click opens its close-up.
    ClickObject("Liblary/Liblary_Hall_area", 60);
    ASSERT_EQ(Top(), "Hall");
    ASSERT_TRUE(HoldItem("Liblary_Closeup_Book/Book_Key_inv"));
    ASSERT_FALSE(m_Window->GetGameScreen().GetHeldItem().IsEmpty());
    ClickObject("Hall/Hall_Clock", 20);
    EXPECT_EQ(Said(), Line(3002));
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0) << "the key stays in the lock";
    ClickObject("Hall/Hall_Clock", 30);
    ASSERT_EQ(Top(), "Hall_Closeup_Clock");
    EXPECT_TRUE(m_Window->GetMinigameHost().HasActiveInScene(TopScene()));
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/hour"), 60.0f) << "two o'clock";
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/minute"), 0.0f);
    Draw(m_Gui, "demo_clock.png");

    // Each press of a crown is one move of five minutes (30 frames).
    auto press = [&](const char* crown) { ClickObject(crown, 34, kCloseup512); };
    press("Hall_Closeup_Clock/left");
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/hour"), 57.5f);
    press("Hall_Closeup_Clock/right");
    for (int i = 0; i < 8; ++i) press("Hall_Closeup_Clock/right");
    const float hour = Object("Hall_Closeup_Clock/hour")->GetAngle();
    const float minute = Object("Hall_Closeup_Clock/minute")->GetAngle();
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/hour"), 80.0f);
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/minute"), 240.0f);

    // Saved with the close-up open; loaded into a new game window, the hall
    // comes back, the clock opens at once and the hands stand as saved.
    m_Window->SaveState();
    m_Window->WriteSaveFile();
    m_Loaded.reset(new game::CGameWindow());
    ASSERT_EQ(m_Loaded->LoadSavedGame(), game::LoadResult::Loaded);
    m_Window = m_Loaded.get();
    m_Gui.SetActiveWindow(m_Loaded);
    Frames(m_Gui, 40);
    ASSERT_EQ(Top(), "Hall");
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0);
    EXPECT_TRUE(HasNote("note_book"));
    ClickObject("Hall/Hall_Clock", 30);
    ASSERT_EQ(Top(), "Hall_Closeup_Clock");
    EXPECT_EQ(Object("Hall_Closeup_Clock/hour")->GetAngle(), hour);
    EXPECT_EQ(Object("Hall_Closeup_Clock/minute")->GetAngle(), minute);

    // Sixteen presses on from two o'clock are twenty past three; the
    // seventeenth sets the clock.
    for (int i = 0; i < 8; ++i) press("Hall_Closeup_Clock/right");
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/hour"), 100.0f);
    EXPECT_EQ(Top(), "Hall_Closeup_Clock");
    EXPECT_FALSE(HasNote("note_clock"));
    Draw(m_Gui, "demo_clock_turned.png");
    press("Hall_Closeup_Clock/right");
    Frames(m_Gui, 6);
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/hour"), 102.5f);
    EXPECT_EQ(Degrees("Hall_Closeup_Clock/minute"), 510.0f);
    EXPECT_EQ(Said(), Line(3020));
    EXPECT_TRUE(HasNote("note_clock"));
    Frames(m_Gui, 80);
    ASSERT_EQ(Top(), "Hall") << "the close-up closed after the solve";
    ClickObject("Hall/Hall_Clock", 20);
    EXPECT_EQ(Top(), "Hall") << "the set clock does not open again";
    EXPECT_EQ(Said(), Line(3003));
}

}  // namespace
