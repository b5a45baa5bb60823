/*
 * Checks a file loader that looks a name up in an opened pack first and among loose files
 * afterwards, with a language's own files preferred in either place. Images are built in memory by
 * the pack writer, written into a fresh folder that is also the current directory, and opened from
 * there. A loaded pointer is compared with the expected content and then handed back through
 * FreeFile, which has to work for pack data and for mapped loose files. Other cases damage the
 * image, ask for paths outside the folder, or build a pack from a folder tree.
 */
#include "core/GamePack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "TestFolder.h"
#include "core/ByteReader.h"
#include "core/FileHelpers.h"
#include "core/Log.h"
#include "core/PackWriter.h"
#include "core/Settings.h"
#include "core/TextConvert.h"

using namespace kw::core;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The map hands the names over in byte order and without duplicates, so a test that needs unsorted
// or repeated entries has to patch the built image. An empty map gives a pack with no entries.
std::string BuildPack(const Files& files) {
    CPackWriter w;
    for (auto& [name, data] : files) EXPECT_TRUE(w.Add(name, data)) << name;
    return w.Build();
}

// A null pointer becomes an empty text, so a missing file and an empty one look the same here; a
// test that cares about the difference has to check the pointer.
std::string Str(const uint8_t* p, uint32_t size) { return p ? std::string(reinterpret_cast<const char*>(p), size) : ""; }

// The content of a file through any loader with LoadFile/Load's signature.
template <class Loader>
std::string LoadText(Loader& loader, const std::string& path) {
    uint32_t size = 0;
    const uint8_t* p = nullptr;
    if constexpr (std::is_same_v<Loader, CGamePack>) {
        p = loader.LoadFile(path.c_str(), &size);
        // Copied before FreeFile, because a loose file is unmapped there and the pointer is dead
        // afterwards.
        std::string text = Str(p, size);
        loader.FreeFile(p);
        return text;
    } else {
        p = loader.Load(path.c_str(), &size);
        return Str(p, size);
    }
}

// Every test runs inside a fresh folder (loose files are relative paths),
// with the log open in it so refusals can be read back.
class GamePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current directory becomes the work folder inside the test's own folder, so a path
        // such as ../outside.txt still lands in the test's area. The old directory is saved before
        // the change, for TearDown to restore.
        m_Folder = kw::test::MakeTestFolder();
        m_OldCwd = fs::current_path();
        fs::create_directories(m_Folder / "work");
        fs::current_path(m_Folder / "work");
        m_Log = m_Folder / "log.kwlog";
        CLog::Instance().Open(Utf8ToWide(m_Log.string()).c_str());
    }
    void TearDown() override { fs::current_path(m_OldCwd); }

    void WriteFile(const std::string& rel, const std::string& data) {
        fs::path p = fs::current_path() / rel;
        fs::create_directories(p.parent_path());
        kw::test::WriteFileText(p, data);
    }
    std::string LogText() {
        CLog::Instance().Flush();
        return kw::test::ReadFileText(m_Log);
    }

    fs::path m_Folder, m_OldCwd, m_Log;
};

const Files kLangPack = {
    {"!langs/de/properties/strings.bindump", "german"},
    {"properties/strings.bindump", "plain"},
    {"properties/other.xml", "other"},
    {"sounds/a.ogg", "ogg-a"},
};

TEST_F(GamePackTest, LanguageEntryWinsOnlyForItsLanguage) {
    WriteFile("game.pack", BuildPack(kLangPack));
    struct Case {
        const char* language;
        const char* expected;
    } cases[] = {{"de", "german"}, {"fr", "plain"}, {nullptr, "plain"}};
    // A language without entries of its own, such as fr, falls back to the plain entry, and so
    // does a null language. LocalizedFileExists is true only where the german text was loaded.
    for (const Case& c : cases) {
        CGamePack layer(c.language);
        ASSERT_TRUE(layer.OpenPack("game.pack"));
        uint32_t size = 0;
        const uint8_t* p = layer.LoadFile("properties/strings.bindump", &size);
        EXPECT_EQ(Str(p, size), c.expected) << (c.language ? c.language : "none");
        EXPECT_EQ(layer.LocalizedFileExists("properties/strings.bindump"), std::string(c.expected) == "german");
        layer.FreeFile(p);
    }
}

TEST_F(GamePackTest, ChangedLanguageReachesThePackAlreadyOpen) {
    WriteFile("game.pack", BuildPack(kLangPack));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    EXPECT_EQ(LoadText(layer, "properties/strings.bindump"), "german");
    // The pack stays open while the language changes, so the choice of language entries has to be
    // renewed in it each time. A name that is not accepted, ../de, also ends up with the plain
    // entry.
    for (const char* language : {static_cast<const char*>(nullptr), "fr", "../de"}) {
        layer.SetLanguage(language);
        EXPECT_EQ(LoadText(layer, "properties/strings.bindump"), "plain") << (language ? language : "none");
        EXPECT_FALSE(layer.LocalizedFileExists("properties/strings.bindump"));
    }
    layer.SetLanguage("de");
    EXPECT_EQ(LoadText(layer, "properties/strings.bindump"), "german");
}

// Pack (language entry, then plain entry), then the loose language file,
// then the loose file.
TEST_F(GamePackTest, LookupOrderPackThenLooseLanguageThenLoose) {
    struct Case {
        const char* what;
        Files pack;
        Files loose;
        const char* expected;  // null: found nowhere
    } cases[] = {
        {"pack language entry beats all", {{"!langs/de/a.txt", "pack-de"}, {"a.txt", "pack"}},
         {{"!langs/de/a.txt", "loose-de"}, {"a.txt", "loose"}}, "pack-de"},
        {"pack plain entry beats loose files", {{"a.txt", "pack"}}, {{"!langs/de/a.txt", "loose-de"}, {"a.txt", "loose"}},
         "pack"},
        {"loose language file beats loose file", {{"b.txt", "x"}}, {{"!langs/de/a.txt", "loose-de"}, {"a.txt", "loose"}},
         "loose-de"},
        {"loose file alone", {{"b.txt", "x"}}, {{"a.txt", "loose"}}, "loose"},
        {"nowhere", {{"b.txt", "x"}}, {}, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a directory of its own, so loose files left by one case cannot satisfy
        // the next. The last line of the loop returns to the parent; otherwise the next directory
        // would be nested inside this one.
        fs::path dir = fs::current_path() / ("case" + std::to_string(n++));
        fs::create_directories(dir);
        fs::path old = fs::current_path();
        fs::current_path(dir);
        for (auto& [name, data] : c.loose) WriteFile(name, data);
        WriteFile("game.pack", BuildPack(c.pack));
        CGamePack layer("de");
        ASSERT_TRUE(layer.OpenPack("game.pack"));
        uint32_t size = 0;
        const uint8_t* p = layer.LoadFile("a.txt", &size);
        if (c.expected) {
            EXPECT_EQ(Str(p, size), c.expected) << c.what;
            EXPECT_EQ(layer.GetFileSize(p), std::strlen(c.expected)) << c.what;
        } else {
            EXPECT_EQ(p, nullptr) << c.what;
            EXPECT_EQ(size, 0u);
        }
        EXPECT_EQ(layer.FileExists("a.txt"), c.expected != nullptr) << c.what;
        // p is null in the last case, so FreeFile has to accept a null pointer.
        layer.FreeFile(p);
        fs::current_path(old);
    }
}

TEST_F(GamePackTest, FreeFileOfPackPointerKeepsPackAndSizeIsStoredSize) {
    WriteFile("game.pack", BuildPack(kLangPack));
    CGamePack layer(nullptr);
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    uint32_t size = 0;
    const uint8_t* p = layer.LoadFile("sounds/a.ogg", &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(layer.GetFileSize(p), 5u);
    layer.FreeFile(p);
    layer.FreeFile(p);
    EXPECT_TRUE(layer.IsPackOpen("game.pack"));
    EXPECT_EQ(LoadText(layer, "sounds/a.ogg"), "ogg-a");
}

// Pages of [p, p + size) that the process has in memory (/proc/self/pagemap).
int ResidentPages(const void* p, size_t size) {
    // Only pages lying wholly inside the range count: the start is rounded up and the end down,
    // since an edge page can also hold a neighbour's bytes. With 4096-byte pages, 12288 bytes from
    // 0x1100 cover pages 2 and 3.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) / page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) / page;
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0) return -1;
    int resident = 0;
    for (uintptr_t i = first; i < end; ++i) {
        uint64_t entry = 0;
        // pagemap holds one 8-byte entry per virtual page, indexed by page number, and bit 63 says
        // that the page is in memory. A short read sets -1, which the check for resident >= 0 then
        // keeps to the end.
        if (pread(fd, &entry, sizeof entry, off_t(i * sizeof entry)) != sizeof entry) resident = -1;
        else if (resident >= 0 && (entry >> 63)) ++resident;
    }
    close(fd);
    return resident;
}

TEST_F(GamePackTest, FilesGivenBackLeaveMemoryWhileHeldFilesStayAndAllReadTheSame) {
    Files files;
    // held.bindump sorts between the other two, so its data has a neighbour on either side that is
    // given back. Dropping their pages must not take the edge pages it shares with them.
    for (const char* name : {"a.png", "held.bindump", "z.png"}) {
        std::string data(256 * 1024, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 131 + name[0]);
        files[name] = data;
    }
    WriteFile("game.pack", BuildPack(files));
    CGamePack layer(nullptr);
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    const CPackFile* pack = layer.GetPack("game.pack");
    std::map<std::string, const uint8_t*> loaded;
    for (auto& [name, data] : files) {
        uint32_t size = 0;
        loaded[name] = layer.LoadFile(name.c_str(), &size);
        ASSERT_EQ(Str(loaded[name], size), data) << name;
    }
    EXPECT_EQ(pack->GetHeldCount(), 3u);
    const size_t size = files["a.png"].size();
    // The comparison above read every byte and so brought the pages in. Without this check, pages
    // that were never loaded would pass below as given back.
    ASSERT_GT(ResidentPages(loaded["a.png"], size), 0) << "read pages are in memory";
    layer.FreeFile(loaded["a.png"]);
    layer.FreeFile(loaded["z.png"]);
    EXPECT_EQ(pack->GetHeldCount(), 1u);
    EXPECT_EQ(ResidentPages(loaded["a.png"], size), 0);
    EXPECT_EQ(ResidentPages(loaded["z.png"], size), 0);
    const int page = int(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 262144 bytes are 64 pages, but the data does not begin on a page
    // boundary, so only 63 lie wholly inside.
    EXPECT_EQ(ResidentPages(loaded["held.bindump"], size), int(size) / page - 1) << "a held file keeps its pages";
    EXPECT_EQ(Str(loaded["held.bindump"], uint32_t(size)), files["held.bindump"]);
    // The pages were dropped, not the mapping: a new load reads them from the file again. LoadText
    // gives its pointer back as well, so the held count can reach 0 at the end.
    EXPECT_EQ(LoadText(layer, "a.png"), files["a.png"]) << "a file given back reads the same again";
    EXPECT_EQ(layer.GetFileSize(loaded["held.bindump"]), size);
    layer.FreeFile(loaded["held.bindump"]);
    EXPECT_EQ(pack->GetHeldCount(), 0u);
    EXPECT_EQ(ResidentPages(loaded["held.bindump"], size), 0);
}

TEST_F(GamePackTest, LooseFileIsUnmappedByFreeFile) {
    WriteFile("loose.bin", "12345678");
    CGamePack layer(nullptr);
    uint32_t size = 0;
    const uint8_t* p = layer.LoadFile("loose.bin", &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(layer.GetFileSize(p), 8u);
    layer.FreeFile(p);
    // p is only a key here: the memory behind it is gone, so it must not be read.
    EXPECT_EQ(GetMappedSize(p), 0u);
}

TEST_F(GamePackTest, EmptyPackIsValidAndFindsNothing) {
    WriteFile("game.pack", BuildPack({}));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    EXPECT_EQ(layer.GetPack("game.pack")->GetEntryCount(), 0u);
    // Set to 7 first so that the 0 below shows the size is written on a miss too.
    uint32_t size = 7;
    EXPECT_EQ(layer.LoadFile("a.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(layer.FileExists("a.txt"));
    EXPECT_EQ(layer.GetFileOffset("a.txt", &size), -1);
}

// Keys before, between and after every entry, in the whole directory and in
// the language run: a search that ends past its range must not read there.
TEST_F(GamePackTest, SearchesOutsideEveryEntryFindNothing) {
    Files files;
    for (const char* n : {"!langs/de/b", "!langs/de/d", "!langs/fr/b", "b", "d", "f"}) files[n] = n;
    WriteFile("game.pack", BuildPack(files));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    const CPackFile* pack = layer.GetPack("game.pack");
    // The language run is a half-open range of directory indexes: two de entries, with the fr
    // entry outside. A key such as f or z under de sorts behind the last of them, where the next
    // record already belongs to fr.
    EXPECT_EQ(pack->GetLanguageEnd() - pack->GetLanguageFirst(), 2u);
    for (const char* key : {"a", "c", "e", "g", "zzz", "!", "!langs/de/z"}) {
        EXPECT_FALSE(pack->Find(key)) << key;
        EXPECT_FALSE(pack->HasLocalized(key)) << key;
    }
    for (const char* key : {"b", "d", "f"}) EXPECT_TRUE(pack->Find(key)) << key;
    EXPECT_TRUE(pack->HasLocalized("b"));
    EXPECT_TRUE(pack->HasLocalized("d"));
    EXPECT_FALSE(pack->HasLocalized("f"));
}

TEST_F(GamePackTest, LookupsNeverWriteTheMappedImage) {
    Files files;
    for (int i = 0; i < 50; ++i) files["dir/file" + std::to_string(i)] = std::to_string(i);
    WriteFile("game.pack", BuildPack(files));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    const CPackFile* pack = layer.GetPack("game.pack");
    // Directory names use the fixed string record, whose usual equality test stores a hash in both
    // sides, so a lookup has to compare in a way that leaves the mapped records alone. The 60
    // lookups below are 50 hits and 10 misses.
    std::string before(reinterpret_cast<const char*>(pack->GetImage()), pack->GetImageSize());
    for (int i = 0; i < 60; ++i) layer.FileExists(("dir/file" + std::to_string(i)).c_str());
    EXPECT_EQ(std::memcmp(before.data(), pack->GetImage(), before.size()), 0);
}

TEST_F(GamePackTest, LongKeysAreNotTruncatedIntoOtherEntries) {
    std::string name111(111, 'a');
    std::string lang110 = std::string(100, 'b');  // "!langs/de/" + 100 = 110
    Files files = {{name111, "long"}, {"!langs/de/" + lang110, "de"}, {lang110, "plain"}};
    WriteFile("game.pack", BuildPack(files));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    uint32_t size = 0;
    EXPECT_EQ(LoadText(layer, name111), "long");
    // A request of 112 characters cut to 111 would match the entry and return the wrong file.
    EXPECT_EQ(layer.LoadFile((name111 + "a").c_str(), &size), nullptr);
    EXPECT_EQ(LoadText(layer, lang110), "de");
    // The language key is over 110 characters: only the plain entry counts.
    std::string plain101(101, 'c');
    // 10 characters of prefix plus 101 make 111, which the writer still accepts, so the language
    // entry is in the pack and it is the lookup that passes it over.
    WriteFile("p2.pack", BuildPack({{"!langs/de/" + plain101, "de"}, {plain101, "plain"}}));
    CGamePack layer2("de");
    ASSERT_TRUE(layer2.OpenPack("p2.pack"));
    EXPECT_EQ(LoadText(layer2, plain101), "plain");
}

TEST_F(GamePackTest, UnsafeRequestedPathsAreRefused) {
    // The targets exist, outside.txt one level above the current directory and x.txt inside it, so
    // a null result comes from the path check and not from a missing file. Backslashes count as
    // separators too.
    WriteFile("../outside.txt", "secret");
    WriteFile("inside/x.txt", "x");
    WriteFile("game.pack", BuildPack({{"a.txt", "a"}}));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    std::string abs = (fs::current_path() / "inside/x.txt").string();
    for (std::string path : {std::string("../outside.txt"), std::string("inside/../../outside.txt"),
                             std::string("inside\\..\\..\\outside.txt"), abs, std::string("..")}) {
        uint32_t size = 0;
        EXPECT_EQ(layer.LoadFile(path.c_str(), &size), nullptr) << path;
        EXPECT_FALSE(layer.FileExists(path.c_str())) << path;
        EXPECT_FALSE(layer.LocalizedFileExists(path.c_str())) << path;
        EXPECT_EQ(layer.OpenFileStream(path.c_str(), nullptr, nullptr), nullptr) << path;
    }
    EXPECT_NE(LogText().find("refused unsafe path"), std::string::npos);
    // Names that merely contain dots are fine.
    WriteFile("a..b/c.txt", "ok");
    EXPECT_TRUE(layer.FileExists("a..b/c.txt"));
}

TEST_F(GamePackTest, UnsafeLanguageIsNeverFormattedIntoPaths) {
    WriteFile("x.txt", "plain");
    WriteFile("!langs/de/x.txt", "de");
    for (std::string bad : std::vector<std::string>{"../..", "de/../..", "a b", "de\\x", "", std::string(64, 'a')}) {
        CGamePack layer(bad.c_str());
        EXPECT_FALSE(layer.HasLanguage()) << bad;
        EXPECT_EQ(LoadText(layer, "x.txt"), "plain");
    }
    std::string out;
    EXPECT_FALSE(CGamePack::MakeLanguagePath("..", "x.txt", out));
    EXPECT_TRUE(CGamePack::MakeLanguagePath("de", "x.txt", out));
    EXPECT_EQ(out, "!langs/de/x.txt");
    EXPECT_FALSE(CGamePack::MakeLanguagePath("de", std::string(260, 'x').c_str(), out));
}

// Corruptions of a good two-entry image, each refused with the log line.
TEST_F(GamePackTest, CorruptPacksAreRefused) {
    const std::string good = BuildPack({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    auto patch32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Writes a complete name record whose length matches its characters, so the case is refused
    // for what the name says and not for a length that disagrees.
    auto rename = [](std::string& s, size_t entry, const std::string& name) {
        CFixedStringT<112> f(name);
        CByteWriter w;
        w.WriteFixedString(f);
        s.replace(12 + entry * 128, w.Size(), w.Buffer());
    };
    // The header takes 12 bytes: magic in bytes 0 to 2, version in byte 3, entry count at 4 and
    // total size at 8. Each record of 128 bytes has an 8-byte string header, 112 characters, the
    // size at 120 and the offset at 124.
    const size_t e0 = 12, e1 = 12 + 128;
    CByteReader r(good.data(), good.size());
    // The data offset of the first file is needed because the 4 bytes in front of the data repeat
    // its size; one case changes that copy from 5 to 4.
    r.Seek(e0 + 124);
    const uint32_t off0 = r.ReadU32();
    // The size 0xFFFFFFF0 wraps when added in 32 bits: with an offset of 300 it gives 284, which
    // would look in range. The range check has to refuse it all the same.
    struct Case {
        const char* what;
        std::function<void(std::string&)> mutate;
    } cases[] = {
        {"bad magic", [&](std::string& s) { s[0] = 'X'; }},
        {"version 2", [&](std::string& s) { s[3] = 2; }},
        {"total size + 1", [&](std::string& s) { patch32(s, 8, uint32_t(s.size() + 1)); }},
        {"total size - 1", [&](std::string& s) { patch32(s, 8, uint32_t(s.size() - 1)); }},
        {"file one byte longer", [&](std::string& s) { s.push_back(0); }},
        {"short header", [&](std::string& s) { s.resize(10); }},
        {"truncated directory",
         [&](std::string& s) {
             // Two records need 12 + 2 * 128 = 268 bytes, and the file now ends at 200. The total
             // size is patched to match, so it is the directory check that has to catch this and
             // not the size check.
             s.resize(e1 + 60);
             patch32(s, 8, uint32_t(s.size()));
         }},
        {"count too large", [&](std::string& s) { patch32(s, 4, 0x7FFFFFFF); }},
        {"offset past end", [&](std::string& s) { patch32(s, e1 + 124, uint32_t(s.size() + 8)); }},
        {"size past end", [&](std::string& s) { patch32(s, e1 + 120, 0xFFFFFFF0u); }},
        {"offset inside directory", [&](std::string& s) { patch32(s, e0 + 124, 16); }},
        {"size mismatch", [&](std::string& s) { patch32(s, off0 - 4, 4); }},
        {"unsorted", [&](std::string& s) {
             // Whole records change places, so each one stays correct in itself and only the order
             // is wrong.
             std::string a = s.substr(e0, 128), b = s.substr(e1, 128);
             s.replace(e0, 128, b);
             s.replace(e1, 128, a);
         }},
        {"duplicate names", [&](std::string& s) { rename(s, 1, "a.txt"); }},
        {"absolute stored name", [&](std::string& s) { rename(s, 0, "/etc/a"); }},
        {"dot-dot stored name", [&](std::string& s) { rename(s, 1, "b/../../x"); }},
        {"length field mismatch", [&](std::string& s) { s[e0] = 3; }},
        {"name not terminated", [&](std::string& s) {
             for (size_t i = 0; i < 112; ++i) s[e1 + 8 + i] = 'z';
             s[e1] = 111;
         }},
        {"wrong capacity", [&](std::string& s) { s[e0 + 2] = 88; }},
        {"wrong stored hash", [&](std::string& s) { s[e0 + 4] ^= 0x55; }},
        {"empty name", [&](std::string& s) {
             s[e0] = 0;
             s[e0 + 8] = 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string image = good;
        c.mutate(image);
        std::string name = "bad" + std::to_string(n++) + ".pack";
        WriteFile(name, image);
        // The log keeps growing over the cases, so the search starts at its old end and finds only
        // this case's line.
        size_t logBefore = LogText().size();
        CGamePack layer("de");
        EXPECT_FALSE(layer.OpenPack(name.c_str())) << c.what;
        EXPECT_FALSE(layer.IsPackOpen(name.c_str())) << c.what;
        EXPECT_NE(LogText().find("game.pack is invalid", logBefore), std::string::npos) << c.what;
        uint32_t size = 0;
        EXPECT_EQ(layer.LoadFile("a.txt", &size), nullptr) << c.what;
    }
    // The unchanged image opens: the cases above fail for their own reason.
    WriteFile("good.pack", good);
    CGamePack layer(nullptr);
    EXPECT_TRUE(layer.OpenPack("good.pack"));
}

TEST_F(GamePackTest, MissingPackIsQuietlyNotKept) {
    size_t before = LogText().size();
    CGamePack layer(nullptr);
    EXPECT_FALSE(layer.OpenPack("nothing.pack"));
    EXPECT_EQ(LogText().size(), before);
}

TEST_F(GamePackTest, StreamsAndOffsetsComeFromThePackOnly) {
    WriteFile("game.pack", BuildPack(kLangPack));
    WriteFile("loose.ogg", "loose");
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    uint32_t offset = 0, size = 0;
    // The stream is on the whole pack file, so the caller has to seek to offset, read no more than
    // size bytes and close it. The language entry is preferred here as in LoadFile.
    FILE* f = layer.OpenFileStream("properties/strings.bindump", &offset, &size);
    ASSERT_NE(f, nullptr);
    std::string got(size, '\0');
    ASSERT_EQ(std::fseek(f, long(offset), SEEK_SET), 0);
    ASSERT_EQ(std::fread(got.data(), 1, size, f), size);
    std::fclose(f);
    EXPECT_EQ(got, "german");
    uint32_t size2 = 0;
    EXPECT_EQ(layer.GetFileOffset("properties/strings.bindump", &size2), int64_t(offset));
    EXPECT_EQ(size2, size);
    EXPECT_EQ(layer.OpenFileStream("loose.ogg", &offset, &size), nullptr);
    EXPECT_EQ(layer.GetFileOffset("loose.ogg", &size), -1);
}

void Collect(void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }

TEST_F(GamePackTest, EnumerateListsPrefixRunInDirectoryOrder) {
    WriteFile("game.pack", BuildPack(kLangPack));
    WriteFile("sounds/loose.ogg", "l");
    CGamePack layer(nullptr);
    std::vector<std::string> got;
    layer.EnumerateFiles("sounds", &Collect, &got);  // no pack: the folder on disk
    EXPECT_EQ(got, std::vector<std::string>{"sounds/loose.ogg"});
    got.clear();
    layer.EnumerateFiles("", &Collect, &got);
    EXPECT_TRUE(got.empty());

    ASSERT_TRUE(layer.OpenPack("game.pack"));
    layer.EnumerateFiles("properties/", &Collect, &got);
    EXPECT_EQ(got, (std::vector<std::string>{"properties/other.xml", "properties/strings.bindump"}));
    got.clear();
    layer.EnumerateFiles("", &Collect, &got);
    // Four is the number of pack entries: once a pack is open, sounds/loose.ogg on disk is no
    // longer listed.
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got.front(), "!langs/de/properties/strings.bindump");
    got.clear();
    layer.EnumerateFiles("zz", &Collect, &got);
    EXPECT_TRUE(got.empty());
}

TEST_F(GamePackTest, PreloadThenCloseIsSafe) {
    WriteFile("game.pack", BuildPack(kLangPack));
    CGamePack layer(nullptr);
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    layer.PreloadAll();
    layer.CloseAll();
    EXPECT_FALSE(layer.IsPackOpen("game.pack"));
    EXPECT_TRUE(layer.OpenPack("game.pack"));  // a second pack preloads no more
}

TEST(PackWriter, RefusesBadNames) {
    CPackWriter w;
    std::string error;
    // The capacity of 112 includes the terminator, so 111 characters is the longest name and 112
    // is refused.
    for (std::string bad : {std::string(112, 'a'), std::string("../x"), std::string("a/../b"), std::string("/abs"),
                            std::string("")}) {
        EXPECT_FALSE(w.Add(bad, "x", &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(w.Add(std::string(111, 'a'), "x"));
    EXPECT_FALSE(w.Add(std::string(111, 'a'), "y", &error));  // duplicate
    EXPECT_EQ(w.GetCount(), 1u);
}

TEST_F(GamePackTest, FolderWalkStoresRelativeNamesSortedWithHashes) {
    fs::path src = m_Folder / "src";
    for (auto& [rel, data] : Files{{"b/z.txt", "z"}, {"a.txt", "a"}, {"!langs/de/a.txt", "de"}, {".keep", ""},
                                   {".git/x", "x"}, {"B.txt", "B"}}) {
        fs::create_directories((src / rel).parent_path());
        kw::test::WriteFileText(src / rel, data);
    }
    CPackWriter w;
    std::string error;
    ASSERT_TRUE(w.AddFolder(src.string(), &error)) << error;
    ASSERT_TRUE(w.Write("out.pack", &error)) << error;
    CPackFile pack("out.pack", "de", true);
    ASSERT_TRUE(pack.IsValid());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i) names.push_back(pack.GetEntryName(i));
    // Names sort by byte value: ! is 0x21, B is 0x42 and a is 0x61, so capitals come before small
    // letters. The file .keep and the contents of .git are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"!langs/de/a.txt", "B.txt", "a.txt", "b/z.txt"}));
    EXPECT_EQ(LoadText(pack, "a.txt"), "de");
    EXPECT_EQ(LoadText(pack, "b/z.txt"), "z");
}

TEST_F(GamePackTest, ZeroByteEntryAtTheEndLoads) {
    WriteFile("game.pack", BuildPack({{"a", "data"}, {"z", ""}}));
    CGamePack layer(nullptr);
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    // z sorts last, so its empty data comes at the end. The pointer must still be non-null, as
    // null means not found, and size has to change from 9 to 0.
    uint32_t size = 9;
    const uint8_t* p = layer.LoadFile("z", &size);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(layer.GetFileSize(p), 0u);
    layer.FreeFile(p);
    EXPECT_TRUE(layer.FileExists("z"));
}

TEST_F(GamePackTest, FolderWalkNamesALinkedFileByItsLink) {
    fs::path src = m_Folder / "src";
    fs::create_directories(src / "sub");
    kw::test::WriteFileText(src / "a.txt", "a");
    // A link target is relative to the link's own folder, so ../a.txt in sub leads back to a.txt.
    // Resolving the links would give the name a.txt three times, and the writer refuses
    // duplicates.
    fs::create_symlink("a.txt", src / "link.txt");
    fs::create_symlink("../a.txt", src / "sub" / "inner.txt");
    CPackWriter w;
    std::string error;
    ASSERT_TRUE(w.AddFolder(src.string(), &error)) << "a link was stored under its target's name: " << error;
    ASSERT_TRUE(w.Write("out.pack", &error)) << error;
    CPackFile pack("out.pack", nullptr, false);
    ASSERT_TRUE(pack.IsValid());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < pack.GetEntryCount(); ++i) names.push_back(pack.GetEntryName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link.txt", "sub/inner.txt"}));
    EXPECT_EQ(LoadText(pack, "sub/inner.txt"), "a");
}

TEST_F(GamePackTest, FifoNamedLikeTheDataFilesDoesNotHoldStartUp) {
    ASSERT_EQ(mkfifo("game.pack", 0600), 0);
    ASSERT_EQ(mkfifo("game.xml", 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it, so the attempt runs on
    // its own thread and gets 20 seconds. It yields true only if pack, loose file and settings
    // were all turned down.
    auto attempt = std::async(std::launch::async, [] {
        CGamePack layer(nullptr);
        bool pack = layer.OpenPack("game.pack");
        uint32_t size = 0;
        const uint8_t* loose = layer.LoadFile("game.xml", &size);
        CSettings settings;
        bool xml = settings.LoadXml("game.xml");
        return !pack && !loose && !xml;
    });
    if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Writers let the blocked opens go before the case fails.
        int writers[2] = {open("game.pack", O_RDWR | O_CLOEXEC), open("game.xml", O_RDWR | O_CLOEXEC)};
        ADD_FAILURE() << "opening a FIFO waited for a writer";
        attempt.wait();
        for (int fd : writers)
            if (fd >= 0) close(fd);
        return;
    }
    EXPECT_TRUE(attempt.get()) << "a FIFO was read as a data file";
}

}  // namespace
