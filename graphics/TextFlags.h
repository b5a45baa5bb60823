#pragma once
// The flag word of the text layout (CTextRender): wrapping, alignment and
// decoration bits chosen by the caller.

#include <cstdint>

namespace kw::graphics {

using TextFlags = uint32_t;

// Measure only: alignment cleared (left, top), wrapping off.
constexpr TextFlags kTextMeasure = 0x1;
// Set by measuring; the layout does not read it. Not with kTextWordWrap.
constexpr TextFlags kTextSingleLine = 0x2;
// Accepted, not read by the layout. Not with kTextWordWrap.
constexpr TextFlags kTextNoClip = 0x4;
constexpr TextFlags kTextWordWrap = 0x8;
constexpr TextFlags kTextLeft = 0x20;
constexpr TextFlags kTextCenter = 0x40;
constexpr TextFlags kTextRight = 0x80;
constexpr TextFlags kTextTop = 0x100;
constexpr TextFlags kTextMiddle = 0x200;
constexpr TextFlags kTextBottom = 0x400;
// Extra space after each whitespace of a line; counts as a horizontal bit.
constexpr TextFlags kTextJustify = 0x800;
constexpr TextFlags kTextUnderline = 0x1000;
constexpr TextFlags kTextStrikethrough = 0x2000;

constexpr TextFlags kTextHorizontalMask = kTextLeft | kTextCenter | kTextRight | kTextJustify;
constexpr TextFlags kTextVerticalMask = kTextTop | kTextMiddle | kTextBottom;
// Everything measuring clears: 0x20 to 0x800.
constexpr TextFlags kTextAlignmentMask = kTextHorizontalMask | kTextVerticalMask;

}  // namespace kw::graphics
