#pragma once
// The safe door: 25 tokens, 14 buttons along the two diagonal directions.
// A button flips every token of its line, one after the other; the door
// opens when exactly the tokens of the right pattern show their flipped
// side. The coin slot turns every token back.

#include "core/FixedString.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qe {
class CSceneObject;
}

namespace game {

class CSafeGame : public CMinigame {
public:
    enum State : int { kWaiting = 0, kFlipping = 1, kOpening = 2, kTurningBack = 3, kFinishing = 4 };
    static constexpr int kButtons = 14;
    static constexpr int kTokens = 25;
    static constexpr int kPictures = 5;

    void Init() override;
    qe::CSceneObject* GetHintObject(std::string_view item) override;
    void Skip() override;
    void Start(qe::CSceneView*) override {}
    void Stop() override {}
    void Update() override;
    void Draw(kw::graphics::CRenderer& renderer) override;
    bool Click(const kw::core::CVector2& point) override;
    bool MouseMove(const kw::core::CVector2&) override { return false; }
    void Layout() override {}
    void Save(qe::CSaveWriter&) override {}
    bool Load(qe::CSaveReader&) override { return true; }

    int GetState() const { return m_State; }
    bool IsFlipped(int token) const { return m_Tokens[size_t(token)].flipped; }
    // The tokens of a button's line in flip order.
    static std::vector<int> LineOf(int button);

private:
    struct Button {
        qe::CSceneObject* up = nullptr;
        qe::CSceneObject* down = nullptr;
    };
    struct Token {
        std::array<qe::CSceneObject*, kPictures> pictures{};
        qe::CSceneObject* light = nullptr;
        bool flipped = false;
    };

    // Token indices separated by white space, up to the first non-number.
    void ReadPattern(std::string_view text);
    void ShowPicture(Token& token, int picture);
    void SwapButton(int button);
    void TestSolution();

    std::array<Button, kButtons> m_Buttons{};
    std::array<Token, kTokens> m_Tokens{};
    qe::CSceneObject* m_CoinSlot = nullptr;
    int m_Pressed = -1;
    std::vector<int> m_Line;
    std::array<bool, kTokens> m_InPattern{};
    std::vector<int> m_Pattern;
    uint32_t m_PressRecord = 0;
    int32_t m_FrameDuration = 0;
    int32_t m_PauseDuration = 0;
    int32_t m_FadeDuration = 0;
    kw::core::CFixedString m_MoveSound;
    kw::core::CFixedString m_FadeSound;
    int m_State = kWaiting;
    int32_t m_Timer = 0;
    int32_t m_EndTime = 0;
    // The state's sound has started (it starts once, while the timer is 0).
    bool m_SoundPlayed = false;
    // Data the puzzle needs is missing: it takes no input and never opens.
    bool m_Inert = false;
    SkipButton m_Skip;
};

}  // namespace game
