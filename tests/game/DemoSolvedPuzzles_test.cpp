// The demo level's eight wing puzzles after their solve, played on llvmpipe
// through the game window: each room's way into its puzzle (with the items
// that open it used as a player would) leads to the puzzle, which is skipped;
// back in the room the puzzle's object no longer opens it, not even with an
// item held over it, but says its line, shows its solved state, and stays so
// across a save and a load.

#include "DemoGameFixture.h"
#include "game/minigames/Minigame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One step on the way to a solve: open a scene, take an item by a click on
// it, use a held item on an object, or skip the running puzzle and wait to
// be back in the room.
struct Step {
    enum Kind { kOpen, kTake, kUse, kSkip } kind;
    const char* a;
    const char* b = nullptr;
};

struct SolvedCase {
    const char* name;
    const char* room;
    std::vector<Step> steps;
    const char* object;  // clicked in the room after the solve
    int line;            // what it then says
    const char* shown;   // the solved state's picture
    const char* hidden = nullptr;  // the unsolved picture it replaces, or none
    const char* held = nullptr;  // an item of the room held over it, or none
};

void PrintTo(const SolvedCase& c, std::ostream* os) { *os << c.name; }

const std::vector<Step> kParcel = {{Step::kOpen, "Dvor"},
                                   {Step::kTake, "Dvor/Dvor_Knife_inv"},
                                   {Step::kUse, "Dvor/Dvor_Knife_inv", "Dvor/Dvor_Crate"},
                                   {Step::kOpen, "Dvor_Parcel"},
                                   {Step::kSkip, "Dvor"}};

std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const std::vector<Step> kBook = {{Step::kOpen, "Liblary"}, {Step::kOpen, "Liblary_Closeup_Book"}, {Step::kSkip, "Liblary"}};

const SolvedCase kCases[] = {
    {"clock", "Hall",
     Then(kBook, {{Step::kOpen, "Hall"},
                  {Step::kUse, "Liblary_Closeup_Book/Book_Key_inv", "Hall/Hall_Clock"},
                  {Step::kOpen, "Hall_Closeup_Clock"},
                  {Step::kSkip, "Hall"}}),
     "Hall/Hall_Clock", 3003, "Hall/Hall_Clock_Set", nullptr},
    {"book", "Liblary", kBook, "Liblary/Liblary_Book_Open", 3013, "Liblary/Liblary_Book_Open", "Liblary/Liblary_Book",
     "Liblary_Closeup_Book/Book_Key_inv"},
    {"portrait", "Kunstkamera",
     {{Step::kOpen, "Kunstkamera"},
      {Step::kTake, "Kunstkamera/Kunst_Key_inv"},
      {Step::kUse, "Kunstkamera/Kunst_Key_inv", "Kunstkamera/Kunst_Drawer_area"},
      {Step::kOpen, "Kunstkamera_Portrait"},
      {Step::kSkip, "Kunstkamera"}},
     "Kunstkamera/Kunst_Portrait_area", 3112, "Kunstkamera/Kunst_Portrait_whole", nullptr},
    {"safe", "Kunstkamera",
     {{Step::kOpen, "Kunstkamera"},
      {Step::kTake, "Kunstkamera/Kunst_Pole_inv"},
      {Step::kUse, "Kunstkamera/Kunst_Pole_inv", "Kunstkamera/Kunst_Curtain"},
      {Step::kOpen, "Kunstkamera_Safe"},
      {Step::kSkip, "Kunstkamera"}},
     "Kunstkamera/Kunst_Safe_area", 3121, "Kunstkamera/Kunst_Safe_open", nullptr},
    {"stones", "Podvalcheg",
     {{Step::kOpen, "Podvalcheg"},
      {Step::kTake, "Podvalcheg/Podv_Crowbar_inv"},
      {Step::kUse, "Podvalcheg/Podv_Crowbar_inv", "Podvalcheg/Podv_Planks"},
      {Step::kTake, "Podvalcheg/Podv_Fuse_inv"},
      {Step::kOpen, "Podvalcheg_Stones"},
      {Step::kSkip, "Podvalcheg"}},
     "Podvalcheg/Podv_Stones_area", 3209, "Podvalcheg/Podv_Stones_done", "Podvalcheg/Podv_Planks", "Podvalcheg/Podv_Fuse_inv"},
    {"switchboard", "Podvalcheg",
     {{Step::kOpen, "Podvalcheg"},
      {Step::kTake, "Podvalcheg/Podv_Fuse_inv"},
      {Step::kUse, "Podvalcheg/Podv_Fuse_inv", "Podvalcheg/Podv_Switchboard_area"},
      {Step::kTake, "Podvalcheg/Podv_Crowbar_inv"},
      {Step::kOpen, "Podvalcheg_Switchboard"},
      {Step::kSkip, "Podvalcheg"}},
     "Podvalcheg/Podv_Switchboard_area", 3210, "Podvalcheg/Podv_Board_lit", nullptr, "Podvalcheg/Podv_Crowbar_inv"},
    // The parcel cut without a try by hand first: the hidden tied parcel
    // under the click says nothing of its twine.
    {"pier parcel", "Dvor", kParcel, "Dvor/Dvor_Crate_Open", 3311, "Dvor/Dvor_Crate_Open", "Dvor/Dvor_Crate_Cut"},
    {"tumba", "Dvor",
     Then(kParcel, {{Step::kTake, "Dvor/Dvor_Key_inv"},
                    {Step::kUse, "Dvor/Dvor_Key_inv", "Dvor/Dvor_Tumba_Cover"},
                    {Step::kOpen, "Dvor_Tumba"},
                    {Step::kSkip, "Dvor"}}),
     "Dvor/Dvor_Tumba_area", 3321, "Dvor/Dvor_Tumba_done", "Dvor/Dvor_Tumba_Cover"},
};

class DemoSolvedPuzzles : public game::test::DemoGame, public ::testing::WithParamInterface<SolvedCase> {
protected:
    void SetUp() override {
        DemoGame::SetUp();
        if (IsSkipped()) return;
        game::CProfileManager::GetInstance()->SetTutorial(false);
        ASSERT_NE(NewGame(), nullptr);
    }
    void Play(const Step& step) {
        switch (step.kind) {
        case Step::kOpen: OpenScene(step.a); break;
        case Step::kTake: Click(ScreenPoint(step.a), 40); break;
        case Step::kUse:
            ASSERT_TRUE(HoldItem(step.a)) << step.a;
            Click(ScreenPoint(step.b), 40);
            break;
        case Step::kSkip: {
            game::CMinigameHost& host = m_Window->GetMinigameHost();
            ASSERT_EQ(host.GetActiveCount(), 1) << "the puzzle runs";
            host.GetActive(0)->Skip();
            for (int i = 0; i < 400 && (Top() != step.a || m_Window->GetQuestWorld()->IsScriptBusy()); ++i)
                Frames(m_Gui, 1);
            ASSERT_EQ(Top(), step.a) << "back in the room";
            Frames(m_Gui, 10);
            break;
        }
        }
    }
    // A click on the solved puzzle's object in its room.
    void ExpectSolvedStays(const SolvedCase& c) {
        Click(ScreenPoint(c.object), 60);
        EXPECT_EQ(Top(), c.room) << "the solved puzzle does not open again";
        EXPECT_EQ(m_Window->GetMinigameHost().GetActiveCount(), 0);
        ASSERT_FALSE(Line(c.line).empty());
        EXPECT_EQ(Said(), Line(c.line));
        EXPECT_TRUE(Visible(c.shown)) << c.shown;
        if (c.hidden) {
            EXPECT_FALSE(Visible(c.hidden)) << c.hidden;
        }
        if (!c.held) return;
        ASSERT_TRUE(HoldItem(c.held)) << c.held;
        Click(ScreenPoint(c.object), 60);
        EXPECT_EQ(Top(), c.room) << "nor with an item held over it";
        EXPECT_EQ(m_Window->GetMinigameHost().GetActiveCount(), 0);
        m_Window->GetGameScreen().GetHeldItem().Clear();
        Frames(m_Gui, 30);
    }
};

TEST_P(DemoSolvedPuzzles, TheSolvedPuzzlesObjectOnlySaysItsLineAndShowsItSolvedAcrossALoad) {
    const SolvedCase& c = GetParam();
    for (const Step& step : c.steps) {
        ASSERT_NO_FATAL_FAILURE(Play(step)) << step.a;
    }
    ExpectSolvedStays(c);
    std::string png = std::string("solved_") + c.name + ".png";
    for (char& ch : png)
        if (ch == ' ') ch = '_';
    Draw(m_Gui, png.c_str());
    ASSERT_NE(SaveAndLoad(), nullptr);
    Frames(m_Gui, 20);
    ASSERT_EQ(Top(), c.room);
    ExpectSolvedStays(c);
}

INSTANTIATE_TEST_SUITE_P(EightPuzzles, DemoSolvedPuzzles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SolvedCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
