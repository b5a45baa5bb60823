/*
 * Gives messages, styles, keys and cursors the numbers of the Win32 API and packs small values
 * into message parameters. A sender packs two 16-bit halves with MakeLParam or MakeWParam, or key
 * facts with MakeKeyLParam; the receiver takes halves apart with LoWord and HiWord, or with the
 * signed readers built on them. The packers fill 32 bits even where the parameter types are 64
 * bits wide. Everything is a compile-time constant or a pure function, so there is no state and no
 * order of calls.
 */
#pragma once
// Window-message numbers, virtual-key codes and parameter packing. The
// window layer translates its events into these so the code above reads
// messages the same way on every system.

#include <cstdint>

namespace kw::platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Messages.
constexpr uint32_t WM_NULL = 0x0000;
// windows.h defines these names as macros, so a source that includes it before this header does
// not compile.
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ENDSESSION = 0x0016;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_DEADCHAR = 0x0103;
// In Win32 a key pressed while Alt is held arrives as the SYS variant, so a handler of WM_KEYDOWN
// alone misses it.
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
// In Win32 a double click replaces the second button-down message: down, up, double click, up.
// Code that tracks held buttons has to count it as a press.
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
constexpr uint32_t WM_DWMCOMPOSITIONCHANGED = 0x031F;
constexpr uint32_t WM_DWMSENDICONICTHUMBNAIL = 0x0323;
// Registered messages are numbered from here.
constexpr uint32_t WM_REGISTERED_FIRST = 0xC000;

// Main window styles: the window layer maps them to its own flags.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
// Two bits, unlike its neighbours: compare (style & WS_CAPTION) with WS_CAPTION, since a nonzero
// result can come from one bit alone.
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND commands.
constexpr WPARAM SC_MINIMIZE = 0xF020;
// Win32 uses the low four bits of the command itself, so mask with 0xFFF0 before comparing: 0xF032
// becomes 0xF030.
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_WTSSESSION_CHANGE kinds.
constexpr WPARAM WTS_SESSION_LOCK = 7;
constexpr WPARAM WTS_SESSION_UNLOCK = 8;

// Key flags of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
// Single bits that combine: left button with shift is 0x0005.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// One wheel notch. Finer wheels can send less, so sum the deltas before dividing; -240 is two
// notches back.
constexpr int WHEEL_DELTA = 120;

// Virtual-key codes ('0'-'9' and 'A'-'Z' are their characters).
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// Digits follow in order up to 0x69: VK_NUMPAD0 + 7 is keypad 7.
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
// Function keys are consecutive: F5 is VK_F1 + 4.
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;       // '"

// System cursor ids.
constexpr uint32_t IDC_ARROW = 32512;
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_CROSS = 32515;
constexpr uint32_t IDC_SIZENWSE = 32642;
constexpr uint32_t IDC_SIZENESW = 32643;
constexpr uint32_t IDC_SIZEWE = 32644;
constexpr uint32_t IDC_SIZENS = 32645;
constexpr uint32_t IDC_SIZEALL = 32646;
constexpr uint32_t IDC_NO = 32648;
constexpr uint32_t IDC_HAND = 32649;
constexpr uint32_t IDC_APPSTARTING = 32650;

// Parameter packing.
constexpr LPARAM MakeLParam(int low, int high) {
    // The 16-bit casts keep a negative low half from flooding the high one: (-5, 10) gives
    // 0x000AFFFB. The int32_t step extends the sign on 64-bit systems. Halves outside
    // -32768..32767 read back wrapped through the signed readers.
    return static_cast<LPARAM>(static_cast<int32_t>(
        (static_cast<uint32_t>(static_cast<uint16_t>(low))) |
        (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16)));
}
constexpr WPARAM MakeWParam(int low, int high) {
    // Stays unsigned, so the bits above 32 are zero: (MK_LBUTTON, -120) gives 0xFF880001.
    return static_cast<WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
// The mask drops the sign bits MakeLParam leaves above bit 31.
constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Signed halves, as points and wheel deltas are read.
constexpr int GetXParam(LPARAM l) { return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(l))); }
// The int16_t cast restores the sign; a plain HiWord would read -5 as 65531.
constexpr int GetYParam(LPARAM l) { return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(l))); }
constexpr int GetWheelDelta(WPARAM w) { return static_cast<int16_t>(HiWord(w)); }

// Key message lParam: repeat count, scan code, extended bit, context (Alt)
// bit 29, previous state bit 30, transition bit 31.
constexpr LPARAM MakeKeyLParam(uint32_t scanCode, bool extended, bool alt, bool wasDown, bool up) {
    // The repeat count is fixed at 1, and the scan code is cut to 8 bits so it cannot spill into
    // the extended bit. Scan code 0x1E gives 0x001E0001 on first press and 0xC01E0001 on release
    // with wasDown set.
    uint32_t v = 1u | ((scanCode & 0xFFu) << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
                 (wasDown ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u);
    // Bit 31 becomes the sign, so a release is negative on 32-bit and 64-bit systems alike.
    return static_cast<LPARAM>(static_cast<int32_t>(v));
}

}  // namespace kw::platform
