#pragma once
// One window message of the input range unpacked into a typed record: the
// only place above the window layer that reads the packed parameters of
// mouse, key and character messages. The GUI manager and the input replay
// route the record; nothing else unpacks an LPARAM again.
//
// Modifiers are a set of 1 shift, 2 control, 4 alt: for key and character
// messages from the key state, for mouse messages shift and control from the
// message's key flags and alt from the key state. Wheel notches are the
// signed delta divided by WHEEL_DELTA, truncated: one notch away from the
// user is +1, a 60-unit step is 0.

#include <cstdint>

#include "platform/WindowMessages.h"

namespace kw::platform {

enum class InputKind : uint8_t {
    None,         // not an input message, or one the GUI ignores (dead characters)
    KeyDown,      // 256, 260
    KeyUp,        // 257, 261
    Char,         // 258
    MouseMove,    // 512
    MouseDown,    // 513, 516, 519
    MouseUp,      // 514, 517, 520
    DoubleClick,  // 515, 518, 521 (button tells which)
    Wheel,        // 522; the point is in screen pixels
};

struct SInputRecord {
    InputKind kind = InputKind::None;
    uint32_t message = WM_NULL;
    int x = 0, y = 0;        // client pixels (screen pixels for the wheel)
    int button = 0;          // 0 left, 1 right, 2 middle
    int wheelNotches = 0;
    int modifiers = 0;       // 1 shift, 2 control, 4 alt
    uint32_t key = 0;        // virtual-key code of key messages
    char16_t character = 0;  // UTF-16 unit of character messages
    uint32_t raw = 0;        // the key data of key and character messages
    uint32_t time = 0;       // message time stamp in milliseconds
};

constexpr int kModShift = 1;
constexpr int kModControl = 2;
constexpr int kModAlt = 4;

// The modifier set of the current key state.
int GetKeyStateModifiers();
// The modifier set of a mouse message's key flags (alt from the key state).
int GetMouseFlagModifiers(WPARAM keyFlags);

SInputRecord DecodeInputMessage(uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t time);

}  // namespace kw::platform
