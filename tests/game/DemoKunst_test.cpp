// The Kunstkamera of the demo level played with the mouse on llvmpipe: the
// key opens the cabinet's drawer, which lets the torn portrait open; its
// seven pieces are carried into the frame (a save and a load after the
// third); the curtain pole clears the safe, whose buttons open it on the
// brooch's diamond. Each solve says its line, adds its note and returns to
// the room. The frames go to PNGs in the build folder.

#include "DemoGameFixture.h"
#include "core/TextConvert.h"
#include "game/minigames/PortraitGame.h"
#include "game/minigames/SafeGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::CGameWindow;
using game::CPortraitGame;
using game::CSafeGame;
using kw::core::CPoint;

class DemoKunst : public game::test::DemoGame {
protected:
    // A new game from the menu, the tutorial off, the Kunstkamera open.
    CGameWindow* EnterKunstkamera() {
        if (!NewGame()) return nullptr;
        m_Window->GetTutorial().SetMode(false, false);
        OpenScene("Kunstkamera");
        return m_Window;
    }
    void TearDown() override {
        m_Second.reset();
        DemoGame::TearDown();
    }
    // Carries a piece from where it lies to its place in the frame.
    void PlacePiece(int i) {
        std::string path = "Kunstkamera_Portrait/fragment_" + std::to_string(i);
        qe::CSceneObject* piece = Child(path.c_str(), "object");
        ASSERT_NE(piece, nullptr);
        CPoint place(CPortraitGame::kPlaces[size_t(i)]);
        Click(At(piece->GetPos()), 1);
        // The piece follows the mouse on its way, its centre under the pointer.
        CPoint from = At(piece->GetPos());
        Move({(from.X + place.X) / 2, (from.Y + place.Y) / 2});
        Move(place);
        EXPECT_EQ(At(piece->GetPos()), place);
        Click(place, 40);
        EXPECT_EQ(piece->GetAngle(), 0.0f) << "snapped upright";
    }

    boost::intrusive_ptr<CGameWindow> m_Second;
};

TEST_F(DemoKunst, TheKeyOpensThePortraitThePoleTheSafeAndBothSolveBackIntoTheRoom) {
    ASSERT_NE(EnterKunstkamera(), nullptr);
    ASSERT_EQ(Top(), "Kunstkamera");
    Draw(m_Gui, "kunst_room.png");

    // The torn portrait stays shut until the drawer is open.
    Click({512, 223}, 40);
    ASSERT_EQ(Top(), "Kunstkamera");
    Click({330, 592}, 60);  // the key on the floor
    EXPECT_TRUE(Object("Kunstkamera/Kunst_Key_inv")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_NE(Said().find(u"key"), std::u16string::npos);
    ASSERT_TRUE(HoldItem("Kunstkamera/Kunst_Key_inv"));
    Click({510, 465}, 30);  // the cabinet's drawer
    EXPECT_FALSE(Object("Kunstkamera/Kunst_Drawer_open")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0) << "the key stays in the lock";
    Click({512, 223}, 60);
    ASSERT_EQ(Top(), "Kunstkamera_Portrait");
    auto* portrait = Running<CPortraitGame>();
    ASSERT_NE(portrait, nullptr);
    ASSERT_TRUE(portrait->IsReady());
    Draw(m_Gui, "kunst_portrait.png");

    // A piece dropped away from its place stays where it fell.
    qe::CSceneObject* piece0 = Child("Kunstkamera_Portrait/fragment_0", "object");
    Click(At(piece0->GetPos()), 1);
    Move({820, 520});
    Click({820, 520}, 5);
    EXPECT_TRUE(portrait->GetFragment(0).free);
    EXPECT_EQ(At(piece0->GetPos()), CPoint(820, 520));
    for (int i : {3, 1, 2}) PlacePiece(i);
    ASSERT_EQ(portrait->GetPlacedCount(), 3);
    Draw(m_Gui, "kunst_portrait_half.png");

    // Saved and loaded half done: the placed pieces stand in the frame and
    // only the free ones can be picked up.
    m_Window->SaveState();
    m_Window->WriteSaveFile();
    m_Gui.SetActiveWindow(kw::core::GuiWindowHandle());
    m_Second = new CGameWindow();
    ASSERT_EQ(m_Second->LoadSavedGame(), game::LoadResult::Loaded);
    Attach(m_Second.get());
    m_Window->GetTutorial().SetMode(false, false);
    Frames(m_Gui, 20);
    ASSERT_EQ(Top(), "Kunstkamera_Portrait");
    portrait = Running<CPortraitGame>();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->GetPlacedCount(), 3);
    for (int i = 0; i < CPortraitGame::kFragments; ++i) {
        SCOPED_TRACE(i);
        bool placed = i == 1 || i == 2 || i == 3;
        EXPECT_EQ(portrait->GetFragment(i).free, !placed);
        if (placed) {
            EXPECT_EQ(At(portrait->GetFragment(i).piece->GetPos()), CPoint(CPortraitGame::kPlaces[size_t(i)]));
        }
    }
    EXPECT_EQ(At(Child("Kunstkamera_Portrait/fragment_0", "object")->GetPos()), CPoint(820, 520));
    Click(CPoint(CPortraitGame::kPlaces[3]), 1);
    EXPECT_LT(portrait->GetCarried(), 0) << "a placed piece is not picked up again";

    for (int i : {0, 4, 5, 6}) PlacePiece(i);
    EXPECT_EQ(portrait->GetPlacedCount(), 7);
    EXPECT_EQ(portrait->GetState(), CPortraitGame::kFinalShine);
    Draw(m_Gui, "kunst_portrait_done.png");
    Frames(m_Gui, 160);
    ASSERT_EQ(Top(), "Kunstkamera") << "the portrait's end returns to the room";
    EXPECT_TRUE(HasNote("note_portrait"));
    EXPECT_NE(Said().find(u"brooch"), std::u16string::npos);
    EXPECT_FALSE(Object("Kunstkamera/Kunst_Portrait_whole")->HasFlags(qe::CSceneObject::kHidden));
    Draw(m_Gui, "kunst_room_portrait_solved.png");
    Click({512, 223}, 40);
    EXPECT_EQ(Top(), "Kunstkamera") << "a solved portrait does not open again";

    // The pole hooks the curtain aside; the safe behind it opens.
    Click({633, 590}, 60);  // the pole on the carpet
    EXPECT_TRUE(Object("Kunstkamera/Kunst_Pole_inv")->HasFlags(qe::CSceneObject::kHidden));
    Click({814, 370}, 40);
    ASSERT_EQ(Top(), "Kunstkamera") << "the curtain hides the safe";
    ASSERT_TRUE(HoldItem("Kunstkamera/Kunst_Pole_inv"));
    Click({811, 348}, 30);  // the curtain
    EXPECT_TRUE(Object("Kunstkamera/Kunst_Curtain")->HasFlags(qe::CSceneObject::kHidden));
    Draw(m_Gui, "kunst_room_open.png");
    Click({814, 370}, 60);
    ASSERT_EQ(Top(), "Kunstkamera_Safe");
    auto* safe = Running<CSafeGame>();
    ASSERT_NE(safe, nullptr);
    Draw(m_Gui, "kunst_safe.png");

    auto press = [&](int b) {
        std::string path = "Kunstkamera_Safe/button_" + std::to_string(b);
        qe::CSceneObject* up = Child(path.c_str(), "up");
        ASSERT_NE(up, nullptr);
        Click(At(up->GetPos()), 40);
        ASSERT_EQ(safe->GetState(), CSafeGame::kWaiting);
    };
    // A wrong press, turned back by the coin slot.
    press(1);
    EXPECT_TRUE(safe->IsFlipped(0));
    Click(At(Object("Kunstkamera_Safe/coin_slot")->GetPos()), 40);
    EXPECT_FALSE(safe->IsFlipped(0));
    // The brooch's diamond: 5, 8 9, 11 12 13, 15 16, 19.
    for (int b : {4, 5, 6, 7, 9, 10}) press(b);
    Draw(m_Gui, "kunst_safe_half.png");
    Click(At(Child("Kunstkamera_Safe/button_12", "up")->GetPos()), 40);
    for (int t = 0; t < CSafeGame::kTokens; ++t) {
        bool diamond = t == 5 || t == 8 || t == 9 || t == 11 || t == 12 || t == 13 || t == 15 || t == 16 || t == 19;
        EXPECT_EQ(safe->IsFlipped(t), diamond) << t;
    }
    EXPECT_EQ(safe->GetState(), CSafeGame::kOpening);
    Draw(m_Gui, "kunst_safe_open.png");
    Frames(m_Gui, 160);
    ASSERT_EQ(Top(), "Kunstkamera") << "the safe's end returns to the room";
    EXPECT_TRUE(HasNote("note_safe"));
    EXPECT_NE(Said().find(u"Letters"), std::u16string::npos);
    EXPECT_FALSE(Object("Kunstkamera/Kunst_Safe_open")->HasFlags(qe::CSceneObject::kHidden));
    Draw(m_Gui, "kunst_room_safe_solved.png");
    Click({814, 370}, 40);
    EXPECT_EQ(Top(), "Kunstkamera") << "an open safe does not open again";
}

}  // namespace
