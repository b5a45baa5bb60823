#pragma once
// The torn portrait: seven fragments picked up with a click, carried with
// the mouse and dropped with a second click; dropped near its place and
// nearly upright a fragment snaps in with a shine. With all seven placed
// every shine lights together and the puzzle finishes. Draws the
// fragments itself (the carried one on top) and saves every fragment.

#include "core/FixedString.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>

namespace game {

class CPortraitGame : public CMinigame {
public:
    static constexpr int kFragments = 7;
    static constexpr float kPi = 3.1415925f;
    static constexpr float kTwoPi = 6.283185f;
    static constexpr int32_t kRecordSize = 212;
    static constexpr int32_t kRecordVersion = 91;
    // Pick-up reach, snap distance and snap angle (degrees either way).
    static constexpr float kReach = 100.0f, kSnapDistance = 20.0f, kSnapAngle = 25.0f;
    enum State : int32_t { kPlaying = 0, kShine = 2, kFinalShine = 3, kFinishing = 5 };

    struct Fragment {
        qe::CSceneObject* piece = nullptr;
        qe::CSceneObject* effect = nullptr;
        bool free = true;
    };
    static const std::array<kw::core::CPoint, kFragments> kPlaces;

    // An angle in radians normalised into (-pi, pi], in degrees.
    static float NormalisedDegrees(float radians);

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view) override { return m_Hint; }
    void Skip() override;
    void Start(qe::CSceneView* view) override { m_View = view; }
    void Stop() override { m_View = nullptr; }
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2& point) override;
    void Layout() override {}
    void Save(qe::CSaveWriter& writer) override;
    bool Load(qe::CSaveReader& reader) override;

    int32_t GetState() const { return m_State; }
    bool IsReady() const { return m_Ready; }
    int GetCarried() const { return m_Carried; }
    int GetPlacedCount() const { return m_PlacedCount; }
    int GetPlaced(int i) const { return m_Placed[size_t(i)]; }
    const Fragment& GetFragment(int i) const { return m_Fragments[size_t(i)]; }
    float GetShineDuration() const { return m_ShineDuration; }
    float GetFinalShineDuration() const { return m_FinalShineDuration; }

private:
    void ReadArguments();
    int FirstFree() const;
    void UpdateHint();
    static float ShineAlpha(float timer, float duration);

    std::array<Fragment, kFragments> m_Fragments;
    std::array<int, kFragments> m_Placed{};
    int m_PlacedCount = 0;
    int m_Carried = -1;
    qe::CSceneObject* m_Help = nullptr;
    qe::CSceneObject* m_Quit = nullptr;
    // No data value: the shine is skipped.
    float m_ShineDuration = 0.0f, m_FinalShineDuration = 0.0f;
    kw::core::CFixedString m_PieceSound, m_ShineSound;
    int32_t m_State = kPlaying;
    float m_Timer = 0.0f;
    // Every fragment and button was found; without them only the skip works.
    bool m_Ready = false;
    qe::CSceneObject* m_Hint = nullptr;
    qe::CSceneView* m_View = nullptr;
    SkipButton m_SkipButton;
};

}  // namespace game
