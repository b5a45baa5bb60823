/*
 * Drives a lamp puzzle in which switches flip overlapping sets of lamps. Init wires scene objects
 * to switches and lamps, Click flips lamps and notes the press, and Update watches for all lamps
 * being dark. m_PressRecord holds the parity of presses per switch since the starting lamps, and
 * the hint compares it with kSolution. Lamps and record must therefore change together, as they do
 * in Click, Reset and Load.
 */
#include "game/minigames/SwitchboardMinigame.h"

#include "core/Log.h"
#include "game/minigames/MinigameAudio.h"
#include "game/minigames/PuzzleSupport.h"
#include "quest/SaveStream.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <bit>

namespace game {

namespace {

constexpr const char* kName = "minigame_switchboard";
constexpr const char* kRecordName = "SwitchboardMinigame";
// The size is 96 + 4 + 4 * 9 = 136, so a change to kLamps also changes the record size and trips
// this check.
static_assert(CSwitchboardMinigame::kRecordSize == 136 && CSwitchboardMinigame::kRecordSize <= CMinigame::kMaxRecordSize);

void PlayInSoundGroup(const char* name) { GetMinigameAudio().PlayInGroup(name, "sound"); }

}  // namespace

void CSwitchboardLamp::Set(bool on) {
    m_On = on;
    if (m_Object) m_Object->SetFadeState(on ? 100.0f : 0.0f);
}

void CSwitchboardLamp::Toggle() {
    PlayInSoundGroup(m_On ? "lamp_off" : "lamp_on");
    Set(!m_On);
}

void CSwitchboardSwitch::ToggleLamps() {
    for (CSwitchboardLamp* lamp : m_Lamps) lamp->Toggle();
}

bool CSwitchboardMinigame::SolvePresses(uint16_t lamps, uint16_t& presses) {
    // Two press sets toggle each reachable set of lamps (the nine switches
    // span eight dimensions): the one nearer the solution is taken, so that
    // the hint needs the fewer presses.
    bool found = false;
    // Tries all 512 press sets; the order of presses doesn't matter, and pressing a switch twice
    // cancels out, so one bit per switch is enough.
    for (uint16_t x = 0; x < (1u << kSwitches); ++x) {
        uint16_t toggled = 0;
        for (int s = 0; s < kSwitches; ++s)
            if (x >> s & 1) toggled ^= kSwitchLamps[size_t(s)];
        if (toggled != lamps) continue;
        // The strict comparison keeps the lower set on a tie. For lamps = 0 both 0 and 0x1AB fit,
        // each five presses away from kSolution, and 0 stays. When nothing fits, presses is left
        // unchanged.
        if (!found || std::popcount(unsigned(x ^ kSolution)) < std::popcount(unsigned(presses ^ kSolution))) presses = x;
        found = true;
    }
    return found;
}

void CSwitchboardMinigame::Init() {
    m_Counter = 0;
    qe::CScene* scene = GetScene();
    if (!scene || scene->GetObjectCount() < kObjects) {
        ReportPuzzleData(kName, "the scene holds fewer than 19 objects");
        m_Inert = true;
        return;
    }
    // By position, objects 0 to 8 are the switches, 9 to 17 the lamps and 18 the reset button.
    for (int l = 0; l < kLamps; ++l) m_Lamps[size_t(l)].SetObject(scene->GetObject(kSwitches + l));
    for (int s = 0; s < kSwitches; ++s) {
        std::vector<CSwitchboardLamp*> lamps;
        // The switches keep pointers into m_Lamps, so both must stay in the same minigame object.
        // Switch 0 has mask 0x003 and gets lamps 0 and 1.
        for (int l = 0; l < kLamps; ++l)
            if (kSwitchLamps[size_t(s)] >> l & 1) lamps.push_back(&m_Lamps[size_t(l)]);
        m_Switches[size_t(s)].SetObject(scene->GetObject(s));
        m_Switches[size_t(s)].SetLamps(std::move(lamps));
    }
    m_ResetButton = scene->GetObject(kSwitches + kLamps);
    m_ResetPressed = false;
    m_ResetFrames = 0;
    Reset();
}

void CSwitchboardMinigame::Reset() {
    for (CSwitchboardLamp& lamp : m_Lamps) lamp.Set(false);
    for (int l = 0; l < kLamps; ++l)
        if (kStartLamps >> l & 1) m_Lamps[size_t(l)].ToggleSilently();
    // Presses are counted from the starting lamps, so restoring those must also clear the record.
    m_PressRecord = 0;
}

uint16_t CSwitchboardMinigame::LampBits() const {
    uint16_t bits = 0;
    for (int l = 0; l < kLamps; ++l)
        if (m_Lamps[size_t(l)].IsOn()) bits = uint16_t(bits | 1u << l);
    return bits;
}

bool CSwitchboardMinigame::Click(const kw::core::CVector2& point) {
    if (m_Skip.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (m_Inert) return false;
    kw::core::CPoint at(point);
    if (m_ResetButton->HitTest(at)) {
        PlayInSoundGroup("click");
        m_ResetPressed = true;
        m_ResetButton->SetFadeState(0.0f);
        Reset();
        return true;
    }
    for (int s = 0; s < kSwitches; ++s) {
        if (!m_Switches[size_t(s)].GetObject()->HitTest(at)) continue;
        m_Switches[size_t(s)].ToggleLamps();
        // XOR keeps parity only: a second press of the same switch undoes the first, in the lamps
        // and here.
        m_PressRecord = uint16_t(m_PressRecord ^ 1u << s);
        return true;
    }
    return false;
}

void CSwitchboardMinigame::Update() {
    if (IsFinished() || m_Inert) return;
    if (++m_Counter > 40) m_Counter = 0;
    switch (m_State) {
        case kPlaying:
            if (m_ResetPressed && ++m_ResetFrames >= 10) {
                m_ResetButton->SetFadeState(100.0f);
                m_ResetPressed = false;
                m_ResetFrames = 0;
            }
            // Finishing takes two more updates: kSolved passes to kFinishing, and the one after
            // that plays the sound and finishes.
            if (LampBits() == 0) m_State = kSolved;
            break;
        case kSolved: m_State = kFinishing; break;
        default:
            PlayInSoundGroup("win");
            Finish();
            break;
    }
}

qe::CSceneObject* CSwitchboardMinigame::GetHintObject(std::string_view) {
    if (m_Inert) return nullptr;
    // Names the lowest switch among the first eight whose parity is still wrong. At the start 0 ^
    // 0xF1 gives switch 0; once it is pressed, 0xF0 gives switch 4. If those eight agree, switch 8
    // is returned.
    unsigned differ = unsigned(m_PressRecord ^ kSolution) & 0xFFu;
    return m_Switches[differ ? size_t(std::countr_zero(differ)) : size_t(kSwitches - 1)].GetObject();
}

void CSwitchboardMinigame::Skip() {
    if (!IsFinished()) Finish();
}

void CSwitchboardMinigame::Draw(kw::graphics::CRenderer& renderer) { m_Skip.Draw(renderer); }

void CSwitchboardMinigame::Save(qe::CSaveWriter& writer) {
    writer.WriteName(kw::core::CFixedString(kRecordName));
    writer.WriteInt(kRecordTag);
    for (const CSwitchboardLamp& lamp : m_Lamps) writer.WriteBool(lamp.IsOn());
}

bool CSwitchboardMinigame::Load(qe::CSaveReader& reader) {
    kw::core::CFixedString name;
    bool named = reader.ReadName(name);
    int32_t tag = reader.ReadInt();
    uint16_t lamps = 0;
    // All lamps are read before any check, in the order Save wrote them; nothing in the puzzle
    // changes until the whole record has passed.
    for (int l = 0; l < kLamps; ++l)
        if (reader.ReadBool()) lamps = uint16_t(lamps | 1u << l);
    if (!named || !reader.Ok() || name != kRecordName || tag != kRecordTag) return false;
    // The presses are not in the record: they are worked out from the lamps
    // so that the hint still leads to the solution.
    uint16_t presses = 0;
    // XOR with the starting lamps gives the lamps flipped since then. For a save with all lamps
    // off that is 0xED, which leads to kSolution itself.
    if (!SolvePresses(uint16_t(lamps ^ kStartLamps), presses)) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogError,
                                         "SwitchboardMinigame: no presses lead to the saved lamps 0x%03x", lamps);
        return false;
    }
    for (int l = 0; l < kLamps; ++l) m_Lamps[size_t(l)].Set(lamps >> l & 1);
    m_PressRecord = presses;
    return true;
}

}  // namespace game
