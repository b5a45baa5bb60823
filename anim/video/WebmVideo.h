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

struct WebMOpaqueState {
    bool loop = false;
    bool ended = false;
    int pauseCount = 0;
    uint32_t position = 0;
    std::unique_ptr<uint8_t[]> buffer;
    int64_t nextTime = 0, nextDuration = 0;
    int64_t currentTime = 0, currentDuration = 0;
    WebMTrackReader track;
    bool opened = false;
    bool async = false;
    int pendingTask = -1;
    std::unique_ptr<CDecodeTask> task;
};

struct WebMTranslucentState {
    bool loop = false;
    bool ended = false;
    int pauseCount = 0;
    uint32_t position = 0;
    std::unique_ptr<uint8_t[]> buffer;
    int64_t nextTimeColour = 0, nextTimeAlpha = 0;
    int64_t nextDurationColour = 0, nextDurationAlpha = 0;
    int64_t currentTimeColour = 0, currentTimeAlpha = 0;
    int64_t currentDurationColour = 0, currentDurationAlpha = 0;
    WebMTrackReader colour;
    WebMTrackReader alpha;
    bool opened = false;
    bool async = false;
    int pendingTask = -1;
    std::unique_ptr<CDecodeTaskTranslucent> task;
};

class CWebMOpaqueVideo : public CVideo {
public:
    CWebMOpaqueVideo();
    ~CWebMOpaqueVideo() override;
    // Opens the file and shows its first frame; false when it cannot.
    bool Load(const char* path);

    using CVideo::Draw;
    void Close() override;
    void Pause() override;
    void Resume() override;
    void Seek(uint32_t ms) override;
    void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) override;
    void Update() override;
    uint32_t GetPosition() override { return m_State->position; }
    uint32_t GetDuration() override;
    int GetWidth() override;
    int GetHeight() override;
    void SetLooping(bool loop) override { m_State->loop = loop; }
    const uint8_t* GetFrameBuffer() override;

    bool IsOpened() const { return m_State->opened; }
    bool IsEnded() const { return m_State->ended; }
    bool IsAsynchronous() const { return m_State->async; }
    int GetPauseCount() const { return m_State->pauseCount; }
    int64_t GetCurrentFrameTime() const { return m_State->currentTime; }
    int64_t GetNextFrameTime() const { return m_State->nextTime; }
    WebMTrackReader& GetTrack() { return m_State->track; }

private:
    void UpdateFrame();
    // Cancels (or, with finish, only waits for) the pending task and moves
    // the cursor past the blocks it decoded; true when it ran to the end.
    bool EndTask(bool finish);
    void QueueTask();

    std::unique_ptr<WebMOpaqueState> m_State;
};

class CWebMTranslucentVideo : public CVideo {
public:
    CWebMTranslucentVideo();
    ~CWebMTranslucentVideo() override;
    bool Load(const char* colourPath, const char* alphaPath);

    using CVideo::Draw;
    void Close() override;
    void Pause() override;
    void Resume() override;
    void Seek(uint32_t ms) override;
    void Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) override;
    void Update() override;
    uint32_t GetPosition() override { return m_State->position; }
    uint32_t GetDuration() override;
    int GetWidth() override;
    int GetHeight() override;
    void SetLooping(bool loop) override { m_State->loop = loop; }
    const uint8_t* GetFrameBuffer() override;

    bool IsOpened() const { return m_State->opened; }
    bool IsEnded() const { return m_State->ended; }
    bool IsAsynchronous() const { return m_State->async; }
    int GetPauseCount() const { return m_State->pauseCount; }
    WebMTrackReader& GetColourTrack() { return m_State->colour; }
    WebMTrackReader& GetAlphaTrack() { return m_State->alpha; }

    static int ChooseTracks(int64_t colourNext, int64_t alphaNext);

private:
    void UpdateFrame();
    bool EndTask(bool finish);
    void QueueTask();

    std::unique_ptr<WebMTranslucentState> m_State;
};

}  // namespace kw::graphics
