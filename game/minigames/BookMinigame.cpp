/*
 * Runs a lock of five toggling buttons whose presses build up a number. Init binds the buttons to
 * scene objects, Click toggles one and passes its digit to the code, and Update compares the
 * complete code and steps through solved and finishing to Finish(). The hint object is kept up to
 * date after each accepted click.
 */
#include "game/minigames/BookMinigame.h"

#include "core/Log.h"
#include "quest/Scene.h"

namespace game {

// Entering 3, 4, 1, 5, 2 runs through 30, 340, 3410, 34150 and 341520. Raising 4 at 340 matches
// (340 / 10) % 10 and leaves (340 / 100) * 10 = 30. A refused raise leaves the number unchanged.
bool CBookCode::PressDigit(int digit, bool pressed) {
    if (pressed) {
        number = (number + digit) * 10;
        return true;
    }
    if ((number / 10) % 10 != digit) return false;
    number = (number / 100) * 10;
    return true;
}

void CBookMinigame::CBookButton::Toggle() {
    down = !down;
    pressed->SetFadeState(down ? 100.0f : 0.0f);
    raised->SetFadeState(down ? 0.0f : 100.0f);
}

bool CBookMinigame::CBookButton::HitTest(const kw::core::CPoint& point) const {
    return down ? pressedArea->HitTest(point) : raisedArea->HitTest(point);
}

void CBookMinigame::Init() {
    m_Ready = false;
    qe::CScene* scene = GetScene();
    int count = scene ? scene->GetObjectCount() : 0;
    // Groups start at 1 and need all four of their objects.
    int groups = 0;
    // Groups start at objects 1, 5, 9, 13 and 17, so the last one needs object 20. Digits follow
    // the scene order, 1 to 5.
    for (int p = 1; p + 3 < count && groups < kButtonCount; p += 4, ++groups) {
        CBookButton& b = m_Buttons[size_t(groups)];
        b.pressedArea = scene->GetObject(p);
        b.pressed = scene->GetObject(p + 1);
        b.raisedArea = scene->GetObject(p + 2);
        b.raised = scene->GetObject(p + 3);
        b.digit = groups + 1;
    }
    if (groups < kButtonCount) {
        kw::core::ShowMessageBoxF("Error", "Book minigame: scene '%s' has %d objects, %d are needed.",
                                  scene ? scene->GetName().c_str() : "", count, kObjectsNeeded);
        return;
    }
    m_Ready = true;
    // Must come after the group check: it uses the button with digit 3 without a null test.
    ResetButtons();
    m_State = kPlaying;
}

void CBookMinigame::ResetButtons() {
    for (CBookButton& b : m_Buttons) {
        b.raised->SetFadeState(100.0f);
        b.pressed->SetFadeState(0.0f);
        b.down = false;
    }
    m_Hint = ButtonWithDigit(3)->raised;
    m_Code.number = 0;
    m_Pause = 0;
}

CBookMinigame::CBookButton* CBookMinigame::ButtonWithDigit(int digit) {
    for (CBookButton& b : m_Buttons)
        if (b.digit == digit) return &b;
    return nullptr;
}

void CBookMinigame::UpdateHintObject() {
    int32_t n = m_Code.number;
    if (n <= 9) return;
    // The next digit's raised picture while the code so far is right, else
    // the last pressed button (to raise it again).
    int32_t right = 0;
    int next = 0;
    // The ranges tell how many digits are in: one digit gives at most 50, two at most 540, three
    // at most 5430.
    if (n <= 100) right = 30, next = 4;
    else if (n <= 1000) right = 340, next = 1;
    else if (n <= 10000) right = 3410, next = 5;
    else right = 34150, next = 2;
    CBookButton* b = nullptr;
    if (n == right) {
        b = ButtonWithDigit(next);
        if (b) m_Hint = b->raised;
        return;
    }
    b = ButtonWithDigit(int((n / 10) % 10));
    if (b) m_Hint = b->pressed;
}

bool CBookMinigame::Click(const kw::core::CVector2& point) {
    if (!m_View || !m_Ready) return false;
    kw::core::CPoint at(point - kw::core::CVector2(256.0f, 103.0f));
    if (m_State == kSolved) return true;
    for (CBookButton& b : m_Buttons) {
        if (!b.HitTest(at)) continue;
        b.Toggle();
        // A refused raise resets the whole lock, including the button just toggled.
        if (m_Code.PressDigit(b.digit, b.down)) UpdateHintObject();
        else ResetButtons();
        return true;
    }
    return false;
}

void CBookMinigame::Update() {
    if (IsFinished() || !m_Ready) return;
    switch (m_State) {
    case kPlaying:
        // Only five digits get past 100000: the largest four-digit entry is 54320, the smallest
        // full one 123450.
        if (m_Code.number > 100000) {
            if (m_Code.number == kCode) m_State = kSolved;
            else if (++m_Pause >= 10) ResetButtons();
        }
        break;
    case kSolved:
        m_State = kFinishing;
        break;
    case kFinishing:
        Finish();
        break;
    default:
        break;
    }
}

qe::CSceneObject* CBookMinigame::GetHintObject(std::string_view) { return m_Hint; }

void CBookMinigame::Skip() { Finish(); }

}  // namespace game
