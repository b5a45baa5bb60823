/*
 * Runs a sliding puzzle as a small state machine. Init reads timings and sounds, looks up the
 * scene objects and records where the cells lie. Click picks a stone beside the hole and starts
 * its move, and Update plays fade-out, slide and fade-in over the following frames. The table
 * m_Cells changes at the click, so during a slide it already holds the stone's destination while
 * the picture catches up. Clicks count only in kWaiting, which keeps two moves from overlapping.
 */
#include "game/minigames/StonesGame.h"

#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "game/minigames/PuzzleSupport.h"
#include "quest/Command.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <cstdlib>
#include <string>

namespace game {

namespace {

constexpr const char* kName = "minigame_stones";
constexpr int kRow = 5;

void PlaySound(const kw::core::CFixedString& name) {
    GetMinigameAudio().Play(name.c_str());
}

}  // namespace

bool CStonesGame::AreNeighbours(int a, int b) {
    int d = std::abs(a - b);
    // Cells count from 1, hence the - 1 before dividing. Cells 5 and 6 differ by 1 but lie in rows
    // 0 and 1, so they are no neighbours; 7 and 12 differ by 5 and are.
    return d == kRow || (d == 1 && (a - 1) / kRow == (b - 1) / kRow);
}

void CStonesGame::Init() {
    ForEachArgument(*this, [this](std::string_view key, std::string_view value) {
        if (KeyHas(key, "move_duration"))
            m_MoveDuration = ParseInt(value);
        else if (KeyHas(key, "fade_duration"))
            m_FadeDuration = ParseInt(value);
        else if (KeyHas(key, "move_sound"))
            m_MoveSound = value;
        else if (KeyHas(key, "fade_sound"))
            m_FadeSound = value;
    });
    m_Timer = 0;

    qe::CScene* scene = GetScene();
    // The text doubles as a stop flag: without a scene both loops below are skipped, so the null
    // pointer is not used, and the first missing object ends the search.
    std::string missing = scene ? "" : "no scene";
    const char* signNames[3] = {"sign_white", "sign_black", "sign_yellow"};
    // Stone 5's home is cell 23, stone 23's cell 5, stone 7's cell 12.
    const int signStones[3][2] = {{5, 23}, {23, 5}, {7, 12}};
    for (int i = 0; i < 3 && missing.empty(); ++i) {
        m_Signs[size_t(i)] = {scene->FindObject(signNames[i]), signStones[i][0], signStones[i][1]};
        if (!m_Signs[size_t(i)].object) missing = std::string("no object '") + signNames[i] + "'";
    }
    for (int s = 1; s <= kCells && missing.empty(); ++s) {
        // The hole is tracked as stone 12 but has no object; its entry in m_Stones stays null, so
        // loops over the stones must pass it by.
        if (s == kHoleStone) continue;
        std::string name = "stone_" + std::to_string(s);
        m_Stones[size_t(s)] = scene->FindObject(name.c_str());
        if (!m_Stones[size_t(s)]) missing = "no object '" + name + "'";
    }
    if (!missing.empty()) {
        ReportPuzzleData(kName, missing.c_str());
        m_Inert = true;
        return;
    }

    for (Sign& sign : m_Signs) sign.object->SetFadeState(0.0f);
    for (int s = 1; s <= kCells; ++s) {
        m_Cells[size_t(s)] = s;
        if (s == kHoleStone) continue;
        m_Stones[size_t(s)]->SetFadeState(1.0f);
        // At the start stone s lies in cell s, so its place in the scene gives the cell's
        // position.
        m_CellPositions[size_t(s)] = kw::core::CPoint(m_Stones[size_t(s)]->GetPos());
    }
    // No stone marks cell 12, so its place is derived from cell 11, its left neighbour in the row.
    m_CellPositions[kHoleStone] = {m_CellPositions[kHoleStone - 1].X + 110, m_CellPositions[kHoleStone - 1].Y};
}

bool CStonesGame::Click(const kw::core::CVector2& point) {
    if (m_State != kWaiting || IsFinished()) return false;
    if (m_Skip.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (m_Inert) return false;
    kw::core::CPoint at(point);
    int stone = 0;
    for (int s = 1; s <= kCells && !stone; ++s)
        if (s != kHoleStone && m_Stones[size_t(s)]->HitTest(at)) stone = s;
    if (!stone) return false;
    int cell = m_Cells[size_t(stone)];
    int hole = m_Cells[kHoleStone];
    if (!AreNeighbours(cell, hole)) return false;

    m_Moving = stone;
    m_Start = kw::core::CVector2(m_CellPositions[size_t(cell)]);
    m_Travel = kw::core::CVector2(m_CellPositions[size_t(hole)]) - m_Start;
    m_State = kMoving;
    m_Timer = 0;
    m_SoundPlayed = false;
    // A sign already at home must fade out first; kSignOut then leads into the slide prepared
    // above.
    for (Sign& sign : m_Signs)
        if (sign.stone == stone && sign.home == cell) {
            m_Fading = &sign;
            m_State = kSignOut;
        }
    // Stone and hole swap cells. With the hole in 12, a click on stone 7 in cell 7 puts the stone
    // in 12, its home, and the hole in 7.
    m_Cells[size_t(stone)] = hole;
    m_Cells[kHoleStone] = cell;
    return false;
}

bool CStonesGame::AllHome() const {
    for (const Sign& sign : m_Signs)
        if (m_Cells[size_t(sign.stone)] != sign.home) return false;
    return true;
}

void CStonesGame::Update() {
    if (IsFinished() || m_Inert) return;
    int32_t dt = qe::scripts::GetCommandFrameDelta();
    switch (m_State) {
        case kSignOut:
            m_Timer += dt;
            if (m_Timer >= m_FadeDuration) {
                m_Fading->object->SetFadeState(0.0f);
                m_Timer = 0;
                m_SoundPlayed = false;
                m_State = kMoving;
            } else {
                m_Fading->object->SetFadeState(1.0f - Ease(float(m_Timer), float(m_FadeDuration)));
            }
            break;
        case kMoving: {
            if (m_Timer == 0 && !m_SoundPlayed) PlaySound(m_MoveSound);
            m_SoundPlayed = true;
            m_Timer += dt;
            bool arrived = m_Timer >= m_MoveDuration;
            // On arrival the exact end point is used, so a long frame can't overshoot the cell.
            kw::core::CVector2 at =
                arrived ? m_Start + m_Travel : m_Start + m_Travel * Ease(float(m_Timer), float(m_MoveDuration));
            m_Stones[size_t(m_Moving)]->SetPos(at.X, at.Y);
            if (!arrived) break;
            m_State = kWaiting;
            // The alpha test leaves out signs already showing, so only the one that has just come
            // home fades in.
            for (Sign& sign : m_Signs)
                if (m_Cells[size_t(sign.stone)] == sign.home && sign.object->GetAlpha() == 0.0f) {
                    m_Fading = &sign;
                    m_State = kSignIn;
                    m_Timer = 0;
                    m_SoundPlayed = false;
                }
            break;
        }
        case kSignIn:
            if (m_Timer == 0 && !m_SoundPlayed) PlaySound(m_FadeSound);
            m_SoundPlayed = true;
            m_Timer += dt;
            if (m_Timer >= m_FadeDuration) m_Timer = m_FadeDuration;
            m_Fading->object->SetFadeState(Ease(float(m_Timer), float(m_FadeDuration)));
            if (m_Timer >= m_FadeDuration) m_State = AllHome() ? kFinishing : kWaiting;
            break;
        case kFinishing: Finish(); break;
        default: break;
    }
}

void CStonesGame::Skip() {
    if (!IsFinished()) Finish();
}

void CStonesGame::Draw(kw::graphics::CRenderer& renderer) { m_Skip.Draw(renderer); }

}  // namespace game
