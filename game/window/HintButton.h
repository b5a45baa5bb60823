#pragma once
// The hint button: ready, showing a hint for a second, then recharging
// (30 s on comfort difficulty, 120 s on challenge, chosen anew every
// update), with its 8-byte saved record. It draws its four state clips in
// the bottom-right corner (the recharging one shows the progress) and the
// glows over the hinted object and the inventory item it needs. The search
// for a target is the host's.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "quest/SaveStream.h"

#include <cstdint>

namespace kw::graphics {
class CRenderer;
}

namespace game {

class CHintButtonHost {
public:
    enum HintResult { kNoHint = 0, kHint = 1, kRedirect = 2 };
    virtual ~CHintButtonHost() = default;
    // Searches the top scene (closing close-ups without a hint) and shows
    // the glow; a redirect shows it without charging the button.
    virtual HintResult FindHint() = 0;
    virtual void ClearGlow() = 0;
    virtual void OnHintUsed() = 0;  // the tutorial
    virtual void PlaySound(const char* name) = 0;  // group "sound"
    virtual void ShowInventory() = 0;
    virtual bool IsComfortDifficulty() const = 0;
    // The inventory under an item glow: changed since the hint (true once
    // per change), and a cell's centre (x -1 while it is not shown).
    virtual bool TakeInventoryChanged() { return false; }
    virtual kw::core::CPoint GetCellCenter(int cell) const { return {-1, -1}; }
    // The open journal covers the glows.
    virtual bool IsJournalShown() const { return false; }
};

class CHintButton {
public:
    enum State : int32_t { kReady = 0, kShowing = 1, kRecharging = 2 };
    static constexpr int32_t kShowingMs = 1000;
    static constexpr int32_t kComfortRechargeMs = 30000;
    static constexpr int32_t kChallengeRechargeMs = 120000;
    static constexpr int32_t kRechargeClipMs = 3400;
    static constexpr int kDesignWidth = 1024;
    static constexpr int kDesignHeight = 768;

    // Loads the state clips and the glows ("Error" boxes for the missing
    // ones; the button works without pictures).
    explicit CHintButton(CHintButtonHost& host);

    // Places the state clips in the bottom-right corner at their own size.
    void Layout();
    void SetState(int32_t state);
    void Update(int32_t deltaMs);
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);
    // Hides both glows until the next hint (a scene opened, a close-up closed).
    void SetRefreshFlag() { m_Refresh = true; }
    bool GetRefreshFlag() const { return m_Refresh; }
    void ClearRefreshFlag() { m_Refresh = false; }

    // The glow over the hinted object, at a view point; the glow over the
    // inventory item it needs, in its cell, at the point the bar scrolls
    // the cell to. Both restart their clips.
    void MarkTarget(kw::core::CPoint at);
    void MarkItem(int cell, kw::core::CPoint at);
    // Both glows off; true when the item glow was on (the bar may go down).
    bool ClearMarks();
    bool HasTargetGlow() const { return m_TargetOn; }
    bool HasItemGlow() const { return m_ItemOn; }
    int GetHintedCell() const { return m_Cell; }
    const kw::misc::anim::CClip& GetTargetGlow() const { return m_TargetGlow; }
    const kw::misc::anim::CClip& GetItemGlow() const { return m_ItemGlow; }

    int32_t GetState() const { return m_State; }
    int32_t GetElapsed() const { return m_Elapsed; }
    int32_t GetRechargeTime() const;
    // 0 ready, 1 ready and hovered, 2 showing, 3 recharging.
    int GetClipIndex() const;
    const kw::misc::anim::CClip& GetClip(int index) const { return m_Clips[index]; }
    // Where the recharging clip stands: elapsed / recharge of its 3400 ms.
    int32_t GetRechargeClipTime() const;
    const kw::core::CRect& GetRect() const { return m_Rect; }

    void SaveState(qe::CSaveWriter& writer) const;
    // False for a state outside 0..2 or a negative time.
    bool LoadState(qe::CSaveReader& reader);

private:
    void RestartClip();

    CHintButtonHost& m_Host;
    kw::misc::anim::CClip m_Clips[4];
    kw::misc::anim::CClip m_TargetGlow;
    kw::misc::anim::CClip m_ItemGlow;
    bool m_TargetOn = false;
    bool m_ItemOn = false;
    int32_t m_State = kReady;
    bool m_Hovered = false;
    kw::core::CRect m_Rect{kDesignWidth - 95, kDesignHeight - 122, 83, 122};
    int32_t m_Elapsed = 0;
    int m_Cell = -1;
    bool m_HintDone = false;
    bool m_Refresh = false;
};

}  // namespace game
