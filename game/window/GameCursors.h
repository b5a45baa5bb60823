#pragma once
// The pointer's look over the game's scenes: four game cursors added to the
// cursor manager once per run, and the cursor chosen for what the top scene
// reports under the mouse.

#include <cstdint>
#include <functional>

namespace qe {
class CScene;
class CSceneObject;
}  // namespace qe

namespace game {

// What the top scene reports under the mouse.
enum HoverKind : int32_t {
    kHoverNothing = 0,
    kHoverWantsItem = 1,
    kHoverTakesItem = 2,
    kHoverUse = 3,
    kHoverPassage = 4,
    kHoverCloseUp = 5,
};

struct HoverInfo {
    int32_t kind = kHoverNothing;
    const qe::CSceneObject* object = nullptr;
    // The scene the hovered object opens.
    const qe::CScene* opens = nullptr;
};

// The cursor id for a hover: current for a kind without a cursor.
int32_t ChooseGameCursor(const HoverInfo& hover, bool activeMinigameThere, int32_t current);

class CGameCursors {
public:
    enum : int32_t { kItem = 0, kGear = 1, kMagnifier = 2, kPuzzle = 3 };

    // Tells whether a scene holds an active mini-game.
    using ActiveMinigameQuery = std::function<bool(const qe::CScene*)>;

    CGameCursors();
    void SetMinigameHost(ActiveMinigameQuery host) { m_Host = std::move(host); }
    // Sets the cursor manager's cursor for the hover.
    void UpdateCursor(const HoverInfo& hover);
    void OnMouseMove(const HoverInfo& hover) { UpdateCursor(hover); }
    void OnSceneChanged(const HoverInfo& hover) { UpdateCursor(hover); }
    void Update() {}

    // Adds the game cursor set to the manager the first time in a run.
    static void RegisterCursors();

private:
    ActiveMinigameQuery m_Host;
};

}  // namespace game
