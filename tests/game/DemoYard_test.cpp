// The demo level's courtyard played on llvmpipe with the mouse through the
// game window: the knife from the well cuts the boatman's parcel open, its
// sixteen sockets take the caps pair by pair into the four padlocks, the
// parcel's key opens the tumba's cover, and the tumba's rings turn home
// across a save and a load. Each puzzle's end says its line, adds its
// journal note and returns to the courtyard. Frames go to PNGs in
// <build>/gui_render.

#include "DemoGameFixture.h"
#include "core/TextConvert.h"
#include "game/minigames/PierParcelGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kw::core::CPoint;

constexpr CPoint kKnife(478, 435), kCrate(770, 446), kKey(874, 484), kCover(320, 510), kHall(125, 395);
// The puzzles' way back to the courtyard.
constexpr CPoint kLeave(45, 515);
// The tumba's rings turn about (512, 318); a click on the left of each band.
constexpr int kRingMiddle[4] = {209, 158, 109, 62};

class DemoYard : public game::test::DemoGame {
protected:
    // The slot's place from the puzzle's fixed table (1-based).
    static CPoint Slot(int slot) {
        const auto& p = game::CPierParcelGame::kSlotPositions[size_t(slot - 1)];
        return {int(p.X), int(p.Y)};
    }
    void MoveCap(int from, int to) {
        Click(Slot(from), 2);
        Click(Slot(to), 200);
    }
    void TurnRing(int ring) { Click({512 - kRingMiddle[ring], 318}, 80); }
    float RingDegrees(int ring) {
        float radians = Object("Dvor_Tumba/oval" + std::to_string(ring))->GetAngle();
        return std::round(std::fmod(radians * 180.0f / 3.1415925f + 720.0f, 360.0f));
    }
};

TEST_F(DemoYard, TheParcelAndTheTumbaSolveWithTheMouseAndLeaveTheirClues) {
    ASSERT_NE(NewGame(), nullptr);
    m_Window->GetSceneStack().OpenScene("Dvor");
    Frames(m_Gui, 60);
    ASSERT_EQ(Top(), "Dvor");
    Draw(m_Gui, "yard_dvor.png");

    // The parcel will not open by hand; the knife from the well cuts it.
    Click(kCrate);
    EXPECT_TRUE(Says(u"twine"));
    EXPECT_TRUE(Visible("Dvor/Dvor_Crate"));
    Click(kKnife);
    EXPECT_FALSE(Visible("Dvor/Dvor_Knife_inv"));
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1);
    Click(kKey);
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1) << "the key in the shut parcel is not taken";
    ASSERT_TRUE(HoldItem("Dvor/Dvor_Knife_inv"));
    Click(kCrate, 20);
    EXPECT_FALSE(Visible("Dvor/Dvor_Crate"));
    EXPECT_TRUE(Visible("Dvor/Dvor_Crate_Cut"));
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0) << "the knife is used up";

    Click(kCrate, 60);
    ASSERT_EQ(Top(), "Dvor_Parcel");
    qe::CScene* parcel = m_Window->GetSceneStack().GetTopView().GetScene();
    EXPECT_TRUE(m_Window->GetMinigameHost().HasActiveInScene(parcel));
    Draw(m_Gui, "yard_parcel.png");
    // The lid's left edge leads back to the courtyard, and the parcel opens
    // again from there.
    Click(kLeave, 60);
    ASSERT_EQ(Top(), "Dvor");
    Click(kCrate, 60);
    ASSERT_EQ(Top(), "Dvor_Parcel");
    ASSERT_TRUE(m_Window->GetMinigameHost().HasActiveInScene(parcel));

    // Caps 01..08 start in slots 1..8; each pair of one emblem goes to
    // its padlock's two sockets below.
    const int moves[8][2] = {{2, 9}, {6, 10}, {1, 11}, {4, 12}, {3, 13}, {8, 14}, {5, 15}, {7, 16}};
    for (int m = 0; m < 8; ++m) {
        MoveCap(moves[m][0], moves[m][1]);
        qe::CSceneObject* cap = nullptr;
        if (auto [found, group] = parcel->TryGetGroup("buttom_small"); found) {
            char name[3] = {char('0' + moves[m][0] / 10), char('0' + moves[m][0] % 10), 0};
            cap = group->FindChild(name);
        }
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(CPoint(int(cap->GetPos().X), int(cap->GetPos().Y)), Slot(moves[m][1])) << "move " << m;
        if (m == 5) {
            EXPECT_TRUE(Visible("Dvor_Parcel/true_cap_01")) << "the first lock is open";
            EXPECT_FALSE(Visible("Dvor_Parcel/anim_01_start"));
            EXPECT_TRUE(Visible("Dvor_Parcel/anim_04_start")) << "the last is still shut";
            Draw(m_Gui, "yard_parcel_locks.png");
        }
    }
    // The cogwheels turn, then the parcel's end returns to the courtyard.
    Frames(m_Gui, 200);
    ASSERT_EQ(Top(), "Dvor");
    EXPECT_TRUE(HasNote("note_parcel"));
    EXPECT_TRUE(Says(u"padlock"));
    EXPECT_TRUE(Visible("Dvor/Dvor_Crate_Open"));
    EXPECT_FALSE(Visible("Dvor/Dvor_Crate_Cut"));
    EXPECT_TRUE(Visible("Dvor/Dvor_Key_inv"));
    EXPECT_FALSE(m_Window->GetQuestWorld()->IsScriptBusy());

    // The parcel's key opens the tumba's cover, and the tumba its rings.
    Click(kCover);
    EXPECT_TRUE(Says(u"keyhole"));
    Click(kKey);
    ASSERT_TRUE(HoldItem("Dvor/Dvor_Key_inv"));
    Click(kCover, 20);
    EXPECT_FALSE(Visible("Dvor/Dvor_Tumba_Cover"));
    Draw(m_Gui, "yard_dvor_open.png");
    Click(kCover, 60);
    ASSERT_EQ(Top(), "Dvor_Tumba");
    EXPECT_TRUE(m_Window->GetMinigameHost().HasActiveInScene(m_Window->GetSceneStack().GetTopView().GetScene()));
    Draw(m_Gui, "yard_tumba.png");

    // Ring 1 once (ring 3 goes back with it), ring 2 twice (ring 0 along).
    EXPECT_EQ(RingDegrees(1), 288.0f);
    TurnRing(1);
    EXPECT_EQ(RingDegrees(1), 0.0f);
    EXPECT_EQ(RingDegrees(3), 144.0f);
    TurnRing(2);
    TurnRing(2);
    EXPECT_EQ(RingDegrees(2), 0.0f);
    EXPECT_EQ(RingDegrees(0), 288.0f);
    Draw(m_Gui, "yard_tumba_turned.png");

    // Saved and loaded into a new window, the rings stand where they were.
    m_Window->SaveState();
    m_Window->WriteSaveFile();
    m_Gui.SetActiveWindow(kw::core::GuiWindowHandle());
    m_Activated.clear();
    boost::intrusive_ptr<game::CGameWindow> loaded(new game::CGameWindow());
    ASSERT_EQ(loaded->LoadSavedGame(), game::LoadResult::Loaded);
    Attach(loaded.get());
    Frames(m_Gui, 30);
    ASSERT_EQ(Top(), "Dvor_Tumba");
    EXPECT_EQ(RingDegrees(0), 288.0f);
    EXPECT_EQ(RingDegrees(1), 0.0f);
    EXPECT_EQ(RingDegrees(2), 0.0f);
    EXPECT_EQ(RingDegrees(3), 144.0f);
    EXPECT_TRUE(HasNote("note_parcel"));

    // Ring 3 three times (ring 0 along), ring 0 three times: all home.
    for (int ring : {3, 3, 3}) TurnRing(ring);
    EXPECT_EQ(RingDegrees(3), 0.0f);
    EXPECT_EQ(RingDegrees(0), 144.0f);
    for (int ring : {0, 0, 0}) TurnRing(ring);
    // Solved: a last turn home, two degrees a frame, then the finish.
    Frames(m_Gui, 260);
    for (int ring = 0; ring < 4; ++ring) EXPECT_EQ(RingDegrees(ring), 0.0f) << ring;
    ASSERT_EQ(Top(), "Dvor");
    EXPECT_TRUE(HasNote("note_tumba"));
    EXPECT_TRUE(Says(u"letters"));
    EXPECT_FALSE(m_Window->GetQuestWorld()->IsScriptBusy());

    // The door goes back to the hall.
    Click(kHall, 60);
    EXPECT_EQ(Top(), "Hall");
    m_Gui.SetActiveWindow(kw::core::GuiWindowHandle());
    m_Gui.Update();
}

}  // namespace
