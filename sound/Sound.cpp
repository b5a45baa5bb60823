/*
 * Turns play requests into pool voices and decides frame by frame how loud a sound is and when it
 * is over. A type carries the defaults, the file and the limits; an instance copies the shared
 * settings, borrows a voice in Start and gives it back at the next Start or on destruction. Update
 * has to run regularly: it polls the voice for its end, handles repeats and applies what the fades
 * owe since the last step. A playing instance is counted at its type, and CanPlay tests that
 * count.
 */
#include "sound/Sound.h"

#include <cmath>

#include "sound/OpenALPool.h"
#include "sound/SoundFiles.h"

namespace kw::sound {
namespace {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void NewAudioTimer(core::TimerHolder& holder) {
    holder.Reset(core::CTimeManager::Instance().CreateTimer(SoundMixer().GetTimeGroup()));
}

float TimerNow(const core::TimerHolder& holder) {
    return holder.IsPointerSet() ? static_cast<float>(holder.GetPointer()->GetTime()) : 0.0f;
}

}  // namespace

// --- fade ------------------------------------------------------------------

SoundFade::SoundFade(float total, float durationMs, float delayMs) {
    NewAudioTimer(m_Timer);
    // Needs the timer made just above; without one Now gives 0.
    m_Start = Now() + delayMs;
    m_End = m_Start + (durationMs > 0 ? durationMs : 0.0f);
    m_Last = m_Start;
    m_Total = total;
    m_Idle = false;
    m_Finished = false;
}

float SoundFade::Now() const { return TimerNow(m_Timer); }

// Returns a share, not a value, so several fades can run at once and be summed. For a total of -50
// over 1000 ms after a 200 ms delay, a step at 450 ms gives -12.5 and one at 1300 ms the remaining
// -37.5. The time is cut off at the end, so the shares add up to the total however uneven the
// frames are.
float SoundFade::Step() {
    if (m_Idle || m_Finished) return 0.0f;
    const float now = Now();
    float result = 0.0f;
    if (now >= m_Start) {
        if (m_End <= m_Start) {
            result = m_Total;  // no duration: the whole change once it is due
            m_Finished = true;
        } else {
            float current = now >= m_End ? m_End : now;
            // A step taken during the delay leaves an earlier time behind; counting from there
            // would give too large a share.
            float from = m_Last >= m_Start ? m_Last : m_Start;
            result = m_Total * (current - from) / (m_End - m_Start);
            if (now >= m_End) m_Finished = true;
        }
    }
    m_Last = now;
    return result;
}

void SoundFade::SetPaused(bool paused) {
    if (m_Timer.IsPointerSet()) m_Timer.GetPointer()->SetPaused(paused);
}

// --- base ------------------------------------------------------------------

void CBaseSound::ChangeVolume(float delta, float fadeMs, float delayMs) {
    if (fadeMs == 0 && delayMs == 0) {
        m_Volume = Clamp(m_Volume + delta, 0.0f, 100.0f);
        return;
    }
    m_VolumeFades.emplace_back(delta, fadeMs, delayMs);
}

void CBaseSound::SetVolume(float volume, float fadeMs, float delayMs) {
    m_VolumeFades.clear();
    // Stored as a difference from the present volume: from 80 to 30 is a change of -50. The call
    // is virtual, so a playing sound also updates its gain.
    ChangeVolume(Clamp(volume, 0.0f, 100.0f) - m_Volume, fadeMs, delayMs);
}

void CBaseSound::SetPriority(int priority) {
    if (priority == -2) return;
    m_Priority = priority < 0 ? 0 : priority;
}

void CBaseSound::SetRepeat(int repeat) {
    if (repeat == -2) return;
    m_Repeat = repeat < 0 ? -1 : repeat;
}

void CBaseSound::SetBalance(float balance, float fadeMs, float delayMs) {
    if (balance == -2.0f) return;
    if (fadeMs == 0 && delayMs == 0) {
        m_Balance = Clamp(balance, -1.0f, 1.0f);
        return;
    }
    // Only one balance fade exists, so a new one replaces the old. An immediate change above
    // leaves a running fade in place, which Update needs to apply its steps.
    m_BalanceFade = SoundFade(Clamp(balance, -1.0f, 1.0f) - m_Balance, fadeMs, delayMs);
}

void CBaseSound::SetSpeed(float) {}

// --- type ------------------------------------------------------------------

CSoundType::CSoundType() { NewAudioTimer(m_Timer); }

float CSoundType::Now() const { return TimerNow(m_Timer); }

bool CSoundType::SetFile(const char* path, int maxConcurrent, bool) {
    // The limit is kept even when the path is refused, and a file set earlier then stays.
    m_MaxConcurrent = maxConcurrent;
    if (!path || !SoundFiles().Exists(path)) return false;
    m_File = path;
    return true;
}

COpenALVoice* CSoundType::AcquireVoice() {
    if (m_File.empty()) return nullptr;
    COpenALPool* pool = COpenALPool::Instance();
    COpenALVoice* voice = pool ? pool->Acquire(m_File.c_str()) : nullptr;
    if (voice && m_Length < 0) {
        m_Length = voice->GetDuration() * 1000.0;
        // An unusable length becomes 0, which keeps later voices from measuring again and switches
        // off the wrapping in CSound::GetPosition.
        if (m_Length < 0) m_Length = 0;
    }
    return voice;
}

// A negative limit or delay switches that test off. With a limit of 3, a fourth sound is refused
// while three are counted.
bool CSoundType::CanPlay() const {
    if (m_MaxConcurrent >= 0 && m_PlayingCount >= m_MaxConcurrent) return false;
    // The delay counts from a start, so the first play is never held back.
    if (m_Delay >= 0 && m_EverStarted && Now() < m_LastStart + m_Delay) return false;
    return true;
}

void CSoundType::OnStarted() {
    ++m_PlayingCount;
    m_LastStart = Now();
    m_EverStarted = true;
}

void CSoundType::OnStopped() {
    if (m_PlayingCount > 0) --m_PlayingCount;
}

// --- instance --------------------------------------------------------------

CSound::CSound(CSoundType* type) : CBaseSound(*type), m_Type(type) {}

CSound::~CSound() {
    CountStopped();
    ReleaseVoice();
}

void CSound::ReleaseVoice() {
    if (!m_Voice) return;
    // The pool is null after shutdown; then only the pointer is dropped.
    if (COpenALPool* pool = COpenALPool::Instance()) pool->Release(m_Voice);
    m_Voice = nullptr;
}

void CSound::CountStarted() {
    if (m_Counted) return;
    m_Counted = true;
    m_Type->OnStarted();
}

void CSound::CountStopped() {
    if (!m_Counted) return;
    m_Counted = false;
    m_Type->OnStopped();
}

// Like the other overrides, stores the value and then refreshes, which also runs the end check and
// may restart or stop the sound. Start and Update call the base versions to avoid that midway.
void CSound::ChangeVolume(float delta, float fadeMs, float delayMs) {
    CBaseSound::ChangeVolume(delta, fadeMs, delayMs);
    Refresh();
}

void CSound::SetPriority(int priority) {
    CBaseSound::SetPriority(priority);
    Refresh();
}

void CSound::SetBalance(float balance, float fadeMs, float delayMs) {
    CBaseSound::SetBalance(balance, fadeMs, delayMs);
    Refresh();
}

void CSound::SetSpeed(float speed) {
    CBaseSound::SetSpeed(speed);
    Refresh();
}

bool CSound::Start(float balance, float volume, int priority, int repeat, float speed) {
    ReleaseVoice();
    m_Voice = m_Type->AcquireVoice();
    if (!m_Voice) return false;
    const int pauses = m_PauseCount;
    m_PauseCount = 1;  // no end check during the set-up
    CBaseSound::SetBalance(balance, 0, 0);
    if (volume != -2.0f) m_Volume = volume < 0 ? 0.0f : (volume > 100 ? 100.0f : volume);
    CBaseSound::SetPriority(priority);
    CBaseSound::SetRepeat(repeat);
    CountStarted();
    m_Voice->SetGain(GetEffectiveVolume() / 100.0f);
    // Set before the voice starts, because filling the first buffers already reads the flag: a
    // very short looping file is rewound there.
    m_Voice->SetLoop(m_Repeat == -1);
    m_Voice->Start();
    m_PauseCount = pauses;
    return true;
}

// With master 80, group 50, own volume 100 and a duck share of -25 the result is 0.8 x 0.5 x 75 =
// 30, a gain of 0.30. Anything below 1 is cut to silence.
int CSound::GetEffectiveVolume() const {
    const ISoundMixer& manager = SoundMixer();
    double v = manager.GetMasterVolume() / 100.0 * manager.GetGroupVolume(m_Group) / 100.0 *
               (m_Volume + manager.GetDuck(m_Priority) * m_Volume / 100.0);
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    return static_cast<int>(v);
}

void CSound::Refresh() {
    if (m_Voice) m_Voice->SetGain(GetEffectiveVolume() / 100.0f);
    CheckEnd();
}

void CSound::CheckEnd() {
    if (!m_Voice) {
        Stop(0);
        return;
    }
    if (m_PauseCount == 0 && m_Voice->IsStopped()) OnEnd();
}

// The count includes the play that just ended: 3 goes to 2 and 1 with a restart each, then to 0
// and stops, three plays in all.
void CSound::OnEnd() {
    if (m_Stopped) {
        Stop(0);
        return;
    }
    if (m_Repeat == -1) return;  // endless: loops inside its voice
    --m_Repeat;
    if (m_Repeat > 0) {
        // Given back first, or Start would find the sound still counted and the type would not
        // note a new start time for its delay.
        CountStopped();
        if (!Start(-2.0f, -2.0f, -2, -2, -2.0f)) Stop(0);
    } else {
        Stop(0);
    }
}

void CSound::Pause() {
    if (!m_Voice) return;
    // A paused sound frees its place under the type's limit, so another may start; Resume has to
    // win the place back.
    if (m_PauseCount == 0) CountStopped();
    for (SoundFade& fade : m_VolumeFades) fade.SetPaused(true);
    m_BalanceFade.SetPaused(true);
    if (++m_PauseCount == 1) m_Voice->Pause();
}

void CSound::Resume() {
    if (!m_Voice || m_PauseCount == 0) return;
    if (m_PauseCount == 1 && !m_Type->CanPlay()) {
        // Its slot was taken meanwhile: the paused sound is given up.
        Stop(0);
        return;
    }
    for (SoundFade& fade : m_VolumeFades) fade.SetPaused(false);
    m_BalanceFade.SetPaused(false);
    if (--m_PauseCount == 0) {
        CountStarted();
        m_Voice->Resume();
    }
}

void CSound::Stop(float fadeMs) {
    if (fadeMs != 0) {
        // A fade with total 0 serves as a countdown only: it moves no volume, and Update stops the
        // sound when it finishes.
        m_StopFade = SoundFade(0, fadeMs, 0);
        return;
    }
    // Marks the sound as over and gives back its count, but leaves the voice bound; the voice is
    // released later, at the latest by the destructor.
    CountStopped();
    m_Stopped = true;
    CBaseSound::SetRepeat(0);
}

void CSound::Update() {
    // Comes before the end check below, which only reads the state that this call brings up to
    // date.
    if (m_Voice) m_Voice->CheckEnd();
    CheckEnd();
    bool changed = false;
    if (!m_VolumeFades.empty()) {
        float sum = 0;
        for (size_t i = 0; i < m_VolumeFades.size();) {
            sum += m_VolumeFades[i].Step();
            if (m_VolumeFades[i].IsFinished())
                m_VolumeFades.erase(m_VolumeFades.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        CBaseSound::ChangeVolume(sum, 0, 0);
        changed = true;
    }
    if (!m_BalanceFade.IsIdle()) {
        CBaseSound::SetBalance(m_Balance + m_BalanceFade.Step(), 0, 0);
        if (m_BalanceFade.IsFinished()) m_BalanceFade = SoundFade();
        changed = true;
    }
    bool stoppedNow = false;
    if (!m_StopFade.IsIdle()) {
        m_StopFade.Step();
        if (m_StopFade.IsFinished()) {
            m_StopFade = SoundFade();
            Stop(0);
            stoppedNow = true;
        }
    }
    // The gain is set once, after all fades have been applied.
    if (changed && !stoppedNow) Refresh();
}

double CSound::GetPosition() const {
    if (!m_Voice) return 0.0;
    double p = m_Voice->GetPosition() * 1000.0;
    const double length = m_Type->GetLength();
    // The voice counts on through its loops, so whole lengths are taken off: 9500 ms in a 4000 ms
    // file is 1500 ms into the third round.
    if (length > 0 && length < p) p -= std::trunc(p / length) * length;
    return p;
}

void CSound::Seek(double seconds) {
    if (!m_Voice) return;
    m_Voice->Seek(seconds);
    // The voice plays after a seek; a paused sound stays paused.
    if (m_PauseCount > 0) m_Voice->Pause();
}

}  // namespace kw::sound
