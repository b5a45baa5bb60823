// The cellar of the demo level played with the mouse through the game
// window on the real pack: the crowbar prises the planks off the stones in
// the wall, the fuse wakes the switchboard; each puzzle's left edge leads
// back to the cellar and is opened again from there; the stones are slid home by
// clicks on the stones next to the hole, the switchboard's lamps are put
// out by clicks on its switches. Each solve says its line, adds its journal
// note and goes back to the cellar; a game saved in the middle of each
// puzzle loads with the puzzle as it should stand. Frames go to PNGs.

#include "DemoGameFixture.h"
#include "game/minigames/StonesGame.h"
#include "game/minigames/SwitchboardMinigame.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

using kw::core::CPoint;

namespace {

class DemoCellar : public game::test::DemoGame {
protected:
    // A new game from the main menu, the tutorial off, in the cellar.
    game::CGameWindow* StartInTheCellar() {
        game::CProfileManager::GetInstance()->SetTutorial(false);
        if (!NewGame()) return nullptr;
        OpenScene("Podvalcheg");
        return m_Window;
    }
};

// The stones' board as the player sees it: the stone in each cell (0 the
// hole), and the clicks that bring the moon stone (5) to cell 23, the star
// stone (23) to cell 5 and the sun stone (7) to cell 12, found by a search
// over the places of those three stones and the hole.
struct StonesBoard {
    std::array<int, 26> stoneIn{};
    StonesBoard() {
        for (int c = 1; c <= 25; ++c) stoneIn[size_t(c)] = c == 12 ? 0 : c;
    }
    int Hole() const {
        for (int c = 1; c <= 25; ++c)
            if (stoneIn[size_t(c)] == 0) return c;
        return 0;
    }
    static bool Neighbours(int a, int b) {
        int d = a > b ? a - b : b - a;
        return d == 5 || (d == 1 && (a - 1) / 5 == (b - 1) / 5);
    }
    // The cells to click, in order.
    std::vector<int> Solve() const {
        auto cellOf = [&](int stone) {
            for (int c = 1; c <= 25; ++c)
                if (stoneIn[size_t(c)] == stone) return c;
            return 0;
        };
        auto key = [](int a, int b, int c, int h) { return ((a * 26 + b) * 26 + c) * 26 + h; };
        const int start = key(cellOf(5), cellOf(23), cellOf(7), Hole());
        std::vector<int> from(26 * 26 * 26 * 26, -1), click(from.size(), 0);
        std::deque<int> queue{start};
        from[size_t(start)] = start;
        while (!queue.empty()) {
            int k = queue.front();
            queue.pop_front();
            int h = k % 26, c = k / 26 % 26, b = k / 676 % 26, a = k / 17576;
            if (a == 23 && b == 5 && c == 12) {
                std::vector<int> path;
                for (; k != start; k = from[size_t(k)]) path.insert(path.begin(), click[size_t(k)]);
                return path;
            }
            for (int n = 1; n <= 25; ++n) {
                if (!Neighbours(n, h)) continue;
                int na = a == n ? h : a, nb = b == n ? h : b, nc = c == n ? h : c;
                int next = key(na, nb, nc, n);
                if (from[size_t(next)] >= 0) continue;
                from[size_t(next)] = k;
                click[size_t(next)] = n;
                queue.push_back(next);
            }
        }
        return {};
    }
    void Move(int cell) {
        int h = Hole();
        stoneIn[size_t(h)] = stoneIn[size_t(cell)];
        stoneIn[size_t(cell)] = 0;
    }
};

TEST_F(DemoCellar, TheCellarsItemsOpenBothPuzzlesWhichSolveWithTheMouseAndLoadMidway) {
    game::CGameWindow* window = StartInTheCellar();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Top(), "Podvalcheg");
    Draw(m_Gui, "cellar_room.png");

    // The planks hold without the crowbar; the switchboard is dead without the fuse.
    const CPoint planks = ScreenPoint("Podvalcheg/Podv_Planks");
    Click(planks, 20);
    EXPECT_EQ(Top(), "Podvalcheg");
    ASSERT_FALSE(Line(3204).empty());
    EXPECT_EQ(Said(), Line(3204));
    const CPoint board = {810, 300};
    Click(board, 20);
    EXPECT_EQ(Top(), "Podvalcheg");
    EXPECT_EQ(Said(), Line(3206));

    Click(ScreenPoint("Podvalcheg/Podv_Crowbar_inv"), 20);
    Click(ScreenPoint("Podvalcheg/Podv_Fuse_inv"), 20);
    game::CInventory& inventory = window->GetGameScreen().GetInventory();
    ASSERT_EQ(inventory.GetItemCount(), 2);
    EXPECT_EQ(Said(), Line(3201));

    ASSERT_TRUE(HoldItem("Podvalcheg/Podv_Crowbar_inv"));
    Click(planks, 40);
    EXPECT_TRUE(Object("Podvalcheg/Podv_Planks")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_EQ(inventory.GetItemCount(), 1) << "the crowbar is used up";
    EXPECT_EQ(Said(), Line(3203));
    Draw(m_Gui, "cellar_room_opened.png");

    // The stones: the niche behind the planks opens the board.
    Click(planks, 40);
    ASSERT_EQ(Top(), "Podvalcheg_Stones");
    ASSERT_NE(Running<game::CStonesGame>(), nullptr);
    Draw(m_Gui, "cellar_stones.png");
    // The wall's left edge leads back to the cellar, and the niche to the stones again.
    Click({50, 450}, 40);
    ASSERT_EQ(Top(), "Podvalcheg");
    Click(planks, 40);
    ASSERT_EQ(Top(), "Podvalcheg_Stones");
    ASSERT_NE(Running<game::CStonesGame>(), nullptr);
    std::array<CPoint, 26> cellAt{};
    for (int s = 1; s <= 25; ++s)
        if (s != 12) cellAt[size_t(s)] = ScreenPoint(("Podvalcheg_Stones/stone_" + std::to_string(s)).c_str());
    cellAt[12] = {cellAt[11].X + 110, cellAt[11].Y};
    auto slide = [&](StonesBoard& stones, int cell) {
        Click(cellAt[size_t(cell)], 1);
        stones.Move(cell);
        for (int i = 0; i < 200; ++i) {
            game::CStonesGame* game = Running<game::CStonesGame>();
            if (!game || game->GetState() == game::CStonesGame::kWaiting || game->GetState() == game::CStonesGame::kFinishing)
                break;
            Frames(m_Gui, 1);
        }
    };

    // A few moves, then the game is saved and loaded: the board starts
    // again from its start layout, every stone back in its own cell.
    StonesBoard stones;
    for (int cell : {7, 2, 1}) slide(stones, cell);
    ASSERT_EQ(Running<game::CStonesGame>()->CellOf(7), 12) << "the sun stone is home";
    Frames(m_Gui, 40);
    EXPECT_GT(Object("Podvalcheg_Stones/sign_yellow")->GetAlpha(), 0.99f);
    Draw(m_Gui, "cellar_stones_sign.png");
    window = SaveAndLoad();
    Frames(m_Gui, 7);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Top(), "Podvalcheg_Stones");
    game::CStonesGame* reloaded = Running<game::CStonesGame>();
    ASSERT_NE(reloaded, nullptr);
    for (int s = 1; s <= 25; ++s) {
        if (s == 12) continue;
        EXPECT_EQ(reloaded->CellOf(s), s) << s;
        EXPECT_EQ(ScreenPoint(("Podvalcheg_Stones/stone_" + std::to_string(s)).c_str()), cellAt[size_t(s)]) << s;
    }
    EXPECT_EQ(reloaded->CellOf(12), 12);

    stones = StonesBoard();
    const std::vector<int> path = stones.Solve();
    ASSERT_FALSE(path.empty());
    for (int cell : path) {
        ASSERT_EQ(Top(), "Podvalcheg_Stones") << "solved before the last move";
        slide(stones, cell);
    }
    Frames(m_Gui, 60);
    EXPECT_EQ(Top(), "Podvalcheg") << "back in the cellar";
    EXPECT_TRUE(HasNote("note_stones"));
    EXPECT_EQ(Said(), Line(3207));

    // The switchboard: the fuse goes into its socket, then the panel opens.
    ASSERT_TRUE(HoldItem("Podvalcheg/Podv_Fuse_inv"));
    Click(board, 30);
    EXPECT_FALSE(Object("Podvalcheg/Podv_Fuse_in")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_EQ(window->GetGameScreen().GetInventory().GetItemCount(), 0);
    EXPECT_EQ(Said(), Line(3205));
    Click(board, 40);
    ASSERT_EQ(Top(), "Podvalcheg_Switchboard");
    ASSERT_NE(Running<game::CSwitchboardMinigame>(), nullptr);
    Draw(m_Gui, "cellar_switchboard.png");
    Click({40, 450}, 40);
    ASSERT_EQ(Top(), "Podvalcheg") << "the panel's left edge leads back";
    Click(board, 40);
    ASSERT_EQ(Top(), "Podvalcheg_Switchboard");
    ASSERT_NE(Running<game::CSwitchboardMinigame>(), nullptr);

    auto lamps = [&] {
        uint16_t bits = 0;
        game::CSwitchboardMinigame* game = Running<game::CSwitchboardMinigame>();
        for (int l = 0; l < 9 && game; ++l)
            if (game->IsLampOn(l)) bits = uint16_t(bits | 1u << l);
        return bits;
    };
    EXPECT_EQ(lamps(), game::CSwitchboardMinigame::kStartLamps);
    Click(ScreenPoint("Podvalcheg_Switchboard/switch_0"), 2);
    Click(ScreenPoint("Podvalcheg_Switchboard/switch_8"), 2);
    const uint16_t pressed = game::CSwitchboardMinigame::kStartLamps ^ 0x003 ^ 0x122;
    ASSERT_EQ(lamps(), pressed);
    // A lit lamp shows its picture, a dark one hides it.
    EXPECT_GT(Object("Podvalcheg_Switchboard/lamp_2")->GetAlpha(), 0.99f);
    EXPECT_EQ(Object("Podvalcheg_Switchboard/lamp_0")->GetAlpha(), 0.0f);
    Draw(m_Gui, "cellar_switchboard_pressed.png");

    window = SaveAndLoad();
    Frames(m_Gui, 7);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Top(), "Podvalcheg_Switchboard");
    ASSERT_NE(Running<game::CSwitchboardMinigame>(), nullptr);
    EXPECT_EQ(lamps(), pressed) << "the lamps stand as saved";
    EXPECT_TRUE(Object("Podvalcheg/Podv_Planks")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_TRUE(HasNote("note_stones"));

    uint16_t presses = 0;
    ASSERT_TRUE(game::CSwitchboardMinigame::SolvePresses(lamps(), presses));
    for (int s = 0; s < 9; ++s)
        if (presses >> s & 1) Click(ScreenPoint(("Podvalcheg_Switchboard/switch_" + std::to_string(s)).c_str()), 1);
    Frames(m_Gui, 60);
    EXPECT_EQ(Top(), "Podvalcheg") << "back in the cellar";
    EXPECT_TRUE(HasNote("note_switchboard"));
    EXPECT_EQ(Said(), Line(3208));
    EXPECT_EQ(window->GetMinigameHost().GetActiveCount(), 0);
    Draw(m_Gui, "cellar_room_done.png");

    // The journal button opens the journal on the switchboard's note, dark
    // ink on paper.
    game::CNotepad& notepad = window->GetJournalPanels().GetNotepad();
    Click({60, 690}, 30);
    ASSERT_TRUE(notepad.IsShown());
    EXPECT_EQ(notepad.GetNotes().GetNoteClip().GetName().View(), "note_switchboard");
    std::vector<uint32_t> journal = Draw(m_Gui, "cellar_journal.png");
    ASSERT_EQ(journal.size(), size_t(1024 * 768));
    int ink = 0, paper = 0;
    for (int y = 179 + 45; y < 179 + 75; ++y)
        for (int x = 217 + 40; x < 217 + 200; ++x) {
            uint32_t p = At(journal, {x, y});
            ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 300 ? ink : paper)++;
        }
    EXPECT_GT(ink, 100) << "the title's letters";
    EXPECT_GT(paper, ink) << "on the note's paper";
    notepad.Close();
    Frames(m_Gui, 30);

    // The stairs lead back up to the hall.
    Click({120, 420}, 60);
    EXPECT_EQ(Top(), "Hall");
}

}  // namespace
