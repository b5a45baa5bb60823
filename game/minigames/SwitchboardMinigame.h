#pragma once
// The switchboard: nine switches, nine lamps and a reset button, taken from
// the scene's object list by position. Each switch toggles a fixed set of
// lamps; the puzzle is solved when every lamp is off.

#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qe {
class CSceneObject;
}

namespace game {

class CSwitchboardLamp {
public:
    void SetObject(qe::CSceneObject* object) { m_Object = object; }
    qe::CSceneObject* GetObject() const { return m_Object; }
    bool IsOn() const { return m_On; }
    // On shows the picture (fade alpha 100), off hides it (0).
    void Set(bool on);
    // With the sound "lamp_on" or "lamp_off".
    void Toggle();
    void ToggleSilently() { Set(!m_On); }

private:
    qe::CSceneObject* m_Object = nullptr;
    bool m_On = false;
};

class CSwitchboardSwitch {
public:
    void SetObject(qe::CSceneObject* object) { m_Object = object; }
    qe::CSceneObject* GetObject() const { return m_Object; }
    void SetLamps(std::vector<CSwitchboardLamp*> lamps) { m_Lamps = std::move(lamps); }
    // Each lamp in list order, each with its sound.
    void ToggleLamps();

private:
    qe::CSceneObject* m_Object = nullptr;
    std::vector<CSwitchboardLamp*> m_Lamps;
};

class CSwitchboardMinigame : public CMinigame {
public:
    enum State : int { kPlaying = 0, kSolved = 1, kFinishing = 2 };
    static constexpr int kSwitches = 9;
    static constexpr int kLamps = 9;
    static constexpr int kObjects = kSwitches + kLamps + 1;
    static constexpr int kRecordSize = 96 + 4 + 4 * kLamps;
    static constexpr int32_t kRecordTag = 18;
    // The lamps of each switch, one bit per lamp.
    static constexpr std::array<uint16_t, kSwitches> kSwitchLamps = {
        0x003, 0x006, 0x04C, 0x038, 0x011, 0x0E0, 0x1E0, 0x1FF, 0x122};
    static constexpr uint16_t kStartLamps = 1 << 0 | 1 << 2 | 1 << 3 | 1 << 5 | 1 << 6 | 1 << 7;
    // Switches 0, 4, 5, 6 and 7 turn the starting lamps off.
    static constexpr uint16_t kSolution = 1 << 0 | 1 << 4 | 1 << 5 | 1 << 6 | 1 << 7;

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    void Skip() override;
    void Start(qe::CSceneView* view) override { m_View = view; }
    void Stop() override { m_View = nullptr; }
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return !m_Inert; }
    void Layout() override {}
    void Save(qe::CSaveWriter& writer) override;
    bool Load(qe::CSaveReader& reader) override;

    int GetState() const { return m_State; }
    bool IsLampOn(int lamp) const { return m_Lamps[size_t(lamp)].IsOn(); }
    uint16_t GetPressRecord() const { return m_PressRecord; }
    // A set of presses that toggles exactly the given lamps (the switches'
    // lamp sets over GF(2)); false when no set does.
    static bool SolvePresses(uint16_t lamps, uint16_t& presses);

private:
    void Reset();
    uint16_t LampBits() const;

    std::array<CSwitchboardSwitch, kSwitches> m_Switches{};
    std::array<CSwitchboardLamp, kLamps> m_Lamps{};
    qe::CSceneObject* m_ResetButton = nullptr;
    bool m_ResetPressed = false;
    int m_ResetFrames = 0;
    uint16_t m_PressRecord = 0;
    int m_Counter = 0;
    int m_State = kPlaying;
    // Fewer objects than the puzzle needs: it takes no input.
    bool m_Inert = false;
    qe::CSceneView* m_View = nullptr;
    SkipButton m_Skip;
};

}  // namespace game
