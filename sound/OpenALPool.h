#pragma once
// The OpenAL voice pool: 64 voices, each a source with four streaming
// buffers and its own decoder over one whole file, topped up every 20 ms by
// the streaming thread (or, in the pumped mode of the tests, by the caller
// through RefillAll). The device itself comes from platform/AudioDevice.
//
// Locks: the pool lock (streaming pass, device reopen) is always taken
// before a voice lock; the main thread takes voice locks only.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "sound/OggVorbisMemoryDecoder.h"

namespace kw::sound {

enum class StreamingMode { Thread, Pumped };
// Chosen before the pool is created.
void SetStreamingMode(StreamingMode mode);
StreamingMode GetStreamingMode();

// Opens the selected device, its context and the listener; with the pool
// flag also creates the pool and starts the device watch, even without a
// device. False when there is no usable device ("Warning" box).
bool OpenALStart(bool withPool);
// Releases the context and closes the device; with the pool flag first
// destroys the pool.
void OpenALStop(bool withPool);
// Moves every voice to the current default device near where it was;
// true when a device is open afterwards. Called by the device watch on its
// own thread, also while there is no device (quietly, until one comes back).
bool ReopenOpenAL();

// Error boxes "OpenAL ALC error" / "OpenAL error"; false when one was shown.
bool CheckALCError(const char* file, int line);
bool CheckALError(const char* file, int line);

class COpenALVoice {
public:
    static constexpr int kBufferCount = 4;
    static constexpr uint32_t kBufferBytes = 8192;
    enum State { Playing = 0, Paused = 1, Stopped = 2 };

    COpenALVoice() = default;
    ~COpenALVoice();
    COpenALVoice(const COpenALVoice&) = delete;
    COpenALVoice& operator=(const COpenALVoice&) = delete;

    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_HasFile.load(); }

    void Start();
    void Stop();
    void Pause();
    void Resume();
    // Restarts streaming at seconds (from the start when the decoder cannot
    // seek there); the voice plays afterwards.
    void Seek(double seconds);
    // Streaming thread: refills the buffers OpenAL has finished.
    void Refill();
    // Main thread, once per frame: sees a non-looping stream played out.
    void CheckEnd();

    bool IsStopped();
    bool IsPaused();
    void SetLoop(bool loop) { m_Loop.store(loop); }
    bool GetLoop() const { return m_Loop.load(); }
    void SetGain(float gain);
    float GetGain();
    // Seconds since the start or seek: finished buffers plus the source offset.
    double GetPosition();
    double GetDuration();
    int GetState();
    // Buffers now queued on the source (diagnostics, tests).
    int CountQueuedBuffers();

private:
    friend class COpenALPool;
    uint32_t Read(uint8_t* buffer, uint32_t bytes);
    void CreateSource();
    void DeleteSource();
    bool HasSource() const { return m_Source != 0; }
    void Suspend();
    void Restore();

    std::recursive_mutex m_Lock;
    OggVorbisMemoryDecoder m_Decoder{kBufferBytes};
    std::atomic<bool> m_HasFile{false};
    unsigned int m_Buffers[kBufferCount] = {};  // ALuint names
    int m_RingIndex = -1;
    unsigned int m_Source = 0;
    int m_State = Stopped;
    std::atomic<bool> m_Loop{false};
    double m_PlayedSeconds = 0;
    float m_Gain = 1.0f;
    bool m_SavedPlaying = false;
    bool m_SavedPaused = false;
    double m_SavedPosition = 0;
    double m_SavedAtMs = 0;  // platform clock
};

class COpenALPool {
public:
    static constexpr int kVoiceCount = 64;

    // The pool, or null before OpenALStart with the pool flag.
    static COpenALPool* Instance();

    // Opens the file on the first free voice (main thread); null without a
    // context, when every voice is busy ("Error" box) or the file does not open.
    COpenALVoice* Acquire(const char* path);
    void Release(COpenALVoice* voice);
    int CountOpenVoices() const;
    COpenALVoice& GetVoice(int index) { return m_Voices[index]; }

    // One streaming pass over every open voice, under the pool lock.
    void RefillAll();

    // The device change: holds the pool lock and every voice lock from
    // SuspendVoices until RestoreVoices.
    void SuspendVoices();
    void RestoreVoices();

    // CPU seconds the streaming thread has used so far, as it measured
    // itself after its last pass; 0 in the pumped mode.
    double GetStreamingCpuSeconds() const { return m_StreamingCpuNs.load() * 1e-9; }

private:
    friend bool OpenALStart(bool);
    friend void OpenALStop(bool);
    explicit COpenALPool(StreamingMode mode);
    ~COpenALPool();
    void StreamingThreadProc();

    COpenALVoice m_Voices[kVoiceCount];
    std::recursive_mutex m_Lock;
    std::thread m_Thread;
    std::atomic<int64_t> m_StreamingCpuNs{0};
};

}  // namespace kw::sound
