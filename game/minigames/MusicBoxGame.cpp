/*
 * Runs the music box as a small state machine. Init reads the arguments and finds the scene
 * objects. Click acts on the box only while it waits, and starts the melody, the fade after a
 * wrong press or the final fade. Update advances the timers: melody leads to fading and back to
 * waiting, the final fade leads to finishing and Finish. m_HighlightTimer runs beside these states
 * and brings the darkened pictures back.
 */
#include "game/minigames/MusicBoxGame.h"

#include "core/Log.h"
#include "game/GameWindow.h"
#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "game/window/Tutorial.h"
#include "quest/Command.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"

#include <cmath>
#include <string>

namespace game {

// Keys match by substring and stop at the first hit, so a new parameter whose name contains an
// older one must be tested before it. Parameters that are not given keep their defaults.
void CMusicBoxGame::ReadArguments() {
    ForEachArgument(*this, [this](std::string_view key, std::string_view value) {
        if (KeyHas(key, "music_duration")) m_MelodyDuration = ParseFloat(value);
        else if (KeyHas(key, "fade_duration")) m_FadeDuration = ParseFloat(value);
        else if (KeyHas(key, "final_duration")) m_FinalDuration = ParseFloat(value);
        else if (KeyHas(key, "button1_sound")) m_ButtonSounds[0] = kw::core::CFixedString(std::string(value).c_str());
        else if (KeyHas(key, "button2_sound")) m_ButtonSounds[1] = kw::core::CFixedString(std::string(value).c_str());
        else if (KeyHas(key, "button3_sound")) m_ButtonSounds[2] = kw::core::CFixedString(std::string(value).c_str());
        else if (KeyHas(key, "button4_sound")) m_ButtonSounds[3] = kw::core::CFixedString(std::string(value).c_str());
        else if (KeyHas(key, "melody")) m_MelodySound = kw::core::CFixedString(std::string(value).c_str());
    });
}

void CMusicBoxGame::Init() {
    ReadArguments();
    m_MelodyTimer = m_FadeTimer = m_FinalTimer = m_HighlightTimer = 0.0f;
    m_Ready = false;
    qe::CScene* scene = GetScene();
    std::string missing;
    // The search goes on after a miss but keeps only the first missing name, which is the one the
    // message shows.
    auto find = [&](const std::string& name) {
        qe::CSceneObject* o = scene ? scene->FindObject(name.c_str()) : nullptr;
        if (!o && missing.empty()) missing = name;
        return o;
    };
    m_Replay = find("Replay_Button_Area");
    for (int i = 0; i < kButtons; ++i) m_Areas[size_t(i)] = find("Button_Area_" + std::to_string(i + 1));
    for (int i = 0; i < kNotes; ++i) m_Notes[size_t(i)] = find("note_" + std::to_string(i + 1));
    for (int i = 0; i < kButtons; ++i) m_Pictures[size_t(i)] = find("button_" + std::to_string(i + 1));
    m_Key = find("button_key");
    if (!missing.empty()) {
        kw::core::ShowMessageBoxF("Error", "Music box minigame: object '%s' is missing in scene '%s'.", missing.c_str(),
                                  scene ? scene->GetName().c_str() : "");
        // m_Ready stays false here, which keeps Update and the button part of Click away from the
        // null pointers.
        return;
    }
    // The hidden flag is cleared once; from here on the fade state alone shows or hides the marks
    // and pictures.
    for (qe::CSceneObject* note : m_Notes) {
        note->RemoveFlags(qe::CSceneObject::kHidden);
        note->SetFadeState(0.0f);
    }
    for (qe::CSceneObject* picture : m_Pictures) {
        picture->RemoveFlags(qe::CSceneObject::kHidden);
        picture->SetFadeState(1.0f);
    }
    m_Key->RemoveFlags(qe::CSceneObject::kHidden);
    m_Key->SetFadeState(1.0f);
    m_Ready = true;
}

void CMusicBoxGame::AdvanceTutorial() {
    // Only the step that waits for the music box moves on; other steps and
    // an ended tutorial are left alone.
    CGameWindow* window = GetGameWindow();
    if (window && window->GetTutorial().GetStep() == kTutorialStep) window->NextTutorialStep();
}

// The box's areas lie in its scene's space: in a close-up that space is
// offset from the design space the click comes in, so the point goes
// through the top view when that view shows the box.
kw::core::CVector2 CMusicBoxGame::ScenePoint(const kw::core::CVector2& point) const {
    CGameWindow* window = GetGameWindow();
    if (!window) return point;
    qe::CSceneView& view = window->GetSceneStack().GetTopView();
    return view.GetScene() && view.GetScene() == GetScene() ? view.ViewToScene(point) : point;
}

bool CMusicBoxGame::Click(const kw::core::CVector2& point) {
    // Comes before the state check, so a click moves the tutorial on even while the melody plays
    // or when it misses the box.
    AdvanceTutorial();
    if (m_State != kWaiting || IsFinished()) return false;
    if (m_SkipButton.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (!m_Ready) return false;
    kw::core::CPoint at(ScenePoint(point));
    if (m_Replay->HitTest(at)) {
        GetMinigameAudio().Play(m_MelodySound.c_str());
        m_State = kMelody;
        // The melody runs into kFading without another click, so the fade timer has to be back at
        // 0 already.
        m_MelodyTimer = m_FadeTimer = m_HighlightTimer = 0.0f;
        // Listening again costs the notes found so far: progress returns to 0 and the lit marks go
        // dark.
        m_Progress = 0;
        for (qe::CSceneObject* note : m_Notes) note->SetFadeState(0.0f);
        m_Key->SetFadeState(0.0f);
        return false;
    }
    for (int i = 0; i < kButtons; ++i) {
        if (!m_Areas[size_t(i)]->HitTest(at)) continue;
        GetMinigameAudio().Play(m_ButtonSounds[size_t(i)].c_str());
        m_Pictures[size_t(i)]->SetFadeState(0.0f);
        m_HighlightTimer = 0.0f;
        // kTune counts buttons from 1, hence i + 1. With m_Progress at 2 the tune expects 4, so
        // the button at index 3 lights note_3 and progress becomes 3.
        if (m_Progress < kNotes && i + 1 == kTune[size_t(m_Progress)]) {
            m_Notes[size_t(m_Progress)]->SetFadeState(1.0f);
            if (++m_Progress == kNotes) m_State = kFinalFade;
        } else {
            // The wrong press is not tried as a new first note: even button 3 has to be pressed
            // again after the fade.
            m_FadeTimer = 0.0f;
            m_Progress = 0;
            m_State = kFading;
        }
    }
    return false;
}

// Alpha falls in a straight line, so a timer of 125 out of 500 gives 0.75. Marks already at 0 are
// skipped, or the fade would light notes that were not showing. A duration of 0 or less darkens
// them at once.
void CMusicBoxGame::FadeNotes(float timer, float duration) {
    float alpha = duration > 0.0f ? 1.0f - timer / duration : 0.0f;
    for (qe::CSceneObject* note : m_Notes)
        if (note->GetAlpha() > 0.0f) note->SetFadeState(alpha);
}

void CMusicBoxGame::Update() {
    if (IsFinished() || !m_Ready) return;
    float dt = float(qe::scripts::GetCommandFrameDelta());
    // A press sets this timer to 0, which keeps the pressed picture dark until 200 is passed;
    // beyond that the timer stops growing.
    if (m_HighlightTimer <= 200.0f) m_HighlightTimer += dt;
    if (m_HighlightTimer > 200.0f) {
        m_Key->SetFadeState(1.0f);
        for (qe::CSceneObject* picture : m_Pictures) picture->SetFadeState(1.0f);
    }
    switch (m_State) {
    case kMelody: {
        m_MelodyTimer += dt;
        if (m_MelodyTimer > m_MelodyDuration) {
            m_MelodyTimer = m_MelodyDuration;
            m_State = kFading;
        }
        // Keeps the divisions below from a duration of 0 or less; no mark is lit then.
        if (m_MelodyDuration <= 0.0f) break;
        float sixth = m_MelodyDuration / 6.0f;
        // Each mark gets a sixth of the melody. With a duration of 2000 and the timer at 500, k is
        // floor(1.5) = 1 and a sixth is 333.3, so note_2 stands at (500 - 333.3) / 333.3 = 0.5. At
        // the clamped end k is 6 and no mark is touched.
        float k = std::floor(m_MelodyTimer * 6.0f / m_MelodyDuration);
        if (k >= 0.0f && k < 6.0f) m_Notes[size_t(k)]->SetFadeState((m_MelodyTimer - k * sixth) / sixth);
        break;
    }
    case kFading:
        m_FadeTimer += dt;
        if (m_FadeTimer > m_FadeDuration) {
            m_FadeTimer = m_FadeDuration;
            m_State = kWaiting;
        }
        FadeNotes(m_FadeTimer, m_FadeDuration);
        break;
    case kFinalFade:
        m_FinalTimer += dt;
        if (m_FinalTimer > m_FinalDuration) {
            m_FinalTimer = m_FinalDuration;
            m_State = kFinishing;
        }
        FadeNotes(m_FinalTimer, m_FinalDuration);
        break;
    case kFinishing:
        // Reached one update after the final fade's last step, which has already set the marks to
        // 0.
        Finish();
        break;
    default:
        break;
    }
}

// Points to the replay area whatever item is asked for. The result is null once finished, and also
// when Init did not find the area.
qe::CSceneObject* CMusicBoxGame::GetHintObject(std::string_view) { return IsFinished() ? nullptr : m_Replay; }
qe::CSceneObject* CMusicBoxGame::GetTargetObject() { return IsFinished() ? nullptr : m_Replay; }

void CMusicBoxGame::Skip() {
    if (!IsFinished()) Finish();
}

}  // namespace game
