// The input-replay reader on arbitrary bytes; an accepted replay is played
// through to its end into a GUI that takes every event.
#include "core/InputReplay.h"
#include "core/Log.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kw::core;

namespace {

// The replay's clock: the player reads it through Now, and only the fuzz loop changes it.
int32_t g_Now = 0;
int32_t Now() { return g_Now; }

// Takes every event and checks what it can.
class CSinkGui final : public IGuiManager {
public:
    // Adding up the arguments makes the handlers read every value the player passes; the total
    // itself is not checked.
    uint64_t sum = 0;
    void Update() override {}
    void Render(IRenderer&) override {}
    void SetActiveWindow(const GuiWindowHandle&) override {}
    GuiWindowHandle GetActiveWindow() const override { return {}; }
    void Shutdown() override {}
    void HandleMessage(void*, uint32_t, kw::platform::WPARAM, kw::platform::LPARAM) override {}
    void ReleaseMouseCapture() override {}
    void OnMouseDown(const CPoint& p, int button, int modifiers, uint32_t extra) override {
        sum += uint64_t(p.X + p.Y + button + modifiers) + extra;
    }
    void OnMouseUp(const CPoint& p, int button, int modifiers, uint32_t extra) override {
        sum += uint64_t(p.X + p.Y + button + modifiers) + extra;
    }
    void OnMouseMove(const CPoint& p, int modifiers, uint32_t extra) override {
        sum += uint64_t(p.X + p.Y + modifiers) + extra;
    }
    void OnMouseDoubleClick(const CPoint& p, int modifiers) override { sum += uint64_t(p.X + p.Y + modifiers); }
    void OnMouseWheel(const CPoint& p, int steps, int modifiers) override {
        sum += uint64_t(p.X + p.Y + steps + modifiers);
    }
    void OnKeyDown(int key, int modifiers, uint32_t extra) override { sum += uint64_t(key + modifiers) + extra; }
    void OnKeyUp(int key, int modifiers, uint32_t extra) override { sum += uint64_t(key + modifiers) + extra; }
    void OnChar(char16_t c, int modifiers, uint32_t extra) override { sum += uint64_t(c + modifiers) + extra; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetMessageBoxesSuppressed(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<InputEventRecord> events;
    // Parses into a plain list as well, with the result ignored, so this path runs even for bytes
    // the player refuses.
    ParseReplayFile(data, size, events);

    CInputPlayer& player = CInputPlayer::Instance();
    player.SetTimeSource(Now);
    // The previous input may have left the clock at its far-future value, so it goes back to zero
    // before loading and starting.
    g_Now = 0;
    if (!player.LoadFromMemory(data, size)) return 0;
    CSinkGui gui;
    player.Start();
    // Frames of 16 ms, then one far in the future; a bounded number of steps.
    for (int frame = 0; frame < 200 && player.IsPlaying(); ++frame) {
        // Time moves before the step, so the first step sees 16 ms and the 200th sees 3200 ms.
        g_Now += 16;
        player.Step(gui);
    }
    // Events due later than 3200 ms become due by this jump. The value is 15 below the largest
    // int32_t, and the loop below leaves the clock still, so adding 16 once more can never
    // overflow it.
    g_Now = 0x7FFFFFF0;
    // The frame limit also ends the run when the player still reports playing after the jump.
    for (int frame = 0; frame < 200 && player.IsPlaying(); ++frame) player.Step(gui);
    // The player is a single instance shared by all inputs, so it is stopped and emptied before
    // the next one.
    player.Stop();
    player.Clear();
    return 0;
}
