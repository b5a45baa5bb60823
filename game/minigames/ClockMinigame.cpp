/*
 * Turns two clock hands by animated steps until they reach a winning position. Click picks a
 * direction and starts a move, Update advances both hands until each has landed, and only then are
 * the angles tested. Angles live in the scene objects as radians and are never wrapped at a full
 * turn, so they also record how far the hands have been turned. Saving stores just these two
 * angles.
 */
#include "game/minigames/ClockMinigame.h"

#include "core/Log.h"
#include "game/minigames/MinigameAudio.h"
#include "quest/SaveStream.h"
#include "quest/Scene.h"

#include <cmath>

namespace game {

namespace {
const char* const kRecordName = "ClockMinigame";
// The name record, the version and two angles.
static_assert(CClockMinigame::kRecordSize == 96 + 4 + 2 * 4);
// The record must fit the limit that the base class sets for minigame records.
static_assert(CClockMinigame::kRecordSize <= CMinigame::kMaxRecordSize);
}  // namespace

float CClockMinigame::ToDegrees(float radians) { return radians * 180.0f / kPi; }
float CClockMinigame::ToRadians(float degrees) { return degrees * kPi / 180.0f; }

float CClockMinigame::SnapReading(float degrees) {
    for (int k = 0; k < 3000; ++k) {
        float mark = 2.5f * float(k);
        if (degrees > mark - 0.3f && degrees < mark + 0.9f) return mark;
    }
    return degrees;
}

float CClockMinigame::SnapToThirty(float degrees) {
    for (int k = 0; k < 12; ++k) {
        float mark = 30.0f * float(k);
        if (degrees > mark - 0.34f && degrees < mark + 0.34f) return mark;
    }
    return degrees;
}

float CClockMinigame::ReadDegrees(const qe::CSceneObject* object) {
    return object ? SnapReading(ToDegrees(object->GetAngle())) : 0.0f;
}

void CClockMinigame::Init() {
    m_Ready = false;
    qe::CScene* scene = GetScene();
    const char* names[] = {"right", "left", "hour", "minute"};
    qe::CSceneObject* found[4] = {};
    // All four objects are looked up before any member is set, so a missing one leaves the clock
    // not ready.
    for (int i = 0; i < 4; ++i) {
        found[i] = scene ? scene->FindObject(names[i]) : nullptr;
        if (!found[i]) {
            kw::core::ShowMessageBoxF("Error", "Clock minigame: object '%s' is missing in scene '%s'.", names[i],
                                      scene ? scene->GetName().c_str() : "");
            return;
        }
    }
    m_Right = found[0];
    m_Left = found[1];
    m_Hour.object = found[2];
    m_Minute.object = found[3];
    m_Hour.step = 2.5f;
    m_Minute.step = 30.0f;
    m_Hour.object->SetAngle(ToRadians(60.0f));
    m_Minute.object->SetAngle(ToRadians(0.0f));
    for (Hand* h : {&m_Hour, &m_Minute}) {
        h->start = ReadDegrees(h->object);
        h->current = 0.0f;
        h->moving = false;
        h->idle = true;
    }
    m_State = kWaiting;
    m_Direction = 0;
    m_Hint = m_Right;
    m_Ready = true;
}

bool CClockMinigame::Click(const kw::core::CVector2& point) {
    if (!m_View || !m_Ready) return false;
    kw::core::CPoint at(point - kw::core::CVector2(256.0f, 103.0f));
    // Turning, solved or finishing: swallowed, so a finished clock stays set.
    if (m_State != kWaiting || IsFinished()) return true;
    bool hit = false;
    // Both areas are tested; should they overlap, left has the last word on the direction.
    if (m_Right->HitTest(at)) {
        GetMinigameAudio().PlayInGroup("click", "sound");
        m_Right->SetFadeState(0.0f);
        m_Direction = 1;
        hit = true;
    }
    if (m_Left->HitTest(at)) {
        GetMinigameAudio().PlayInGroup("click", "sound");
        m_Left->SetFadeState(0.0f);
        m_Direction = -1;
        hit = true;
    }
    if (!hit) return false;
    m_Hour.moving = m_Minute.moving = true;
    m_State = kTurning;
    return true;
}

// One frame of a move. From 0 with step 30 to the right, the minute hand gains 1 degree a call;
// after 30 calls it stands at 30, and the next call finds the target reached and lands it.
void CClockMinigame::StepHand(Hand& hand) {
    if (hand.idle) {
        // Starting from the snapped angle keeps rounding errors of earlier moves from adding up
        // where the reading snaps.
        hand.current = hand.start = ReadDegrees(hand.object);
        hand.moving = true;
        hand.idle = false;
    }
    float d = float(m_Direction);
    float target = hand.start + d * hand.step;
    if ((m_Direction == 1 && target <= hand.current) || (m_Direction == -1 && hand.current <= target)) {
        hand.start = SnapToThirty(hand.current);
        hand.current = 0.0f;
        hand.idle = true;
        hand.object->SetAngle(ToRadians(hand.start));
        hand.moving = false;
        return;
    }
    hand.current += hand.step / 30.0f * d;
    hand.object->SetAngle(ToRadians(hand.current));
}

// Starting at 60 and 0 degrees, 17 right presses give 102.5 and 510 and set the clock; 16 give 100
// and 480, which do not. To the left, 127 presses give nominally -257.5 and -3810.
bool CClockMinigame::IsSet() const {
    float hour = ReadDegrees(m_Hour.object), minute = ReadDegrees(m_Minute.object);
    return (hour > 100.0f && minute > 500.0f) || (hour > -270.0f && minute < -3805.0f);
}

void CClockMinigame::Update() {
    if (IsFinished() || !m_Ready) return;
    switch (m_State) {
    case kWaiting:
        if (IsSet()) m_State = kSolved;
        // The pressed button was faded out by Click and comes back here, once the move is over.
        m_Left->SetFadeState(100.0f);
        m_Right->SetFadeState(100.0f);
        break;
    case kTurning:
        if (m_Direction == 0) break;
        for (Hand* h : {&m_Hour, &m_Minute})
            if (h->moving) StepHand(*h);
        if (!m_Hour.moving && !m_Minute.moving) {
            m_Direction = 0;
            // From 60 degrees the hint changes to the left button after 59 left presses, at -87.5.
            m_Hint = ReadDegrees(m_Hour.object) < -85.0f ? m_Left : m_Right;
            m_State = kWaiting;
        }
        break;
    case kSolved:
        m_State = kFinishing;
        break;
    case kFinishing:
        Finish();
        break;
    default:
        break;
    }
}

void CClockMinigame::Skip() { Finish(); }

void CClockMinigame::Save(qe::CSaveWriter& writer) {
    writer.WriteName(kw::core::CFixedString(kRecordName));
    writer.WriteInt(kRecordVersion);
    writer.WriteFloatBits(m_Hour.object ? m_Hour.object->GetAngle() : 0.0f);
    writer.WriteFloatBits(m_Minute.object ? m_Minute.object->GetAngle() : 0.0f);
}

// Both angles are read and checked before either hand is touched, so a refused record changes
// nothing. The next move takes its start from the loaded angles.
bool CClockMinigame::Load(qe::CSaveReader& reader) {
    kw::core::CFixedString name;
    if (!reader.ReadName(name) || name != kRecordName) return false;
    if (reader.ReadInt() != kRecordVersion) return false;
    float hour = reader.ReadFloat(), minute = reader.ReadFloat();
    // A hand at no number could never finish a move.
    if (!reader.Ok() || !std::isfinite(hour) || !std::isfinite(minute)) return false;
    if (m_Hour.object) m_Hour.object->SetAngle(hour);
    if (m_Minute.object) m_Minute.object->SetAngle(minute);
    return true;
}

}  // namespace game
