/*
 * Moves a game between a quest world, a set of screen and mini-game records, and a file. On the
 * way out, ResetBuffer sizes the block for a world, SaveState fills it and WriteSaveFile puts the
 * last fill on disk; each step needs the one before. On the way in, LoadGame maps the file or its
 * backup and LoadBytes has OpenWorld check the header and build the world before it reads the
 * records and compares the CRC. CheckBytes shares OpenWorld but leaves the records alone, which
 * lets WriteSaveFile test the old file in the middle of a game.
 */
#include "game/window/SavedGame.h"

#include "core/FileHelpers.h"
#include "core/Log.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"

#include <cstring>
#include <string_view>

namespace game {

using kw::core::CLog;

namespace {

// The mapped view of a file, unmapped on every way out.
struct MappedFile {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    explicit MappedFile(const char16_t* path) {
        data = static_cast<const uint8_t*>(kw::core::MapFileW(path, &size));
        if (!data) size = 0;
    }
    ~MappedFile() {
        if (data) kw::core::UnmapFile(data);
    }
    // A copy would unmap the same view a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
};

// Always returns false, so a check can report its reason and fail in one statement; why may be
// null.
bool Refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

std::string Narrow(const char16_t* path) { return kw::core::ToNativePath(path ? path : u""); }

}  // namespace

std::u16string BackupPath(const char16_t* path) { return std::u16string(path ? path : u"") + u".bp"; }

CSavedGame::~CSavedGame() = default;

// The four bytes of the CRC are not counted. They have to fit in what the screen and mini-game
// records leave of their declared sizes, or SaveState fails.
int32_t CSavedGame::GetSaveSize(const qe::CQuestWorld& world) const {
    return kSaveHeaderSize + world.GetSaveSize() + m_Records.GetScreenStateSize() + m_Records.GetMinigameStateSize();
}

// Needed before the first SaveState for a world and again whenever GetSaveSize changes, because
// SaveState refuses a block of another size.
void CSavedGame::ResetBuffer(const qe::CQuestWorld& world) {
    m_Capacity = GetSaveSize(world);
    m_Buffer.GetBlock().Resize(m_Capacity);
    m_Buffer.Clear();
    m_Filled = false;
}

bool CSavedGame::SaveState(const qe::CQuestWorld* world, const CFixedString& mainScene) {
    if (!world || world->IsScriptBusy()) return false;
    if (m_Buffer.GetBlock().GetSize() != GetSaveSize(*world)) return false;
    // Written into a zeroed scratch block first: a fill that does not fit
    // must not leave a half-written buffer behind the last good one, and a
    // shorter fill must not keep the tail of a longer one after its CRC.
    qe::CSaveWriter fill;
    fill.GetBlock().Resize(m_Buffer.GetBlock().GetSize());
    // The header's two names of 96 bytes and three int32 sizes make up the 204 bytes of
    // kSaveHeaderSize.
    fill.WriteName(world->GetName());
    fill.WriteName(mainScene);
    fill.WriteInt(world->GetSaveSize());
    fill.WriteInt(m_Records.GetScreenStateSize());
    fill.WriteInt(m_Records.GetMinigameStateSize());
    world->SaveState(fill);
    // The quest state must fill its declared size exactly, since LoadBytes looks for the records
    // at 204 + Q whatever the world has read. An overflow is left to the Ok check after the CRC.
    if (fill.Ok() && fill.GetLength() != kSaveHeaderSize + world->GetSaveSize()) {
        CLog::Instance().Print("game", kw::core::kLogError, "the quest state took %d bytes, %d declared",
                               fill.GetLength() - kSaveHeaderSize, world->GetSaveSize());
        return false;
    }
    m_Records.SaveScreenState(fill);
    m_Records.SaveMinigameState(fill);
    // Taken before the CRC itself is written, so it covers the header, the quest state and the
    // records but neither its own bytes nor the zeros behind them.
    uint32_t crc = kw::core::ComputeCrc32(fill.GetBuffer(), size_t(fill.GetLength()));
    fill.WriteInt(int32_t(crc));
    if (!fill.Ok()) {
        CLog::Instance().Print("game", kw::core::kLogError,
                               "the saved game does not fit its %d bytes", fill.GetBlock().GetSize());
        return false;
    }
    std::memcpy(m_Buffer.GetBlock().GetData(), fill.GetBlock().GetData(), size_t(fill.GetBlock().GetSize()));
    m_Buffer.Clear();
    m_Filled = true;
    return true;
}

bool CSavedGame::WriteSaveFile(const char16_t* path, const qe::CQuestData& data) {
    if (!m_Filled || !path) return false;
    std::u16string_view view(path);
    if (view.empty() || view.size() >= kMaxSavePathLength) return false;
    std::u16string backup = BackupPath(path);
    kw::core::AtomicWriteSteps steps;
    steps.fixedTemp = true;
    // The new file is on disk; the old one becomes the backup only when it
    // loads, so a damaged file never replaces a good backup.
    steps.beforeReplace = [&] {
        MappedFile old(path);
        // No old file, as on a first save, means there is nothing to back up.
        if (!old.data) return;
        std::string why;
        // The old file is tested by building a throwaway world from it; the mapping is released
        // when this lambda returns.
        if (!CheckBytes(old.data, old.size, data, &why)) {
            CLog::Instance().Print("game", kw::core::kLogWarning,
                                   "%s kept out of the backup: %s", Narrow(path).c_str(), why.c_str());
            return;
        }
        if (!kw::core::WriteFileAtomic(backup.c_str(), old.data, old.size))
            CLog::Instance().Print("game", kw::core::kLogError, "writing %s failed", Narrow(backup.c_str()).c_str());
    };
    // The whole block goes out, zero tail included, because OpenWorld accepts only a file of
    // exactly 204 + Q + S + M bytes.
    kw::core::FilePiece piece{m_Buffer.GetBuffer(), size_t(m_Buffer.GetBlock().GetSize())};
    kw::core::AtomicWriteError error = kw::core::AtomicWriteError::None;
    if (!kw::core::WriteFileAtomic(path, &piece, 1, &error, steps)) {
        CLog::Instance().Print("game", kw::core::kLogError, "writing the saved game %s failed", Narrow(path).c_str());
        return false;
    }
    return true;
}

// Goes from cheap checks to costly ones: the sizes must agree with the file's length before a
// world is created, and the world's own size must equal Q before its state is read. out receives
// the world only after the last check, so a refusal leaves it empty.
bool CSavedGame::OpenWorld(const uint8_t* bytes, size_t size, const qe::CQuestData& data, void* gameWindow,
                           qe::CSavableState* listener, LoadedGame& out, std::string* why) const {
    out = LoadedGame{};
    if (!bytes || size < size_t(kSaveHeaderSize)) return Refuse(why, "shorter than its header");
    qe::CSaveReader header(bytes, kSaveHeaderSize);
    CFixedString level, mainScene;
    if (!header.ReadName(level) || !header.ReadName(mainScene)) return Refuse(why, "a damaged name");
    // The three reads run from left to right, in the order SaveState wrote the sizes.
    int32_t q = header.ReadInt(), s = header.ReadInt(), m = header.ReadInt();
    if (!header.Ok() || q < 0 || s < 0 || m < 0) return Refuse(why, "a negative size");
    // Summed in 64 bits: three sizes of 1,500,000,000 each pass the sign check but would overflow
    // an int32.
    if (int64_t(size) != int64_t(kSaveHeaderSize) + q + s + m) return Refuse(why, "a length other than its header's");
    if (s != m_Records.GetScreenStateSize() || m != m_Records.GetMinigameStateSize())
        return Refuse(why, "the sizes of another build");
    if (level.IsEmpty()) return Refuse(why, "no level name");
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld(level.c_str(), gameWindow, listener));
    if (!world) return Refuse(why, "an unknown level");
    if (q != world->GetSaveSize()) return Refuse(why, "a quest state of another size");
    if (mainScene.IsEmpty() || !world->FindScene(mainScene.c_str())) return Refuse(why, "an unknown main scene");
    if (!world->LoadState(bytes + kSaveHeaderSize, q)) return Refuse(why, "a damaged quest state");
    out.world = std::move(world);
    out.mainScene = mainScene;
    return true;
}

bool CSavedGame::CheckBytes(const uint8_t* bytes, size_t size, const qe::CQuestData& data, std::string* why) const {
    LoadedGame scratch;
    if (!OpenWorld(bytes, size, data, nullptr, nullptr, scratch, why)) return false;
    // The CRC stored after the data makes the CRC of data, CRC and the zeros
    // after them 0; the records themselves stay unread, so no panel changes.
    if (kw::core::ComputeCrc32(bytes, size) != 0) return Refuse(why, "a bad CRC");
    return true;
}

// The CRC comes last because its position is known only once the records have been read. out is
// assigned after that comparison, so a refusal leaves it as the caller passed it.
bool CSavedGame::LoadBytes(const uint8_t* bytes, size_t size, const qe::CQuestData& data, void* gameWindow,
                           qe::CSavableState* listener, LoadedGame& out, std::string* why) {
    LoadedGame opened;
    if (!OpenWorld(bytes, size, data, gameWindow, listener, opened, why)) return false;
    int32_t q = opened.world->GetSaveSize();
    // Equals S + M, as OpenWorld has matched the length to the header; the reader therefore cannot
    // run past the file.
    int32_t rest = int32_t(size) - kSaveHeaderSize - q;
    qe::CSaveReader reader(bytes + kSaveHeaderSize + q, rest);
    if (!m_Records.LoadScreenState(reader, *opened.world) || !reader.Ok())
        return Refuse(why, "damaged game screen records");
    if (!m_Records.LoadMinigameState(reader) || !reader.Ok()) return Refuse(why, "damaged mini-game records");
    // Must be computed before ReadInt moves the position past the CRC. With Q 1000, S 300 and M
    // 200 the file has 1704 bytes; if the records took 430, end is 204 + 1000 + 430 = 1634, the
    // CRC fills 1634 to 1637 and 66 zeros follow.
    size_t end = size_t(kSaveHeaderSize + q + reader.GetPosition());
    uint32_t stored = uint32_t(reader.ReadInt());
    if (!reader.Ok()) return Refuse(why, "no CRC");
    if (stored != kw::core::ComputeCrc32(bytes, end)) return Refuse(why, "a bad CRC");
    out = std::move(opened);
    return true;
}

bool CSavedGame::LoadGame(const char16_t* path, const qe::CQuestData& data, void* gameWindow,
                          qe::CSavableState* listener, LoadedGame& out) {
    out = LoadedGame{};
    if (!path || std::u16string_view(path).size() >= kMaxSavePathLength) return false;
    std::u16string backup = BackupPath(path);
    const char16_t* candidates[2] = {path, backup.c_str()};
    for (int i = 0; i < 2; ++i) {
        MappedFile file(candidates[i]);
        std::string why = "missing or unreadable";
        if (file.data && LoadBytes(file.data, file.size, data, gameWindow, listener, out, &why)) {
            // Set after LoadBytes, which replaces the whole of out.
            out.fromBackup = i == 1;
            if (i == 1) CLog::Instance().Print("game", kw::core::kLogWarning,
                                               "loaded the backup %s", Narrow(candidates[i]).c_str());
            return true;
        }
        // With neither file present there is simply no saved game, so this returns without a log
        // line. If just the main file is missing, that is logged and the loop goes on to the
        // backup.
        if (i == 0 && !file.data && !kw::core::PathExists(candidates[i]) && !kw::core::PathExists(backup)) return false;
        CLog::Instance().Print("game", kw::core::kLogWarning,
                               "saved game %s refused: %s", Narrow(candidates[i]).c_str(), why.c_str());
    }
    return false;
}

}  // namespace game
