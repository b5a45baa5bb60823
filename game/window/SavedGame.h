#pragma once
// The saved game: a save buffer holding the last consistent fill of the
// game's state, written whole to the profile's ".save" file (a ".bp" copy
// of the previous file kept when that file loads), and the load that checks
// every size, name, count and the CRC before anything is trusted, falling
// back to the ".bp" copy.
//
// Layout: level name (96), main scene name (96), Q, S, M (int32 each), the
// quest state (Q bytes), the game screen's records, the mini-game host's
// records, the CRC-32 of everything before it, zeros up to 204 + Q + S + M.

#include "core/FixedString.h"
#include "quest/SaveStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qe {
class CQuestData;
class CQuestWorld;
class CSavableState;
}  // namespace qe

namespace game {

using kw::core::CFixedString;

constexpr int32_t kSaveHeaderSize = 204;
// Paths longer than this are refused.
constexpr size_t kMaxSavePathLength = 512;

// The records the game screen and the mini-game host keep in the saved game.
class CSaveRecords {
public:
    virtual ~CSaveRecords() = default;
    // S and M: the declared sizes.
    virtual int32_t GetScreenStateSize() const = 0;
    virtual int32_t GetMinigameStateSize() const = 0;
    virtual void SaveScreenState(qe::CSaveWriter& writer) = 0;
    virtual bool LoadScreenState(qe::CSaveReader& reader, qe::CQuestWorld& world) = 0;
    // Finished mini-games are dropped before their records are written.
    virtual void SaveMinigameState(qe::CSaveWriter& writer) = 0;
    virtual bool LoadMinigameState(qe::CSaveReader& reader) = 0;
};

// What a load gives back; the caller adopts the world and opens the scene.
struct LoadedGame {
    std::unique_ptr<qe::CQuestWorld> world;
    CFixedString mainScene;
    bool fromBackup = false;
};

class CSavedGame {
public:
    explicit CSavedGame(CSaveRecords& records) : m_Records(records) {}
    ~CSavedGame();

    // 204 + Q + S + M for the world.
    int32_t GetSaveSize(const qe::CQuestWorld& world) const;
    // A new zero-filled block of the world's capacity; the buffer counts as
    // never filled until the next fill.
    void ResetBuffer(const qe::CQuestWorld& world);

    // Fills the buffer; false (buffer unchanged) without a world, while the
    // script is busy, or when the records do not fit the block.
    bool SaveState(const qe::CQuestWorld* world, const CFixedString& mainScene);
    bool IsFilled() const { return m_Filled; }
    const uint8_t* GetBuffer() const { return m_Buffer.GetBuffer(); }
    int32_t GetBufferSize() const { return m_Capacity; }

    // Writes the last fill to path: a complete new file replaces the old
    // one only once it is on disk; the old file becomes path + ".bp" when it
    // loads. False, with both files as they were, when anything failed.
    bool WriteSaveFile(const char16_t* path, const qe::CQuestData& data);

    // Loads path, or path + ".bp" when path does not load. The records are
    // loaded from the file that succeeded.
    bool LoadGame(const char16_t* path, const qe::CQuestData& data, void* gameWindow, qe::CSavableState* listener,
                  LoadedGame& out);

    // One file's bytes, every check; why says what was wrong. The records
    // are loaded only when everything before them passed; on a refusal they
    // may hold part of the file, and the caller loads again or starts anew.
    bool LoadBytes(const uint8_t* bytes, size_t size, const qe::CQuestData& data, void* gameWindow,
                   qe::CSavableState* listener, LoadedGame& out, std::string* why = nullptr);
    // The checks of a load that leave the records alone: header, sizes,
    // names, level, quest state and the CRC over the whole file.
    bool CheckBytes(const uint8_t* bytes, size_t size, const qe::CQuestData& data, std::string* why = nullptr) const;

private:
    bool OpenWorld(const uint8_t* bytes, size_t size, const qe::CQuestData& data, void* gameWindow,
                   qe::CSavableState* listener, LoadedGame& out, std::string* why) const;

    CSaveRecords& m_Records;
    qe::CSaveWriter m_Buffer;
    int32_t m_Capacity = 0;
    bool m_Filled = false;
};

// The ".bp" path of a saved game.
std::u16string BackupPath(const char16_t* path);

}  // namespace game
