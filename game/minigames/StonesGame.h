#pragma once
// The sliding stones: 24 stones on a board of five rows of five cells with
// one hole. A stone next to the hole slides into it; three stones carry
// signs that fade in when the stone reaches its home cell and out before it
// leaves. The puzzle is over when all three are home.

#include "core/FixedString.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>

namespace qe {
class CSceneObject;
}

namespace game {

class CStonesGame : public CMinigame {
public:
    enum State : int { kWaiting = 0, kMoving = 1, kSignIn = 2, kSignOut = 3, kFinishing = 4 };
    static constexpr int kCells = 25;
    static constexpr int kHoleStone = 12;

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view) override { return nullptr; }
    void Skip() override;
    void Start(qe::CSceneView*) override {}
    void Stop() override {}
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return false; }
    void Layout() override {}
    void Save(qe::CSaveWriter&) override {}
    bool Load(qe::CSaveReader&) override { return true; }

    int GetState() const { return m_State; }
    // The cell (1 to 25) of a stone; the hole's for stone 12.
    int CellOf(int stone) const { return m_Cells[size_t(stone)]; }
    // Two cells are neighbours: one above the other, or side by side in one row.
    static bool AreNeighbours(int a, int b);

private:
    struct Sign {
        qe::CSceneObject* object = nullptr;
        int stone = 0;
        int home = 0;
    };

    bool AllHome() const;

    std::array<qe::CSceneObject*, kCells + 1> m_Stones{};
    // Cell of each stone by stone number (index 0 unused).
    std::array<int, kCells + 1> m_Cells{};
    std::array<kw::core::CPoint, kCells + 1> m_CellPositions{};
    std::array<Sign, 3> m_Signs{};
    int32_t m_MoveDuration = 0;
    int32_t m_FadeDuration = 0;
    kw::core::CFixedString m_MoveSound;
    kw::core::CFixedString m_FadeSound;
    int m_Moving = 0;
    kw::core::CVector2 m_Start;
    kw::core::CVector2 m_Travel;
    Sign* m_Fading = nullptr;
    int m_State = kWaiting;
    int32_t m_Timer = 0;
    // The state's sound has started (it starts once, while the timer is 0).
    bool m_SoundPlayed = false;
    // Data the puzzle needs is missing: it takes no input.
    bool m_Inert = false;
    SkipButton m_Skip;
};

}  // namespace game
