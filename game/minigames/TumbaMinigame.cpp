/*
 * Turns linked rings in steps of one degree per update until they all stand at a full turn. Click
 * picks a ring, Update moves it and its partners through TurnStep until it settles, and the
 * waiting state then tests for the solution. Scene objects hold radians while the puzzle counts
 * degrees, so readings pass through Snap before exact comparisons. Solving and skipping both lead
 * to kHoming, where HomeStep brings the rings to 0 or 360 before Finish is called.
 */
#include "game/minigames/TumbaMinigame.h"

#include "core/Log.h"
#include "game/minigames/MinigameAudio.h"
#include "game/minigames/PuzzleSupport.h"
#include "quest/SaveStream.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <cmath>
#include <string>

namespace game {

namespace {

constexpr const char* kName = "minigame_tumba";
constexpr const char* kRecordName = "TumbaMinigame";
static_assert(CTumbaMinigame::kRecordSize == 116 && CTumbaMinigame::kRecordSize <= CMinigame::kMaxRecordSize);
constexpr int kSoundPeriod = 50;

struct RingData {
    int direction;
    int startAngle;
    int homeDirection;
};
constexpr RingData kRingData[CTumbaMinigame::kRings] = {{1, 144, -1}, {1, 288, 1}, {-1, 144, -1}, {1, 216, 1}};

void PlayTurnSound() { GetMinigameAudio().PlayInGroup("povorot", "sound"); }

// Exact comparison works because ReadDegrees snaps first; 0 and 360 are the same position reached
// from opposite directions.
bool IsHome(float degrees) { return degrees == 0.0f || degrees == 360.0f; }

}  // namespace

float CTumbaMinigame::ToDegrees(float radians) { return radians * 180.0f / kPuzzlePi; }
float CTumbaMinigame::ToRadians(float degrees) { return degrees * kPuzzlePi / 180.0f; }

float CTumbaMinigame::Snap(float degrees) {
    // Removes the rounding error of the trip through radians: 143.99 becomes 144. The limits are
    // strict, so exactly 71 or 73 stays as it is and a turning ring is not pulled back.
    for (int v = 0; v <= 360; v += 72)
        if (degrees > float(v) - 1.0f && degrees < float(v) + 1.0f) return float(v);
    return degrees;
}

float CTumbaMinigame::ReadDegrees(int ring) const {
    qe::CSceneObject* object = m_Turns[size_t(ring)].object;
    return object ? Snap(ToDegrees(object->GetAngle())) : float(m_Turns[size_t(ring)].rest);
}

void CTumbaMinigame::SetAngle(int ring, float degrees) {
    if (qe::CSceneObject* object = m_Turns[size_t(ring)].object) object->SetAngle(ToRadians(degrees));
}

void CTumbaMinigame::Init() {
    m_Turning = -1;
    qe::CScene* scene = GetScene();
    for (int i = 0; i < kRings; ++i) {
        std::string name = "oval" + std::to_string(i);
        qe::CSceneObject* object = scene ? scene->FindObject(name.c_str()) : nullptr;
        // Only the first missing ring is reported, yet the loop goes on so that all rings get
        // their rest angles.
        if (!object && !m_Inert) {
            ReportPuzzleData(kName, ("no object '" + name + "'").c_str());
            m_Inert = true;
        }
        Turn& turn = m_Turns[size_t(i)];
        turn = Turn{};
        turn.object = object;
        turn.direction = kRingData[i].direction;
        turn.rest = kRingData[i].startAngle;
        m_Homes[size_t(i)] = Home{};
        m_Homes[size_t(i)].object = object;
        m_Homes[size_t(i)].direction = kRingData[i].homeDirection;
        m_Hints[size_t(i)] = scene ? scene->FindObject(("hint" + std::to_string(i)).c_str()) : nullptr;
    }
    // Ring 1 drags ring 3 backwards; rings 2 and 3 drag ring 0 forwards. From the starting angles,
    // one click on ring 1, two on ring 2, three on ring 3 and three on ring 0 solve the puzzle, in
    // any order.
    m_Turns[1].partners = {{3, -1}};
    m_Turns[2].partners = {{0, 1}};
    m_Turns[3].partners = {{0, 1}};
    if (m_Inert) {
        // With the objects cleared, SetAngle does nothing and ReadDegrees falls back to the rest
        // angle.
        for (Turn& turn : m_Turns) turn.object = nullptr;
        return;
    }
    for (int i = 0; i < kRings; ++i) SetAngle(i, float(m_Turns[size_t(i)].rest));
}

bool CTumbaMinigame::Click(const kw::core::CVector2& point) {
    // Homing and finishing take no input: a click could reopen a solved puzzle.
    if (m_State == kHoming || m_State == kFinishing || IsFinished()) return false;
    if (m_Skip.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (m_Inert || m_State != kWaiting) return false;
    kw::core::CPoint at(point);
    for (int i = 0; i < kRings; ++i) {
        if (!m_Turns[size_t(i)].object->HitTest(at)) continue;
        m_Turns[size_t(i)].moving = true;
        m_Turning = i;
        m_State = kTurning;
        PlayTurnSound();
        return true;
    }
    return false;
}

bool CTumbaMinigame::Step(int ring, int direction) {
    Turn& turn = m_Turns[size_t(ring)];
    // The first step of a turn takes its start from the object; later steps count in whole
    // degrees, so no rounding error builds up.
    if (turn.working == -1) turn.working = int(std::lround(ReadDegrees(ring)));
    turn.working += direction;
    // The object gets the angle before it is wrapped: a turn from 288 ends with the object at 360
    // but working and rest at 0. Wrapping negatives also keeps a real angle from being mistaken
    // for the -1 that means resting.
    SetAngle(ring, float(turn.working));
    if (turn.working >= 361)
        turn.working -= 360;
    else if (turn.working < 0)
        turn.working += 360;
    else if (turn.working == 360)
        turn.working = 0;
    // Multiples of 72 are the resting places, so a ring starting on one needs 72 steps to reach
    // the next.
    if (turn.working % 72 != 0) return false;
    turn.rest = turn.working;
    turn.working = -1;
    turn.moving = false;
    return true;
}

void CTumbaMinigame::TurnStep(int ring) {
    Turn& turn = m_Turns[size_t(ring)];
    // Partners take their step in the same update as the ring; when all start on multiples of 72,
    // they settle together.
    for (const Partner& partner : turn.partners) Step(partner.ring, partner.direction);
    Step(ring, turn.direction);
}

void CTumbaMinigame::HomeStep(int ring) {
    Home& home = m_Homes[size_t(ring)];
    bool move = true;
    if (home.firstStep || home.angle == -1.0f) {
        home.firstStep = false;
        if (home.angle == -1.0f) home.angle = ReadDegrees(ring);
        // The nearer way home is taken: 72 goes down and 288 goes up, 36 steps each at 2 degrees.
        home.direction = home.angle < 180.0f ? -1 : 1;
        // 2 and 358 are the values Update sets after a solution. Here the ring goes the long way,
        // 2 up to 360 or 358 down to 0; the nearer way would end after one step. The first step
        // only shows the angle.
        if (home.angle == 2.0f) {
            home.direction = 1;
            move = false;
        } else if (home.angle == 358.0f) {
            home.direction = -1;
            move = false;
        }
    }
    if (move) home.angle += float(home.direction * 2);
    // Odd angles would step past the end, as 1 to -1; the clamp lands them exactly on 0 or 360,
    // which IsHome needs.
    home.angle = std::fmin(std::fmax(home.angle, 0.0f), 360.0f);
    SetAngle(ring, home.angle);
    if (IsHome(home.angle)) {
        home.active = false;
        home.angle = -1.0f;
    }
}

void CTumbaMinigame::Update() {
    if (IsFinished() || m_Inert) return;
    switch (m_State) {
        case kWaiting: {
            bool solved = true;
            for (int i = 0; i < kRings; ++i) solved = solved && IsHome(ReadDegrees(i));
            if (!solved) break;
            // Neighbouring rings make their last turn in opposite directions.
            for (int i = 0; i < kRings; ++i) m_Homes[size_t(i)].angle = i % 2 == 0 ? 2.0f : 358.0f;
            m_SoundFrames = 0;
            m_State = kHoming;
            break;
        }
        case kTurning:
            if (m_Turns[size_t(m_Turning)].moving) TurnStep(m_Turning);
            // Checked again after the step, so a ring that has just settled, or was stopped by
            // Load, returns the puzzle to kWaiting in this update.
            if (!m_Turns[size_t(m_Turning)].moving) {
                m_Turning = -1;
                m_State = kWaiting;
            }
            break;
        case kHoming: {
            // Plays on the first homing update and every 50th after it; the full turn of 180
            // updates plays it four times.
            if (m_SoundFrames++ % kSoundPeriod == 0) PlayTurnSound();
            bool any = false;
            for (int i = 0; i < kRings; ++i)
                if (m_Homes[size_t(i)].active) {
                    HomeStep(i);
                    any = any || m_Homes[size_t(i)].active;
                }
            if (!any) m_State = kFinishing;
            break;
        }
        default:
            Finish();
            break;
    }
}

qe::CSceneObject* CTumbaMinigame::GetHintObject(std::string_view) {
    if (m_Inert) return nullptr;
    int best = -1;
    float bestTurn = 0.0f;
    for (int i = 0; i < kRings; ++i) {
        float degrees = ReadDegrees(i);
        if (IsHome(degrees)) continue;
        // Degrees left in the ring's own direction, partners not considered. At the start the
        // rings have 216, 72, 144 and 144 left, so ring 1 is hinted.
        float remaining = m_Turns[size_t(i)].direction > 0 ? 360.0f - degrees : degrees;
        if (best < 0 || remaining < bestTurn) {
            best = i;
            bestTurn = remaining;
        }
    }
    return best < 0 ? nullptr : m_Hints[size_t(best)];
}

void CTumbaMinigame::Skip() {
    if (IsFinished() || m_State == kHoming || m_State == kFinishing) return;
    if (m_Inert) {
        // No rings to turn home.
        Finish();
        return;
    }
    // The homing angles are still -1 here, so HomeStep starts from where each ring stands, even in
    // the middle of a turn.
    m_SoundFrames = 0;
    m_State = kHoming;
}

void CTumbaMinigame::Draw(kw::graphics::CRenderer& renderer) { m_Skip.Draw(renderer); }

void CTumbaMinigame::Save(qe::CSaveWriter& writer) {
    writer.WriteName(kw::core::CFixedString(kRecordName));
    writer.WriteInt(kRecordTag);
    // rest changes only when a ring settles, so a save during a turn holds the angle from before
    // it.
    for (const Turn& turn : m_Turns) writer.WriteFloatBits(float(turn.rest));
}

bool CTumbaMinigame::Load(qe::CSaveReader& reader) {
    kw::core::CFixedString name;
    bool named = reader.ReadName(name);
    int32_t tag = reader.ReadInt();
    float angles[kRings];
    for (float& angle : angles) angle = reader.ReadFloat();
    if (!named || !reader.Ok() || name != kRecordName || tag != kRecordTag) return false;
    for (float angle : angles)
        if (!(angle >= 0.0f && angle <= 360.0f)) {
            kw::core::CLog::Instance().Print("game", kw::core::kLogError, "TumbaMinigame: a saved ring angle is not 0 to 360");
            return false;
        }
    for (int i = 0; i < kRings; ++i) {
        Turn& turn = m_Turns[size_t(i)];
        turn.rest = int(angles[i]);
        turn.working = -1;
        turn.moving = false;
        SetAngle(i, float(turn.rest));
    }
    return true;
}

}  // namespace game
