#pragma once
// The look of the mouse pointer: a current cursor id, shown as the system
// cursor for now (custom cursor images come with the images). Main thread.

#include <cstdint>

#include "core/ApplicationInterfaces.h"

namespace kw::gui {

class CCursorManager {
public:
    static constexpr int32_t kPointer = 100;
    static constexpr int32_t kHand = 101;
    static constexpr int32_t kText = 102;
    static constexpr int32_t kHourglass = 103;

    // Created on first use, never destroyed.
    static CCursorManager& Instance();

    void SetCursor(int32_t id) { m_CurrentId = id; }
    int32_t GetCursor() const { return m_CurrentId; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    void SetInputBlocked(bool blocked) { m_InputBlocked = blocked; }
    bool IsInputBlocked() const { return m_InputBlocked; }
    const kw::core::CPoint& GetCursorPosition() const { return m_Position; }

    // Pointer moved (design coordinates), before the widgets see the move.
    void OnMouseMoved(const kw::core::CPoint& point);
    void OnSetCursor() { ApplyCursor(); }
    void ApplyCursor();
    void Draw(kw::core::IRenderer& renderer) {}

private:
    CCursorManager() = default;

    int32_t m_CurrentId = kPointer;
    bool m_Hidden = false;
    bool m_InputBlocked = false;
    kw::core::CPoint m_Position;
};

}  // namespace kw::gui
