#pragma once
// Input record and replay: the recorder keeps the GUI's mouse and keyboard
// events with their times; the player loads a "replay" file and feeds its
// events back into the GUI manager on the same game-time schedule.
//
// "replay" (little-endian): i32 record size (16), i32 count, count records:
//   i32 time (ms of root game time since the start), u8 kind | modifiers << 4,
//   u8 0, i16 value, then i16 x, i16 y (mouse kinds) or u32 extra (key
//   kinds), u32 0.
// The file is outside input: the count must match the file size exactly.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ApplicationInterfaces.h"

namespace kw::core {

class CSystemIntegration;

enum class InputEventKind : uint8_t {
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    DoubleClick = 3,
    Wheel = 4,
    KeyDown = 5,
    KeyUp = 6,
    Char = 7,
};

struct InputEventRecord {
    static constexpr size_t kSize = 16;
    int32_t time = 0;
    uint8_t kindAndModifiers = 0;  // bits 0-3 kind, 4-7 modifiers
    int16_t value = 0;
    int16_t x = 0;        // mouse kinds
    int16_t y = 0;
    uint32_t extra = 0;   // key kinds (bytes 8-11)

    int Kind() const { return kindAndModifiers & 0x0F; }
    int Modifiers() const { return kindAndModifiers >> 4; }
};

// Root game time in milliseconds; the time manager's by default.
using ReplayTimeSource = int32_t (*)();

class CInputRecorder {
public:
    static CInputRecorder& Instance();

    void Start();
    void Stop() { m_Recording = false; }
    bool IsRecording() const { return m_Recording; }

    void RecordMouseDown(const CPoint& point, int button, int modifiers);
    void RecordMouseUp(const CPoint& point, int button, int modifiers);
    void RecordMouseMove(const CPoint& point, int modifiers);
    void RecordDoubleClick(const CPoint& point, int modifiers);
    void RecordWheel(const CPoint& point, int steps, int modifiers);
    void RecordKeyDown(int key, int modifiers, uint32_t extra);
    void RecordKeyUp(int key, int modifiers, uint32_t extra);
    void RecordChar(int character, int modifiers, uint32_t extra);

    // Writes the whole file anew (replacing it only when complete).
    bool Save(const char16_t* path) const;
    const std::vector<InputEventRecord>& GetEvents() const { return m_Events; }
    void Clear() { m_Events.clear(); }
    // While recording: a red 50 x 50 square at the top left.
    void DrawMarker(IRenderer& renderer) const;

    void SetTimeSource(ReplayTimeSource source) { m_TimeSource = source; }

private:
    void AddEvent(InputEventKind kind, int modifiers, int value, int x, int y);
    void AddKeyEvent(InputEventKind kind, int modifiers, int value, uint32_t extra);
    int32_t Now() const;

    bool m_Recording = false;
    int32_t m_StartTime = 0;
    std::vector<InputEventRecord> m_Events;
    ReplayTimeSource m_TimeSource = nullptr;
};

class CInputPlayer {
public:
    static CInputPlayer& Instance();

    // Drops the loaded events, then loads the file. False (no events, a log
    // line; a box for a wrong record size) when it cannot be opened or is
    // short or malformed.
    bool Load(const char16_t* path);
    bool LoadFromMemory(const void* data, size_t size);
    void Start();
    void Stop() { m_Playing = false; }
    bool IsPlaying() const { return m_Playing; }
    void Clear();

    // Records one Step takes at most.
    static constexpr size_t kMaxEventsPerStep = 256;

    // Delivers the events whose time has passed, in file order, at most
    // kMaxEventsPerStep records (the rest at the next steps); unknown kinds
    // are taken but not delivered. Moves also move the system pointer when a
    // renderer and a system integration are given. Stops after the last event.
    void Step(IGuiManager& gui, IRenderer* renderer = nullptr, CSystemIntegration* system = nullptr);
    // While playing: a green triangle at the top left.
    void DrawMarker(IRenderer& renderer) const;

    const std::vector<InputEventRecord>& GetEvents() const { return m_Events; }
    size_t GetNextIndex() const { return m_Next; }
    void SetTimeSource(ReplayTimeSource source) { m_TimeSource = source; }

private:
    int32_t Now() const;

    bool m_Playing = false;
    std::vector<InputEventRecord> m_Events;
    size_t m_Next = 0;
    int32_t m_StartTime = 0;
    ReplayTimeSource m_TimeSource = nullptr;
};

// The file image of records (header included), and its reader; the reader
// answers false for anything but a complete, exact file.
std::string BuildReplayFile(const std::vector<InputEventRecord>& events);
enum class ReplayLoadError { None, TooShort, BadRecordSize, BadCount, SizeMismatch };
ReplayLoadError ParseReplayFile(const void* data, size_t size, std::vector<InputEventRecord>& out);

}  // namespace kw::core
