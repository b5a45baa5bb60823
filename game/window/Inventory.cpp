#include "game/window/Inventory.h"

#include "core/Log.h"
#include "game/window/HeldItem.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

namespace game {

qe::CSceneObject* GetInventoryObject(qe::CSceneObject* object) {
    if (!object || object->GetType() != qe::kind::kGroup) return object;
    qe::CSceneObject* picture = static_cast<qe::CGroupObject*>(object)->FindChild("__inv");
    if (!picture)
        kw::core::ShowMessageBoxF("Error", "__inv state is not found in group '%s'.", object->GetName().c_str());
    return picture;
}

CInventory::CInventory() { Reset(); }

void CInventory::Reset() {
    for (int i = 0; i < kCellCount; ++i) {
        m_Cells[size_t(i)] = Cell{};
        m_Cells[size_t(i)].x = 100 + kCellPitch * i;
    }
    m_Count = 0;
    m_RemovedIndex = -1;
    m_Changed = false;
}

bool CInventory::AddItem(qe::CSceneObject* object, bool flyIn) {
    if (!object) return false;
    m_Changed = true;
    if (m_Count >= kCellCount) {
        kw::core::ShowMessageBox("Error", "No free cells left in inventory.");
        return false;
    }
    Cell& cell = m_Cells[size_t(m_Count)];
    cell.object = object;
    cell.picture = GetInventoryObject(object);
    cell.flying = flyIn;
    ++m_Count;
    return true;
}

bool CInventory::RemoveItem(qe::CSceneObject* object) {
    int at = -1;
    for (int i = 0; i < m_Count; ++i)
        if (m_Cells[size_t(i)].object == object) at = i;
    if (!object || at < 0) return false;
    if (m_Held && m_Held->GetObject() == object) m_Held->Clear();
    for (int i = at; i + 1 < m_Count; ++i) {
        m_Cells[size_t(i)].object = m_Cells[size_t(i + 1)].object;
        m_Cells[size_t(i)].picture = m_Cells[size_t(i + 1)].picture;
        m_Cells[size_t(i)].flying = m_Cells[size_t(i + 1)].flying;
    }
    Cell& last = m_Cells[size_t(m_Count - 1)];
    last.object = last.picture = nullptr;
    last.flying = false;
    --m_Count;
    m_Changed = true;
    m_RemovedIndex = at;
    return true;
}

qe::CSceneObject* CInventory::GetItem(int index) const {
    return index >= 0 && index < m_Count ? m_Cells[size_t(index)].object : nullptr;
}

void CInventory::PickCell(int index) {
    qe::CSceneObject* returned = nullptr;
    if (m_Held && !m_Held->IsEmpty()) {
        for (int i = 0; i < m_Count; ++i)
            if (m_Cells[size_t(i)].object == m_Held->GetObject()) returned = m_Held->GetObject();
        if (returned) m_Held->Clear();
    }
    qe::CSceneObject* object = GetItem(index);
    if (!m_Held || !object || object == returned) return;
    m_Held->Set(object, m_Cells[size_t(index)].picture, false);
}

bool CInventory::TakeChangedMark() {
    bool changed = m_Changed;
    m_Changed = false;
    return changed;
}

void CInventory::SaveState(qe::CSaveWriter& writer) const {
    writer.WriteInt(m_Count);
    for (int i = 0; i < m_Count; ++i) writer.WriteName(m_Cells[size_t(i)].object->GetFullName());
}

bool CInventory::LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world) {
    int32_t count = reader.ReadInt();
    if (!reader.Ok() || count < 0 || count > kCellCount) return false;
    std::array<qe::CSceneObject*, kCellCount> objects{};
    for (int i = 0; i < count; ++i) {
        kw::core::CFixedString name;
        if (!reader.ReadName(name)) return false;
        objects[size_t(i)] = world.FindObject(name.c_str());
        if (!objects[size_t(i)]) return false;
    }
    Reset();
    for (int i = 0; i < count; ++i) {
        Cell& cell = m_Cells[size_t(i)];
        cell.object = objects[size_t(i)];
        cell.picture = GetInventoryObject(cell.object);
    }
    m_Count = count;
    return true;
}

}  // namespace game
