/*
 * Shows the skip button and accepts hits on it only at difficulty 0, which is asked anew on each
 * draw and hit test.
 */
#include "game/minigames/Minigame.h"

#include "game/menus/ProfileManager.h"

namespace game {

bool IsComfortDifficulty() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    // Without a manager or a current profile the answer is false.
    return profiles && profiles->GetCurrentProfile() && profiles->GetDifficulty() == 0;
}

CMinigame::SkipButton::SkipButton() {
    m_Clip.Load("button_skip", true);
    // The offset is half the 110 x 40 hit rectangle.
    m_Clip.SetPosition(m_Position + kw::core::CVector2(55.0f, 20.0f));
    m_Clip.Play();
}

void CMinigame::SkipButton::Draw(kw::graphics::CRenderer& renderer) {
    if (IsComfortDifficulty()) m_Clip.Draw(renderer);
}

bool CMinigame::SkipButton::HitTest(float x, float y) const {
        // Left and top inclusive, right and bottom exclusive.
    return IsComfortDifficulty() && x >= m_Position.X && x < m_Position.X + 110.0f && y >= m_Position.Y &&
           y < m_Position.Y + 40.0f;
}

}  // namespace game
