/*
 * Plays VP8 WebM videos by moving a millisecond position and keeping a pixel buffer and a texture
 * in step with it. Update and Seek set the position and call UpdateFrame, which returns when the
 * shown frame still covers it. Otherwise it takes the frame a pool task decoded ahead or decodes
 * here, then uploads the buffer, notes the frame times and queues the next task. Task and main
 * thread share the track readers and the buffer, so EndTask has to come before this code decodes,
 * converts or closes a track.
 */
#include "anim/video/WebmVideo.h"

#include "core/TimeManager.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace kw::graphics {

using kw::mt::CThreadPool;

namespace {

// Asked at construction, so a pool started later does not make an existing video decode ahead.
CThreadPool* StartedPool() {
    CThreadPool* pool = CThreadPool::Instance();
    return pool && pool->IsStarted() ? pool : nullptr;
}

// Tests the half-open range from time up to time + duration: a frame at 40 lasting 40 holds 40 to
// 79 but not 80. A forgotten frame, time -1 with duration 0, holds no position.
bool Contains(int64_t time, int64_t duration, uint32_t position) {
    const int64_t p = int64_t(position);
    return time <= p && p < time + duration;
}

// Wait (after a cancel, unless finish) for the task; false without a pool.
bool WaitTask(int id, bool finish) {
    CThreadPool* pool = CThreadPool::Instance();
    if (!pool) return false;
    // Cancel alone is not enough: the task may be in the middle of a decode, so Wait must return
    // before the caller touches the track or the buffer.
    if (!finish) pool->Cancel(id);
    pool->Wait(id);
    return true;
}

int64_t FrameDelta() {
    const int32_t delta = kw::core::CTimeManager::Instance().GetFrameDelta();
    return delta > 0 ? delta : 0;
}

}  // namespace

// --- Decode tasks ---

bool CDecodeTask::Run(CThreadPool::WorkerState& worker) {
    // The count is stored before the stop check because EndTask moves the cursor by it even after
    // a cancel. A stopped run leaves the buffer unconverted, so EndTask then reports false.
    count = m_State.track.DecodeAhead();
    if (!CThreadPool::ShouldStop(worker)) ConvertVpxImage(m_State.buffer.get(), m_State.track.GetFrame());
    return false;
}

bool CDecodeTaskTranslucent::Run(CThreadPool::WorkerState& worker) {
    // Both start at zero so that a run stopped after the colour track reports no alpha blocks.
    colourCount = alphaCount = 0;
    if (mode == kBoth || mode == kColourOnly) {
        colourCount = m_State.colour.DecodeAhead();
        if (CThreadPool::ShouldStop(worker)) return false;
    }
    if (mode == kBoth || mode == kAlphaOnly) {
        alphaCount = m_State.alpha.DecodeAhead();
        if (CThreadPool::ShouldStop(worker)) return false;
    }
    ConvertVpxImageWithAlpha(m_State.buffer.get(), m_State.colour.GetFrame(), m_State.alpha.GetFrame());
    return false;
}

// --- CWebMVideo ---

template <class State>
void CWebMVideo<State>::Close() {
    if (!m_State->opened) return;
    // Must come first: it ends the pending task, which writes into the buffer freed next.
    CloseTracks();
    m_State->buffer.reset();
    DropTexture();
    m_State->opened = false;
}

template <class State>
void CWebMVideo<State>::Seek(uint32_t ms) {
    State& s = *m_State;
    if (!s.opened || int64_t(ms) >= s.FirstTrack().GetDuration()) return;
    s.position = ms;
    // With no current or next frame on record, UpdateFrame cannot return early or accept the
    // pending task's picture. A paused video gets its new picture too, as the pause test is in
    // Update.
    s.ForgetFrames();
    s.ended = false;
    UpdateFrame();
}

template <class State>
void CWebMVideo<State>::Draw(CRenderer& renderer, float x, float y, float width, float height, const CColor& color) {
    if (!m_State->opened) return;
    DrawTexture(renderer, x, y, width, height, color);
}

template <class State>
void CWebMVideo<State>::Update() {
    State& s = *m_State;
    // Pauses nest: after two Pause calls the clock waits for two Resume calls.
    if (s.pauseCount != 0 || !s.opened) return;
    s.position = uint32_t(s.position + FrameDelta());
    UpdateFrame();
}

template <class State>
int CWebMVideo<State>::GetWidth() {
    return m_Surface ? m_Surface->GetWidth() : int(m_State->FirstTrack().GetWidth());
}

template <class State>
int CWebMVideo<State>::GetHeight() {
    return m_Surface ? m_Surface->GetHeight() : int(m_State->FirstTrack().GetHeight());
}

template <class State>
const uint8_t* CWebMVideo<State>::GetFrameBuffer() {
    // Waits without cancelling and leaves pendingTask set, so UpdateFrame can still take the
    // result. Once the task has run, the buffer holds the frame decoded ahead, not the one on the
    // texture.
    if (m_State->pendingTask >= 0 && CThreadPool::Instance()) CThreadPool::Instance()->Wait(m_State->pendingTask);
    return m_State->buffer.get();
}

template <class State>
std::unique_ptr<uint8_t[]> CWebMVideo<State>::AllocateBuffer(size_t bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

template <class State>
bool CWebMVideo<State>::AllocateFrame() {
    WebMTrackReader& track = m_State->FirstTrack();
    // The old buffer is freed before the new one is made. A zero side leaves it null and counts as
    // a failure; 640 by 360 needs 921600 bytes.
    m_State->buffer.reset();
    // The reader has bounded the sides.
    if (track.GetWidth() > 0 && track.GetHeight() > 0)
        m_State->buffer = AllocateBuffer(size_t(track.GetWidth()) * size_t(track.GetHeight()) * 4);
    if (m_State->buffer) return true;
    std::printf("can't allocate buffer\n");
    return false;
}

template <class State>
void CWebMVideo<State>::FitTexture() {
    const int64_t width = m_State->FirstTrack().GetWidth(), height = m_State->FirstTrack().GetHeight();
    if (!m_Surface || m_Surface->GetWidth() != width || m_Surface->GetHeight() != height)
        CreateTexture(int(width), int(height));
}

// The header declares these two extern, so the template's members are generated here; another
// state type needs its own line.
template class CWebMVideo<WebMOpaqueState>;
template class CWebMVideo<WebMTranslucentState>;

// --- CWebMOpaqueVideo ---

CWebMOpaqueVideo::CWebMOpaqueVideo() {
    if (StartedPool()) {
        m_State->task.reset(new (std::nothrow) CDecodeTask(*m_State));
        m_State->async = m_State->task != nullptr;
    }
}

// Close must run here and not in a base destructor, where CloseTracks would no longer reach this
// class.
CWebMOpaqueVideo::~CWebMOpaqueVideo() { Close(); }

bool CWebMOpaqueVideo::Load(const char* path) {
    WebMOpaqueState& s = *m_State;
    if (s.opened) Close();
    if (!s.track.Open(path)) return false;
    if (!AllocateFrame()) {
        // Close would return at once because opened is still false, so the track is closed
        // directly.
        s.track.Close();
        return false;
    }
    // The opaque converter never writes A.
    std::memset(s.buffer.get(), 0xFF, size_t(s.track.GetWidth()) * size_t(s.track.GetHeight()) * 4);
    s.opened = s.track.IsOpened();
    s.position = 0;
    s.ended = false;
    s.ForgetFrames();
    FitTexture();
    if (s.opened) {
        s.track.DecodeNext();
        ConvertVpxImage(s.buffer.get(), s.track.GetFrame());
        UploadFrame(s.buffer.get());
        // The next frame stays forgotten and no task is queued, so the first frame change goes
        // through SeekTo; decoding ahead starts after it.
        s.track.GetCurrentTimes(s.currentTime, s.currentDuration);
    }
    return true;
}

bool CWebMOpaqueVideo::EndTask(bool finish) {
    WebMOpaqueState& s = *m_State;
    if (s.pendingTask < 0) return false;
    const bool waited = WaitTask(s.pendingTask, finish);
    s.pendingTask = -1;
    // A cancelled run may already have fed blocks to the decoder, so the cursor follows in both
    // cases to stay level with it.
    if (waited && s.task) s.track.SkipBlocks(s.task->count);
    return waited && finish;
}

void CWebMOpaqueVideo::QueueTask() {
    WebMOpaqueState& s = *m_State;
    CThreadPool* pool = CThreadPool::Instance();
    if (!s.async || !s.task || !pool) return;
    // The one task object is reused, so its earlier run has to be over before the reset. The zero
    // count covers a task cancelled before it starts.
    EndTask(false);
    s.task->count = 0;
    // A refused task leaves none pending: the next frame change decodes on
    // this thread.
    s.pendingTask = pool->Enqueue(s.task.get());
}

void CWebMOpaqueVideo::CloseTracks() {
    EndTask(false);
    m_State->track.Close();
}

void CWebMOpaqueVideo::UpdateFrame() {
    WebMOpaqueState& s = *m_State;
    if (!s.opened || s.ended || Contains(s.currentTime, s.currentDuration, s.position)) return;
    const int64_t duration = s.track.GetDuration();
    if (int64_t(s.position) >= duration) {
        if (!s.loop || duration <= 0) {
            s.ended = true;
            return;
        }
        // With a duration of 1000, position 1030 becomes 30. The frame decoded ahead does not
        // belong there, so it is dropped and the next times are forgotten.
        s.position = uint32_t(int64_t(s.position) % duration);
        EndTask(false);
        s.nextTime = -1;
        s.nextDuration = 0;
        // The wrap can land in the frame already shown, as in a video with a single frame; then
        // nothing is uploaded.
        if (Contains(s.currentTime, s.currentDuration, s.position)) {
            QueueTask();
            return;
        }
    }
    const bool nextHit = Contains(s.nextTime, s.nextDuration, s.position);
    bool converted = false;
    // With the next frame at 40 for 40 ms, position 50 waits for the task and uses its picture,
    // while position 90 cancels it and seeks.
    if (s.pendingTask >= 0) converted = EndTask(nextHit);
    if (!converted) {
        if (nextHit)
            s.track.DecodeNext();
        else
            s.track.SeekTo(s.position);
        ConvertVpxImage(s.buffer.get(), s.track.GetFrame());
    }
    // Upload has to precede QueueTask, whose task writes the following frame into this same
    // buffer.
    UploadFrame(s.buffer.get());
    s.track.GetCurrentTimes(s.currentTime, s.currentDuration);
    if (s.async) {
        s.track.PeekNextNonZero(s.nextTime, s.nextDuration);
        QueueTask();
    } else {
        s.track.PeekNext(s.nextTime, s.nextDuration);
    }
}

// --- CWebMTranslucentVideo ---

CWebMTranslucentVideo::CWebMTranslucentVideo()
    : CWebMTranslucentVideo([](WebMTranslucentState& state) {
          return std::unique_ptr<CDecodeTaskTranslucent>(new (std::nothrow) CDecodeTaskTranslucent(state));
      }) {}

CWebMTranslucentVideo::CWebMTranslucentVideo(TaskMaker make) {
    if (StartedPool()) {
        m_State->task = make(*m_State);
        // Without its task the video decodes on this thread.
        if (!m_State->task) std::printf("Can't create decode task\n");
        m_State->async = m_State->task != nullptr;
    }
}

CWebMTranslucentVideo::~CWebMTranslucentVideo() { Close(); }

// The earlier next frame decides: 40 and 40 give both tracks, 33 and 40 the colour alone.
int CWebMTranslucentVideo::ChooseTracks(int64_t colourNext, int64_t alphaNext) {
    if (colourNext == alphaNext) return CDecodeTaskTranslucent::kBoth;
    return colourNext < alphaNext ? CDecodeTaskTranslucent::kColourOnly : CDecodeTaskTranslucent::kAlphaOnly;
}

bool CWebMTranslucentVideo::Load(const char* colourPath, const char* alphaPath) {
    WebMTranslucentState& s = *m_State;
    if (s.opened) Close();
    auto refuse = [&s] {
        s.colour.Close();
        s.alpha.Close();
        return false;
    };
    if (!s.colour.Open(colourPath) || !s.alpha.Open(alphaPath)) return refuse();
    // Colour and alpha are joined pixel by pixel, so the two sizes must agree.
    if (s.colour.GetWidth() != s.alpha.GetWidth() || s.colour.GetHeight() != s.alpha.GetHeight()) {
        std::printf("Video \"%s\" and alpha video \"%s\" has diffrent width or height\n", colourPath, alphaPath);
        return refuse();
    }
    if (!AllocateFrame()) return refuse();
    s.opened = s.colour.IsOpened() && s.alpha.IsOpened();
    s.position = 0;
    s.ended = false;
    s.ForgetFrames();
    FitTexture();
    if (!s.opened) return true;
    s.colour.DecodeNext();
    s.alpha.DecodeNext();
    // The converter writes every byte; a missing first picture leaves the
    // buffer transparent.
    std::memset(s.buffer.get(), 0, size_t(s.colour.GetWidth()) * size_t(s.colour.GetHeight()) * 4);
    ConvertVpxImageWithAlpha(s.buffer.get(), s.colour.GetFrame(), s.alpha.GetFrame());
    UploadFrame(s.buffer.get());
    // Unlike the opaque Load, this already queues the first decode ahead when the video is
    // asynchronous.
    NoteFrameTimes();
    return true;
}

bool CWebMTranslucentVideo::EndTask(bool finish) {
    WebMTranslucentState& s = *m_State;
    if (s.pendingTask < 0) return false;
    const bool waited = WaitTask(s.pendingTask, finish);
    s.pendingTask = -1;
    if (waited && s.task) {
        s.colour.SkipBlocks(s.task->colourCount);
        s.alpha.SkipBlocks(s.task->alphaCount);
    }
    return waited && finish;
}

void CWebMTranslucentVideo::QueueTask() {
    WebMTranslucentState& s = *m_State;
    CThreadPool* pool = CThreadPool::Instance();
    if (!s.async || !s.task || !pool) return;
    EndTask(false);
    s.task->colourCount = s.task->alphaCount = 0;
    s.task->mode = ChooseTracks(s.nextTimeColour, s.nextTimeAlpha);
    s.pendingTask = pool->Enqueue(s.task.get());
}

void CWebMTranslucentVideo::CloseTracks() {
    EndTask(false);
    m_State->colour.Close();
    m_State->alpha.Close();
}

void CWebMTranslucentVideo::UpdateFrame() {
    WebMTranslucentState& s = *m_State;
    if (!s.opened || s.ended) return;
    bool colourOut = !Contains(s.currentTimeColour, s.currentDurationColour, s.position);
    bool alphaOut = !Contains(s.currentTimeAlpha, s.currentDurationAlpha, s.position);
    if (!colourOut && !alphaOut) return;
    // The colour track's duration governs looping and ending for both tracks.
    const int64_t duration = s.colour.GetDuration();
    if (int64_t(s.position) >= duration) {
        if (!s.loop || duration <= 0) {
            s.ended = true;
            return;
        }
        s.position = uint32_t(int64_t(s.position) % duration);
        EndTask(false);
        s.nextTimeColour = s.nextTimeAlpha = -1;
        s.nextDurationColour = s.nextDurationAlpha = 0;
        colourOut = !Contains(s.currentTimeColour, s.currentDurationColour, s.position);
        alphaOut = !Contains(s.currentTimeAlpha, s.currentDurationAlpha, s.position);
        if (!colourOut && !alphaOut) {
            QueueTask();
            return;
        }
    }
    const bool colourNext = Contains(s.nextTimeColour, s.nextDurationColour, s.position);
    const bool alphaNext = Contains(s.nextTimeAlpha, s.nextDurationAlpha, s.position);
    // The task decoded the tracks with the earliest next frame; it is
    // finished when every track that changes only steps to its next frame,
    // else cancelled. Either way the cursors then stand where the decoders
    // are, and a track whose cursor holds the position needs nothing more.
    bool converted = false;
    // Say colour's next frame covers 40 to 79 and alpha's current one 0 to 79: position 50 lets
    // the task finish, while position 90 is past colour's next frame and cancels it.
    if (s.pendingTask >= 0) converted = EndTask((!colourOut || colourNext) && (!alphaOut || alphaNext));
    const uint32_t position = s.position;
    auto catchUp = [position](WebMTrackReader& track, bool out, bool nextHit) {
        if (!out) return false;
        WebMBlockCursor* cursor = track.GetCursor();
        if (cursor && cursor->IsTimeInCurrent(int64_t(position))) return false;
        if (nextHit)
            track.DecodeNext();
        else
            track.SeekTo(int64_t(position));
        return true;
    };
    // The two calls stay separate because joining them with || would skip the alpha track once
    // colour had decoded.
    const bool colourDecoded = catchUp(s.colour, colourOut, colourNext);
    const bool alphaDecoded = catchUp(s.alpha, alphaOut, alphaNext);
    const bool decoded = colourDecoded || alphaDecoded;
    // A colour-only task converted with the old alpha picture; if the alpha track was then decoded
    // here, the buffer must be converted again.
    if (!converted || decoded) ConvertVpxImageWithAlpha(s.buffer.get(), s.colour.GetFrame(), s.alpha.GetFrame());
    UploadFrame(s.buffer.get());
    NoteFrameTimes();
}

void CWebMTranslucentVideo::NoteFrameTimes() {
    WebMTranslucentState& s = *m_State;
    s.colour.GetCurrentTimes(s.currentTimeColour, s.currentDurationColour);
    s.alpha.GetCurrentTimes(s.currentTimeAlpha, s.currentDurationAlpha);
    if (s.async) {
        // Both next times must be in place before QueueTask, because ChooseTracks compares them
        // and the task then works on the tracks.
        s.colour.PeekNextNonZero(s.nextTimeColour, s.nextDurationColour);
        s.alpha.PeekNextNonZero(s.nextTimeAlpha, s.nextDurationAlpha);
        QueueTask();
    } else {
        s.colour.PeekNext(s.nextTimeColour, s.nextDurationColour);
        s.alpha.PeekNext(s.nextTimeAlpha, s.nextDurationAlpha);
    }
}

}  // namespace kw::graphics
