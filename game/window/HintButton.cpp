/*
 * Runs the hint button through ready, showing and recharging, and draws two glows, one on a target
 * in the scene and one on an inventory cell. OnClick asks SetState for the showing state, which is
 * entered only when the host's FindHint returns kHint; from there Update times each stage and
 * brings the button back to ready by itself. m_Elapsed holds the time spent in the current stage.
 * GetClipIndex derives the clip to play from state and hover, so a change of either that selects
 * another clip is followed by RestartClip.
 */
#include "game/window/HintButton.h"

#include "core/Log.h"
#include "gui/CursorManager.h"

namespace game {

namespace {

constexpr const char* kStateClips[4] = {"hint_normal", "hint_normal_over", "hint_normal_apply", "hint_normal_refreshing"};
constexpr const char* kGlowClip = "hint_glow";

void LoadClip(kw::misc::anim::CClip& clip, const char* name) {
    if (!clip.Load(name)) kw::core::ShowMessageBoxF("Error", "Can't load clip '%s'.", name);
}

}  // namespace

CHintButton::CHintButton(CHintButtonHost& host) : m_Host(host) {
    for (int i = 0; i < 4; ++i) LoadClip(m_Clips[i], kStateClips[i]);
    LoadClip(m_TargetGlow, kGlowClip);
    LoadClip(m_ItemGlow, kGlowClip);
    Layout();
    RestartClip();
}

void CHintButton::Layout() {
    for (kw::misc::anim::CClip& clip : m_Clips) {
        clip.SetSize(clip.GetSize());
        const kw::core::CVector2 drawn = clip.GetDrawnSize();
        clip.SetPosition({float(kDesignWidth) - drawn.X / 2, float(kDesignHeight) - drawn.Y / 2});
    }
    // The click area is fixed and does not follow the clip sizes, so a picture of another size
    // needs these numbers changed too.
    m_Rect = {kDesignWidth - 95, kDesignHeight - 122, 83, 122};
}

int32_t CHintButton::GetRechargeTime() const {
    return m_Host.IsComfortDifficulty() ? kComfortRechargeMs : kChallengeRechargeMs;
}

void CHintButton::RestartClip() {
    kw::misc::anim::CClip& clip = m_Clips[GetClipIndex()];
    clip.Stop();
    clip.Play();
}

void CHintButton::SetState(int32_t state) {
    // Any result but kHint leaves state, time and clip as they were, so a redirect costs no
    // recharge.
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
    // Time beyond the end of a stage is dropped: showing that ends at 1040 ms starts the recharge
    // at 0, not 40.
    m_Elapsed = 0;
    RestartClip();
}

void CHintButton::Update(int32_t deltaMs) {
    if (deltaMs < 0) deltaMs = 0;
    if (m_State == kShowing) {
        m_Elapsed += deltaMs;
        if (m_Elapsed >= kShowingMs) SetState(kRecharging);
    } else if (m_State == kRecharging) {
        m_Elapsed += deltaMs;
        // The limit is read again here, so 40 s already waited on challenge end at the next update
        // after a switch to comfort.
        if (m_Elapsed >= GetRechargeTime()) SetState(kReady);
        else m_Clips[3].JumpTo(GetRechargeClipTime());
    }
    m_Clips[GetClipIndex()].Update();
    if (m_ItemOn) {
        // A change in the inventory may have moved or removed the marked item, so both glows go
        // out instead of pointing at the wrong cell.
        if (m_Host.TakeInventoryChanged()) {
            m_TargetOn = m_ItemOn = false;
            m_TargetGlow.Stop();
            m_ItemGlow.Stop();
        } else {
            const kw::core::CPoint at = m_Host.GetCellCenter(m_Cell);
            m_ItemGlow.SetPosition({float(at.X), float(at.Y)});
            m_ItemGlow.Update();
        }
    }
    if (m_TargetOn) m_TargetGlow.Update();
}

void CHintButton::Draw(kw::graphics::CRenderer& renderer) {
    m_Clips[GetClipIndex()].Draw(renderer);
    if (m_Refresh || m_Host.IsJournalShown()) return;
    if (m_TargetOn) m_TargetGlow.Draw(renderer);
    // A cell scrolled out of view has no centre (x -1).
    if (m_ItemOn && m_ItemGlow.GetPosition().X > 0) m_ItemGlow.Draw(renderer);
}

void CHintButton::MarkTarget(kw::core::CPoint at) {
    m_TargetOn = true;
    m_TargetGlow.SetPosition({float(at.X), float(at.Y)});
    m_TargetGlow.Stop();
    m_TargetGlow.Play();
}

void CHintButton::MarkItem(int cell, kw::core::CPoint at) {
    m_ItemOn = true;
    m_Cell = cell;
    m_ItemGlow.SetPosition({float(at.X), float(at.Y)});
    m_ItemGlow.Stop();
    m_ItemGlow.Play();
}

// Returns whether the item glow was on. The clips are not stopped here, as MarkTarget and MarkItem
// restart them.
bool CHintButton::ClearMarks() {
    const bool item = m_ItemOn;
    m_TargetOn = m_ItemOn = false;
    m_Cell = -1;
    return item;
}

int32_t CHintButton::GetRechargeClipTime() const {
    if (m_State != kRecharging) return 0;
    // 15000 ms of a 30000 ms recharge gives 1700. The product needs 64 bits because LoadState sets
    // no upper limit on m_Elapsed, and 32 bits overflow above 631612 ms.
    return int32_t(int64_t(m_Elapsed) * kRechargeClipMs / GetRechargeTime());
}

bool CHintButton::OnClick(kw::core::CPoint p) {
    if (!m_Rect.Contains(p.X, p.Y)) return false;
    // The host hears of each press inside the area, even while the button recharges and the press
    // does nothing else.
    m_Host.OnHintUsed();
    if (m_State != kReady) return true;
    m_HintDone = true;
    m_Refresh = false;
    SetState(kShowing);
    return true;
}

bool CHintButton::OnMouseMove(kw::core::CPoint p) {
    const bool hovered = m_Rect.Contains(p.X, p.Y);
    const bool changed = hovered != m_Hovered;
    m_Hovered = hovered;
    if (changed && m_State == kReady) RestartClip();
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
    // The fields are set directly, since SetState would search for a hint or play the sound and
    // would reset the loaded time.
    m_State = state;
    m_Elapsed = elapsed;
    RestartClip();
    return true;
}

}  // namespace game
