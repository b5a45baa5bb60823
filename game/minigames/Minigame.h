#pragma once
// The base of the game's puzzles: what the mini-game host calls on each one
// while its scene is shown, and the skip button that most of them carry.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "quest/MiniGame.h"

namespace kw::graphics {
class CRenderer;
}
namespace qe {
class CSceneView;
class CSaveWriter;
class CSaveReader;
}  // namespace qe

namespace game {

class CMinigame : public qe::CMinigameBase {
public:
    // The puzzle's scene became the shown scene (the top of the scene stack).
    virtual void Start(qe::CSceneView* view) = 0;
    // The shown scene changes: the view is forgotten.
    virtual void Stop() = 0;
    virtual void Update() = 0;
    // The puzzle's own overlays, drawn after the scene stack.
    virtual void Draw(kw::graphics::CRenderer& renderer) = 0;
    // A left click or a move at a design-space point; true when taken.
    virtual bool Click(const kw::core::CVector2& point) = 0;
    virtual bool MouseMove(const kw::core::CVector2& point) = 0;
    // Called right after Start.
    virtual void Layout() = 0;
    // The puzzle's saved record (at most kMaxRecordSize bytes); puzzles
    // without one write nothing and read nothing.
    virtual void Save(qe::CSaveWriter& writer) = 0;
    virtual bool Load(qe::CSaveReader& reader) = 0;

    static constexpr int kMaxRecordSize = 256;

    // Comfort difficulty only: drawn at (958, 115), taken in the
    // 110 x 40 rectangle at (903, 95).
    class SkipButton {
    public:
        SkipButton();
        void Draw(kw::graphics::CRenderer& renderer);
        bool HitTest(float x, float y) const;

    private:
        kw::core::CVector2 m_Position{903.0f, 95.0f};
        kw::misc::anim::CClip m_Clip;
    };
};

// The profile plays on comfort difficulty (difficulty 0).
bool IsComfortDifficulty();

// The creator of one mini-game kind for the registry.
template <class T>
qe::CMinigameBase* NewMinigame() {
    return new T();
}

}  // namespace game
