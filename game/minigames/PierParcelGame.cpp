/*
 * Runs a puzzle in which caps are moved between slots until the pairs named in the arguments open
 * their locks. Init reads the arguments, finds the scene objects and seats the caps in the upper
 * row. One click selects a cap and another on an empty slot starts a move of three legs, whose end
 * calls CheckLocks. An opened lock leads through timed states back to waiting, or to the final
 * effect and Finish. Moves and timed states share m_Timer and m_Duration, which works because
 * clicks start nothing unless the state is kWaiting.
 */
#include "game/minigames/PierParcelGame.h"

#include "core/Log.h"
#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "gui/CursorManager.h"
#include "quest/Command.h"
#include "quest/Scene.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace game {

using kw::core::CVector2;

// Indexed by slot number minus 1, so slot_01 lies at {161, 123} and slot_09 at {161, 309}. Caps
// and the selection clip are placed on these points, while clicks are tested against the slot
// objects themselves.
const std::array<CVector2, CPierParcelGame::kMaxSlots> CPierParcelGame::kSlotPositions = {{
    {161, 123}, {258, 123}, {359, 125}, {459, 123}, {562, 125}, {663, 125}, {762, 125}, {863, 125},
    {161, 309}, {258, 309}, {361, 309}, {459, 309}, {560, 309}, {661, 309}, {762, 309}, {863, 309},
}};

namespace {

// The format must take a string first; an int may follow it.
void Warn(const char* format, const std::string& a, int b = 0) {
    kw::core::CLog::Instance().Print("minigame", kw::core::kLogWarning, format, a.c_str(), b);
}

// Scene names carry two digits: 7 gives "07".
std::string TwoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

kw::core::CFixedString Name(std::string_view value) { return kw::core::CFixedString(std::string(value).c_str()); }

}  // namespace

// A lock's two slots, like its two caps, come as separate arguments under the same key, and the
// first free entry takes the value. For "slot_for_lock_2" with prefixEnd 14 the text left is "2",
// so lock index 1 is filled, and a value of 9 is stored as slot index 8.
void CPierParcelGame::ReadLockEntry(std::string_view key, size_t prefixEnd, std::string_view value, bool slot) {
    // The lock number follows the prefix; the value is 1-based.
    int lock = ParseInt(key.substr(prefixEnd)) - 1;
    // A key without a number after its prefix parses as 0 and is caught here as -1.
    if (lock < 0 || lock >= kMaxLocks) {
        Warn("pier parcel: argument '%s' names no lock 1 to 4; ignored", std::string(key));
        return;
    }
    std::array<int, 2>& entries = slot ? m_Locks[size_t(lock)].slots : m_Locks[size_t(lock)].caps;
    for (int& e : entries) {
        if (e != kNotGiven) continue;
        e = ParseInt(value) - 1;
        return;
    }
    Warn("pier parcel: argument '%s' is a third entry for lock %d; ignored", std::string(key), lock + 1);
}

// The lock keys are searched with find instead of KeyHas, because the position of the prefix also
// tells where the lock number starts: 14 or 13 characters further on.
void CPierParcelGame::ReadArguments() {
    ForEachArgument(*this, [this](std::string_view key, std::string_view value) {
        if (KeyHas(key, "slots_count")) m_SlotCount = ParseInt(value);
        else if (KeyHas(key, "caps_count")) m_CapCount = ParseInt(value);
        else if (KeyHas(key, "locks_count")) m_LockCount = ParseInt(value);
        else if (KeyHas(key, "hint_object")) m_HintName = Name(value);
        else if (KeyHas(key, "lock_open_time")) m_LockOpenTime = ParseInt(value);
        else if (KeyHas(key, "lock_anim_time")) m_LockAnimTime = ParseInt(value);
        else if (KeyHas(key, "final_effect_time")) m_FinalEffectTime = ParseInt(value);
        else if (KeyHas(key, "bar_height")) m_BarHeight = ParseInt(value);
        else if (KeyHas(key, "from_bar_time")) m_FromBarTime = ParseInt(value);
        else if (KeyHas(key, "to_bar_time")) m_ToBarTime = ParseInt(value);
        else if (KeyHas(key, "bar_moving_speed")) m_BarSpeed = ParseFloat(value);
        else if (KeyHas(key, "sel_clip_start_time")) m_SelClipStartTime = ParseInt(value);
        else if (KeyHas(key, "select_sound")) m_SelectSound = Name(value);
        else if (KeyHas(key, "moving_sound")) m_MovingSound = Name(value);
        else if (KeyHas(key, "correct_sound")) m_CorrectSound = Name(value);
        else if (size_t at = key.find("slot_for_lock_"); at != std::string_view::npos)
            ReadLockEntry(key, at + 14, value, true);
        else if (size_t at2 = key.find("cap_for_lock_"); at2 != std::string_view::npos)
            ReadLockEntry(key, at2 + 13, value, false);
    });
    // The counts bound loops over fixed arrays, so they must be limited before FindObjects runs.
    // Too large a count is cut with a warning, while -3 silently becomes 0.
    auto limit = [](int& count, int most, const char* what) {
        if (count > most) {
            Warn("pier parcel: %s above %d; the rest are ignored", what, most);
            count = most;
        }
        if (count < 0) count = 0;
    };
    limit(m_SlotCount, kMaxSlots, "slots_count");
    limit(m_CapCount, kMaxCaps, "caps_count");
    limit(m_LockCount, kMaxLocks, "locks_count");
}

// Stops at the first required object that is missing and reports it. The markers and the locks'
// start objects are optional and may stay null, so later code tests them before use.
bool CPierParcelGame::FindObjects() {
    qe::CScene* scene = GetScene();
    std::string sceneName = scene ? scene->GetName().c_str() : "";
    auto missing = [&](const std::string& name) {
        kw::core::ShowMessageBoxF("Error", "Pier parcel minigame: object '%s' is missing in scene '%s'.", name.c_str(),
                                  sceneName.c_str());
        return false;
    };
    if (!scene) return missing("slot_01");
    auto clip = [&](const std::string& name) -> qe::CClipObject* {
        auto [found, object] = scene->TryGetClip(name.c_str());
        return found ? object : nullptr;
    };
    for (int i = 0; i < m_SlotCount; ++i) {
        Slot& s = m_Slots[size_t(i)];
        std::string name = "slot_" + TwoDigits(i + 1);
        // Drops whatever an earlier Init left in the slot.
        s = Slot{};
        s.object = scene->FindObject(name.c_str());
        if (!s.object) return missing(name);
        s.position = kSlotPositions[size_t(i)];
        // Only slots past the upper row have a marker, and their numbering starts again at 1:
        // index kUpperRow looks for true_cap_01.
        if (i >= kUpperRow) s.marker = scene->FindObject(("true_cap_0" + std::to_string(i + 1 - kUpperRow)).c_str());
    }
    qe::CGroupObject* caps = nullptr;
    // The group is required only when there are caps; with none, caps stays null and the loop
    // below does not run.
    if (m_CapCount > 0) {
        auto [found, group] = scene->TryGetGroup("buttom_small");
        if (!found) return missing("buttom_small");
        caps = group;
    }
    for (int i = 0; i < m_CapCount; ++i) {
        std::string name = TwoDigits(i + 1);
        m_Caps[size_t(i)] = caps->FindChild(name.c_str());
        if (!m_Caps[size_t(i)]) return missing("buttom_small/" + name);
    }
    m_SelectionClip = scene->FindObject("selection_clip");
    if (!m_SelectionClip) return missing("selection_clip");
    m_FinalClip = clip("final_clip_cogwheels");
    if (!m_FinalClip) return missing("final_clip_cogwheels");
    for (int k = 0; k < m_LockCount; ++k) {
        Lock& lock = m_Locks[size_t(k)];
        std::string n = TwoDigits(k + 1);
        lock.clip = clip("lock_" + n);
        if (!lock.clip) return missing("lock_" + n);
        lock.animation = clip("anim_" + n);
        if (!lock.animation) return missing("anim_" + n);
        lock.start = scene->FindObject(("anim_" + n + "_start").c_str());
        // Both slots and both caps, each on the board.
        for (int j = 0; j < 2; ++j) {
            // CheckLocks and OpenLock index m_Slots with these entries unchecked, so a bad one has
            // to stop the set-up here. The entries count from 0, the message from 1.
            if (lock.slots[size_t(j)] < 0 || lock.slots[size_t(j)] >= m_SlotCount || lock.caps[size_t(j)] < 0 ||
                lock.caps[size_t(j)] >= m_CapCount) {
                kw::core::ShowMessageBoxF("Error", "Pier parcel minigame: lock %d needs two slots of 1 to %d and two caps of 1 to %d.",
                                          k + 1, m_SlotCount, m_CapCount);
                return false;
            }
        }
    }
    return true;
}

// The arguments come first because FindObjects needs the counts and lock entries. m_Ready turns
// true only at the very end, so after a failure Update does nothing and Click knows only the skip
// button.
void CPierParcelGame::Init() {
    ReadArguments();
    m_Ready = false;
    if (!FindObjects()) return;
    if (qe::CScene* scene = GetScene(); scene && m_HintName.c_str()[0]) m_Hint = scene->FindObject(m_HintName.c_str());
    // Markers stay hidden until OpenLock reveals them.
    for (int i = kUpperRow; i < m_SlotCount; ++i)
        if (m_Slots[size_t(i)].marker) m_Slots[size_t(i)].marker->AddFlags(qe::CSceneObject::kHidden);
    // Caps are seated in number order, each in the nearest upper slot still free, so an earlier
    // cap can push a later one to its second choice.
    for (int c = 0; c < m_CapCount; ++c) {
        qe::CSceneObject* cap = m_Caps[size_t(c)];
        CVector2 at = cap->GetPos();
        int best = -1;
        float bestDistance = 0.0f;
        for (int i = 0; i < kUpperRow && i < m_SlotCount; ++i) {
            if (m_Slots[size_t(i)].cap >= 0) continue;
            // Squared distances are enough for comparing. A cap at {250, 130} is 64 + 49 = 113
            // from slot_02 and 7921 + 49 = 7970 from slot_01, so it takes slot_02, or slot_01 if
            // slot_02 is already filled. On a tie the lower slot number wins.
            CVector2 d = m_Slots[size_t(i)].position - at;
            float distance = d.X * d.X + d.Y * d.Y;
            if (best < 0 || distance < bestDistance) best = i, bestDistance = distance;
        }
        if (best < 0) {
            Warn("pier parcel: cap '%s' finds no free slot in the upper row; it stays where it is", TwoDigits(c + 1));
            // No slot refers to this cap, so clicks cannot select it.
            continue;
        }
        Slot& s = m_Slots[size_t(best)];
        s.cap = s.startCap = c;
        cap->SetPos(s.position.X, s.position.Y);
    }
    m_SelectionClip->AddFlags(qe::CSceneObject::kHidden);
    for (int k = 0; k < m_LockCount; ++k) {
        Lock& lock = m_Locks[size_t(k)];
        lock.opened = false;
        // Both clips wait at position 0: OpenLock plays the first, Update the second.
        for (qe::CClipObject* c : {lock.clip, lock.animation}) {
            c->SeekTo(0);
            c->Stop();
        }
        if (lock.start) lock.start->RemoveFlags(qe::CSceneObject::kHidden);
    }
    m_FinalClip->SeekTo(0);
    m_FinalClip->Stop();
    m_Ready = true;
}

// Returns the slot index, or -1 for a miss. Where slot objects overlap, the lower number wins.
int CPierParcelGame::HitSlot(const CVector2& point) const {
    kw::core::CPoint at(point);
    for (int i = 0; i < m_SlotCount; ++i)
        if (m_Slots[size_t(i)].object->HitTest(at)) return i;
    return -1;
}

// Only the skip button reports the click as taken; a click on the board does its work and still
// returns false.
bool CPierParcelGame::Click(const CVector2& point) {
    if (IsFinished() || m_State != kWaiting) return false;
    if (m_SkipButton.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (!m_Ready) return false;
    int i = HitSlot(point);
    if (i < 0) return false;
    const Slot& s = m_Slots[size_t(i)];
    // An empty slot receives the selected cap. A filled one becomes the new selection, unless an
    // opened lock has fixed it.
    if (s.cap < 0 && m_Selected >= 0) StartMove(m_Selected, i);
    else if (s.cap >= 0 && !s.fixed) Select(i);
    return false;
}

bool CPierParcelGame::MouseMove(const CVector2& point) {
    if (IsFinished() || m_State != kWaiting || !m_Ready) return false;
    int i = HitSlot(point);
    if (i < 0) return false;
    const Slot& s = m_Slots[size_t(i)];
    // Repeats the two conditions under which Click acts on a slot; change them together, or the
    // cursor will promise clicks that do nothing.
    if ((s.cap >= 0 && !s.fixed) || (s.cap < 0 && m_Selected >= 0)) {
        kw::gui::CCursorManager::Instance().SetCursor(101);
        return true;
    }
    return false;
}

void CPierParcelGame::ClearSelection() {
    if (m_Selected < 0) return;
    m_SelectionClip->AddFlags(qe::CSceneObject::kHidden);
    m_Selected = -1;
}

// Selecting the slot that is already selected restarts its clip and plays the sound again.
void CPierParcelGame::Select(int i) {
    ClearSelection();
    const Slot& s = m_Slots[size_t(i)];
    if (s.cap < 0) return;
    m_SelectionClip->RemoveFlags(qe::CSceneObject::kHidden);
    m_SelectionClip->SetPos(s.position.X, s.position.Y);
    // The type check makes the cast valid; a selection object of another kind is simply shown.
    if (m_SelectionClip->GetType() == qe::kind::kClip) static_cast<qe::CClipObject*>(m_SelectionClip)->SeekTo(m_SelClipStartTime);
    m_Selected = i;
    GetMinigameAudio().Play(m_SelectSound.c_str());
}

// The slots change hands at once, before the cap travels, so the board already describes the end
// of the move. The from slot must hold a cap, as its number indexes m_Caps; Select guarantees this
// by refusing empty slots.
void CPierParcelGame::StartMove(int from, int to) {
    int cap = m_Slots[size_t(from)].cap;
    m_Slots[size_t(from)].cap = -1;
    m_Slots[size_t(to)].cap = cap;
    ClearSelection();
    // Repeat -1 loops the sound until EndPhase stops it after the last leg. A loop still playing
    // is kept instead of started twice.
    if (m_MovingSoundHandle < 0 || !GetMinigameAudio().IsPlaying(m_MovingSoundHandle))
        m_MovingSoundHandle = GetMinigameAudio().Play(m_MovingSound.c_str(), -1);
    m_Phase = kUp;
    m_State = kMoving;
    m_MovingCap = cap;
    m_From = m_Caps[size_t(cap)]->GetPos();
    m_To = {m_From.X, float(m_BarHeight)};
    // m_To is only the end of the current leg, so the final destination is kept apart for the
    // later ones.
    m_Target = m_Slots[size_t(to)].position;
    m_Timer = 0.0f;
    m_Duration = float(m_ToBarTime);
}

// Steps through the legs of a move: up to the bar, along it, down to the slot, then back to
// waiting.
void CPierParcelGame::EndPhase() {
    m_Timer = 0.0f;
    if (m_Phase == kUp) {
        m_From = m_To;
        m_To = {m_Target.X, float(m_BarHeight)};
        // A speed of 0 or less (or not a number) crosses at once.
        m_Duration = m_BarSpeed > 0.0f ? std::fabs(m_From.X - m_Target.X) / m_BarSpeed : 0.0f;
        m_Phase = kAlong;
        // A crossing this short is skipped. From X 161 to 258 at speed 0.5 it lasts 97 / 0.5 = 194
        // and runs; between slot_01 and slot_09 it lasts 0. m_Phase is already kAlong, so the
        // nested call goes on to the down leg.
        if (m_Duration <= 5.0f) EndPhase();
        return;
    }
    if (m_Phase == kAlong) {
        m_From = m_To;
        m_To = m_Target;
        m_Duration = float(m_FromBarTime);
        m_Phase = kDown;
        return;
    }
    m_MovingCap = -1;
    m_State = kWaiting;
    GetMinigameAudio().Stop(m_MovingSoundHandle, 500);
    m_MovingSoundHandle = -1;
    // Has to be last: an opening lock sets its own state, which a later kWaiting would overwrite.
    CheckLocks();
}

void CPierParcelGame::UpdateMove(float dt) {
    // Clamping makes the last step land on m_To; time left over is not carried into the next leg.
    m_Timer = std::min(m_Timer + dt, m_Duration);
    float f = m_Duration > 0.0f ? m_Timer / m_Duration : 1.0f;
    // A half cosine softens the start of the up leg and the end of the down leg; the rest is
    // linear. Going up, f = 0.25 becomes (1 - cos 45°) / 2 = 0.146, while 0.75 stays 0.75. Both
    // curves meet at 0.5, so the change between them hardly shows.
    float eased = (1.0f - std::cos(f * kPi)) / 2.0f;
    if ((m_Phase == kUp && f < 0.505f) || (m_Phase == kDown && f > 0.495f)) f = eased;
    CVector2 at = m_From + (m_To - m_From) * f;
    if (m_MovingCap >= 0) m_Caps[size_t(m_MovingCap)]->SetPos(at.X, at.Y);
    // Follows SetPos because EndPhase replaces m_From and m_To.
    if (m_Timer >= m_Duration) EndPhase();
}

void CPierParcelGame::CheckLocks() {
    for (int k = 0; k < m_LockCount; ++k) {
        const Lock& lock = m_Locks[size_t(k)];
        if (lock.opened) continue;
        // Either cap of the pair fits either slot: with caps 2 and 5, the slots may hold 2 and 5
        // or 5 and 2.
        auto holds = [&](int slot) {
            int cap = m_Slots[size_t(slot)].cap;
            return cap >= 0 && (cap == lock.caps[0] || cap == lock.caps[1]);
        };
        if (holds(lock.slots[0]) && holds(lock.slots[1])) OpenLock(k);
    }
    bool all = true;
    for (int k = 0; k < m_LockCount; ++k) all = all && m_Locks[size_t(k)].opened;
    // Only noted here. Update acts on it once the lock's own animation has run, so the final clip
    // does not start early.
    if (all) m_AllOpen = true;
}

void CPierParcelGame::OpenLock(int k) {
    Lock& lock = m_Locks[size_t(k)];
    lock.opened = true;
    for (int slot : lock.slots) {
        Slot& s = m_Slots[size_t(slot)];
        // Click refuses fixed slots, so the caps that opened the lock stay where they are.
        s.fixed = true;
        if (!s.marker) continue;
        s.marker->RemoveFlags(qe::CSceneObject::kHidden);
        if (s.marker->GetType() == qe::kind::kClip) {
            auto* clip = static_cast<qe::CClipObject*>(s.marker);
            clip->SeekTo(0);
            clip->Play();
        }
    }
    GetMinigameAudio().Play(m_CorrectSound.c_str());
    // Tells Update which lock's animation to play when the opening time is over.
    m_OpeningLock = k;
    EnterState(kLockOpening, float(m_LockOpenTime));
    lock.clip->SeekTo(0);
    lock.clip->Play();
}

// Restarts the shared timer, so it must not be called while a move is still using it.
void CPierParcelGame::EnterState(int32_t state, float duration) {
    m_State = state;
    m_Timer = 0.0f;
    m_Duration = duration;
}

void CPierParcelGame::Update() {
    if (IsFinished() || !m_Ready) return;
    float dt = float(qe::scripts::GetCommandFrameDelta());
    if (m_State == kMoving) {
        UpdateMove(dt);
        return;
    }
    // Treats the timed states as one numeric range, so a new timed state needs a value inside it
    // to be advanced here.
    if (m_State < kLockOpening || m_State > kFinalEffect) return;
    m_Timer += dt;
    // The timer must exceed the duration: with 1000, a timer of exactly 1000 still waits. A
    // duration of 0 ends at the next update whose frame delta is above 0.
    if (!(m_Timer > m_Duration)) return;
    m_Timer = m_Duration;
    if (m_State == kLockOpening) {
        Lock& lock = m_Locks[size_t(m_OpeningLock)];
        EnterState(kLockAnimation, float(m_LockAnimTime));
        lock.animation->RemoveFlags(qe::CSceneObject::kHidden);
        // The start object gives way to the animation within the same update.
        if (lock.start) lock.start->AddFlags(qe::CSceneObject::kHidden);
        lock.animation->SeekTo(0);
        lock.animation->Play();
        m_OpeningLock = -1;
    } else if (m_State == kLockAnimation) {
        if (m_AllOpen) {
            m_FinalClip->SeekTo(0);
            m_FinalClip->Play();
            EnterState(kFinalEffect, float(m_FinalEffectTime));
        } else {
            // Locks remain closed, so the board accepts clicks again.
            EnterState(kWaiting, 0.0f);
        }
    } else {
        Finish();
        m_State = kDone;
    }
}

// Returns the object named by hint_object whatever item is asked for, and null once the puzzle is
// finished.
qe::CSceneObject* CPierParcelGame::GetHintObject(std::string_view) { return IsFinished() ? nullptr : m_Hint; }
qe::CSceneObject* CPierParcelGame::GetTargetObject() { return IsFinished() ? nullptr : m_Hint; }

// Does not ask for m_Ready, so a board whose objects were not found can still be skipped.
void CPierParcelGame::Skip() {
    if (!IsFinished()) Finish();
}

}  // namespace game
