// The saved game: the fill and its layout, the round trip into a fresh
// world, the table of damaged files refused (with the backup used when it
// loads), the backup rule, a failed write keeping both files, and a writer
// killed at random moments leaving a file that loads.

#include "core/FileHelpers.h"
#include "game/window/Inventory.h"
#include "game/window/SavedGame.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "../core/TestFolder.h"
#include "KillWhileSaving.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Exercises CSavedGame on a level small enough to work out the byte offsets by hand: two scenes,
// with the door and key in the kitchen and the lamp in the hall. A Game owns the compiled level,
// its world, a Records object and the CSavedGame that calls back into those records. A test adds
// items, calls Fill to build the block in memory, then WriteSaveFile to put it on disk, and loads
// it into another Game. The damage tests edit the raw bytes of a good block at offsets counted
// from the quest state's size q.
const char* kLevel =
    "<q><Structure><level id=\"L\">"
    "<scene id=\"kitchen\" guid=\"K\" flags=\"0\"/><scene id=\"hall\" guid=\"H\" flags=\"1\"/></level></Structure>"
    "<scene_content guid=\"K\"><objects><area id=\"door\" guid=\"D\"/><area id=\"key\" guid=\"E\"/></objects>"
    "</scene_content><scene_content guid=\"H\"><objects><area id=\"lamp\" guid=\"G\"/></objects></scene_content></q>";

// The game screen's and the mini-game host's parts: the real inventory, a
// hint record and a mini-game count.
struct Records : game::CSaveRecords {
    game::CInventory inventory;
    int32_t hintState = 0;
    int32_t hintElapsed = 0;
    int32_t minigames = 2;
    int32_t extraBytes = 0;  // written after the hint record, to overflow the block
    // The size is the most the record can take, not what the current items need: with two items
    // the inventory still counts 4 + 20 * 96 bytes, plus 8 for the two hint integers. extraBytes
    // is left out, so raising it makes the write longer than the declared size.
    int32_t GetScreenStateSize() const override { return inventory.GetStateSize() + 8; }
    // Room for 4 + 30 * 256 = 7684 bytes is declared while SaveMinigameState writes 4. The gap
    // shows that the CRC follows the bytes really written and that the rest of the block is zeros.
    int32_t GetMinigameStateSize() const override { return 4 + 30 * 256; }
    void SaveScreenState(qe::CSaveWriter& w) override {
        inventory.SaveState(w);
        w.WriteInt(hintState);
        w.WriteInt(hintElapsed);
        for (int i = 0; i < extraBytes; ++i) w.WriteByte(7);
    }
    // Reads in the order SaveScreenState writes: inventory, hint state, elapsed time. A refused
    // inventory returns before the hint fields are touched. Ok() is asked once after both
    // integers, so a read past the end in either one fails the load.
    bool LoadScreenState(qe::CSaveReader& r, qe::CQuestWorld& world) override {
        if (!inventory.LoadState(r, world)) return false;
        hintState = r.ReadInt();
        hintElapsed = r.ReadInt();
        return r.Ok();
    }
    void SaveMinigameState(qe::CSaveWriter& w) override { w.WriteInt(minigames); }
    // Comparing with the expected count also checks the position: if the screen record were read a
    // few bytes short or long, these four bytes would not give 2.
    bool LoadMinigameState(qe::CSaveReader& r) override { return r.ReadInt() == minigames && r.Ok(); }
};

// Widens byte by byte, which is right only for ASCII paths; a multi-byte character would become
// several wrong ones.
std::u16string Wide(const fs::path& p) {
    std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

std::string ReadBytes(const fs::path& p) { return kw::test::ReadFileText(p); }
// Binary mode keeps the bytes exact and trunc drops the old content, so a shorter damaged file has
// no tail of the longer one.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct Game {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    Records records;
    // Members are built in declaration order, so records has to stay above saved, which is
    // constructed from it. In the same way data is above world, so the world is destroyed first.
    game::CSavedGame saved{records};
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. ResetBuffer comes last since it needs the finished world.
    Game() {
        EXPECT_TRUE(data.CompileXmlText(kLevel));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        saved.ResetBuffer(*world);
    }
    qe::CSceneObject* Object(const char* path) { return world->FindObject(path); }
    bool Fill(const char* main = "hall") {
        kw::core::CFixedString name;
        name.Assign(main);
        return saved.SaveState(world.get(), name);
    }
    // Copies the whole block, including the zeros after the CRC, so comparing two results also
    // compares their tails.
    std::string Buffer() const {
        return std::string(reinterpret_cast<const char*>(saved.GetBuffer()), size_t(saved.GetBufferSize()));
    }
};

class SavedGameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = kw::test::MakeTestFolder();
        save = folder / "abcd1234.save";
        // LoadGame and WriteSaveFile are given only the save path, so this name must match the one
        // they build for the backup: the save's name plus ".bp".
        backup = folder / "abcd1234.save.bp";
    }
    bool Load(Game& into, game::LoadedGame& out) {
        return into.saved.LoadGame(Wide(save).c_str(), into.data, nullptr, nullptr, out);
    }
    fs::path folder, save, backup;
};

TEST_F(SavedGameFiles, FillHasTheHeaderTheRecordsAndTheCrcAndTheFileIsAlwaysTheCapacity) {
    Game g;
    int32_t q = g.world->GetSaveSize();
    // The header is two 96-byte names and three 4-byte sizes, 204 bytes. With 1932 for the screen
    // record and 7684 for the mini-games, the block is 9820 + q bytes, already with an empty
    // inventory.
    ASSERT_EQ(g.saved.GetSaveSize(*g.world), 204 + q + (4 + 20 * 96 + 8) + (4 + 30 * 256));
    EXPECT_FALSE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data)) << "never filled: nothing written";
    EXPECT_FALSE(fs::exists(save));
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/door"), false));
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/key"), false));
    ASSERT_TRUE(g.Fill());
    std::string first = g.Buffer();
    kw::core::CByteReader r(first.data(), first.size());
    // The two name records fill bytes 0 to 191, so the three sizes stand at 192, 196 and 200, in
    // the order quest, screen, mini-game.
    r.Seek(192);
    EXPECT_EQ(r.ReadI32(), q);
    EXPECT_EQ(r.ReadI32(), g.records.GetScreenStateSize());
    EXPECT_EQ(r.ReadI32(), g.records.GetMinigameStateSize());
    // A name's text starts 8 bytes into its 96-byte record, after the length at the record's
    // start.
    EXPECT_EQ(std::string(first.data() + 8, 1), "L");
    EXPECT_EQ(std::string(first.data() + 96 + 8, 4), "hall");
    size_t inv = size_t(204 + q);
    r.Seek(inv);
    EXPECT_EQ(r.ReadI32(), 2);
    EXPECT_EQ(std::string(first.data() + inv + 4 + 8, 12), "kitchen/door");
    // Four bytes of count, two item records, 8 of hint and 4 of mini-game count put the CRC at q +
    // 412. It follows the last byte written, not the end of the block.
    size_t crcAt = inv + 4 + 2 * 96 + 8 + 4;
    r.Seek(crcAt);
    EXPECT_EQ(r.ReadU32(), kw::core::ComputeCrc32(first.data(), crcAt));
    EXPECT_EQ(kw::core::ComputeCrc32(first.data(), first.size()), 0u) << "data, CRC and zeros check to 0";

    // A shorter second fill is zeros after its CRC: no tail of the first
    // fill, so the whole file still checks to 0 and the next write keeps it
    // as the backup.
    ASSERT_TRUE(g.records.inventory.RemoveItem(g.Object("kitchen/door")));
    ASSERT_TRUE(g.Fill());
    std::string second = g.Buffer();
    ASSERT_EQ(second.size(), first.size());
    // One item fewer moves the CRC back by 96, from q + 412 to q + 316, and it ends at q + 320.
    // Everything from there on must be zero, including the bytes where the first fill had its own
    // CRC.
    const size_t shorterEnd = crcAt - 96 + 4;
    EXPECT_EQ(second.substr(shorterEnd), std::string(second.size() - shorterEnd, '\0'));
    EXPECT_EQ(kw::core::ComputeCrc32(second.data(), second.size()), 0u);
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_EQ(fs::file_size(save), first.size());
    ASSERT_TRUE(g.Fill());
    // The backup is made from the file already on disk, so it takes a second write for the shorter
    // fill to turn up there.
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_EQ(ReadBytes(backup), second) << "the shorter fill's file is kept as the backup";
}

TEST_F(SavedGameFiles, AFillThatDoesNotFitKeepsTheLastGoodBuffer) {
    Game g;
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("hall/lamp"), false));
    ASSERT_TRUE(g.Fill());
    std::string good = g.Buffer();
    // As many extra bytes as the whole block holds cannot fit whatever the other records take. The
    // new hint state makes the refused fill differ from the good one, so a partly overwritten
    // buffer would show in the comparison.
    g.records.extraBytes = g.saved.GetBufferSize();
    g.records.hintState = 9;
    EXPECT_FALSE(g.Fill());
    EXPECT_EQ(g.Buffer(), good);
    EXPECT_FALSE(g.saved.SaveState(nullptr, kw::core::CFixedString())) << "no world";
}

TEST_F(SavedGameFiles, RoundTripIntoAFreshGameGivesIdenticalBytes) {
    Game g;
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/key"), true));
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("hall/lamp"), false));
    g.records.hintState = 2;
    g.records.hintElapsed = 12345;
    ASSERT_TRUE(g.Fill());
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_EQ(ReadBytes(save), g.Buffer());

    // The fresh game starts with an empty inventory and its own world. LoadGame builds another
    // world in loaded.world and fills the records given to the constructor.
    Game fresh;
    game::LoadedGame loaded;
    ASSERT_TRUE(Load(fresh, loaded));
    EXPECT_FALSE(loaded.fromBackup);
    EXPECT_EQ(loaded.mainScene, "hall");
    ASSERT_EQ(fresh.records.inventory.GetItemCount(), 2);
    // Items are pointers to scene objects, so the loaded inventory must point into the loaded
    // world and not into the one fresh was built with.
    EXPECT_EQ(fresh.records.inventory.GetItem(1), loaded.world->FindObject("hall/lamp"));
    EXPECT_EQ(fresh.records.hintElapsed, 12345);
    // Moving the pointer keeps the world at its address, so the inventory's items stay valid. The
    // buffer is then reset for this world before the fill, as in the constructor.
    fresh.world = std::move(loaded.world);
    fresh.saved.ResetBuffer(*fresh.world);
    ASSERT_TRUE(fresh.Fill(loaded.mainScene.c_str()));
    EXPECT_EQ(fresh.Buffer(), g.Buffer());
}

TEST_F(SavedGameFiles, BackupIsThePreviousFileAndAFailedWriteKeepsBothFiles) {
    Game g;
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/door"), false));
    ASSERT_TRUE(g.Fill());
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_FALSE(fs::exists(backup)) << "the first write has nothing to back up";
    std::string first = ReadBytes(save);
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/key"), false));
    ASSERT_TRUE(g.Fill());
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_EQ(ReadBytes(backup), first);
    std::string second = ReadBytes(save);
    EXPECT_EQ(second, g.Buffer());

    // The write fails part-way (the file size limit of a child process).
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("hall/lamp"), false));
    ASSERT_TRUE(g.Fill());
    // A child process takes the size limit, which would otherwise also stop the parent's later
    // writes. The forked copy already holds the filled buffer, and both processes see the same
    // folder.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which by default kills the process. When ignored,
        // the write returns an error instead, and that is the path being tested.
        signal(SIGXFSZ, SIG_IGN);
        // The file is more than 9820 bytes long, so a limit of 1000 breaks the write after it has
        // begun.
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the test program's exit handlers a second time in the
        // child. The code is turned round: 0 means the write reported its failure.
        _exit(g.saved.WriteSaveFile(Wide(save).c_str(), g.data) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write reported as written";
    EXPECT_EQ(ReadBytes(save), second);
    EXPECT_EQ(ReadBytes(backup), first);

    // A damaged file never becomes the backup.
    std::string damaged = second;
    // Byte 100 lies in the main scene's name record, which covers 96 to 191. The length stays
    // right and the CRC over the whole file no longer comes to 0.
    damaged[100] ^= 0x55;
    WriteBytes(save, damaged);
    ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    EXPECT_EQ(ReadBytes(backup), first);
    EXPECT_EQ(ReadBytes(save), g.Buffer());
}

// One row of the damage table. apply gets the bytes of a good file holding one item, and q,
// because what follows the quest state has no fixed offset.
struct Damage {
    const char* name;
    std::function<void(std::string& bytes, int32_t q)> apply;
};
// GoogleTest finds this by argument lookup and prints the row's name in messages instead of the
// bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Writes the low byte first whatever the machine: 21 becomes 15 00 00 00 in hex and -1 becomes
// four FF bytes. The four bytes must already exist, since the string is not grown.
void PutI32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
int32_t GetI32(const std::string& b, size_t at) {
    kw::core::CByteReader r(b.data(), b.size());
    r.Seek(at);
    return r.ReadI32();
}
// Builds the record with the game's own writer, so it is well formed and only the name in it is
// wrong. Exactly 96 bytes replace 96, which leaves the later offsets where they were.
void PutName(std::string& b, size_t at, const char* text) {
    qe::CSaveWriter w;
    w.GetBlock().Resize(96);
    kw::core::CFixedString name;
    name.Assign(text);
    w.WriteName(name);
    b.replace(at, 96, reinterpret_cast<const char*>(w.GetBuffer()), 96);
}
// Rewrites the CRC after a change, so the check under test is the one that refuses.
void Recrc(std::string& b, int32_t q) {
    // The item count is read from the bytes themselves. With one item the CRC is at 204 + q + 4 +
    // 96 + 8 + 4 = q + 316, so a change to the count would send this to another place.
    size_t at = size_t(204 + q) + 4 + size_t(GetI32(b, size_t(204 + q))) * 96 + 8 + 4;
    PutI32(b, at, int32_t(kw::core::ComputeCrc32(b.data(), at)));
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one SavedGameFiles has.
class SavedGameRejects : public SavedGameFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(SavedGameRejects, DamagedFileIsRefusedAndTheBackupLoadsInstead) {
    Game g;
    ASSERT_TRUE(g.records.inventory.AddItem(g.Object("kitchen/door"), false));
    ASSERT_TRUE(g.Fill());
    std::string golden = g.Buffer();
    std::string bad = golden;
    GetParam().apply(bad, g.world->GetSaveSize());
    // Guards the table: a row that changed nothing would leave a good file, and the refusal below
    // would then test nothing.
    ASSERT_NE(bad, golden);
    WriteBytes(save, bad);

    Game fresh;
    game::LoadedGame loaded;
    // No backup exists yet, so a refused save file has to make the whole load fail. The same Game
    // is used again below, so a failed load must leave it fit for the next one.
    EXPECT_FALSE(Load(fresh, loaded));
    EXPECT_EQ(loaded.world, nullptr);

    WriteBytes(backup, golden);
    ASSERT_TRUE(Load(fresh, loaded));
    EXPECT_TRUE(loaded.fromBackup);
    EXPECT_EQ(fresh.records.inventory.GetItem(0), loaded.world->FindObject("kitchen/door"));
}

// The three size rows change the file's length by the same 4 bytes as the field, so header and
// length still agree with each other. The name rows rewrite the CRC so that the name lookup is
// what refuses; the count rows do not, since Recrc finds the CRC through the count. A count of 21
// is one above the 20 records there is room for. In NameWithoutTerminator, length 87 fills bytes 8
// to 94 and the x in byte 95 takes the terminator's place.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedGameRejects,
    ::testing::Values(
        Damage{"OneByteLonger", [](std::string& b, int32_t) { b.push_back(0); }},
        Damage{"OneByteShorter", [](std::string& b, int32_t) { b.pop_back(); }},
        Damage{"ScreenSizeChanged", [](std::string& b, int32_t) { PutI32(b, 196, GetI32(b, 196) - 4); b.resize(b.size() - 4); }},
        Damage{"MinigameSizeChanged", [](std::string& b, int32_t) { PutI32(b, 200, GetI32(b, 200) + 4); b.append(4, '\0'); }},
        Damage{"QuestSizeChanged", [](std::string& b, int32_t) { PutI32(b, 192, GetI32(b, 192) + 4); b.append(4, '\0'); }},
        Damage{"UnknownLevel", [](std::string& b, int32_t q) { PutName(b, 0, "Nowhere"); Recrc(b, q); }},
        Damage{"NoLevelName", [](std::string& b, int32_t q) { PutName(b, 0, ""); Recrc(b, q); }},
        Damage{"NoMainScene", [](std::string& b, int32_t q) { PutName(b, 96, ""); Recrc(b, q); }},
        Damage{"UnknownMainScene", [](std::string& b, int32_t q) { PutName(b, 96, "cellar"); Recrc(b, q); }},
        Damage{"NameLengthPastItsRecord", [](std::string& b, int32_t) { b[96] = char(200); }},
        Damage{"NameWithoutTerminator", [](std::string& b, int32_t) { for (int i = 8; i < 96; ++i) b[size_t(i)] = 'x'; b[0] = 87; }},
        Damage{"InventoryCount21", [](std::string& b, int32_t q) { PutI32(b, size_t(204 + q), 21); }},
        Damage{"InventoryCountMinus1", [](std::string& b, int32_t q) { PutI32(b, size_t(204 + q), -1); }},
        Damage{"UnknownItem", [](std::string& b, int32_t q) { PutName(b, size_t(204 + q + 4), "kitchen/window"); Recrc(b, q); }},
        Damage{"QuestStateChanged", [](std::string& b, int32_t) { b[204] ^= 1; }},
        Damage{"BadCrc", [](std::string& b, int32_t q) { b[size_t(204 + q + 4 + 96 + 8 + 4)] ^= 1; }},
        Damage{"HintRecordChanged", [](std::string& b, int32_t q) { b[size_t(204 + q + 4 + 96)] ^= 1; }},
        Damage{"ZeroLength", [](std::string& b, int32_t) { b.clear(); }},
        Damage{"AllZero", [](std::string& b, int32_t) { b.assign(b.size(), '\0'); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(SavedGameFiles, MissingFileAndMissingBackupLoadNothing) {
    Game g;
    game::LoadedGame loaded;
    EXPECT_FALSE(Load(g, loaded));
    // 300 bytes cover the 204-byte header but are far below the 9820 + q a real file has, so the
    // backup is refused as the save would be.
    WriteBytes(backup, std::string(300, '\0'));
    EXPECT_FALSE(Load(g, loaded));
}

// A writer killed at any moment leaves a saved game or a backup that loads.
TEST_F(SavedGameFiles, WriterKilledAtRandomMomentsLeavesAFileThatLoads) {
    const char* items[] = {"kitchen/door", "kitchen/key", "hall/lamp"};
    {
        // One complete save is on disk before the first kill, so even a writer stopped before its
        // first write leaves something to load.
        Game g;
        ASSERT_TRUE(g.Fill());
        ASSERT_TRUE(g.saved.WriteSaveFile(Wide(save).c_str(), g.data));
    }
    kw::test::KillRounds rounds = kw::test::KillWhileSaving(
        30, 20261226,
        [&] {
            Game g;
            // The loop has no end of its own; it stops when the process is killed or a save fails.
            for (int n = 0;; ++n) {
                // An add that is refused empties the inventory, so the files go on changing in
                // content and in used length.
                if (!g.records.inventory.AddItem(g.Object(items[n % 3]), false)) g.records.inventory.Reset();
                // A new number in each pass makes successive files differ even when the items are
                // the same.
                g.records.hintElapsed = n;
                if (!g.Fill() || !g.saved.WriteSaveFile(Wide(save).c_str(), g.data)) return;
            }
        },
        [&] {
            // A new Game for each check keeps the rounds apart. Either file may be the one that
            // loads, so fromBackup is not looked at.
            Game check;
            game::LoadedGame loaded;
            return Load(check, loaded);
        });
    EXPECT_EQ(rounds.failure, "");
    // Without this count, a writer that returned early and was never killed could pass as a
    // success.
    EXPECT_EQ(rounds.kills, 30);
    EXPECT_EQ(rounds.loaded, 30);
}

}  // namespace
