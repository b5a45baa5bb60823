/*
 * Decodes one window message into a flat record, switching on the message number. Key and
 * character messages are handled first and return early. What is left must lie in the mouse range,
 * gets its point, and is then matched to a button or to the wheel. A message that matches nothing
 * comes back with only its number and time filled in.
 */
#include "platform/InputRecord.h"

#include "platform/Window.h"

namespace kw::platform {

int GetKeyStateModifiers() {
    return (IsKeyDown(VK_SHIFT) ? kModShift : 0) | (IsKeyDown(VK_CONTROL) ? kModControl : 0) |
           (IsKeyDown(VK_MENU) ? kModAlt : 0);
}

// The key flags have no bit for alt, so alt alone is asked of the keyboard.
int GetMouseFlagModifiers(WPARAM keyFlags) {
    return ((keyFlags & MK_SHIFT) ? kModShift : 0) | ((keyFlags & MK_CONTROL) ? kModControl : 0) |
           (IsKeyDown(VK_MENU) ? kModAlt : 0);
}

SInputRecord DecodeInputMessage(uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t time) {
    SInputRecord r;
    r.message = message;
    r.time = time;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The SYS variants fold into the same two kinds; a caller that must tell them apart still
        // has the message number.
        r.kind = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? InputKind::KeyDown : InputKind::KeyUp;
        r.key = static_cast<uint32_t>(wParam);
        r.raw = static_cast<uint32_t>(lParam);
        r.modifiers = GetKeyStateModifiers();
        return r;
    case WM_CHAR:
        r.kind = InputKind::Char;
        r.character = static_cast<char16_t>(LoWord(wParam));
        r.raw = static_cast<uint32_t>(lParam);
        r.modifiers = GetKeyStateModifiers();
        return r;
    default: break;
    }
    if (message < WM_MOUSEMOVE || message > WM_MOUSEWHEEL) return r;
    r.x = GetXParam(lParam);
    r.y = GetYParam(lParam);
    switch (message) {
    case WM_MOUSEMOVE: r.kind = InputKind::MouseMove; break;
    case WM_LBUTTONDOWN: r.kind = InputKind::MouseDown; r.button = 0; break;
    case WM_LBUTTONUP: r.kind = InputKind::MouseUp; r.button = 0; break;
    case WM_LBUTTONDBLCLK: r.kind = InputKind::DoubleClick; r.button = 0; break;
    case WM_RBUTTONDOWN: r.kind = InputKind::MouseDown; r.button = 1; break;
    case WM_RBUTTONUP: r.kind = InputKind::MouseUp; r.button = 1; break;
    case WM_RBUTTONDBLCLK: r.kind = InputKind::DoubleClick; r.button = 1; break;
    case WM_MBUTTONDOWN: r.kind = InputKind::MouseDown; r.button = 2; break;
    case WM_MBUTTONUP: r.kind = InputKind::MouseUp; r.button = 2; break;
    case WM_MBUTTONDBLCLK: r.kind = InputKind::DoubleClick; r.button = 2; break;
    case WM_MOUSEWHEEL:
        r.kind = InputKind::Wheel;
        // Integer division drops the remainder towards zero: -180 gives -1 and -90 gives 0.
        r.wheelNotches = GetWheelDelta(wParam) / WHEEL_DELTA;
        // The wheel's wParam carries the delta in its high word, so only the low word may be read
        // as key flags.
        r.modifiers = GetMouseFlagModifiers(LoWord(wParam));
        return r;
    default: return r;
    }
    r.modifiers = GetMouseFlagModifiers(wParam);
    return r;
}

}  // namespace kw::platform
