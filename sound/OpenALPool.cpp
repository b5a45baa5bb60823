/*
 * Plays files by streaming: a pooled voice decodes PCM into four small OpenAL buffers, queues them
 * on its source and refills them once they have played. The device is started first, because
 * constructing the pool creates the sources and that needs a context; shutdown runs in the
 * opposite order. Main-thread calls, the streaming pass and the device-change callback meet on the
 * voices, so each voice has a lock and the pool has one above them. On a device change the sources
 * and buffers are destroyed, the context is rebuilt, and playing voices are sent back to about
 * where they were.
 */
#include "sound/OpenALPool.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <type_traits>

#include "core/Log.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "sound/DeviceChangeNotifier.h"

#define KW_CHECK_AL() CheckALError(__FILE__, __LINE__)

namespace kw::sound {

// The header declares these names without including the OpenAL headers, and their addresses go
// straight into calls such as alGenSources, which only works while both types are the same.
static_assert(std::is_same_v<ALuint, unsigned int>, "the voices keep OpenAL names as unsigned int");

namespace {

// Atomic because the device-change callback reads it on the watch thread while the main thread
// creates and destroys the pool.
std::atomic<COpenALPool*> g_Pool{nullptr};
std::atomic<bool> g_StopStreaming{false};
// Read when the pool is created and when the watch thread might be started; a later change does
// not start or stop a thread that already exists.
std::atomic<StreamingMode> g_Mode{StreamingMode::Thread};

void ShowNoDeviceWarning(bool forceBox) {
    if (!forceBox) {
        // Off the main thread: the box switch is not ours to touch.
        core::ShowMessageBox("Warning", "Cannot initialize audio subsystem.");
        return;
    }
    // Suppression is lifted for this one box and then put back as it was, so the failure at
    // startup is shown even when boxes are switched off.
    bool suppressed = core::AreMessageBoxesSuppressed();
    core::SetMessageBoxesSuppressed(false);
    core::ShowMessageBox("Warning", "Cannot initialize audio subsystem.");
    core::SetMessageBoxesSuppressed(suppressed);
}

}  // namespace

void SetStreamingMode(StreamingMode mode) { g_Mode.store(mode); }
StreamingMode GetStreamingMode() { return g_Mode.load(); }

bool CheckALCError(const char* file, int line) {
    std::string error = platform::TakeAudioDeviceError();
    if (error.empty()) return true;
    core::ShowMessageBoxF("OpenAL ALC error", "%s\nFile %s, line %i.", error.c_str(), file, line);
    return false;
}

// alGetError also clears the error, so a check reports what went wrong since the previous check.
// Leaving one out would blame a later, innocent call.
bool CheckALError(const char* file, int line) {
    ALenum code = alGetError();
    if (code == AL_NO_ERROR) return true;
    const ALchar* text = alGetString(code);
    core::ShowMessageBoxF("OpenAL error", "%s\nFile %s, line %i.", text ? text : "unknown", file, line);
    return false;
}

namespace {

// Forced is for the start with the pool, Logged for other starts and for the loss of a device,
// Quiet for the repeated tries while there is none.
enum class DeviceWarning { Forced, Logged, Quiet };

// Opens the selected device, its context and the listener.
bool StartDevice(DeviceWarning warning) {
    if (!platform::OpenAudioDevice()) {
        if (warning != DeviceWarning::Quiet) ShowNoDeviceWarning(warning == DeviceWarning::Forced);
        return false;
    }
    std::string error;
    if (!platform::CreateAudioContext(error)) {
        if (warning != DeviceWarning::Quiet)
            core::ShowMessageBoxF("OpenAL ALC error", "%s\nFile %s, line %i.", error.c_str(), __FILE__, __LINE__);
        return false;
    }
    const ALfloat zero[3] = {0, 0, 0};
    // The first three numbers are the viewing direction, along negative z, and the last three the
    // up vector, along positive y.
    const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_POSITION, zero);
    alListenerfv(AL_VELOCITY, zero);
    alListenerfv(AL_ORIENTATION, orientation);
    KW_CHECK_AL();
    return true;
}

}  // namespace

bool OpenALStart(bool withPool) {
    const bool ok = StartDevice(withPool ? DeviceWarning::Forced : DeviceWarning::Logged);
    if (withPool) {
        // The pool is made after the device because its constructor asks for sources at once.
        // Without a context the voices stay without a source until RestoreVoices supplies one. A
        // second call keeps the existing pool.
        if (!g_Pool.load()) g_Pool.store(new COpenALPool(g_Mode.load()));
        DeviceChangeNotifier& watch = DeviceChangeNotifier::Instance();
        watch.SetCallback([] { ReopenOpenAL(); });
        watch.Remember();
        if (g_Mode.load() == StreamingMode::Thread) watch.StartThread();
    }
    return ok;
}

void OpenALStop(bool withPool) {
    if (withPool) {
        // The watch ends first, since its callback works on the pool that is about to go. The pool
        // then goes before the device, because its voices still have OpenAL names to delete. The
        // exchange makes Instance return null while the destructor runs.
        DeviceChangeNotifier::Instance().StopThread();
        delete g_Pool.exchange(nullptr);
    }
    platform::CloseAudioDevice();
}

bool ReopenOpenAL() {
    COpenALPool* pool = g_Pool.load();
    if (!pool) return false;
    // Without a device the watch tries again now and then: those tries
    // stay quiet, only the loss and the return are told.
    const bool hadDevice = platform::HasAudioContext();
    if (!hadDevice) {
        // No voice has a source to move: the device is tried before the
        // pool and the voices are locked, and a failed try ends there.
        platform::CloseAudioDevice();
        if (!platform::OpenAudioDevice()) return false;
    }
    // From here to RestoreVoices this thread holds the pool lock and all voice locks, so voice
    // calls that take a lock and the streaming pass wait. The old context may be closed only after
    // this call has deleted the sources living in it.
    pool->SuspendVoices();
    if (hadDevice) OpenALStop(false);
    const bool ok = StartDevice(hadDevice ? DeviceWarning::Logged : DeviceWarning::Quiet);
    // Runs even when the start failed, because it also releases the locks. Voices then find no
    // context and keep their saved position for a later try.
    pool->RestoreVoices();
    if (hadDevice && !ok)
        core::CLog::Instance().Print("sound", kw::core::kLogWarning, "no audio device after the change; trying again later");
    else if (!hadDevice && ok)
        core::CLog::Instance().Print("sound", kw::core::kLogInfo, "audio device is back: \"%s\"",
                                     platform::GetDefaultAudioDeviceName().c_str());
    return ok;
}

// --- voice -----------------------------------------------------------------

COpenALVoice::~COpenALVoice() {
    std::lock_guard lock(m_Lock);
    if (HasSource()) Stop();
    m_Decoder.Close();
    DeleteSource();
}

// Does nothing if a source exists or there is no context, so Restore can call it on any voice.
void COpenALVoice::CreateSource() {
    if (m_Source || !platform::HasAudioContext()) return;
    // Drops an older error, so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &m_Source);
    if (!KW_CHECK_AL()) m_Source = 0;
    alGenBuffers(kBufferCount, m_Buffers);
    KW_CHECK_AL();
    if (m_Source) {
        alSourcef(m_Source, AL_GAIN, m_Gain);
        KW_CHECK_AL();
    }
}

void COpenALVoice::DeleteSource() {
    if (!m_Source) return;
    // The source goes before its buffers: OpenAL refuses to delete a buffer that is still attached
    // to a source.
    alDeleteSources(1, &m_Source);
    KW_CHECK_AL();
    alDeleteBuffers(kBufferCount, m_Buffers);
    KW_CHECK_AL();
    m_Source = 0;
    for (ALuint& b : m_Buffers) b = 0;
    m_RingIndex = -1;
}

bool COpenALVoice::Open(const char* path) {
    std::lock_guard lock(m_Lock);
    // Cleared before the decoder is touched and set again only on success. RefillAll and Acquire
    // look at this flag without the voice lock, so it must not announce a file that is half open.
    m_HasFile.store(false);
    m_Decoder.Close();
    m_State = Stopped;
    m_PlayedSeconds = 0;
    m_SavedPlaying = false;
    bool ok = m_Decoder.Open(path);
    m_HasFile.store(ok);
    return ok;
}

void COpenALVoice::Close() {
    std::lock_guard lock(m_Lock);
    if (!m_Decoder.IsOpen()) return;
    Stop();
    m_HasFile.store(false);
    m_Decoder.Close();
    m_PlayedSeconds = 0;
    m_SavedPlaying = false;
    // Loop and gain go back to their defaults because the voice is reused and Open does not reset
    // them.
    m_Loop.store(false);
    m_Gain = 1.0f;
    if (HasSource()) {
        alSourcef(m_Source, AL_GAIN, 1.0f);
        KW_CHECK_AL();
    }
}

// Gives up to the requested bytes, or 0 when nothing is left. A looping voice that has reached the
// end is rewound and read once more, so the caller sees one unbroken stream. The caller must hold
// the voice lock.
uint32_t COpenALVoice::Read(uint8_t* buffer, uint32_t bytes) {
    if (!m_Decoder.IsOpen()) return 0;
    const bool loop = m_Loop.load();
    if (!loop && m_Decoder.IsAtEnd()) return 0;
    uint32_t got = m_Decoder.Read(buffer, bytes);
    if (got) return got;
    if (loop && m_Decoder.IsAtEnd()) {
        if (!m_Decoder.Rewind()) return 0;
        return m_Decoder.Read(buffer, bytes);
    }
    return 0;
}

// Works only from Stopped and reads from where the decoder stands, without rewinding; Seek depends
// on that. Up to four buffers are filled before the source plays, and a file too short for four
// starts with fewer. At 44100 Hz stereo a buffer lasts 8192 / 176400, about 0.046 s, so four give
// about 0.19 s in hand against a streaming pause of 20 ms.
void COpenALVoice::Start() {
    std::lock_guard lock(m_Lock);
    if (!HasSource() || m_State != Stopped || !m_Decoder.IsOpen()) return;
    const ALenum format = m_Decoder.IsStereo() ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const ALsizei rate = m_Decoder.GetSampleRate();
    m_RingIndex = 0;
    uint8_t pcm[kBufferBytes];
    for (int i = 0; i < kBufferCount; ++i) {
        uint32_t got = Read(pcm, kBufferBytes);
        if (!got) {
            if (i == 0) {
                m_RingIndex = -1;
                return;  // a file without audio never plays
            }
            break;
        }
        alBufferData(m_Buffers[i], format, pcm, static_cast<ALsizei>(got), rate);
        KW_CHECK_AL();
        alSourceQueueBuffers(m_Source, 1, &m_Buffers[i]);
        KW_CHECK_AL();
    }
    alSourcePlay(m_Source);
    KW_CHECK_AL();
    m_State = Playing;
}

// The ring index names the slot of the oldest queued buffer, the one OpenAL finishes and hands
// back first. Each finished buffer is counted, unqueued, filled with new audio and queued at the
// back, and the index moves on by one: 2, 3, 0, 1. An index of -1 means nothing is streaming.
void COpenALVoice::Refill() {
    std::lock_guard lock(m_Lock);
    if (!HasSource() || m_RingIndex == -1 || !m_Decoder.IsOpen()) return;
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    KW_CHECK_AL();
    if (processed <= 0) return;
    const ALenum format = m_Decoder.IsStereo() ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const int rate = m_Decoder.GetSampleRate();
    const double bytesPerSecond = 2.0 * m_Decoder.GetChannels() * rate;
    uint8_t pcm[kBufferBytes];
    bool queued = false;
    while (processed-- > 0) {
        ALuint buffer = m_Buffers[m_RingIndex];
        // The size is asked before the refill replaces it. Counting real bytes keeps the played
        // time right for a short last buffer as well.
        ALint size = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        KW_CHECK_AL();
        if (bytesPerSecond > 0) m_PlayedSeconds += size / bytesPerSecond;
        alSourceUnqueueBuffers(m_Source, 1, &buffer);
        KW_CHECK_AL();
        uint32_t got = Read(pcm, kBufferBytes);
        if (got) {
            alBufferData(buffer, format, pcm, static_cast<ALsizei>(got), rate);
            KW_CHECK_AL();
            alSourceQueueBuffers(m_Source, 1, &buffer);
            KW_CHECK_AL();
            queued = true;
        } else if (m_Loop.load()) {
            m_State = Stopped;  // a looping stream that cannot be read any more
            return;
        }
        // Also advances when a non-looping file had nothing more to give: that slot stays empty
        // while the remaining buffers play out, and CheckEnd later sees the end.
        m_RingIndex = (m_RingIndex + 1) % kBufferCount;
    }
    // A source stops by itself once its queue is empty, and queuing more does not wake it. A
    // paused voice is left alone.
    if (queued && m_State == Playing) {
        ALint state = 0;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            alSourcePlay(m_Source);  // ran dry before this refill
            KW_CHECK_AL();
        }
    }
}

void COpenALVoice::Stop() {
    std::lock_guard lock(m_Lock);
    if (!HasSource()) return;
    m_State = Stopped;
    // Stopping a playing or paused source turns its whole queue into processed buffers, which is
    // what allows them to be unqueued below.
    alSourceStop(m_Source);
    KW_CHECK_AL();
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    KW_CHECK_AL();
    if (processed > kBufferCount) processed = kBufferCount;
    if (processed > 0 && m_RingIndex != -1) {
        ALuint names[kBufferCount];
        // Number of slots from the ring index to the end of the array. With index 3 and four
        // processed buffers it is 1, so one buffer is unqueued first and the three after the wrap
        // next.
        int first = kBufferCount - m_RingIndex;
        if (processed > first) {
            alSourceUnqueueBuffers(m_Source, first, names);
            KW_CHECK_AL();
            alSourceUnqueueBuffers(m_Source, processed - first, names);
            KW_CHECK_AL();
        } else {
            alSourceUnqueueBuffers(m_Source, processed, names);
            KW_CHECK_AL();
        }
    }
    m_RingIndex = -1;
    m_PlayedSeconds = 0;
}

void COpenALVoice::Pause() {
    std::lock_guard lock(m_Lock);
    if (!HasSource() || m_State != Playing) return;
    alSourcePause(m_Source);
    KW_CHECK_AL();
    m_State = Paused;
}

void COpenALVoice::Resume() {
    std::lock_guard lock(m_Lock);
    if (!HasSource() || m_State != Paused) return;
    alSourcePlay(m_Source);
    KW_CHECK_AL();
    m_State = Playing;
}

// The recursive lock is held over all steps, so Refill cannot run between them. Stop zeroes the
// played time, which is why the new position is stored after it and before Start.
void COpenALVoice::Seek(double seconds) {
    std::lock_guard lock(m_Lock);
    Stop();
    if (m_Decoder.Seek(seconds)) {
        m_PlayedSeconds = seconds;
    } else {
        m_PlayedSeconds = 0;
        m_Decoder.Rewind();
    }
    Start();
}

// A stopped source alone is no proof of the end, since it may just have run dry and Refill will
// restart it; the decoder must be at its end too. Looping voices return before taking the lock.
void COpenALVoice::CheckEnd() {
    if (m_Loop.load()) return;
    std::lock_guard lock(m_Lock);
    if (!HasSource() || m_State == Stopped) return;
    ALint state = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    KW_CHECK_AL();
    if (state == AL_STOPPED && m_Decoder.IsAtEnd()) m_State = Stopped;
}

// False without a source, so a sound that lost its device does not count as ended and can be
// resumed when a device returns.
bool COpenALVoice::IsStopped() {
    std::lock_guard lock(m_Lock);
    return HasSource() && m_State == Stopped;
}

bool COpenALVoice::IsPaused() {
    std::lock_guard lock(m_Lock);
    return m_State == Paused;
}

int COpenALVoice::GetState() {
    std::lock_guard lock(m_Lock);
    return m_State;
}

int COpenALVoice::CountQueuedBuffers() {
    std::lock_guard lock(m_Lock);
    if (!HasSource()) return 0;
    ALint queued = 0;
    alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
    KW_CHECK_AL();
    return queued;
}

void COpenALVoice::SetGain(float gain) {
    std::lock_guard lock(m_Lock);
    m_Gain = gain;
    if (!HasSource()) return;
    alSourcef(m_Source, AL_GAIN, gain);
    KW_CHECK_AL();
}

float COpenALVoice::GetGain() {
    std::lock_guard lock(m_Lock);
    return m_Gain;
}

// The source offset counts from the front of the queue, and the played time covers buffers already
// removed from it. Under the lock no buffer can move from one to the other between the two reads.
// Across loops the sum keeps growing; it is not wrapped here.
double COpenALVoice::GetPosition() {
    std::lock_guard lock(m_Lock);
    if (!HasSource()) return 0;
    ALfloat offset = 0;
    alGetSourcef(m_Source, AL_SEC_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR) offset = 0;
    return offset + m_PlayedSeconds;
}

double COpenALVoice::GetDuration() {
    std::lock_guard lock(m_Lock);
    return m_Decoder.GetDuration();
}

void COpenALVoice::Suspend() {
    // Without a source (no device since an earlier change) what was saved
    // then still stands.
    if (!HasSource()) return;
    m_SavedPlaying = false;
    m_SavedPaused = false;
    if (m_State != Stopped) {
        m_SavedPlaying = true;
        m_SavedPaused = m_State == Paused;
        // Must be read before Stop, which resets the played time, and before the source is
        // deleted.
        m_SavedPosition = GetPosition();  // the queued buffers included
        m_SavedAtMs = platform::ClockMs();
        Stop();
    }
    DeleteSource();
}

// Playback continues where it would be had it never been interrupted. Saved at 58 s with 5 s gone,
// a 60 s file gives 63: a looping voice resumes at 3 s, another stays stopped. A paused voice
// returns to its saved position and is paused again.
void COpenALVoice::Restore() {
    CreateSource();
    if (!HasSource()) return;
    alSourcef(m_Source, AL_GAIN, m_Gain);
    KW_CHECK_AL();
    if (!m_SavedPlaying || !m_Decoder.IsOpen()) return;
    m_SavedPlaying = false;
    double elapsed = (platform::ClockMs() - m_SavedAtMs) / 1000.0;
    double position = m_SavedPosition + (m_SavedPaused ? 0.0 : elapsed);
    double duration = m_Decoder.GetDuration();
    if (duration > 0) {
        if (m_Loop.load()) {
            position = std::fmod(position, duration);
        } else if (position >= duration) {
            return;  // played out meanwhile: it stays stopped and ends
        }
    }
    Seek(position);
    if (m_SavedPaused) Pause();
}

// --- pool ------------------------------------------------------------------

COpenALPool* COpenALPool::Instance() { return g_Pool.load(); }

COpenALPool::COpenALPool(StreamingMode mode) {
    for (COpenALVoice& voice : m_Voices) voice.CreateSource();
    // The flag outlives the pool and is still set from the previous shutdown, so it is cleared
    // before a new thread looks at it.
    g_StopStreaming.store(false);
    if (mode == StreamingMode::Thread) m_Thread = std::thread([this] { StreamingThreadProc(); });
    // One exit handler is enough for later pools too, because it looks up the current pool when it
    // runs.
    static bool registered = false;
    if (!registered) {
        registered = true;
        // At exit the streaming ends before the audio library goes away, and
        // the device is given back.
        std::atexit([] {
            g_StopStreaming.store(true);
            if (COpenALPool* pool = g_Pool.load(); pool && pool->m_Thread.joinable()) pool->m_Thread.join();
            platform::CloseAudioDevice();
        });
    }
}

COpenALPool::~COpenALPool() {
    g_StopStreaming.store(true);
    // Joined before the pool lock is taken: the thread needs that lock to finish its last pass,
    // and waiting for it while holding the lock would never end.
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard lock(m_Lock);
    for (COpenALVoice& voice : m_Voices) {
        std::lock_guard voiceLock(voice.m_Lock);
        voice.Stop();
        voice.m_HasFile.store(false);
        voice.m_Decoder.Close();
        voice.DeleteSource();
    }
}

void COpenALPool::StreamingThreadProc() {
    while (!g_StopStreaming.load()) {
        RefillAll();
        const int64_t cpuNs = platform::ThreadCpuTimeNs();
        if (cpuNs >= 0) m_StreamingCpuNs.store(cpuNs);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void COpenALPool::RefillAll() {
    std::lock_guard lock(m_Lock);
    for (COpenALVoice& voice : m_Voices)
        if (voice.IsOpen()) voice.Refill();
}

COpenALVoice* COpenALPool::Acquire(const char* path) {
    if (!platform::HasAudioContext()) return nullptr;
    for (COpenALVoice& voice : m_Voices) {
        if (voice.IsOpen()) continue;
        // A file that does not open ends the search, since another voice would be given the same
        // path. The failed voice stays free.
        return voice.Open(path) ? &voice : nullptr;
    }
    core::ShowMessageBoxF("Error", "Total number of concurrently playing sounds exceeded allowed maximum (%i).",
                          kVoiceCount);
    return nullptr;
}

void COpenALPool::Release(COpenALVoice* voice) {
    if (voice) voice->Close();
}

int COpenALPool::CountOpenVoices() const {
    int count = 0;
    for (const COpenALVoice& voice : m_Voices) count += voice.IsOpen() ? 1 : 0;
    return count;
}

void COpenALPool::SuspendVoices() {
    // Locks stay held on return; the same thread must call RestoreVoices to release them. Being
    // recursive, they still let the voice methods called in between lock again.
    m_Lock.lock();
    for (COpenALVoice& voice : m_Voices) {
        voice.m_Lock.lock();
        voice.Suspend();
    }
}

void COpenALPool::RestoreVoices() {
    for (COpenALVoice& voice : m_Voices) {
        voice.Restore();
        voice.m_Lock.unlock();
    }
    m_Lock.unlock();
}

}  // namespace kw::sound
