#pragma once
// Arrows over the play screen that point to the neighbouring scenes: per
// scene of the level, read from "properties/navigation_arrows.xml", each
// fading in while the pointer is on the passage to its scene.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "graphics/Renderer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kw::core {
class CSettingsGroup;
}
namespace qe {
class CQuestWorld;
class CScene;
class CSceneView;
}  // namespace qe

namespace game {

class CNavigationArrows {
public:
    static constexpr int kMaxArrows = 255;
    static constexpr const char* kFileName = "properties/navigation_arrows.xml";
    static constexpr const char* kClipName = "guifx_screens_game_arrow";

    struct Arrow {
        qe::CScene* target = nullptr;
        kw::core::CVector2 position;
        uint8_t angle = 0;
        uint8_t alpha = 0;
    };
    struct Entry {
        qe::CScene* scene = nullptr;
        std::vector<Arrow> arrows;
    };

    // The stored angle byte: (degrees mod 360, made positive) / 359 x 255.
    static uint8_t EncodeAngle(int degrees);
    // The rotation drawn for a stored byte, in radians.
    static float DecodeAngle(uint8_t angle);

    // The scene under the pointer comes from the top view of the game
    // window's scene stack unless a source is set.
    using TopSceneSource = std::function<qe::CScene*()>;
    void SetTopSceneSource(TopSceneSource source) { m_TopScene = std::move(source); }

    // "Error" box when the clip is missing.
    void LoadClip();
    void LoadLevel(qe::CQuestWorld* world);
    // The arrows file of the world's level; "Error" boxes for a missing file,
    // level, or scene.
    void Parse(qe::CQuestWorld& world);
    // The arrows of the world's level from a loaded document.
    void ParseDocument(qe::CQuestWorld& world, const kw::core::CSettingsGroup& document);

    void OnSceneChanged(const qe::CSceneView& top);
    // The game time of the frame.
    void Update();
    void Update(int32_t frameDeltaMs);
    void Draw(kw::graphics::CRenderer& renderer);
    // Highlights the arrow to the passage under the pointer; never takes
    // the move.
    bool OnMouseMove(kw::core::CPoint point);
    void SetCompassOn(bool on) { m_Compass = on; }
    bool IsCompassOn() const { return m_Compass; }
    bool HasArrows() const { return m_Current && !m_Current->arrows.empty(); }
    void Clear();
    void ClearHighlight() { m_Highlighted = -1; }

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    const Entry* GetCurrentEntry() const { return m_Current; }
    int32_t GetHighlighted() const { return m_Highlighted; }
    kw::misc::anim::CClip& GetClip() { return m_Clip; }

private:
    qe::CScene* TopScene() const;

    std::vector<Entry> m_Entries;
    Entry* m_Current = nullptr;
    kw::misc::anim::CClip m_Clip;
    bool m_Compass = false;
    int32_t m_Highlighted = -1;
    TopSceneSource m_TopScene;
};

}  // namespace game
