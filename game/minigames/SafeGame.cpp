/*
 * Plays a puzzle where a button flips a line of tokens, and the door opens when the flipped tokens
 * are exactly those of the data's pattern. Init reads the arguments and binds the scene objects;
 * if something is missing the puzzle turns inert and can only be skipped. Click starts an
 * animation and Update steps it by m_Timer; new presses wait until it is over. A finished flip
 * calls TestSolution, which on a match starts the fade that leads to Finish. m_PressRecord follows
 * the presses for the hint alone.
 */
#include "game/minigames/SafeGame.h"

#include "core/Log.h"
#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "game/minigames/PuzzleSupport.h"
#include "quest/Command.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <bit>
#include <charconv>
#include <string>

namespace game {

namespace {

constexpr const char* kName = "minigame_safe";

// The presses that open the safe, and their complement, which flips the
// same tokens (every token lies on two lines).
constexpr uint32_t kSolution = 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 12;
// One bit per button. The presses above leave tokens 5, 8, 9, 11, 12, 13, 15, 16 and 19 flipped.
// The hint relies on them while the door is tested against right_sequence, so the two must agree.
constexpr uint32_t kAllButtons = (1u << CSafeGame::kButtons) - 1;
constexpr uint32_t kComplement = kAllButtons & ~kSolution;

void PlaySound(const kw::core::CFixedString& name) {
    GetMinigameAudio().Play(name.c_str());
}

void SetHidden(qe::CSceneObject* object, bool hidden) {
    if (hidden)
        object->AddFlags(qe::CSceneObject::kHidden);
    else
        object->RemoveFlags(qe::CSceneObject::kHidden);
}

qe::CGroupObject* FindGroup(const qe::CScene& scene, const std::string& name) {
    qe::CSceneObject* object = scene.FindObject(name.c_str());
    return object && object->GetType() == qe::kind::kGroup ? static_cast<qe::CGroupObject*>(object) : nullptr;
}

}  // namespace

// Even buttons step by 4 through the token numbers, odd ones by 3. Button 2 starts at 1 and has 7
// - 2 = 5 tokens: 1, 5, 9, 13, 17. Button 9 has h = 0, starts at 27 - 17 = 10 and gives 10, 13,
// 16, 19, 22. Update flips the tokens in this order.
std::vector<int> CSafeGame::LineOf(int button) {
    int step = button % 2 == 0 ? 4 : 3;
    int start = 0, count = 0;
    if (button < 8) {
        start = button / 2;
        count = button % 2 == 0 ? 7 - button : button;
    } else {
        int h = (button - 8) / 2;
        start = 3 * button + h - 17;
        count = 5 - 2 * h;
    }
    std::vector<int> line;
    for (int k = 0; k < count; ++k) line.push_back(start + k * step);
    return line;
}

void CSafeGame::Init() {
    ForEachArgument(*this, [this](std::string_view key, std::string_view value) {
        if (KeyHas(key, "frame_duration"))
            m_FrameDuration = ParseInt(value);
        else if (KeyHas(key, "pause_duration"))
            m_PauseDuration = ParseInt(value);
        else if (KeyHas(key, "fade_duration"))
            m_FadeDuration = ParseInt(value);
        else if (KeyHas(key, "move_sound"))
            m_MoveSound = value;
        else if (KeyHas(key, "fade_sound"))
            m_FadeSound = value;
        else if (KeyHas(key, "right_sequence"))
            ReadPattern(value);
    });

    qe::CScene* scene = GetScene();
    // Holds the first thing found missing; once it is set the loops below stop, which also keeps a
    // null scene from being used.
    std::string missing;
    if (!scene) missing = "no scene";
    for (int b = 0; b < kButtons && missing.empty(); ++b) {
        std::string name = "button_" + std::to_string(b);
        qe::CGroupObject* group = FindGroup(*scene, name);
        Button& button = m_Buttons[size_t(b)];
        button.up = group ? group->FindChild("up") : nullptr;
        button.down = group ? group->FindChild("down") : nullptr;
        if (!button.up || !button.down) missing = "no group '" + name + "' with 'up' and 'down'";
    }
    for (int t = 0; t < kTokens && missing.empty(); ++t) {
        std::string name = "circle_" + std::to_string(t);
        qe::CGroupObject* group = FindGroup(*scene, name);
        Token& token = m_Tokens[size_t(t)];
        for (int p = 0; p < kPictures; ++p)
            token.pictures[size_t(p)] = group ? group->FindChild(("state_" + std::to_string(p)).c_str()) : nullptr;
        token.light = group ? group->FindChild("light") : nullptr;
        // A missing picture clears the light too, so one test below covers the whole token.
        for (qe::CSceneObject* picture : token.pictures)
            if (!picture) token.light = nullptr;
        if (!token.light) missing = "no group '" + name + "' with 'state_0' to 'state_4' and 'light'";
    }
    if (missing.empty()) {
        m_CoinSlot = scene->FindObject("coin_slot");
        if (!m_CoinSlot) missing = "no object 'coin_slot'";
    }
    // Without a pattern the door would open whenever every token is back.
    if (missing.empty() && m_Pattern.empty()) missing = "no tokens in 'right_sequence'";
    if (!missing.empty()) {
        ReportPuzzleData(kName, missing.c_str());
        m_Inert = true;
        return;
    }

    // SwapButton toggles both flags, so the two pictures must start out opposite.
    for (Button& button : m_Buttons) {
        SetHidden(button.up, false);
        SetHidden(button.down, true);
    }
    for (Token& token : m_Tokens) {
        token.flipped = false;
        ShowPicture(token, 0);
        SetHidden(token.light, true);
    }
    m_PressRecord = 0;
}

// Reads numbers parted by white space and stops at the first text that is not one, so "5 8 8,3"
// gives 5 and 8. Numbers off the door are logged and left out, and repeats are listed once.
void CSafeGame::ReadPattern(std::string_view text) {
    m_Pattern.clear();
    m_InPattern.fill(false);
    const char* at = text.data();
    const char* end = at + text.size();
    for (;;) {
        while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) ++at;
        int token = 0;
        auto read = std::from_chars(at, end, token);
        if (at == end || read.ec != std::errc()) break;
        at = read.ptr;
        if (token < 0 || token >= kTokens) {
            kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                             "minigame_safe: token %d of the right sequence is not on the door", token);
            continue;
        }
        if (!m_InPattern[size_t(token)]) m_Pattern.push_back(token);
        m_InPattern[size_t(token)] = true;
    }
}

void CSafeGame::ShowPicture(Token& token, int picture) {
    for (int p = 0; p < kPictures; ++p) SetHidden(token.pictures[size_t(p)], p != picture);
}

void CSafeGame::SwapButton(int button) {
    Button& b = m_Buttons[size_t(button)];
    b.up->ToggleFlags(qe::CSceneObject::kHidden);
    b.down->ToggleFlags(qe::CSceneObject::kHidden);
}

bool CSafeGame::Click(const kw::core::CVector2& point) {
    if (m_State != kWaiting || IsFinished()) return false;
    // Tested before m_Inert, so a puzzle that lacks its objects can still be skipped.
    if (m_Skip.HitTest(point.X, point.Y)) {
        Skip();
        return true;
    }
    if (m_Inert) return false;
    kw::core::CPoint at(point);
    // The coin slot turns every flipped token back, which is why the press record starts again
    // from zero.
    if (m_CoinSlot->HitTest(at)) {
        m_State = kTurningBack;
        m_EndTime = 3 * m_FrameDuration;
        m_Timer = 0;
        m_SoundPlayed = false;
        m_PressRecord = 0;
        return false;
    }
    for (int b = 0; b < kButtons; ++b) {
        if (!m_Buttons[size_t(b)].up->HitTest(at)) continue;
        SwapButton(b);
        m_Pressed = b;
        m_Line = LineOf(b);
        // The last token waits one pause fewer than there are tokens, then needs three frames.
        // With 5 tokens, a pause of 50 and a frame of 40 this is 4 * 50 + 3 * 40 = 320.
        m_EndTime = (int32_t(m_Line.size()) - 1) * m_PauseDuration + 3 * m_FrameDuration;
        m_Timer = 0;
        m_SoundPlayed = false;
        m_State = kFlipping;
        // Two presses of one button cancel out on the door, so only odd or even matters.
        m_PressRecord ^= 1u << b;
        return false;
    }
    return false;
}

void CSafeGame::Update() {
    if (IsFinished() || m_Inert) return;
    int32_t dt = qe::scripts::GetCommandFrameDelta();
    const int32_t frame = m_FrameDuration;
    switch (m_State) {
        case kFlipping: {
            // The timer can still be 0 after an update with no time passed; the flag keeps the
            // sound from repeating.
            if (m_Timer == 0 && !m_SoundPlayed) PlaySound(m_MoveSound);
            m_SoundPlayed = true;
            m_Timer += dt;
            for (size_t k = 0; k < m_Line.size(); ++k) {
                // Each token starts one pause after the one before. With frame 40, pause 50 and
                // timer 100 the first four tokens are at steps 3, 2, 1 and 0. Tokens already
                // flipped run through the pictures backwards.
                int32_t d = int32_t(k) * m_PauseDuration;
                int step = m_Timer < d ? 0 : m_Timer < frame + d ? 1 : m_Timer < 2 * frame + d ? 2 : m_Timer < 3 * frame + d ? 3 : 4;
                Token& token = m_Tokens[size_t(m_Line[k])];
                ShowPicture(token, token.flipped ? kPictures - 1 - step : step);
            }
            if (m_Timer >= m_EndTime) {
                // The flags change only at the end, because the drawing above uses them as the
                // side each token started from.
                for (int t : m_Line) m_Tokens[size_t(t)].flipped = !m_Tokens[size_t(t)].flipped;
                SwapButton(m_Pressed);
                // Set before TestSolution, which may replace it with kOpening.
                m_State = kWaiting;
                TestSolution();
            }
            break;
        }
        case kOpening: {
            if (m_Timer == 0 && !m_SoundPlayed) PlaySound(m_FadeSound);
            m_SoundPlayed = true;
            m_Timer += dt;
            if (m_Timer >= m_FadeDuration) {
                // Without the clamp the sine would pass its peak and the lights would dim again.
                m_Timer = m_FadeDuration;
                m_State = kFinishing;
            }
            float alpha = Ease(float(m_Timer), float(m_FadeDuration));
            for (int t : m_Pattern) m_Tokens[size_t(t)].light->SetFadeState(alpha);
            break;
        }
        case kTurningBack: {
            if (m_Timer == 0 && !m_SoundPlayed) PlaySound(m_MoveSound);
            m_SoundPlayed = true;
            m_Timer += dt;
            int picture = m_Timer < frame ? 3 : m_Timer < 2 * frame ? 2 : m_Timer < 3 * frame ? 1 : 0;
            for (Token& token : m_Tokens)
                if (token.flipped) ShowPicture(token, picture);
            if (m_Timer >= m_EndTime) {
                for (Token& token : m_Tokens) token.flipped = false;
                m_State = kWaiting;
            }
            break;
        }
        case kFinishing: Finish(); break;
        default: break;
    }
}

// Needs an exact match: one flipped token outside the pattern keeps the door shut.
void CSafeGame::TestSolution() {
    for (int t = 0; t < kTokens; ++t)
        if (m_Tokens[size_t(t)].flipped != m_InPattern[size_t(t)]) return;
    for (int t : m_Pattern) {
        SetHidden(m_Tokens[size_t(t)].light, false);
        m_Tokens[size_t(t)].light->SetFadeState(0.0f);
    }
    m_Timer = 0;
    m_SoundPlayed = false;
    m_State = kOpening;
}

// Works towards whichever answer needs fewer presses, the complement on a tie. With buttons 4 and
// 5 pressed, 6, 7, 9, 10 and 12 are left for the solution, so the hint is 6, the lowest. With
// nothing left there is no bit to find, hence the null.
qe::CSceneObject* CSafeGame::GetHintObject(std::string_view) {
    if (m_Inert) return nullptr;
    int fromSolution = std::popcount(m_PressRecord ^ kSolution);
    int fromComplement = std::popcount(m_PressRecord ^ kComplement);
    uint32_t differ = m_PressRecord ^ (fromSolution < fromComplement ? kSolution : kComplement);
    if (!differ) return nullptr;
    return m_Buttons[size_t(std::countr_zero(differ))].up;
}

void CSafeGame::Skip() {
    if (!IsFinished()) Finish();
}

void CSafeGame::Draw(kw::graphics::CRenderer& renderer) { m_Skip.Draw(renderer); }

}  // namespace game
