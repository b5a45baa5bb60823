#pragma once
// The Flash movie host: plays a movie without a window into a texture, with
// a declared sound that follows its play, pause and stop. Players nest
// their pauses; PauseAll reaches every live player and tells each movie its
// depth through the variable "pause_count". Without a Flash player on the
// system a player holds no control and every operation does nothing.
// Main thread only.

#include "core/ApplicationInterfaces.h"
#include "core/FixedString.h"
#include "core/Geometry.h"
#include "graphics/DrawableImage.h"
#include "platform/FlashPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kw::graphics {

class CFlash;

// Receives the control's events.
class CFlashSink : public kw::platform::IFlashEvents {
public:
    CFlashSink() = default;
    // 1 when the control takes the events, 0 when it does not.
    int Connect(CFlash* player);
    void Disconnect();
    int32_t Invoke(int dispatchId, int argumentCount, const std::u16string* arguments) override;
    int AddRef() { return ++m_RefCount; }
    // Deletes the sink at 0.
    int Release();

private:
    ~CFlashSink() override;
    bool m_Connected = false;
    int32_t m_RefCount = 1;
    CFlash* m_Owner = nullptr;
};

// The player's side of the control's site.
class CControlSite {
public:
    CControlSite() = default;
    void SetOwner(CFlash* player);
    int AddRef() { return ++m_RefCount; }
    int Release();

private:
    ~CControlSite();
    int32_t m_RefCount = 1;
    CFlash* m_Owner = nullptr;
};

class CFlash {
public:
    enum State { kPaused = 0, kPlaying = 1, kStopped = 2 };

    // Creates the player and loads the movie (nothing for an empty path).
    CFlash(const char16_t* path, int width, int height, const kw::core::CFixedString& sound);
    virtual ~CFlash();
    CFlash(const CFlash&) = delete;
    CFlash& operator=(const CFlash&) = delete;

    // Stops the old movie and plays the new one with its sound in a new
    // width × height texture; false (the old movie stays) when there is no
    // control, the path is empty or the control refuses it.
    bool LoadMovie(const char16_t* path, int width, int height, const kw::core::CFixedString& sound);
    void Play();
    void Pause();
    void Resume();
    void Stop();
    // Once a frame: a movie that ended is stopped with its sound.
    void Update();
    // The image over the movie's texture (null without one); redraw first
    // paints the current frame into it.
    CDrawableImage* GetTexture(bool redraw);
    kw::core::CPoint GetSize() const { return {m_Width, m_Height}; }
    static void PauseAll(bool pause);

    int GetState() const { return m_State; }
    void SetMuted(bool muted);
    void SetQuality(int quality);
    int GetTotalFrames();
    int GetCurrentFrame();
    static double GetFlashVersion();
    void SetVariable(const char16_t* name, const char16_t* value);
    std::u16string GetVariable(const char16_t* name);

    bool HasControl() const { return m_Control != nullptr; }
    int GetPauseCount() const { return m_PauseCount; }
    int GetSoundHandle() const { return m_SoundHandle; }
    int GetAttachedCount() const { return m_Attached; }
    kw::platform::IFlashControl* GetControl() const { return m_Control.get(); }
    static int GetLivePlayerCount();

private:
    friend class CFlashSink;
    friend class CControlSite;
    void ApplyVolume();
    void DropImage();

    CControlSite* m_Site = nullptr;
    CFlashSink* m_Sink = nullptr;
    std::unique_ptr<kw::platform::IFlashControl> m_Control;
    int32_t m_Attached = 0;
    int32_t m_State = kStopped;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_PauseCount = 0;
    std::unique_ptr<CDrawableImage> m_Image;
    CTextureSurface* m_Surface = nullptr;
    kw::core::CFixedString m_Sound;
    int32_t m_SoundHandle = -1;
    float m_SoundVolume = 100.0f;
    bool m_Muted = false;
};

// The movies as a frame service of the application: paused and resumed
// with its activity.
class CFlashFrameService : public kw::core::IFrameService {
public:
    void PauseAll(bool pause) override { CFlash::PauseAll(pause); }
};

}  // namespace kw::graphics
