#pragma once
// The game window's place for the mini-game host: the calls the window
// makes, answering as a level without mini-games would. The host
// (game/minigames/MinigameHost.h) takes its place under the same calls; it
// then receives every mini-game the registry creates.

#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"
#include "quest/SceneView.h"

#include <cstdint>

namespace qe {
class CScene;
}

namespace game {

class CMinigameHostStandIn {
public:
    // 4 + 30 x 256: the host's fixed share of the saved game.
    static constexpr int32_t kStateSize = 4 + 30 * 256;

    void Update() {}
    void Render(kw::graphics::CRenderer&) {}
    bool OnClick(kw::core::CPoint) { return false; }
    bool OnMouseMove(kw::core::CPoint) { return false; }
    void OnSceneChanged(qe::CSceneView&) {}
    void DestroyAll() {}
    void RemoveFinished() {}
    bool HasActiveInScene(const qe::CScene*) const { return false; }
    const char* GetLastClickedName() const { return ""; }
    int32_t GetStateSize() const { return kStateSize; }
    // No created games: the count 0.
    void SaveState(qe::CSaveWriter& writer) const { writer.WriteInt(0); }
    bool LoadState(qe::CSaveReader& reader) { return reader.ReadInt() == 0 && reader.Ok(); }
};

}  // namespace game
