#pragma once
// The clock: "right" turns the hour hand on by 2.5 degrees and the minute
// hand by 30, "left" turns both back, each press in a 30-frame move. Set
// when hour > 100 and minute > 500 degrees, or hour > -270 and minute <
// -3805. Saves both hands' angles.

#include "game/minigames/Minigame.h"

#include <cstdint>

namespace game {

class CClockMinigame : public CMinigame {
public:
    static constexpr float kPi = 3.1415925f;
    static constexpr int32_t kRecordSize = 108;
    static constexpr int32_t kRecordVersion = 8;
    enum State : int32_t { kWaiting = 0, kTurning = 1, kSolved = 2, kFinishing = 3 };

    struct Hand {
        qe::CSceneObject* object = nullptr;
        float start = 0.0f;
        float current = 0.0f;
        float step = 0.0f;
        bool moving = false;
        bool idle = true;
    };

    // Radians to degrees and back with the clock's pi; reading snaps a value
    // strictly within (2.5k - 0.3, 2.5k + 0.9) to 2.5k, k = 0 .. 2999.
    static float ToDegrees(float radians);
    static float ToRadians(float degrees);
    static float SnapReading(float degrees);
    // Within 0.34 of 0, 30, ..., 330: that multiple; else unchanged.
    static float SnapToThirty(float degrees);

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override { return m_Hint; }
    void Skip() override;
    void Start(qe::CSceneView* view) override { m_View = view; }
    void Stop() override { m_View = nullptr; }
    void Update() override;
    void Draw(kw::graphics::CRenderer&) override {}
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return m_View != nullptr; }
    void Layout() override {}
    void Save(qe::CSaveWriter& writer) override;
    bool Load(qe::CSaveReader& reader) override;

    int32_t GetState() const { return m_State; }
    bool IsReady() const { return m_Ready; }
    const Hand& GetHour() const { return m_Hour; }
    const Hand& GetMinute() const { return m_Minute; }
    // A hand object's angle in degrees, snapped.
    static float ReadDegrees(const qe::CSceneObject* object);

private:
    void StepHand(Hand& hand);
    bool IsSet() const;

    qe::CSceneObject* m_Right = nullptr;
    qe::CSceneObject* m_Left = nullptr;
    Hand m_Hour, m_Minute;
    int32_t m_Direction = 0;
    int32_t m_State = kWaiting;
    // All four objects were found; without them the clock stays inert.
    bool m_Ready = false;
    qe::CSceneObject* m_Hint = nullptr;
    qe::CSceneView* m_View = nullptr;
};

}  // namespace game
