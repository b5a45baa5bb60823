#pragma once
// The hint button's states: ready, showing a hint for a second, then
// recharging (30 s on comfort difficulty, 120 s on challenge, chosen anew
// every update), with its 8-byte saved record. The search for a target and
// the glows are the host's.

#include "core/Geometry.h"
#include "quest/SaveStream.h"

#include <cstdint>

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
};

class CHintButton {
public:
    enum State : int32_t { kReady = 0, kShowing = 1, kRecharging = 2 };
    static constexpr int32_t kShowingMs = 1000;
    static constexpr int32_t kComfortRechargeMs = 30000;
    static constexpr int32_t kChallengeRechargeMs = 120000;
    static constexpr int32_t kRechargeClipMs = 3400;

    explicit CHintButton(CHintButtonHost& host) : m_Host(host) {}

    void SetState(int32_t state);
    void Update(int32_t deltaMs);
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);
    void SetRefreshFlag() { m_Refresh = true; }
    bool GetRefreshFlag() const { return m_Refresh; }
    void ClearRefreshFlag() { m_Refresh = false; }

    int32_t GetState() const { return m_State; }
    int32_t GetElapsed() const { return m_Elapsed; }
    int32_t GetRechargeTime() const;
    // 0 ready, 1 ready and hovered, 2 showing, 3 recharging.
    int GetClipIndex() const;
    // Where the recharging clip stands: elapsed / recharge of its 3400 ms.
    int32_t GetRechargeClipTime() const;
    const kw::core::CRect& GetRect() const { return m_Rect; }

    void SaveState(qe::CSaveWriter& writer) const;
    // False for a state outside 0..2 or a negative time.
    bool LoadState(qe::CSaveReader& reader);

private:
    CHintButtonHost& m_Host;
    int32_t m_State = kReady;
    bool m_Hovered = false;
    kw::core::CRect m_Rect{1024 - 95, 768 - 122, 83, 122};
    int32_t m_Elapsed = 0;
    bool m_HintDone = false;
    bool m_Refresh = false;
};

}  // namespace game
