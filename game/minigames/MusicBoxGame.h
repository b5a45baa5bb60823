#pragma once
// The music box: the replay key plays the melody while six note marks fade
// in; the player presses the four buttons in the melody's order 3, 1, 4, 2,
// 1, 4. A right press lights the next mark, a wrong one fades them out;
// the sixth right press fades them out and finishes. Clicks go on to the
// scene (only the skip button takes one).

#include "core/FixedString.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>

namespace game {

class CMusicBoxGame : public CMinigame {
public:
    static constexpr int kButtons = 4;
    static constexpr int kNotes = 6;
    static constexpr std::array<int, kNotes> kTune{3, 1, 4, 2, 1, 4};
    // The tutorial step that a music-box click completes.
    static constexpr int32_t kTutorialStep = 11;
    enum State : int32_t { kWaiting = 0, kMelody = 1, kFading = 2, kFinalFade = 4, kFinishing = 5 };

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    qe::CSceneObject* GetTargetObject() override;
    void Skip() override;
    void Start(qe::CSceneView*) override {}
    void Stop() override {}
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override { m_SkipButton.Draw(renderer); }
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return false; }
    void Layout() override {}
    void Save(qe::CSaveWriter&) override {}
    bool Load(qe::CSaveReader&) override { return true; }

    int32_t GetState() const { return m_State; }
    int GetProgress() const { return m_Progress; }
    bool IsReady() const { return m_Ready; }
    float GetMelodyDuration() const { return m_MelodyDuration; }
    float GetFadeDuration() const { return m_FadeDuration; }
    float GetFinalDuration() const { return m_FinalDuration; }
    const kw::core::CFixedString& GetButtonSound(int i) const { return m_ButtonSounds[size_t(i)]; }
    const kw::core::CFixedString& GetMelodySound() const { return m_MelodySound; }

private:
    void ReadArguments();
    void FadeNotes(float timer, float duration);
    void AdvanceTutorial();
    kw::core::CVector2 ScenePoint(const kw::core::CVector2& point) const;

    qe::CSceneObject* m_Replay = nullptr;
    std::array<qe::CSceneObject*, kButtons> m_Areas{};
    std::array<qe::CSceneObject*, kNotes> m_Notes{};
    std::array<qe::CSceneObject*, kButtons> m_Pictures{};
    qe::CSceneObject* m_Key = nullptr;
    std::array<kw::core::CFixedString, kButtons> m_ButtonSounds;
    kw::core::CFixedString m_MelodySound;
    float m_MelodyDuration = 2000.0f, m_FadeDuration = 500.0f, m_FinalDuration = 500.0f;
    float m_MelodyTimer = 0.0f, m_FadeTimer = 0.0f, m_FinalTimer = 0.0f, m_HighlightTimer = 0.0f;
    int m_Progress = 0;
    int32_t m_State = kWaiting;
    // Every object was found; without them only the skip works.
    bool m_Ready = false;
    SkipButton m_SkipButton;
};

}  // namespace game
