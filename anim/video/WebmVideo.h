#pragma once
// WebM (VP8) videos: opaque (one file) and translucent (a colour file and
// an alpha file of the same size). After every frame change the next frame
// is decoded ahead on the worker pool when the pool was started at
// construction; otherwise everything decodes on the main thread.

#include "anim/video/Video.h"
#include "anim/video/WebmTrackReader.h"
#include "core/ThreadPool.h"

#include <memory>

namespace kw::graphics {

struct WebMOpaqueState;
struct WebMTranslucentState;

// Decodes one frame ahead into the video's buffer.
class CDecodeTask : public kw::mt::CThreadPool::CTask {
public:
    explicit CDecodeTask(WebMOpaqueState& state) : m_State(state) {}
    bool Run(kw::mt::CThreadPool::WorkerState& worker) override;
    int count = 0;  // blocks decoded by the last run

private:
    WebMOpaqueState& m_State;
};

class CDecodeTaskTranslucent : public kw::mt::CThreadPool::CTask {
public:
    enum Mode { kBoth = 0, kColourOnly = 1, kAlphaOnly = 2 };
    explicit CDecodeTaskTranslucent(WebMTranslucentState& state) : m_State(state) {}
    bool Run(kw::mt::CThreadPool::WorkerState& worker) override;
    int colourCount = 0;
    int alphaCount = 0;
    int mode = kBoth;

private:
    WebMTranslucentState& m_State;
};

// What both kinds' states hold besides their tracks and frame times.
struct WebMPlayback {
    bool loop = false;
    bool ended = false;
    int pauseCount = 0;
    uint32_t position = 0;
    std::unique_ptr<uint8_t[]> buffer;
    bool opened = false;
    bool async = false;
    int pendingTask = -1;
};

struct WebMOpaqueState : WebMPlayback {
    int64_t nextTime = 0, nextDuration = 0;
    int64_t currentTime = 0, currentDuration = 0;
    WebMTrackReader track;
    std::unique_ptr<CDecodeTask> task;

    // The track that gives the size and the duration.
    WebMTrackReader& FirstTrack() { return track; }
    // No frame is current or next.
    void ForgetFrames() {
        currentTime = nextTime = -1;
        currentDuration = nextDuration = 0;
    }
};

struct WebMTranslucentState : WebMPlayback {
    int64_t nextTimeColour = 0, nextTimeAlpha = 0;
    int64_t nextDurationColour = 0, nextDurationAlpha = 0;
    int64_t currentTimeColour = 0, currentTimeAlpha = 0;
    int64_t currentDurationColour = 0, currentDurationAlpha = 0;
    WebMTrackReader colour;
    WebMTrackReader alpha;
    std::unique_ptr<CDecodeTaskTranslucent> task;

    WebMTrackReader& FirstTrack() { return colour; }
    void ForgetFrames() {
        currentTimeColour = currentTimeAlpha = nextTimeColour = nextTimeAlpha = -1;
        currentDurationColour = currentDurationAlpha = nextDurationColour = nextDurationAlpha = 0;
    }
};

// What both kinds share over their state: pausing, seeking, the position
// clock, drawing and closing.
template <class State>
class CWebMVideo : public CVideo {
public:
    using CVideo::Draw;
    void Close() override;
    void Pause() override { ++m_State->pauseCount; }
    void Resume() override {
        if (m_State->pauseCount > 0) --m_State->pauseCount;
    }
    void Seek(uint32_t ms) override;
    void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) override;
    void Update() override;
    uint32_t GetPosition() override { return m_State->position; }
    uint32_t GetDuration() override { return uint32_t(m_State->FirstTrack().GetDuration()); }
    int GetWidth() override;
    int GetHeight() override;
    void SetLooping(bool loop) override { m_State->loop = loop; }
    const uint8_t* GetFrameBuffer() override;

    bool IsOpened() const { return m_State->opened; }
    bool IsEnded() const { return m_State->ended; }
    bool IsAsynchronous() const { return m_State->async; }
    int GetPauseCount() const { return m_State->pauseCount; }

protected:
    CWebMVideo() : m_State(std::make_unique<State>()) {}
    // Brings the frame to the position.
    virtual void UpdateFrame() = 0;
    // Ends the pending task and closes the tracks.
    virtual void CloseTracks() = 0;
    // The frame buffer for the first track's picture; false (logged) when it
    // cannot be allocated.
    bool AllocateFrame();
    // The frame buffer's memory; null when there is none.
    virtual std::unique_ptr<uint8_t[]> AllocateBuffer(size_t bytes);
    // A texture of the first track's size unless the current one has it.
    void FitTexture();

    std::unique_ptr<State> m_State;
};

class CWebMOpaqueVideo : public CWebMVideo<WebMOpaqueState> {
public:
    CWebMOpaqueVideo();
    ~CWebMOpaqueVideo() override;
    // Opens the file and shows its first frame; false when it cannot.
    bool Load(const char* path);

    int64_t GetCurrentFrameTime() const { return m_State->currentTime; }
    int64_t GetNextFrameTime() const { return m_State->nextTime; }
    WebMTrackReader& GetTrack() { return m_State->track; }

private:
    void UpdateFrame() override;
    void CloseTracks() override;
    // Cancels (or, with finish, only waits for) the pending task and moves
    // the cursor past the blocks it decoded; true when it ran to the end.
    bool EndTask(bool finish);
    void QueueTask();
};

class CWebMTranslucentVideo : public CWebMVideo<WebMTranslucentState> {
public:
    CWebMTranslucentVideo();
    ~CWebMTranslucentVideo() override;
    bool Load(const char* colourPath, const char* alphaPath);

    WebMTrackReader& GetColourTrack() { return m_State->colour; }
    WebMTrackReader& GetAlphaTrack() { return m_State->alpha; }

    static int ChooseTracks(int64_t colourNext, int64_t alphaNext);

protected:
    // Makes the decode task when the pool runs; null when it cannot.
    using TaskMaker = std::unique_ptr<CDecodeTaskTranslucent> (*)(WebMTranslucentState& state);
    explicit CWebMTranslucentVideo(TaskMaker make);

private:
    void UpdateFrame() override;
    void CloseTracks() override;
    bool EndTask(bool finish);
    void QueueTask();
    // Takes both tracks' frame times and queues the next decode.
    void NoteFrameTimes();
};

extern template class CWebMVideo<WebMOpaqueState>;
extern template class CWebMVideo<WebMTranslucentState>;

}  // namespace kw::graphics
