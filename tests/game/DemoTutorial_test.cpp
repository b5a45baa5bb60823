// The tutorial in the demo level on the real pack, played with the mouse
// through the game window: the intro's note of the manor asks the tutorial
// question; "yes" starts the tutorial at once (its arrow drawn, clicks
// outside the step's rectangle swallowed); the twelve steps are played at
// the objects' places in the rooms, saved and loaded at steps 4 (back in the
// table's close-up) and 5; "no" and challenge difficulty leave every click
// free.

#include "DemoGameFixture.h"
#include "game/minigames/Hog.h"
#include "game/minigames/MusicBoxGame.h"
#include "game/window/Map.h"
#include "game/window/Tutorial.h"
#include "quest/Block.h"
#include "quest/QuestScript.h"

#include <gtest/gtest.h>

#include <string>

using kw::core::CPoint;

namespace {

class DemoTutorial : public game::test::DemoGame {
protected:
    game::CTutorial& Tutorial() { return m_Window->GetTutorial(); }
    int32_t StepNow() { return Tutorial().GetStep(); }
    void Step(int frames) { Frames(m_Gui, frames); }

    // The question the intro's note asks, once it is up.
    game::CTutorialModeWindow* Question() {
        for (int i = 0; i < 200; ++i) {
            if (auto* q = dynamic_cast<game::CTutorialModeWindow*>(m_Window->GetChildWindow())) return q;
            Step(1);
        }
        return nullptr;
    }
    // A new game on comfort with the tutorial question answered.
    bool StartAndAnswer(const char* button) {
        m_TutorialAnswer = button;
        return NewGame() != nullptr;
    }
    // Screen point of a point of a 480 x 400 close-up.
    bool WaitFor(const char* scene, int limit = 300) {
        for (int i = 0; i < limit && Top() != scene; ++i) Step(1);
        return Top() == scene;
    }
    // Pixels that differ between two frames inside a box around a point.
    static int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, CPoint at, int radius) {
        int count = 0;
        for (int y = at.Y - radius; y <= at.Y + radius; ++y)
            for (int x = at.X - radius; x <= at.X + radius; ++x)
                if (At(a, {x, y}) != At(b, {x, y})) ++count;
        return count;
    }
    // The middle of the arrow's body: 32 below its place, turned by its angle.
    static CPoint ArrowBody(const game::CTutorial& tutorial, int step) {
        const kw::misc::anim::CClip& arrow = tutorial.GetArrowClip(step);
        const float a = arrow.GetAngle();
        const kw::core::CVector2 p = arrow.GetPosition();
        return {int(p.X - 32 * std::sin(a)), int(p.Y + 32 * std::cos(a))};
    }
    bool IsDone(const char* guid) {
        auto& script = static_cast<qe::scripts::CQuestScript&>(m_Window->GetQuestWorld()->GetScript());
        for (int s = 0; s < script.GetSceneScriptCount(); ++s)
            for (int b = 0; b < script.GetSceneScript(s)->GetBlockCount(); ++b) {
                qe::scripts::CBlockBase* block = script.GetSceneScript(s)->GetBlock(b);
                if (block->GetGuid() == qe::ParseGuid(guid)) return (block->GetFlags() & qe::scripts::block_flags::kDone) != 0;
            }
        return false;
    }
};

TEST_F(DemoTutorial, AYesInTheQuestionStartsTheTutorialAtOnceWithItsArrowAndClickFilter) {
    m_TutorialAnswer = nullptr;
    ASSERT_TRUE(NewGame());
    game::CTutorialModeWindow* question = Question();
    ASSERT_NE(question, nullptr) << "the intro's note of the manor asks the tutorial question";
    EXPECT_TRUE(HasNote("note_castle"));
    Step(2);
    const std::vector<uint32_t> before = Draw(m_Gui, "tutorial_before_yes.png");
    question->OnEvent("pressed", question->FindChild(kw::core::CFixedString("yes"), true).get());
    Step(3);
    ASSERT_EQ(m_Window->GetChildWindow(), nullptr);
    EXPECT_EQ(StepNow(), 0);
    EXPECT_TRUE(Tutorial().IsShown("Bedroom", false));
    const std::vector<uint32_t> after = Draw(m_Gui, "tutorial_step0.png");
    const CPoint body = ArrowBody(Tutorial(), 0);
    EXPECT_GT(Changed(before, after, body, 12), 100) << "the arrow is drawn at (" << body.X << ", " << body.Y << ")";
    const kw::misc::anim::CClip& text = Tutorial().GetTextClip(0);
    EXPECT_GT(Changed(before, after, {int(text.GetPosition().X), int(text.GetPosition().Y)}, 20), 200)
        << "the step's text is drawn";
    // The letter lies outside step 0's rectangle: its click is swallowed.
    Click(ScreenPoint("Bedroom/Bedroom_Letter_note"));
    EXPECT_EQ(Top(), "Bedroom");
    Click(ScreenPoint("Bedroom/Roses_inv"), 30);
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1);
    EXPECT_EQ(StepNow(), 1);
}

TEST_F(DemoTutorial, ANewPlayerOnComfortPlaysAllTwelveStepsInTheTutorialRooms) {
    ASSERT_TRUE(StartAndAnswer("yes"));
    game::CInventory& inventory = m_Window->GetGameScreen().GetInventory();
    const CPoint hintButton{970, 707}, table = ScreenPoint("Bedroom/Bedroom_Table_area");
    // The arrows point at their things: each arrow's tip lies in its step's rectangle.
    for (int step : {0, 2, 3, 5, 6, 9}) {
        const kw::misc::anim::CClip& arrow = Tutorial().GetArrowClip(step);
        const float a = arrow.GetAngle();
        const CPoint tip(int(arrow.GetPosition().X - 76 * std::sin(a)), int(arrow.GetPosition().Y + 76 * std::cos(a)));
        EXPECT_TRUE(Tutorial().GetStepRecord(step).target.Contains(tip.X, tip.Y))
            << "step " << step << "'s arrow tip at (" << tip.X << ", " << tip.Y << ")";
    }

    // 0: the roses.
    ASSERT_EQ(StepNow(), 0);
    EXPECT_TRUE(Tutorial().GetStepRecord(0).target.Contains(ScreenPoint("Bedroom/Roses_inv").X,
                                                             ScreenPoint("Bedroom/Roses_inv").Y));
    Click(table);
    EXPECT_EQ(Top(), "Bedroom") << "outside step 0's rectangle";
    Click(ScreenPoint("Bedroom/Roses_inv"), 30);
    ASSERT_EQ(inventory.GetItemCount(), 1);
    ASSERT_EQ(StepNow(), 1);

    // 1: free clicks until the letter is read; then the inventory strip.
    Click(ScreenPoint("Bedroom/Bedroom_Letter_note"));
    ASSERT_EQ(Top(), "Bedroom_Letter");
    Click({40, 300});
    ASSERT_EQ(Top(), "Bedroom");
    Step(2);
    EXPECT_TRUE(Tutorial().IsShown("Bedroom", false));
    Click(table);
    EXPECT_EQ(Top(), "Bedroom") << "outside step 1's strip";
    Move({515, 745}, 3);
    ASSERT_EQ(StepNow(), 2);

    // 2: the table; even the hint button is refused.
    Click(hintButton);
    EXPECT_EQ(m_Window->GetGameScreen().GetHintButton().GetState(), game::CHintButton::kReady);
    Click(table);
    ASSERT_EQ(Top(), "Bedroom_Closeup_Table");
    Step(2);
    ASSERT_EQ(StepNow(), 3);

    // 3: the roses into the vase; the oil shows only then.
    Step(20);
    Draw(m_Gui, "tutorial_step3.png");
    EXPECT_FALSE(Visible("Bedroom_Closeup_Table/Table_Ether_Oil_inv")) << "the vase still hides the oil";
    Click(InCloseUp(372, 256), 30);
    EXPECT_EQ(inventory.GetItemCount(), 1) << "nothing to take before the roses are in";
    Click({900, 300});
    EXPECT_EQ(Top(), "Bedroom_Closeup_Table") << "a click beside the close-up is refused at step 3";
    ASSERT_TRUE(HoldItem("Bedroom/Roses_inv")) << "the inventory's bar takes clicks at step 3";
    Click(InCloseUp(112, 228), 30);
    EXPECT_EQ(inventory.GetItemCount(), 0);
    ASSERT_EQ(StepNow(), 4);
    EXPECT_TRUE(Visible("Bedroom_Closeup_Table/Table_Ether_Oil_inv"));
    // Saved and loaded here, the game resumes in the close-up, where the
    // oil lies (the step lets no click reach the table in the room).
    ASSERT_NE(SaveAndLoad(), nullptr);
    Step(3);
    ASSERT_EQ(StepNow(), 4);
    ASSERT_EQ(Top(), "Bedroom_Closeup_Table");

    // 4: the oil; taking it closes the close-up.
    Click(InCloseUp(372, 256), 30);
    ASSERT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1);
    EXPECT_EQ(Said(), Line(3406));
    ASSERT_TRUE(WaitFor("Bedroom", 60)) << "the oil's take closes the close-up";
    ASSERT_EQ(StepNow(), 5);

    // A save and load in the middle resumes at step 5 with its filter.
    ASSERT_NE(SaveAndLoad(), nullptr);
    Step(3);
    ASSERT_EQ(Top(), "Bedroom");
    ASSERT_EQ(StepNow(), 5);
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 1);
    Click(table);
    EXPECT_EQ(Top(), "Bedroom") << "only the door at step 5";

    // 5: the door.
    Click(ScreenPoint("Bedroom/Bedroom_Door_area"));
    ASSERT_TRUE(WaitFor("Guestroom"));
    Step(2);
    ASSERT_EQ(StepNow(), 6);

    // 6: only the fireplace; it opens the hidden-object scene at once.
    Click(ScreenPoint("Guestroom/Guestroom_Musicbox"));
    EXPECT_EQ(Top(), "Guestroom");
    EXPECT_NE(Said(), Line(3403)) << "the music box's click is swallowed at step 6";
    Step(20);
    Draw(m_Gui, "tutorial_step6.png");
    Click(ScreenPoint("Guestroom/area_HOG"));
    ASSERT_TRUE(WaitFor("HOG_Fireplace"));
    Step(2);
    ASSERT_EQ(StepNow(), 7);

    // 7: a click in the scene; then every thing found.
    Step(30);
    Click({512, 300});
    ASSERT_EQ(StepNow(), 8);
    qe::CScene* hogScene = m_Window->GetQuestWorld()->FindScene("HOG_Fireplace");
    for (int k = 0; k < hogScene->GetObjectCount(); ++k) {
        qe::CSceneObject* o = hogScene->GetObject(k);
        if (o->GetName().View().substr(0, 4) != "hog1") continue;
        CPoint at;
        ASSERT_TRUE(HitPoint(o, at)) << o->GetName().c_str();
        Click(at, 40);
    }
    Step(60);
    auto* hog = Running<game::CHog>();
    ASSERT_NE(hog, nullptr);
    ASSERT_TRUE(hog->GetItems().IsAllFound()) << "the ring is found without the oil";
    const kw::core::CRect button = hog->GetItems().GetButtonRect();
    const CPoint press(button.X + button.Width / 2, button.Y + button.Height / 2);
    Move(press, 2);
    Click(press, 5);
    ASSERT_TRUE(WaitFor("Guestroom", 600));
    Step(5);
    EXPECT_TRUE(HasNote("note_hog"));
    ASSERT_EQ(StepNow(), 8);

    // 8: the hint button.
    Step(20);
    Draw(m_Gui, "tutorial_step8.png");
    Click(hintButton, 5);
    ASSERT_EQ(StepNow(), 9);
    Step(200);

    // 9: the gallery, its dialogue, then the journal.
    Click(ScreenPoint("Guestroom/Guestroom_Door_area"));
    ASSERT_TRUE(WaitFor("Gallery"));
    game::CReplicaWindow& replica = m_Window->GetGameScreen().GetReplicaWindow();
    for (int clicks = 0; replica.HasPendingText() && clicks < 20; ++clicks) {
        Step(60);
        Click({512, 500}, 1);
    }
    for (int i = 0; i < 120 && replica.IsShown(); ++i) Step(1);
    Step(5);
    ASSERT_TRUE(IsDone("GalMeetEv"));
    EXPECT_EQ(StepNow(), 9);
    Draw(m_Gui, "tutorial_step9.png");
    Click({55, 670}, 60);
    ASSERT_EQ(StepNow(), 10);

    // 10: the journal's compass opens the map.
    Draw(m_Gui, "tutorial_step10.png");
    Click({515, 80}, 60);
    ASSERT_EQ(StepNow(), 11);
    ASSERT_EQ(m_Window->GetGameScreen().GetMode(), 5) << "the map is up";
    game::CMap& map = m_Window->GetGameScreen().GetMap();
    const CPoint guestroom{map.GetLocation(4).point.X + 22, map.GetLocation(4).point.Y + 22};
    Move(guestroom, 5);
    Click(guestroom, 5);
    ASSERT_TRUE(WaitFor("Guestroom", 400));
    Step(30);

    // 11: the music box, once its key is oiled; its first click ends the tutorial.
    Click(ScreenPoint("Guestroom/Guestroom_Musicbox"));
    EXPECT_EQ(Top(), "Guestroom");
    EXPECT_EQ(Said(), Line(3403)) << "the key is rusted fast";
    EXPECT_TRUE(Object("Guestroom_Closeup_Musicbox/button_key")->HasFlags(qe::CSceneObject::kInactive));
    ASSERT_TRUE(HoldItem("Bedroom_Closeup_Table/Table_Ether_Oil_inv"));
    Click(ScreenPoint("Guestroom/Guestroom_Musicbox"), 20);
    EXPECT_EQ(Said(), Line(3402));
    EXPECT_EQ(m_Window->GetGameScreen().GetInventory().GetItemCount(), 0);
    EXPECT_FALSE(Object("Guestroom_Closeup_Musicbox/button_key")->HasFlags(qe::CSceneObject::kInactive));
    Click(ScreenPoint("Guestroom/Guestroom_Musicbox"), 20);
    ASSERT_EQ(Top(), "Guestroom_Closeup_Musicbox");
    ASSERT_EQ(StepNow(), 11);
    EXPECT_TRUE(Tutorial().IsShown("Guestroom_Closeup_Musicbox", true));
    Draw(m_Gui, "tutorial_step11.png");
    Click(InCloseUp(110, 296), 5);
    EXPECT_EQ(StepNow(), -1) << "the tutorial ends";
    // Afterwards every click passes and nothing is drawn.
    EXPECT_FALSE(Tutorial().IsShown("Guestroom_Closeup_Musicbox", true));
    EXPECT_TRUE(Tutorial().IsClickAllowed({5, 5}));
}

TEST_F(DemoTutorial, NoInTheQuestionOrChallengeDifficultyLeavesEveryClickFree) {
    ASSERT_TRUE(StartAndAnswer("no"));
    EXPECT_FALSE(Tutorial().IsShown("Bedroom", false));
    Click(ScreenPoint("Bedroom/Bedroom_Letter_note"));
    EXPECT_EQ(Top(), "Bedroom_Letter") << "the tutorial is off: the letter opens at once";
    Click({40, 300});
    Click(ScreenPoint("Bedroom/Bedroom_Table_area"));
    EXPECT_EQ(Top(), "Bedroom_Closeup_Table");
    Click({40, 300});
    ASSERT_EQ(Top(), "Bedroom");

    // The tutorial switched on, then the profile set to challenge: off at
    // the next update, whatever the flag says.
    game::CProfileManager::GetInstance()->SetTutorial(true);
    Step(2);
    EXPECT_TRUE(Tutorial().IsShown("Bedroom", false));
    game::CProfileManager::GetInstance()->SetDifficulty(1);
    Step(2);
    EXPECT_EQ(StepNow(), -1);
    EXPECT_FALSE(Tutorial().IsShown("Bedroom", false));
    Click(ScreenPoint("Bedroom/Bedroom_Door_area"));
    EXPECT_TRUE(WaitFor("Guestroom")) << "every click passes on challenge";
}

}  // namespace
