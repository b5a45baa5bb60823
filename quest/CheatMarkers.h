#pragma once
// Developer cheat markers of a scene script: a 25 × 25 square over the
// object of each action or scene block (white while the block is active,
// red while not) and a red one over the target object of each active
// mini-game block. Only while switched visible are they drawn, show their
// block's name under the pointer and run their block when clicked.

#include "core/Geometry.h"
#include "graphics/Renderer.h"

#include <memory>
#include <vector>

namespace qe {
class CSceneObject;
}

namespace qe::scripts {

// What a marker needs of its script block.
class ICheatBlock {
public:
    virtual ~ICheatBlock() = default;
    // The block's index in its script: the markers' order.
    virtual int GetBlockIndex() const = 0;
    virtual const char* GetBlockName() const = 0;
    // Runs the block's reaction now (a mini-game block skips its game).
    virtual void Run() = 0;
};

struct CCheat {
    ICheatBlock* block = nullptr;
    qe::CSceneObject* object = nullptr;
    bool active = false;
    kw::core::CRect rect{0, 0, 25, 25};
    bool hovered = false;
    kw::core::CPoint labelPos;
};

class CCheatMarkers {
public:
    static constexpr int kSize = 25;
    static constexpr int kStep = 27;

    // An action or scene block's state changed.
    void ReportBlock(ICheatBlock* block, qe::CSceneObject* object, bool active);
    // A mini-game block's state changed; target is the object its game
    // names to be solved by, or null.
    void ReportMinigameBlock(ICheatBlock* block, qe::CSceneObject* target, bool active);

    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnMouseMove(const kw::core::CPoint& point);
    bool Click(const kw::core::CPoint& point);

    using List = std::vector<std::unique_ptr<CCheat>>;
    const List& GetActive() const { return m_Active; }
    const List& GetInactive() const { return m_Inactive; }

private:
    std::unique_ptr<CCheat> Make(ICheatBlock* block, qe::CSceneObject* object, bool active) const;
    static void Add(List& list, std::unique_ptr<CCheat> cheat);
    static bool Has(const List& list, const ICheatBlock* block);
    static void Remove(List& list, const ICheatBlock* block);
    void DrawList(kw::graphics::CRenderer& renderer, const List& list) const;

    bool m_Visible = false;
    List m_Active;
    List m_Inactive;
};

}  // namespace qe::scripts
