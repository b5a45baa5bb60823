/*
 * Captures mouse and keyboard events with their times, stores them in a binary file and later
 * feeds them back to the GUI at the same pace. The recorder collects events between its start and
 * a save, and BuildReplayFile turns them into bytes. The player loads such a file through
 * ParseReplayFile, which must mirror the writer field by field. After Start, Step has to be called
 * repeatedly, as it delivers only what has fallen due. Recorder and player are separate
 * singletons, each with its own event list and start time.
 */
#include "core/InputReplay.h"

#include <algorithm>
#include <cstdio>

#include "core/ByteReader.h"
#include "core/FileHelpers.h"
#include "core/Log.h"
#include "core/SystemIntegration.h"
#include "core/TimeManager.h"

namespace kw::core {

namespace {

// Two 32-bit integers: the record size, then the record count.
constexpr size_t kHeaderSize = 8;
// A replay of a day at 60 events a second stays far below this.
constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

int32_t DefaultRootTime() { return CTimeManager::Instance().GetRootTime(); }

// Decides how the four bytes after the value are laid out, for writer and parser alike. It relies
// on the mouse kinds being numbered no higher than Wheel.
bool IsMouseKind(int kind) { return kind <= static_cast<int>(InputEventKind::Wheel); }

}  // namespace

// Each record takes 16 bytes: time 4, kind and modifiers 1, zero 1, value 2, position or extra 4,
// zeros 4. A change here needs the same change in ParseReplayFile and in InputEventRecord::kSize.
std::string BuildReplayFile(const std::vector<InputEventRecord>& events) {
    CByteWriter w;
    w.WriteI32(static_cast<int32_t>(InputEventRecord::kSize));
    w.WriteI32(static_cast<int32_t>(events.size()));
    for (const InputEventRecord& e : events) {
        w.WriteI32(e.time);
        w.WriteU8(e.kindAndModifiers);
        w.WriteU8(0);
        // The cast keeps the bit pattern and the parser reads it back as signed, so a wheel value
        // of -1 is written as 0xFFFF and returns as -1.
        w.WriteU16(static_cast<uint16_t>(e.value));
        if (IsMouseKind(e.Kind())) {
            w.WriteU16(static_cast<uint16_t>(e.x));
            w.WriteU16(static_cast<uint16_t>(e.y));
        } else {
            w.WriteU32(e.extra);
        }
        w.WriteU32(0);
    }
    return w.Buffer();
}

// On any error out is left empty, because it is cleared first and receives the events only after
// the whole file has been read.
ReplayLoadError ParseReplayFile(const void* data, size_t size, std::vector<InputEventRecord>& out) {
    out.clear();
    CByteReader r(data, size);
    if (size < kHeaderSize) return ReplayLoadError::TooShort;
    int32_t recordSize = r.ReadI32();
    if (recordSize != static_cast<int32_t>(InputEventRecord::kSize)) return ReplayLoadError::BadRecordSize;
    int32_t count = r.ReadI32();
    if (count < 0) return ReplayLoadError::BadCount;
    // Multiplied in 64 bits so that a large count cannot wrap, and checked before the vector is
    // allocated, so a false count cannot demand memory the file does not back. Three records need
    // exactly 48 bytes after the header; trailing bytes are refused too.
    if (static_cast<uint64_t>(count) * InputEventRecord::kSize != r.Remaining()) return ReplayLoadError::SizeMismatch;
    std::vector<InputEventRecord> events(static_cast<size_t>(count));
    for (InputEventRecord& e : events) {
        e.time = r.ReadI32();
        e.kindAndModifiers = r.ReadU8();
        r.ReadU8();
        e.value = r.ReadI16();
        if (IsMouseKind(e.Kind())) {
            e.x = r.ReadI16();
            e.y = r.ReadI16();
        } else {
            e.extra = r.ReadU32();
        }
        r.ReadU32();
    }
    if (!r.Ok()) return ReplayLoadError::SizeMismatch;
    out.swap(events);
    return ReplayLoadError::None;
}

// Recorder.

CInputRecorder& CInputRecorder::Instance() {
    static CInputRecorder recorder;
    return recorder;
}

// An installed time source replaces the root time.
int32_t CInputRecorder::Now() const { return m_TimeSource ? m_TimeSource() : DefaultRootTime(); }

void CInputRecorder::Start() {
    m_Recording = true;
    m_StartTime = Now();
}

void CInputRecorder::AddEvent(InputEventKind kind, int modifiers, int value, int x, int y) {
    if (!m_Recording) return;
    InputEventRecord e;
    // Kind in the low four bits, modifiers in the high four: kind 3 with modifiers 2 gives 0x23.
    // Higher bits of either are dropped.
    e.kindAndModifiers = static_cast<uint8_t>((static_cast<int>(kind) & 0x0F) | ((modifiers & 0x0F) << 4));
    e.value = static_cast<int16_t>(value);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    // Times count from Start, which lets the player compare them with its own elapsed time.
    e.time = Now() - m_StartTime;
    m_Events.push_back(e);
}

// Differs from AddEvent in filling extra instead of a position; a record in the file has room for
// only one of them.
void CInputRecorder::AddKeyEvent(InputEventKind kind, int modifiers, int value, uint32_t extra) {
    if (!m_Recording) return;
    InputEventRecord e;
    e.kindAndModifiers = static_cast<uint8_t>((static_cast<int>(kind) & 0x0F) | ((modifiers & 0x0F) << 4));
    e.value = static_cast<int16_t>(value);
    e.extra = extra;
    e.time = Now() - m_StartTime;
    m_Events.push_back(e);
}

void CInputRecorder::RecordMouseDown(const CPoint& p, int button, int mods) {
    AddEvent(InputEventKind::MouseDown, mods, button, p.X, p.Y);
}
void CInputRecorder::RecordMouseUp(const CPoint& p, int button, int mods) {
    AddEvent(InputEventKind::MouseUp, mods, button, p.X, p.Y);
}
void CInputRecorder::RecordMouseMove(const CPoint& p, int mods) { AddEvent(InputEventKind::MouseMove, mods, 0, p.X, p.Y); }
void CInputRecorder::RecordDoubleClick(const CPoint& p, int mods) {
    AddEvent(InputEventKind::DoubleClick, mods, 0, p.X, p.Y);
}
void CInputRecorder::RecordWheel(const CPoint& p, int steps, int mods) {
    AddEvent(InputEventKind::Wheel, mods, steps, p.X, p.Y);
}
void CInputRecorder::RecordKeyDown(int key, int mods, uint32_t extra) { AddKeyEvent(InputEventKind::KeyDown, mods, key, extra); }
void CInputRecorder::RecordKeyUp(int key, int mods, uint32_t extra) { AddKeyEvent(InputEventKind::KeyUp, mods, key, extra); }
void CInputRecorder::RecordChar(int ch, int mods, uint32_t extra) { AddKeyEvent(InputEventKind::Char, mods, ch, extra); }

// Does not need recording to have stopped. With no events it writes just the header, which the
// parser accepts as an empty replay.
bool CInputRecorder::Save(const char16_t* path) const {
    if (!path) return false;
    return WriteFileAtomic(path, BuildReplayFile(m_Events));
}

void CInputRecorder::DrawMarker(IRenderer& renderer) const {
    if (!m_Recording) return;
    const CVector2 corners[4] = {CVector2(0, 0), CVector2(50, 0), CVector2(50, 50), CVector2(0, 50)};
    renderer.FillQuad(corners, 0xFFFF0000u);
}

// Player.

CInputPlayer& CInputPlayer::Instance() {
    static CInputPlayer player;
    return player;
}

int32_t CInputPlayer::Now() const { return m_TimeSource ? m_TimeSource() : DefaultRootTime(); }

// Leaves m_Playing alone; if playback was running, the next Step finds the list empty and ends it.
void CInputPlayer::Clear() {
    m_Events.clear();
    m_Next = 0;
}

bool CInputPlayer::LoadFromMemory(const void* data, size_t size) {
    Clear();
    ReplayLoadError error = ParseReplayFile(data, size, m_Events);
    switch (error) {
    case ReplayLoadError::None: return true;
    // The only error that also shows a message box; the others are just logged.
    case ReplayLoadError::BadRecordSize:
        CLog::Instance().Print("input", kLogError, "replay: wrong record size");
        ShowMessageBox("Ошибка", "Невозможно загрузить файл с данными!\n Файл испорчен либо сохранен другой версией движка");
        break;
    case ReplayLoadError::TooShort: CLog::Instance().Print("input", kLogError, "replay: file too short (%zu bytes)", size); break;
    case ReplayLoadError::BadCount: CLog::Instance().Print("input", kLogError, "replay: negative record count"); break;
    case ReplayLoadError::SizeMismatch:
        CLog::Instance().Print("input", kLogError, "replay: record count does not match the file size (%zu bytes)", size);
        break;
    }
    return false;
}

bool CInputPlayer::Load(const char16_t* path) {
    // Done before opening, so a failed load never leaves the previous replay in place.
    Clear();
    FILE* file = path ? OpenFile(path, "rb") : nullptr;
    if (!file) return false;
    std::string bytes;
    char buffer[65536];
    bool tooBig = false;
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof(buffer), file);
        if (n == 0) break;
        // Tested before appending, so the collected bytes never exceed the limit.
        if (bytes.size() + n > kMaxFileSize) {
            tooBig = true;
            break;
        }
        bytes.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooBig || readError) {
        CLog::Instance().Print("input", kLogError, tooBig ? "replay: file too large" : "replay: read error");
        return false;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

// Rewinds to the first event, so a loaded replay can be played again without reloading.
void CInputPlayer::Start() {
    m_Playing = true;
    m_StartTime = Now();
    m_Next = 0;
}

void CInputPlayer::Step(IGuiManager& gui, IRenderer* renderer, CSystemIntegration* system) {
    if (!m_Playing) return;
    int32_t elapsed = Now() - m_StartTime;
    // Bounded: a file with everything due at once must not hold one frame
    // (and the close requests waiting behind it); the rest follow next frame.
    size_t last = std::min(m_Events.size(), m_Next + kMaxEventsPerStep);
    // The comparison is strict: an event at time 100 goes out once 101 has elapsed. Events go in
    // list order, so one that is not yet due holds back those behind it.
    while (m_Next < last && m_Events[m_Next].time < elapsed) {
        const InputEventRecord e = m_Events[m_Next++];
        CPoint point(e.x, e.y);
        int mods = e.Modifiers();
        switch (static_cast<InputEventKind>(e.Kind())) {
        case InputEventKind::MouseDown: gui.OnMouseDown(point, e.value, mods, 0); break;
        case InputEventKind::MouseUp: gui.OnMouseUp(point, e.value, mods, 0); break;
        case InputEventKind::MouseMove:
            gui.OnMouseMove(point, mods, 0);
            // Moves the system cursor along with the GUI's; without a renderer or system only the
            // GUI hears of the move.
            if (renderer && system) {
                CVector2 k = renderer->GetAspectK();
                CRectF view = renderer->GetViewportRect();
                // Scale and viewport offset are truncated separately: x 101 at scale 1.5 with
                // offset 10.5 gives 151 + 10 = 161, not 162.
                CPoint screen(static_cast<int>(e.x * k.X) + static_cast<int>(view.X),
                              static_cast<int>(e.y * k.Y) + static_cast<int>(view.Y));
                system->ClientToScreen(screen);
                system->SetCursorPosition(screen);
            }
            break;
        case InputEventKind::DoubleClick: gui.OnMouseDoubleClick(point, mods); break;
        case InputEventKind::Wheel: gui.OnMouseWheel(point, e.value, mods); break;
        case InputEventKind::KeyDown: gui.OnKeyDown(e.value, mods, e.extra); break;
        case InputEventKind::KeyUp: gui.OnKeyUp(e.value, mods, e.extra); break;
        // The cast restores code units above 0x7FFF, which are negative in the 16-bit value.
        case InputEventKind::Char: gui.OnChar(static_cast<char16_t>(e.value), mods, e.extra); break;
        default: break;  // kinds 8-15: consumed, not delivered
        }
    }
    // Reached in the same call that delivers the last event; stopping at the per-step limit with
    // events left keeps playback on.
    if (m_Next >= m_Events.size()) m_Playing = false;
}

void CInputPlayer::DrawMarker(IRenderer& renderer) const {
    if (!m_Playing) return;
    // Two corners coincide, which turns the quad into a triangle pointing right.
    const CVector2 corners[4] = {CVector2(0, 0), CVector2(40, 25), CVector2(40, 25), CVector2(0, 50)};
    renderer.FillQuad(corners, 0xFF00FF00u);
}

}  // namespace kw::core
