#pragma once
// The tumba: four concentric rings. A click turns a ring by a fifth of a
// turn in its own direction, dragging its partner rings along; when every
// ring stands at 0 degrees the rings make a last full turn home and the
// puzzle finishes.

#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qe {
class CSceneObject;
}

namespace game {

class CTumbaMinigame : public CMinigame {
public:
    enum State : int { kWaiting = 0, kTurning = 1, kHoming = 2, kFinishing = 3 };
    static constexpr int kRings = 4;
    static constexpr int kRecordSize = 96 + 4 + 4 * kRings;
    static constexpr int32_t kRecordTag = 18;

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
    int GetRestAngle(int ring) const { return m_Turns[size_t(ring)].rest; }
    // A ring's object angle in degrees, snapped to 0, 72, 144, 216, 288 or
    // 360 when within 1 of it.
    float ReadDegrees(int ring) const;
    static float ToDegrees(float radians);
    static float ToRadians(float degrees);
    static float Snap(float degrees);

private:
    struct Partner {
        int ring;
        int direction;
    };
    struct Turn {
        qe::CSceneObject* object = nullptr;
        int direction = 1;
        int rest = 0;
        // -1 while the ring rests.
        int working = -1;
        bool moving = false;
        std::vector<Partner> partners;
    };
    struct Home {
        qe::CSceneObject* object = nullptr;
        int direction = 1;
        bool active = true;
        bool firstStep = true;
        // -1 until first used.
        float angle = -1.0f;
    };

    // One degree in the direction; true when the ring settled.
    bool Step(int ring, int direction);
    void TurnStep(int ring);
    void HomeStep(int ring);
    void SetAngle(int ring, float degrees);

    std::array<Turn, kRings> m_Turns{};
    std::array<Home, kRings> m_Homes{};
    std::array<qe::CSceneObject*, kRings> m_Hints{};
    int m_Turning = -1;
    int m_SoundFrames = 0;
    int m_State = kWaiting;
    // A ring is missing: the puzzle takes no input.
    bool m_Inert = false;
    qe::CSceneView* m_View = nullptr;
    SkipButton m_Skip;
};

}  // namespace game
