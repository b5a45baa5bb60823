#include "game/window/HintButton.h"

#include "gui/CursorManager.h"

namespace game {

int32_t CHintButton::GetRechargeTime() const {
    return m_Host.IsComfortDifficulty() ? kComfortRechargeMs : kChallengeRechargeMs;
}

void CHintButton::SetState(int32_t state) {
    if (state == kShowing && m_Host.FindHint() != CHintButtonHost::kHint) return;
    if (state == kReady) {
        m_Host.ShowInventory();
        if (m_HintDone) {
            m_Host.PlaySound("hint_done");
            m_HintDone = false;
        }
        m_Host.ClearGlow();
    }
    m_State = state;
    m_Elapsed = 0;
}

void CHintButton::Update(int32_t deltaMs) {
    if (deltaMs < 0) deltaMs = 0;
    if (m_State == kShowing) {
        m_Elapsed += deltaMs;
        if (m_Elapsed >= kShowingMs) SetState(kRecharging);
    } else if (m_State == kRecharging) {
        m_Elapsed += deltaMs;
        if (m_Elapsed >= GetRechargeTime()) SetState(kReady);
    }
}

int32_t CHintButton::GetRechargeClipTime() const {
    if (m_State != kRecharging) return 0;
    return int32_t(int64_t(m_Elapsed) * kRechargeClipMs / GetRechargeTime());
}

bool CHintButton::OnClick(kw::core::CPoint p) {
    if (!m_Rect.Contains(p.X, p.Y)) return false;
    m_Host.OnHintUsed();
    if (m_State != kReady) return true;
    m_HintDone = true;
    m_Refresh = false;
    SetState(kShowing);
    return true;
}

bool CHintButton::OnMouseMove(kw::core::CPoint p) {
    m_Hovered = m_Rect.Contains(p.X, p.Y);
    if (m_Hovered) kw::gui::CCursorManager::Instance().SetCursor(kw::gui::CCursorManager::kHand);
    return m_Hovered;
}

int CHintButton::GetClipIndex() const {
    if (m_State == kShowing) return 2;
    if (m_State == kRecharging) return 3;
    return m_Hovered ? 1 : 0;
}

void CHintButton::SaveState(qe::CSaveWriter& writer) const {
    writer.WriteInt(m_State);
    writer.WriteInt(m_Elapsed);
}

bool CHintButton::LoadState(qe::CSaveReader& reader) {
    int32_t state = reader.ReadInt();
    int32_t elapsed = reader.ReadInt();
    if (!reader.Ok() || state < kReady || state > kRecharging || elapsed < 0) return false;
    m_State = state;
    m_Elapsed = elapsed;
    return true;
}

}  // namespace game
