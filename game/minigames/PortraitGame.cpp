/*
 * Runs the puzzle as a small state machine shared by the input, update and save methods. Init must
 * bind the scene objects and set m_Ready before play can start; until then Click offers just the
 * skip button. Click picks a piece up, MouseMove carries it, and a good drop starts a shine that
 * Update times before play goes on. m_Carried names the piece in hand and, during a shine, the
 * piece lighting up. m_Placed keeps the order of placing, which Draw follows from back to front.
 */
#include "game/minigames/PortraitGame.h"

#include "core/Log.h"
#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "quest/Command.h"
#include "quest/SaveStream.h"
#include "quest/Scene.h"

#include <cmath>
#include <string>

namespace game {

using kw::core::CVector2;

// Entry i is the place of group fragment_i, so this order must match the group names in the scene.
const std::array<kw::core::CPoint, CPortraitGame::kFragments> CPortraitGame::kPlaces = {{
    {351, 538}, {346, 279}, {471, 236}, {522, 368}, {649, 278}, {536, 539}, {671, 519},
}};

namespace {
const char* const kRecordName = "PortraitMinigame";
// The name record, the version and per fragment its flag, place and angle.
static_assert(CPortraitGame::kRecordSize == 96 + 4 + CPortraitGame::kFragments * 16);
static_assert(CPortraitGame::kRecordSize <= CMinigame::kMaxRecordSize);

float Distance(const CVector2& a, const CVector2& b) {
    CVector2 d = a - b;
    return std::sqrt(d.X * d.X + d.Y * d.Y);
}
}  // namespace

// The finite check comes first because taking a turn from infinity changes nothing and the loop
// would never end. Large angles go through fmod to keep the loops short. For example 6.1 radians
// becomes about -0.183, or -10.5 degrees.
float CPortraitGame::NormalisedDegrees(float radians) {
    float a = radians;
    if (!std::isfinite(a)) return a;
    if (std::fabs(a) > 1000.0f) a = std::fmod(a, kTwoPi);
    while (a > kPi) a -= kTwoPi;
    while (a <= -kPi) a += kTwoPi;
    return a * 180.0f / kPi;
}

// An absent duration stays at zero, which ends that shine at its first update. The warning names
// one key even when both are absent.
void CPortraitGame::ReadArguments() {
    bool shine = false, finalShine = false;
    // Keys match only when equal to the parameter name.
    ForEachArgument(*this, [&](std::string_view key, std::string_view value) {
        if (key == "shine_duration") m_ShineDuration = ParseFloat(value), shine = true;
        else if (key == "final_shine_duration") m_FinalShineDuration = ParseFloat(value), finalShine = true;
        else if (key == "piece_sound") m_PieceSound = kw::core::CFixedString(std::string(value).c_str());
        else if (key == "shine_sound") m_ShineSound = kw::core::CFixedString(std::string(value).c_str());
    });
    if (!shine || !finalShine)
        kw::core::CLog::Instance().Print("minigame", kw::core::kLogWarning,
                                         "portrait: no %s; that shine is skipped",
                                         !shine ? "shine_duration" : "final_shine_duration");
}

// Each early return leaves m_Ready false, so half-filled fragments are never moved or drawn.
void CPortraitGame::Init() {
    m_PlacedCount = 0;
    m_Ready = false;
    qe::CScene* scene = GetScene();
    std::string sceneName = scene ? scene->GetName().c_str() : "";
    auto missing = [&](const std::string& name) {
        kw::core::ShowMessageBoxF("Error", "Portrait minigame: object '%s' is missing in scene '%s'.", name.c_str(),
                                  sceneName.c_str());
    };
    ReadArguments();
    m_Quit = scene ? scene->FindObject("quit_b") : nullptr;
    m_Help = scene ? scene->FindObject("help_b") : nullptr;
    // With no scene m_Quit is null, so this return also keeps the null scene from being used
    // below.
    if (!m_Quit) return missing("quit_b");
    if (!m_Help) return missing("help_b");
    for (int i = 0; i < kFragments; ++i) {
        std::string name = "fragment_" + std::to_string(i);
        auto [found, group] = scene->TryGetGroup(name.c_str());
        if (!found) return missing(name);
        Fragment& f = m_Fragments[size_t(i)];
        f.piece = group->FindChild("object");
        f.effect = group->FindChild("effect");
        if (!f.piece) return missing(name + "/object");
        if (!f.effect) return missing(name + "/effect");
        // Faded out before it is unhidden, so the shine cannot show before it starts.
        f.effect->SetFadeState(0.0f);
        f.effect->RemoveFlags(qe::CSceneObject::kHidden);
        f.free = true;
    }
    m_Carried = -1;
    m_Timer = 0.0f;
    m_State = kPlaying;
    m_Hint = m_Fragments[0].piece;
    m_Ready = true;
}

int CPortraitGame::FirstFree() const {
    for (int i = 0; i < kFragments; ++i)
        if (m_Fragments[size_t(i)].free) return i;
    return -1;
}

void CPortraitGame::UpdateHint() {
    int first = FirstFree();
    if (first >= 0) m_Hint = m_Fragments[size_t(first)].piece;
}

bool CPortraitGame::Click(const CVector2& point) {
    // Shines and finishing block input, the skip button included, so m_Carried and m_Timer stay as
    // Update needs them.
    if (IsFinished() || m_State == kShine || m_State == kFinalShine || m_State == kFinishing) return false;
    if (m_SkipButton.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (!m_Ready) return false;
    if (m_Carried < 0) {
        int nearest = -1;
        float best = 0.0f;
        for (int i = 0; i < kFragments; ++i) {
            const Fragment& f = m_Fragments[size_t(i)];
            if (!f.free) continue;
            float d = Distance(f.piece->GetPos(), point);
            // On equal distances the lower index wins. With nothing in reach nearest stays -1,
            // which m_Carried takes as an empty hand.
            if (d < kReach && (nearest < 0 || d < best)) nearest = i, best = d;
        }
        GetMinigameAudio().Play(m_PieceSound.c_str());
        m_Carried = nearest;
        return nearest >= 0;
    }
    m_State = kPlaying;
    Fragment& f = m_Fragments[size_t(m_Carried)];
    CVector2 place(kPlaces[size_t(m_Carried)]);
    float d = Distance(f.piece->GetPos(), place);
    float a = NormalisedDegrees(f.piece->GetAngle());
    // Upright within 25 degrees either way.
    if (d < kSnapDistance && std::fabs(a) <= kSnapAngle) {
        GetMinigameAudio().Play(m_ShineSound.c_str());
        f.piece->SetPos(place.X, place.Y);
        f.effect->SetPos(place.X, place.Y);
        f.piece->SetAngle(0.0f);
        f.effect->SetAngle(0.0f);
        f.free = false;
        // m_Carried is kept after the snap because Update needs it to find the effect to light; it
        // is cleared when the shine ends.
        m_Placed[size_t(m_PlacedCount++)] = m_Carried;
        m_State = kShine;
        UpdateHint();
        // The last piece skips its own shine and goes straight to the common one.
        if (FirstFree() < 0) m_State = kFinalShine;
        m_Timer = 0.0f;
        return true;
    }
    GetMinigameAudio().Play(m_PieceSound.c_str());
    m_Carried = -1;
    return true;
}

bool CPortraitGame::MouseMove(const CVector2& point) {
    if (m_State == kShine || m_State == kFinalShine || m_Carried < 0 || IsFinished()) return false;
    m_Fragments[size_t(m_Carried)].piece->SetPos(point.X, point.Y);
    return true;
}

// One full sine wave, shifted by a quarter turn to begin at its low point: 0 at the start, 0.5 at
// a quarter, 1 at half the duration and 0 again at the end. A duration of zero or less gives 0 and
// avoids the division.
float CPortraitGame::ShineAlpha(float timer, float duration) {
    if (!(duration > 0.0f)) return 0.0f;
    return (std::sin((timer / duration - 0.25f) * kTwoPi) + 1.0f) / 2.0f;
}

void CPortraitGame::Update() {
    if (IsFinished() || !m_Ready) return;
    float dt = float(qe::scripts::GetCommandFrameDelta());
    switch (m_State) {
    case kShine: {
        m_Timer += dt;
        qe::CSceneObject* effect = m_Carried >= 0 ? m_Fragments[size_t(m_Carried)].effect : nullptr;
        if (effect) effect->SetFadeState(ShineAlpha(m_Timer, m_ShineDuration));
        if (m_Timer >= m_ShineDuration) {
            m_Timer = 0.0f;
            // The timer can overshoot the duration, where the wave is rising again, so the fade is
            // set to 0 outright.
            if (effect) effect->SetFadeState(0.0f);
            m_Carried = -1;
            m_State = kPlaying;
        }
        break;
    }
    case kFinalShine:
        m_Timer += dt;
        for (Fragment& f : m_Fragments) f.effect->SetFadeState(ShineAlpha(m_Timer, m_FinalShineDuration));
        if (m_Timer >= m_FinalShineDuration) {
            m_Timer = 0.0f;
            m_Carried = -1;
            m_State = kFinishing;
        }
        break;
    case kFinishing:
        Finish();
        break;
    default:
        break;
    }
}

void CPortraitGame::Draw(kw::graphics::CRenderer& renderer) {
    if (m_Ready) {
        if (m_PlacedCount == kFragments) {
            for (Fragment& f : m_Fragments) {
                f.piece->DrawModulated(renderer);
                f.effect->DrawModulated(renderer);
            }
        } else {
            for (int i = 0; i < m_PlacedCount; ++i) m_Fragments[size_t(m_Placed[size_t(i)])].piece->DrawModulated(renderer);
            for (int i = 0; i < kFragments; ++i)
                if (m_Fragments[size_t(i)].free && i != m_Carried) m_Fragments[size_t(i)].piece->DrawModulated(renderer);
            // During a shine this piece is also in m_Placed; it is drawn again here, on top and
            // with its effect.
            if (m_Carried >= 0) {
                m_Fragments[size_t(m_Carried)].piece->DrawModulated(renderer);
                m_Fragments[size_t(m_Carried)].effect->DrawModulated(renderer);
            }
        }
    }
    m_SkipButton.Draw(renderer);
    if (m_Quit) m_Quit->DrawModulated(renderer);
    if (m_Help) m_Help->DrawModulated(renderer);
}

void CPortraitGame::Skip() {
    for (Fragment& f : m_Fragments)
        if (f.effect) f.effect->SetFadeState(0.0f);
    if (!IsFinished()) Finish();
}

// Writes the fields in the order Load reads them. A missing piece still writes zeros, so the
// record keeps its length. A carried piece is saved as free at its current spot, but not the fact
// that it was carried.
void CPortraitGame::Save(qe::CSaveWriter& writer) {
    writer.WriteName(kw::core::CFixedString(kRecordName));
    writer.WriteInt(kRecordVersion);
    for (const Fragment& f : m_Fragments) {
        CVector2 at = f.piece ? f.piece->GetPos() : CVector2();
        writer.WriteBool(f.free);
        writer.WriteFloatBits(at.X);
        writer.WriteFloatBits(at.Y);
        writer.WriteFloatBits(f.piece ? f.piece->GetAngle() : 0.0f);
    }
}

// Reads the whole record into a local array before touching the fragments, so a bad or short
// record leaves the puzzle as it was.
bool CPortraitGame::Load(qe::CSaveReader& reader) {
    kw::core::CFixedString name;
    if (!reader.ReadName(name) || name != kRecordName) return false;
    if (reader.ReadInt() != kRecordVersion) return false;
    struct Saved {
        bool free;
        float x, y, angle;
    };
    std::array<Saved, kFragments> saved{};
    for (Saved& s : saved) {
        s.free = reader.ReadBool();
        s.x = reader.ReadFloat();
        s.y = reader.ReadFloat();
        s.angle = reader.ReadFloat();
    }
    if (!reader.Ok()) return false;
    // A piece at an angle of no number could never be placed.
    for (const Saved& s : saved)
        if (!std::isfinite(s.angle)) return false;
    // The record is read in full by now, even when there is nothing to restore it into.
    if (!m_Ready) return true;
    m_PlacedCount = 0;
    for (int i = 0; i < kFragments; ++i) {
        Fragment& f = m_Fragments[size_t(i)];
        const Saved& s = saved[size_t(i)];
        f.free = s.free;
        // Positions lose their fraction, so 351.7 comes back as 351.
        float x = float(kw::core::TruncateToInt(s.x)), y = float(kw::core::TruncateToInt(s.y));
        f.piece->SetPos(x, y);
        f.effect->SetPos(x, y);
        f.piece->SetAngle(s.angle);
        f.effect->SetAngle(s.angle);
        // The order of placing is not in the record, so placed pieces are listed by index instead.
        if (!f.free) m_Placed[size_t(m_PlacedCount++)] = i;
    }
    m_Carried = -1;
    m_Timer = 0.0f;
    m_State = kPlaying;
    UpdateHint();
    // Saved during the final shine: every piece placed, nothing left to
    // pick up; the final shine runs again and the puzzle finishes.
    if (m_PlacedCount == kFragments) m_State = kFinalShine;
    return true;
}

}  // namespace game
