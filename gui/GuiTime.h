#pragma once
// Game time as the GUI counts it: the root time group's time, which moves
// by the frame deltas and stands still while game time is paused (the time
// manager's clock keeps running meanwhile). Tooltip delays and button and
// check-box fades run on it.

#include <cstdint>

namespace kw::gui {

using GuiTimeSource = int32_t (*)();
int32_t GetGuiTime();
// Null restores the root time group's time.
void SetGuiTimeSource(GuiTimeSource source);

}  // namespace kw::gui
