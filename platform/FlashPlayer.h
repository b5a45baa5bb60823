#pragma once
// The Flash player layer: what the movie host needs of a windowless Flash
// control. This system has no Flash player, so by default no control is
// available (CreateFlashControl gives null and the host's players stay
// empty); a back end that can play movies may be installed at start-up.
// Main thread only: a control is called from the thread that made it.

#include <cstdint>
#include <memory>
#include <string>

namespace kw::platform {

// The control's events, as its event interface dispatches them.
class IFlashEvents {
public:
    static constexpr int kReadyStateChange = -609;
    static constexpr int kFsCommand = 150;
    static constexpr int kOnProgress = 1958;
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kMemberNotFound = int32_t(0x80020003u);

    virtual ~IFlashEvents() = default;
    // argumentCount strings in arguments (null when none are strings).
    virtual int32_t Invoke(int dispatchId, int argumentCount, const std::u16string* arguments) = 0;
};

class IFlashControl {
public:
    virtual ~IFlashControl() = default;
    // Windowless, transparent, stretched to the player's rectangle.
    virtual void SetWindowMode(const char16_t* mode) = 0;
    virtual void SetScaleMode(int mode) = 0;
    // False when the control refuses the movie.
    virtual bool SetMovie(const char16_t* path) = 0;
    virtual void Play() = 0;
    virtual void StopPlay() = 0;
    virtual void GotoFrame(int frame) = 0;
    virtual bool IsPlaying() = 0;
    virtual int GetTotalFrames() = 0;
    virtual int GetCurrentFrame() = 0;
    virtual void SetQuality(const char16_t* quality) = 0;
    virtual void SetVariable(const char16_t* name, const char16_t* value) = 0;
    virtual std::u16string GetVariable(const char16_t* name) = 0;
    // Position and clip rectangle, (0, 0, width, height).
    virtual void SetObjectRects(int width, int height) = 0;
    // Paints the current frame over width × height 0xAARRGGBB words.
    virtual void Draw(uint32_t* pixels, int width, int height, int pitchBytes) = 0;
    // Events go to the sink until Disconnect; false when they cannot.
    virtual bool Connect(IFlashEvents* events) = 0;
    virtual void Disconnect() = 0;
    // The control's version (major × 65536 + minor).
    virtual int32_t GetFlashVersion() = 0;
};

// Loads the player's module; false when there is none (always here unless a
// back end is installed). Balanced by FreeFlashModule.
bool LoadFlashModule();
void FreeFlashModule();
bool IsFlashModuleLoaded();

// A new control, or null when no Flash player is available.
std::unique_ptr<IFlashControl> CreateFlashControl();

// The back end behind CreateFlashControl and LoadFlashModule; null restores
// the default (no Flash player).
using FlashControlFactory = std::unique_ptr<IFlashControl> (*)();
void SetFlashControlFactory(FlashControlFactory factory);

}  // namespace kw::platform
