/*
 * Runs the helpers of core/FileHelpers.h against real files: mapping, checksums, listing, folder
 * creation, gzip and atomic replacement. The fixture fetches a test folder before each test, and
 * Wide turns its paths into the UTF-16 form that most helpers take. FileSizeLimit provokes write
 * errors without a full disk. The tests on pure path strings and on the language setting need no
 * folder and use plain TEST. Working directory, environment and file size limit belong to the
 * whole process, so tests that change them also undo the change or clear what they set.
 */
#include "core/FileHelpers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "core/TextConvert.h"

using namespace kw::core;
namespace fs = std::filesystem;

namespace {
// Goes through UTF-8. When c_str() is taken from the result inside a call, the temporary string
// lives until that call has returned.
std::u16string Wide(const fs::path& p) { return Utf8ToWide(p.string()); }

// Makes every write past limit bytes fail with EFBIG while alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        // The signal is ignored before the limit drops. By default SIGXFSZ ends the process; only
        // when it is ignored does write return EFBIG.
        m_OldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_Old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Undoes the constructor in reverse: the limit goes up first, so the signal is never back to
    // its old handling while the low limit still applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        signal(SIGXFSZ, m_OldHandler);
    }

private:
    rlimit m_Old{};
    sighandler_t m_OldHandler;
};

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { m_Folder = kw::test::MakeTestFolder(); }
    fs::path m_Folder;
};
}  // namespace

TEST_F(FileHelpersTest, MappingSameFileTwiceGivesTwoViewsAndUnmapKeepsTheOther) {
    kw::test::WriteFileText(m_Folder / "a.bin", "hello");
    uint32_t size1 = 0, size2 = 0;
    const void* a = MapFileW(Wide(m_Folder / "a.bin").c_str(), &size1);
    const void* b = MapFile((m_Folder / "a.bin").c_str(), &size2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each mapping needs its own address, because UnmapFile and GetMappedSize identify a view by
    // its pointer alone.
    EXPECT_NE(a, b);
    EXPECT_EQ(size1, 5u);
    EXPECT_EQ(size2, 5u);
    UnmapFile(a);
    // A pointer that is no longer in the table reports size 0, while the second view keeps its 5
    // bytes.
    EXPECT_EQ(GetMappedSize(a), 0u);
    EXPECT_EQ(GetMappedSize(b), 5u);
    EXPECT_EQ(std::memcmp(b, "hello", 5), 0);
    UnmapFile(b);
    UnmapFile(b);  // unknown pointer now: ignored
}

TEST_F(FileHelpersTest, FullMappingTableRefusesUntilOneSlotIsFreed) {
    kw::test::WriteFileText(m_Folder / "a.bin", "x");
    const std::u16string path = Wide(m_Folder / "a.bin");
    std::vector<const void*> views;
    // Fills every slot, which works only if no earlier test left a view mapped.
    for (int i = 0; i < kMappedFileSlots; ++i) {
        views.push_back(MapFileW(path.c_str()));
        ASSERT_NE(views.back(), nullptr) << i;
    }
    EXPECT_EQ(MapFileW(path.c_str()), nullptr);
    // Frees a slot in the middle, so the next mapping succeeds only if gaps in the table are
    // reused.
    UnmapFile(views[10]);
    views[10] = MapFileW(path.c_str());
    EXPECT_NE(views[10], nullptr);
    // Gives all slots back for later tests in the same process.
    for (const void* v : views) UnmapFile(v);
}

TEST_F(FileHelpersTest, EmptyMissingOrFolderPathsReadAsMissing) {
    kw::test::WriteFileText(m_Folder / "empty.bin", "");
    // A marker value: failed calls must leave the size output untouched, which the last check
    // confirms.
    uint32_t size = 123;
    EXPECT_EQ(MapFileW(Wide(m_Folder / "empty.bin").c_str(), &size), nullptr);
    EXPECT_EQ(MapFileW(Wide(m_Folder / "missing.bin").c_str(), &size), nullptr);
    EXPECT_EQ(MapFileW(Wide(m_Folder).c_str(), &size), nullptr);
    EXPECT_EQ(size, 123u);
}

TEST_F(FileHelpersTest, Crc32StartsAtZeroWithoutFinalInversion) {
    // With a start value of 0 and no inversion at the end, empty input gives 0, and "123456789"
    // gives 2DFD2D88 instead of the CBF43926 of common CRC-32. Values from standard tools
    // therefore do not match.
    struct Case {
        std::string bytes;
        uint32_t crc;
    } cases[] = {{"", 0}, {"abc", 0xCA6598D0u}, {"123456789", 0x2DFD2D88u}};
    for (const Case& c : cases) EXPECT_EQ(ComputeCrc32(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes;
    kw::test::WriteFileText(m_Folder / "abc.txt", "abc");
    EXPECT_EQ(CrcFile(Wide(m_Folder / "abc.txt").c_str()), 0xCA6598D0u);
    // A missing file yields all ones, which differs from the 0 for empty data.
    EXPECT_EQ(CrcFile(Wide(m_Folder / "none.txt").c_str()), 0xFFFFFFFFu);
}

TEST_F(FileHelpersTest, ListFilesMatchesMaskCaseInsensitivelyWithAndWithoutFolder) {
    fs::create_directories(m_Folder / "data/a");
    for (const char* name : {"x.png", "y.png", "B.PNG", "z.txt"}) kw::test::WriteFileText(m_Folder / "data/a" / name, "1");
    std::vector<std::u16string> list;
    ListFiles(list, Wide(m_Folder / "data/a/*.png").c_str());
    const std::string base = (m_Folder / "data/a/").string();
    ASSERT_EQ(list.size(), 3u);
    // The results carry the folder part of the mask and come in a fixed order, so they can be
    // checked by index.
    EXPECT_EQ(WideToUtf8(list[0]), base + "B.PNG");
    EXPECT_EQ(WideToUtf8(list[1]), base + "x.png");
    EXPECT_EQ(WideToUtf8(list[2]), base + "y.png");

    std::string old;
    char cwd[4096];
    // Masks without a folder refer to the working directory, so the test has to change it; the old
    // one is kept for the way back.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((m_Folder / "data/a").c_str()), 0);
    list.clear();
    ListFiles(list, u"*.txt");
    std::vector<std::u16string> all;
    EnumerateFiles(all, u"*.*");
    ASSERT_EQ(chdir(m_Folder.c_str()), 0);
    std::vector<std::u16string> backslash;
    // Backslashes in the mask are accepted, and the result comes back with forward slashes.
    ListFiles(backslash, u"data\\a\\*.txt");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(list, std::vector<std::u16string>{u"z.txt"});
    EXPECT_EQ(all.size(), 4u);  // no "." or ".."
    EXPECT_EQ(backslash, std::vector<std::u16string>{u"data/a/z.txt"});
}

TEST_F(FileHelpersTest, ListFolderFilesSkipsFolders) {
    fs::create_directories(m_Folder / "sub");
    kw::test::WriteFileText(m_Folder / "f.txt", "1");
    std::vector<std::string> seen;
    // A lambda without captures converts to a plain function pointer, so the vector travels
    // through the user argument.
    ListFolderFilesA(
        m_Folder.c_str(), [](void* user, const char* path) { static_cast<std::vector<std::string>*>(user)->push_back(path); },
        &seen);
    EXPECT_EQ(seen, std::vector<std::string>{m_Folder.string() + "/f.txt"});
}

// A trailing separator means there is no last component, and the text stays as it was. A name
// without a folder is cut to nothing, as with "name.txt", but the single character "a" is refused
// and kept.
TEST(FilePaths, RemoveLastPathComponentCutsOnlyWhenThereIsAComponent) {
    struct Case {
        std::u16string in;
        bool ok;
        std::u16string out;
    } cases[] = {
        {u"a\\b\\c.txt", true, u"a\\b"}, {u"a/b/c.txt", true, u"a/b"}, {u"name.txt", true, u""},
        {u"/x", true, u""},             {u"a/b/", false, u"a/b/"},     {u"a\\", false, u"a\\"},
        {u"a", false, u"a"},             {u"", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string s = c.in;
        EXPECT_EQ(RemoveLastPathComponent(s), c.ok) << WideToUtf8(c.in);
        EXPECT_EQ(s, c.out) << WideToUtf8(c.in);
        std::u16string buffer = c.in;
        // The added zero makes the terminator part of the string, so the pointer overload gets a
        // writable, terminated buffer. c_str() below then reads up to the terminator the cut
        // leaves behind.
        buffer.push_back(0);
        EXPECT_EQ(RemoveLastPathComponent(buffer.data()), c.ok);
        EXPECT_EQ(std::u16string(buffer.c_str()), c.out);
    }
}

TEST(FilePaths, PathPartsAndJoining) {
    EXPECT_EQ(std::u16string(FindExtension(u"a.b/c.txt")), u".txt");
    // The dot belongs to a folder name here, so it does not start an extension.
    EXPECT_EQ(std::u16string(FindExtension(u"a.b/c")), u"");
    EXPECT_EQ(std::u16string(FindFileName(u"a\\b/c.txt")), u"c.txt");
    // A separator at the very end is not taken as the split point; the name keeps it.
    EXPECT_EQ(std::u16string(FindFileName(u"a/dir/")), u"dir/");
    EXPECT_EQ(JoinPath(u"user", u"log.kwlog"), u"user/log.kwlog");
    // Separators on both sides of the joint collapse into one.
    EXPECT_EQ(JoinPath(u"user/", u"/log.kwlog"), u"user/log.kwlog");
    EXPECT_EQ(JoinPath(u"", u"x"), u"x");
    char16_t small[8];
    // "folder/file" needs 11 units and a terminator, more than the 8 available. The call fails and
    // leaves an empty string, not a cut path.
    EXPECT_FALSE(CombinePath(small, 8, u"folder", u"file"));
    EXPECT_EQ(small[0], 0);
    char16_t big[64];
    // An absolute second part replaces the first instead of being appended.
    EXPECT_TRUE(CombinePath(big, 64, u"folder", u"/abs"));
    EXPECT_EQ(std::u16string(big), u"/abs");
    EXPECT_TRUE(IsRelativePath(u"a/b"));
    EXPECT_FALSE(IsRelativePath(u"/a"));
    EXPECT_EQ(MakeAbsolutePath(u"/a"), u"/a");
    EXPECT_FALSE(IsRelativePath(MakeAbsolutePath(u"a").c_str()));
}

TEST_F(FileHelpersTest, CreateDirectoriesMakesParentsAndReportsExistingAsFalse) {
    const std::u16string path = Wide(m_Folder / "x/y/z");
    EXPECT_TRUE(CreateDirectories(path.c_str(), 0700));
    struct stat st {};
    ASSERT_EQ(stat((m_Folder / "x/y/z").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // False covers both "already there" and "could not be made", as with the file used as a parent
    // below. PathExists tells the two apart.
    EXPECT_FALSE(CreateDirectories(path.c_str()));
    kw::test::WriteFileText(m_Folder / "file", "1");
    EXPECT_FALSE(CreateDirectories(Wide(m_Folder / "file/sub").c_str()));
    EXPECT_TRUE(PathExists(path));
}

TEST_F(FileHelpersTest, RuntimeWrappersOpenTestAndDelete) {
    const std::u16string path = Wide(m_Folder / "f.txt");
    FILE* f = OpenFile(path.c_str(), u"wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "f.txt"), "line\n");
    EXPECT_EQ(FileAccess(path.c_str(), 0), 0);
    EXPECT_TRUE(DeleteFilePath(path.c_str()));
    EXPECT_EQ(FileAccess(path.c_str(), 0), -1);
    EXPECT_FALSE(DeleteFilePath(path.c_str()));
}

TEST_F(FileHelpersTest, GzipRoundTripAndTruncatedStreamFails) {
    std::string data;
    for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>((i * 7919) % 251));
    kw::test::WriteFileText(m_Folder / "in.bin", data);
    const std::u16string gz = Wide(m_Folder / "in.bin.gz"), out = Wide(m_Folder / "out.bin");
    ASSERT_TRUE(GzipFile(Wide(m_Folder / "in.bin").c_str(), gz.c_str()));
    ASSERT_TRUE(GunzipFile(gz.c_str(), out.c_str()));
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "out.bin"), data);

    std::string packed = kw::test::ReadFileText(m_Folder / "in.bin.gz");
    // Half of the stream lacks the end of the data and the closing checksum, so unpacking must
    // report failure even if the first part decodes.
    kw::test::WriteFileText(m_Folder / "cut.gz", packed.substr(0, packed.size() / 2));
    EXPECT_FALSE(GunzipFile(Wide(m_Folder / "cut.gz").c_str(), out.c_str()));
    EXPECT_FALSE(GzipFile(Wide(m_Folder / "missing").c_str(), gz.c_str()));
    EXPECT_FALSE(GzipFile(Wide(m_Folder / "in.bin").c_str(), Wide(m_Folder / "no/such.gz").c_str()));
}

TEST_F(FileHelpersTest, GzipReportsFailedWriteOfTarget) {
    std::string data;
    for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>((i * 7919 + i / 3) % 256));
    kw::test::WriteFileText(m_Folder / "in.bin", data);
    // The limit starts after the 200000 input bytes are written, as they would exceed it
    // themselves. The compressed output has to pass 1024 bytes for a write to fail.
    FileSizeLimit limit(1024);
    EXPECT_FALSE(GzipFile(Wide(m_Folder / "in.bin").c_str(), Wide(m_Folder / "in.bin.gz").c_str()));
}

TEST_F(FileHelpersTest, AtomicWriteReplacesWholeFile) {
    const std::u16string path = Wide(m_Folder / "profile.xml");
    kw::test::WriteFileText(m_Folder / "profile.xml", "old contents that are longer");
    ASSERT_TRUE(WriteFileAtomic(path.c_str(), std::string_view("new")));
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "profile.xml"), "new");
    // One entry in the folder means that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);
}

TEST_F(FileHelpersTest, AtomicWriteFailureLeavesOldFileAndNoTemporary) {
    const std::u16string path = Wide(m_Folder / "profile.xml");
    kw::test::WriteFileText(m_Folder / "profile.xml", "old");
    {
        // The inner block ends the limit before the checks below. 4096 bytes against a limit of 64
        // make the write fail after the open has succeeded.
        FileSizeLimit limit(64);
        AtomicWriteError error = AtomicWriteError::None;
        std::string big(4096, 'n');
        FilePiece piece{big.data(), big.size()};
        EXPECT_FALSE(WriteFileAtomic(path.c_str(), &piece, 1, &error));
        EXPECT_EQ(error, AtomicWriteError::Write);
    }
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "profile.xml"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder), fs::directory_iterator()), 1);
    AtomicWriteError error = AtomicWriteError::None;
    FilePiece piece{"x", 1};
    EXPECT_FALSE(WriteFileAtomic(Wide(m_Folder / "no/such/file").c_str(), &piece, 1, &error));
    // With the parent folder missing, the failure comes before any data is written, so the error
    // is Open and not Write.
    EXPECT_EQ(error, AtomicWriteError::Open);
}

TEST(FileSystemQueries, PreferredLanguageIsASafeTagOrNothing) {
    // An empty LANGUAGE leaves the choice to LC_ALL, where "ru_RU.UTF-8" is reduced to "ru".
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    char buffer[64] = "untouched";
    EXPECT_TRUE(GetCurrentUserPreferredLanguage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ru");
    setenv("LC_ALL", "../../etc", 1);
    // The first call filled the buffer, so the marker is set again to show that a refused value
    // writes nothing.
    std::strcpy(buffer, "untouched");
    EXPECT_FALSE(GetCurrentUserPreferredLanguage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "untouched");
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
}
