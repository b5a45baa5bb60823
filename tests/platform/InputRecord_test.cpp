// The one decoder of input messages: kinds, buttons, points, wheel notches
// and modifiers from the platform's own packing.
#include <gtest/gtest.h>

#include "platform/InputRecord.h"
#include "platform/Window.h"

using namespace kw::platform;

namespace {

// One message and what it must decode to. The button is compared only for move, down, up and
// double-click kinds, so the 0 in wheel, key and None rows is never checked.
struct Row {
    uint32_t message;
    InputKind kind;
    int button;
};

class InputRecordMessages : public ::testing::TestWithParam<Row> {};

// Each row is decoded with the same flags, point and time. Kind and time must hold for all of
// them, even for messages that decode to None.
TEST_P(InputRecordMessages, MessageNumberGivesKindAndButton) {
    ClearWindowMessages();
    const Row& row = GetParam();
    // -5 is stored in 16 bits as 0xFFFB, so a decoder that read the half as unsigned would give
    // 65531 here.
    const SInputRecord r = DecodeInputMessage(row.message, MK_SHIFT | MK_CONTROL, MakeLParam(-5, 700), 1234);
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(r.time, 1234u);
    if (row.kind == InputKind::MouseMove || row.kind == InputKind::MouseDown || row.kind == InputKind::MouseUp ||
        row.kind == InputKind::DoubleClick) {
        EXPECT_EQ(r.button, row.button);
        EXPECT_EQ(r.x, -5) << "points are signed 16-bit halves";
        EXPECT_EQ(r.y, 700);
        EXPECT_EQ(r.modifiers, kModShift | kModControl) << "mouse modifiers come from the key flags";
    }
}

// The SYS key messages share the kinds of the plain ones. The last three rows fix that messages
// without a kind of their own give None.
INSTANTIATE_TEST_SUITE_P(
    Table, InputRecordMessages,
    ::testing::Values(Row{WM_MOUSEMOVE, InputKind::MouseMove, 0}, Row{WM_LBUTTONDOWN, InputKind::MouseDown, 0},
                      Row{WM_LBUTTONUP, InputKind::MouseUp, 0}, Row{WM_LBUTTONDBLCLK, InputKind::DoubleClick, 0},
                      Row{WM_RBUTTONDOWN, InputKind::MouseDown, 1}, Row{WM_RBUTTONUP, InputKind::MouseUp, 1},
                      Row{WM_RBUTTONDBLCLK, InputKind::DoubleClick, 1}, Row{WM_MBUTTONDOWN, InputKind::MouseDown, 2},
                      Row{WM_MBUTTONUP, InputKind::MouseUp, 2}, Row{WM_MBUTTONDBLCLK, InputKind::DoubleClick, 2},
                      Row{WM_MOUSEWHEEL, InputKind::Wheel, 0}, Row{WM_KEYDOWN, InputKind::KeyDown, 0},
                      Row{WM_SYSKEYDOWN, InputKind::KeyDown, 0}, Row{WM_KEYUP, InputKind::KeyUp, 0},
                      Row{WM_SYSKEYUP, InputKind::KeyUp, 0}, Row{WM_CHAR, InputKind::Char, 0},
                      Row{WM_DEADCHAR, InputKind::None, 0}, Row{WM_PAINT, InputKind::None, 0},
                      Row{0x020B, InputKind::None, 0}));

struct WheelRow {
    int delta;
    int notches;
};

class InputRecordWheel : public ::testing::TestWithParam<WheelRow> {};

// The delta travels in the high half of wParam as a signed value: -120 is 0xFF88, which read as
// unsigned would be 65416 and give 545 notches. Division goes toward zero, so -60 gives 0 where
// rounding down would give -1.
TEST_P(InputRecordWheel, NotchesAreTheDeltaOverWheelDeltaTruncated) {
    const SInputRecord r = DecodeInputMessage(WM_MOUSEWHEEL, MakeWParam(0, GetParam().delta), MakeLParam(10, 20), 0);
    EXPECT_EQ(r.wheelNotches, GetParam().notches);
}

// One notch away from the user is +120 and gives +1.
INSTANTIATE_TEST_SUITE_P(Table, InputRecordWheel,
                         ::testing::Values(WheelRow{120, 1}, WheelRow{-120, -1}, WheelRow{60, 0}, WheelRow{-60, 0},
                                           WheelRow{240, 2}, WheelRow{-360, -3}));

TEST(InputRecord, KeysCarryTheirCodeRawDataAndTheKeyStateModifiers) {
    ClearWindowMessages();
    SInputRecord r = DecodeInputMessage(WM_KEYDOWN, 'Q', MakeKeyLParam(16, false, false, false, false), 7);
    EXPECT_EQ(r.key, static_cast<uint32_t>('Q'));
    // The raw field keeps the whole lParam, so it must equal a second packing of the same
    // arguments.
    EXPECT_EQ(r.raw, static_cast<uint32_t>(MakeKeyLParam(16, false, false, false, false)));
    EXPECT_EQ(r.modifiers, 0);
    r = DecodeInputMessage(WM_CHAR, 0x00E9, 0, 0);
    // 0xE9 lies above ASCII, so passing it through a signed 8-bit character would turn it into
    // 0xFFE9.
    EXPECT_EQ(r.character, u'\u00e9');
    // Wheel modifiers are read from the low half only.
    r = DecodeInputMessage(WM_MOUSEWHEEL, MakeWParam(MK_CONTROL, 120), 0, 0);
    EXPECT_EQ(r.modifiers, kModControl);
}

}  // namespace
