#pragma once
// The inventory's cells: up to 20 taken items, the occupied cells first and
// without gaps, each with the object drawn for it, and their saved record
// (the count, then each item's full name).

#include "quest/SaveStream.h"

#include <array>
#include <cstdint>

namespace qe {
class CQuestWorld;
class CSceneObject;
}  // namespace qe

namespace game {

class CHeldItem;

// The object drawn for an inventory item: a group's "__inv" child (an
// "Error" box and null when it has none), any other object itself.
qe::CSceneObject* GetInventoryObject(qe::CSceneObject* object);

class CInventory {
public:
    static constexpr int kCellCount = 20;
    static constexpr int kCellPitch = 110;

    struct Cell {
        int32_t x = 0;
        int32_t y = -10;
        qe::CSceneObject* object = nullptr;
        qe::CSceneObject* picture = nullptr;
        bool flying = false;
    };

    CInventory();

    // The held item goes back when its object leaves the inventory.
    void SetHeldItem(CHeldItem* held) { m_Held = held; }

    // False, with an "Error" box and nothing changed, when all cells are
    // taken: the caller leaves the object in the scene.
    bool AddItem(qe::CSceneObject* object, bool flyIn);
    bool RemoveItem(qe::CSceneObject* object);
    void Reset();

    int GetItemCount() const { return m_Count; }
    qe::CSceneObject* GetItem(int index) const;
    const Cell& GetCell(int index) const { return m_Cells[size_t(index)]; }
    // True once after each change.
    bool TakeChangedMark();
    // A click on a cell: the held inventory item goes back, then the cell's
    // item (unless it is the one just put back) goes onto the cursor.
    void PickCell(int index);
    // The cell removed last, -1 before any removal.
    int GetRemovedIndex() const { return m_RemovedIndex; }

    int32_t GetStateSize() const { return 4 + kCellCount * 96; }
    void SaveState(qe::CSaveWriter& writer) const;
    // False, the inventory unchanged, for a count outside 0..20, a damaged
    // name or one that is no object of the world.
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world);

private:
    CHeldItem* m_Held = nullptr;
    std::array<Cell, kCellCount> m_Cells;
    int m_Count = 0;
    int m_RemovedIndex = -1;
    bool m_Changed = false;
};

}  // namespace game
