#include "gui/CursorManager.h"

#include "core/Application.h"

namespace kw::gui {

CCursorManager& CCursorManager::Instance() {
    static CCursorManager* manager = new CCursorManager();
    return *manager;
}

void CCursorManager::OnMouseMoved(const kw::core::CPoint& point) {
    if (!m_Hidden && m_CurrentId != kHourglass) m_CurrentId = kPointer;
    m_Position = point;
}

void CCursorManager::ApplyCursor() {
    kw::core::CSystemIntegration* system = kw::core::TheApplication ? kw::core::TheApplication->GetSystemIntegration() : nullptr;
    if (!system) return;
    if (m_Hidden) {
        if (system->IsSystemCursorShown()) system->ShowSystemCursor(false);
        return;
    }
    uint32_t id = kw::platform::IDC_ARROW;
    switch (m_CurrentId) {
    case kHand: id = kw::platform::IDC_HAND; break;
    case kText: id = kw::platform::IDC_IBEAM; break;
    case kHourglass: id = kw::platform::IDC_WAIT; break;
    default: break;
    }
    kw::core::CSystemCursorRef descriptor = system->GetCursorDescriptor();
    if (descriptor.id == id && system->IsSystemCursorShown()) return;
    descriptor.id = id;
    system->SetCursorDescriptor(descriptor, true);
}

}  // namespace kw::gui
