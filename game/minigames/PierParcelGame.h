#pragma once
// The pier parcel: caps on a board of two rows of slots, moved one at a
// time up to a bar, along it and down into an empty slot. Each lock opens
// when its two caps stand in its two slots, which then hold them fixed;
// with every lock open a cogwheel clip plays and the puzzle finishes. The
// data gives the counts, the lock pairs, the timings and the sounds.

#include "core/FixedString.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>

namespace qe {
class CClipObject;
class CGroupObject;
}  // namespace qe

namespace game {

class CPierParcelGame : public CMinigame {
public:
    static constexpr int kMaxSlots = 16;
    static constexpr int kMaxCaps = 8;
    static constexpr int kMaxLocks = 4;
    static constexpr int kUpperRow = 8;
    static constexpr float kPi = 3.1415927f;
    // A lock entry the data did not give.
    static constexpr int kNotGiven = -2;
    enum State : int32_t { kWaiting = 0, kMoving = 1, kLockOpening = 2, kLockAnimation = 3, kFinalEffect = 4, kDone = 5 };
    enum Phase : int32_t { kUp = 0, kAlong = 1, kDown = 2 };

    struct Slot {
        qe::CSceneObject* object = nullptr;
        kw::core::CVector2 position;
        int cap = -1;
        bool fixed = false;
        qe::CSceneObject* marker = nullptr;
        int startCap = -1;
    };
    struct Lock {
        qe::CClipObject* clip = nullptr;
        qe::CClipObject* animation = nullptr;
        qe::CSceneObject* start = nullptr;
        std::array<int, 2> slots{kNotGiven, kNotGiven};
        std::array<int, 2> caps{kNotGiven, kNotGiven};
        bool opened = false;
    };
    // The fixed slot places (slots 1 to 8 above, 9 to 16 below).
    static const std::array<kw::core::CVector2, kMaxSlots> kSlotPositions;

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    qe::CSceneObject* GetTargetObject() override;
    void Skip() override;
    void Start(qe::CSceneView*) override {}
    void Stop() override {}
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override { m_SkipButton.Draw(renderer); }
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2& point) override;
    void Layout() override {}
    void Save(qe::CSaveWriter&) override {}
    bool Load(qe::CSaveReader&) override { return true; }

    int32_t GetState() const { return m_State; }
    int32_t GetPhase() const { return m_Phase; }
    bool IsReady() const { return m_Ready; }
    int GetSlotCount() const { return m_SlotCount; }
    int GetCapCount() const { return m_CapCount; }
    int GetLockCount() const { return m_LockCount; }
    const Slot& GetSlot(int i) const { return m_Slots[size_t(i)]; }
    const Lock& GetLock(int i) const { return m_Locks[size_t(i)]; }
    qe::CSceneObject* GetCap(int i) const { return m_Caps[size_t(i)]; }
    int GetSelected() const { return m_Selected; }
    float GetDuration() const { return m_Duration; }
    bool AreAllOpen() const { return m_AllOpen; }

private:
    void ReadArguments();
    void ReadLockEntry(std::string_view key, size_t prefixEnd, std::string_view value, bool slot);
    bool FindObjects();
    void Select(int slot);
    void ClearSelection();
    void StartMove(int from, int to);
    void UpdateMove(float dt);
    void EndPhase();
    void CheckLocks();
    void OpenLock(int lock);
    void EnterState(int32_t state, float duration);
    int HitSlot(const kw::core::CVector2& point) const;

    std::array<Slot, kMaxSlots> m_Slots;
    std::array<qe::CSceneObject*, kMaxCaps> m_Caps{};
    std::array<Lock, kMaxLocks> m_Locks;
    int m_SlotCount = 0, m_CapCount = 0, m_LockCount = 0;
    qe::CSceneObject* m_SelectionClip = nullptr;
    qe::CClipObject* m_FinalClip = nullptr;
    qe::CSceneObject* m_Hint = nullptr;
    kw::core::CFixedString m_HintName;
    int32_t m_LockOpenTime = 500, m_LockAnimTime = 1000, m_FinalEffectTime = 2000;
    int32_t m_BarHeight = 222, m_FromBarTime = 400, m_ToBarTime = 400, m_SelClipStartTime = 600;
    float m_BarSpeed = 0.4f;
    kw::core::CFixedString m_SelectSound{"minigame_parcel_select"}, m_MovingSound{"minigame_parcel_move"},
        m_CorrectSound{"minigame_parcel_true"};

    int m_Selected = -1;
    int m_MovingCap = -1;
    int m_MovingSoundHandle = -1;
    int32_t m_Phase = kUp;
    kw::core::CVector2 m_From, m_To, m_Target;
    int32_t m_State = kWaiting;
    float m_Timer = 0.0f, m_Duration = 0.0f;
    int m_OpeningLock = -1;
    bool m_AllOpen = false;
    // Every object and lock entry was found; without them only the skip
    // works.
    bool m_Ready = false;
    SkipButton m_SkipButton;
};

}  // namespace game
