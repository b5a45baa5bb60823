#pragma once
// The book's lock: five push buttons that must go down in the order of the
// digits 3, 4, 1, 5, 2. Only the last pressed button can be raised again;
// five wrong presses stay down for ten frames, then all pop up. The buttons
// are the scene's objects in groups of four after the first object.

#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>

namespace game {

// The entered digits as a number, each followed by a 0 (3 then 4: 340).
struct CBookCode {
    int32_t number = 0;
    // Pressed: appended, accepted. Raised: accepted only for the last digit
    // entered, which is then taken back.
    bool PressDigit(int digit, bool pressed);
};

class CBookMinigame : public CMinigame {
public:
    static constexpr int kButtonCount = 5;
    static constexpr int32_t kCode = 341520;
    // The first object, then five groups of four.
    static constexpr int kObjectsNeeded = 1 + 4 * kButtonCount;
    enum State : int32_t { kPlaying = 0, kSolved = 1, kFinishing = 2 };

    struct CBookButton {
        qe::CSceneObject* raised = nullptr;
        qe::CSceneObject* pressed = nullptr;
        qe::CSceneObject* raisedArea = nullptr;
        qe::CSceneObject* pressedArea = nullptr;
        int digit = 0;
        bool down = false;
        void Toggle();
        bool HitTest(const kw::core::CPoint& point) const;
    };

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    void Skip() override;
    void Start(qe::CSceneView* view) override { m_View = view; }
    void Stop() override { m_View = nullptr; }
    void Update() override;
    void Draw(kw::graphics::CRenderer&) override {}
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return m_View != nullptr; }
    void Layout() override {}
    void Save(qe::CSaveWriter&) override {}
    bool Load(qe::CSaveReader&) override { return true; }

    int32_t GetState() const { return m_State; }
    int32_t GetNumber() const { return m_Code.number; }
    bool IsReady() const { return m_Ready; }
    const CBookButton& GetButton(int index) const { return m_Buttons[size_t(index)]; }

private:
    void ResetButtons();
    void UpdateHintObject();
    CBookButton* ButtonWithDigit(int digit);

    std::array<CBookButton, kButtonCount> m_Buttons;
    CBookCode m_Code;
    int32_t m_Pause = 0;
    int32_t m_State = kPlaying;
    // Five groups were found; without them the puzzle stays inert.
    bool m_Ready = false;
    qe::CSceneObject* m_Hint = nullptr;
    qe::CSceneView* m_View = nullptr;
};

}  // namespace game
