#pragma once
// The game window's keeper of the level's mini-games: owns every created
// game (at most 30), starts those of the shown scene (at most 5), routes
// frames, drawing and mouse input to them, deletes them once their block
// is solved, and saves their records inside the saved game.

#include "core/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kw::graphics {
class CRenderer;
}
namespace qe {
class CMinigameBase;
class CScene;
class CSceneView;
class CSaveWriter;
class CSaveReader;
}  // namespace qe

namespace game {

class CMinigame;

class CMinigameHost {
public:
    static constexpr int kMaxCreated = 30;
    static constexpr int kMaxActive = 5;
    // The fixed share of the saved game: the count and 30 records.
    static constexpr int32_t kStateSize = 4 + kMaxCreated * 256;

    // Takes the registry's created callback: the newest host receives all
    // later creations.
    CMinigameHost();
    // Deletes every game and gives the callback back when it is still ours.
    ~CMinigameHost();
    CMinigameHost(const CMinigameHost&) = delete;
    CMinigameHost& operator=(const CMinigameHost&) = delete;

    static void OnMinigameCreated(std::string_view name, qe::CMinigameBase* game, void* user);
    // A 31st game is not kept in the lists (it is still deleted when solved).
    void AddCreated(CMinigame* game);
    // Start and Layout, then listed; a sixth is neither started nor listed.
    void Activate(CMinigame* game, qe::CSceneView* view);
    // Stops the active games, then activates the created games of the
    // view's scene in created order.
    void OnSceneChanged(qe::CSceneView* view);
    void OnSceneChanged(qe::CSceneView& view) { OnSceneChanged(&view); }

    void Update();
    void Render(kw::graphics::CRenderer& renderer);
    // The active games in list order until one takes it; the finished ones
    // are removed afterwards.
    bool OnClick(const kw::core::CVector2& point);
    bool OnMouseMove(const kw::core::CVector2& point);
    bool OnClick(kw::core::CPoint point) { return OnClick(kw::core::CVector2(float(point.X), float(point.Y))); }
    bool OnMouseMove(kw::core::CPoint point) { return OnMouseMove(kw::core::CVector2(float(point.X), float(point.Y))); }
    bool HasActiveInScene(const qe::CScene* scene) const;
    void LayoutActive();
    bool HasActiveOutsideCloseup() const;
    // Deletes the games whose block is solved (without Stop).
    void RemoveFinished();

    int32_t GetStateSize() const { return kStateSize; }
    void SaveState(qe::CSaveWriter& writer);
    // False when the stored count differs from the created games (no game
    // reads then) or at the first game that rejects its record.
    bool LoadState(qe::CSaveReader& reader);
    void DestroyAll();

    const char* GetLastClickedName() const { return m_LastClickedName.c_str(); }
    int GetCreatedCount() const { return m_CreatedCount; }
    int GetActiveCount() const { return m_ActiveCount; }
    CMinigame* GetCreated(int i) const { return m_Created[size_t(i)]; }
    CMinigame* GetActive(int i) const { return m_Active[size_t(i)]; }

private:
    void RemoveActive(CMinigame* game);

    std::string m_LastClickedName;
    std::array<CMinigame*, kMaxCreated> m_Created{};
    int m_CreatedCount = 0;
    std::array<CMinigame*, kMaxActive> m_Active{};
    int m_ActiveCount = 0;
    // Games beyond the 30: never routed or saved, owned so they are freed.
    std::vector<CMinigame*> m_Overflow;
};

}  // namespace game
