/*
 * Drives the process-wide log and the message box functions with a stepped clock and a presenter
 * that records instead of showing. Lines go from Print into a file in a fresh test folder, or are
 * held in memory until a log opens, and the tests compare the file's text. Boxes are logged too,
 * and reach the presenter only when not suppressed and called from the main thread. Because log,
 * suppression flag and presenter outlive a test, the fixture resets them, and tests that need a
 * closed log close it themselves.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TestFolder.h"
#include "core/TextConvert.h"
#include "platform/Clock.h"

using namespace kw::core;

namespace {
// The log's milliseconds come from the platform clock; the tests step it.
kw::platform::CSteppedClock* g_Clock = nullptr;
// Valid only between SetUp and TearDown, while the clock exists.
void SetNow(double ms) { g_Clock->Set(ms); }

std::vector<std::pair<std::string, std::string>> g_Shown;
// Returns 7 so that a result passed on from the presenter can be told from the 0 of a box that was
// not shown.
int RecordBox(const char* caption, const char* text) {
    g_Shown.emplace_back(caption, text);
    return 7;
}

// SetUp leaves boxes suppressed; a test that wants them shown turns suppression off after opening
// its log, and TearDown turns it on again.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = kw::test::MakeTestFolder();
        m_Path = m_Folder / "log.kwlog";
        g_Clock = new kw::platform::CSteppedClock(5000.0);
        g_Shown.clear();
        CLog::Instance().SetQuiet(false);
        SetMessageBoxPresenter(&RecordBox);
    }
    void TearDown() override {
        delete g_Clock;
        g_Clock = nullptr;
        SetMessageBoxesSuppressed(true);
        SetMessageBoxPresenter(nullptr);
    }
    void OpenLog() { CLog::Instance().Open(Utf8ToWide(m_Path.string()).c_str()); }
    // Flushes first, since lines below error level may still be buffered. Tests about immediate
    // writing read the file directly instead.
    std::string Text() {
        CLog::Instance().Flush();
        return kw::test::ReadFileText(m_Path);
    }

    std::filesystem::path m_Folder, m_Path;
};
}  // namespace

TEST_F(LogTest, PrefixCarriesElapsedTimeAndHoursDoNotWrapAtDay) {
    OpenLog();
    // 1 h, 2 min, 5 s and 4 ms after the opening at 5000, which is the log's time zero.
    SetNow(5000 + 3600000 + 2 * 60000 + 5 * 1000 + 4);
    CLog::Instance().Print("core", 2, "value %d", 5);
    SetNow(5000 + 100u * 3600000u);
    CLog::Instance().Print("renderer", 0, "late");
    EXPECT_EQ(Text(),
              "[00:00:00:000][log][1]: log created\n"
              "[01:02:05:004][core][2]: value 5\n"
              "[100:00:00:000][renderer][0]: late\n");
}

TEST_F(LogTest, ErrorLineIsOnDiskWithoutFlush) {
    OpenLog();
    CLog::Instance().Print("gamepack", 3, "broken %s", "pack");
    // Reads the file without Text(), whose flush would hide a line still sitting in the buffer.
    EXPECT_NE(kw::test::ReadFileText(m_Path).find("[gamepack][3]: broken pack\n"), std::string::npos);
}

TEST_F(LogTest, LinesBeforeOpenAreWrittenWhenItOpensWithTheirTimes) {
    kw::test::WriteFileText(m_Path, "previous run\n");
    // The log may still be open from an earlier test, and only a closed log holds lines back.
    CLog::Instance().Close();
    EXPECT_FALSE(CLog::Instance().IsOpen());
    // The first held line sets time zero: 7012 prints as 12 ms, the opening at 8500 as 1.5 s and
    // the line at 9000 as 2 s.
    SetNow(7000);
    CLog::Instance().Print("gamepack", 3, "game.pack: file too short for the header");
    SetNow(7012);
    CLog::Instance().PrintW("app", 3, u"game.xml: \"%hs\" is not a number", "debug");
    CLog::Instance().Print("core", 0, "detail");
    SetNow(8500);
    OpenLog();
    ASSERT_TRUE(CLog::Instance().IsOpen());
    EXPECT_EQ(Text(),
              "[00:00:00:000][gamepack][3]: game.pack: file too short for the header\n"
              "[00:00:00:012][app][3]: game.xml: \"debug\" is not a number\n"
              "[00:00:00:012][core][0]: detail\n"
              "[00:00:01:500][log][1]: log created\n")
        << "the lines made before the log opened were lost (or the old file was kept)";
    SetNow(9000);
    CLog::Instance().Print("a", 1, "after");
    EXPECT_NE(Text().find("[00:00:02:000][a][1]: after\n"), std::string::npos);
    // Reopening truncates the file and, with no held lines left, starts time again at zero.
    OpenLog();
    EXPECT_EQ(Text(), "[00:00:00:000][log][1]: log created\n") << "held lines are written once";
}

TEST_F(LogTest, HeldLinesAreBoundedAndTheDroppedOnesCounted) {
    CLog::Instance().Close();
    const std::string line(1000, 'x');
    // About 200,000 bytes in all, meant to exceed the limit on held text. The number at the start
    // of each line shows which ones survived.
    for (int i = 0; i < 200; ++i) CLog::Instance().Print("core", 1, "%d %s", i, line.c_str());
    OpenLog();
    std::string text = Text();
    // The 4096 bytes of slack leave room for the lines added on opening, such as the count of
    // dropped ones.
    EXPECT_LE(text.size(), CLog::kMaxHeldBytes + 4096);
    EXPECT_NE(text.find("][core][1]: 0 x"), std::string::npos) << "the first lines are kept";
    EXPECT_EQ(text.find("][core][1]: 199 x"), std::string::npos);
    EXPECT_NE(text.find(" lines made before the log opened were dropped"), std::string::npos);
}

TEST_F(LogTest, LogThatCannotBeOpenedIsSaidOnceOnStderr) {
    // An unwritable per-user folder.
    const std::u16string path = Utf8ToWide((m_Folder / "missing" / "log.kwlog").string());
    testing::internal::CaptureStderr();
    // Opening creates no folders, so the absent "missing" folder makes this fail. The second
    // attempt below fails the same way but must stay silent.
    CLog::Instance().Open(path.c_str());
    EXPECT_FALSE(CLog::Instance().IsOpen());
    CLog::Instance().Print("core", 3, "held");
    CLog::Instance().Open(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix: the message has to be the first thing on stderr.
    EXPECT_EQ(err.rfind("log: cannot open ", 0), 0u) << "no message when the log could not be opened:\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "said more than once:\n" << err;
}

TEST_F(LogTest, FullDiskIsSaidOnceOnStderr) {
    testing::internal::CaptureStderr();
    // On Linux this device opens normally but fails every write for lack of space, which separates
    // write errors from open errors.
    CLog::Instance().Open(u"/dev/full");
    ASSERT_TRUE(CLog::Instance().IsOpen());
    for (int i = 0; i < 3; ++i) CLog::Instance().Print("core", 3, "lost %d", i);
    CLog::Instance().Flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("log: cannot write /dev/full", 0), 0u) << "no message for a log that cannot be written:\n" << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "said more than once:\n" << err;
    // Moves the shared log back to an ordinary file, so it is not left writing to the full device.
    OpenLog();
}

TEST_F(LogTest, QuietDropsOnlyDetailLines) {
    // Quiet affects level 0 alone; level 1 still gets through.
    OpenLog();
    CLog::Instance().SetQuiet(true);
    CLog::Instance().Print("a", 0, "detail");
    CLog::Instance().Print("a", 1, "info");
    CLog::Instance().SetQuiet(false);
    std::string text = Text();
    EXPECT_EQ(text.find("detail"), std::string::npos);
    EXPECT_NE(text.find("[a][1]: info"), std::string::npos);
}

TEST_F(LogTest, WideLineTakesWideAndNarrowArgumentsAsUtf8) {
    OpenLog();
    // In a wide format %s and %ls take wide text and %hs takes narrow UTF-8 bytes unchanged. The
    // wide parts are converted on output: U+0416 becomes D0 96 and U+00E9 becomes C3 A9.
    CLog::Instance().PrintW("font", 2, u"%s|%ls|%hs|%c|%d", u"\u0416", u"ab", "n\xC3\xA9", u'\u00e9', -3);
    EXPECT_NE(Text().find("[font][2]: \xD0\x96|ab|n\xC3\xA9|\xC3\xA9|-3\n"), std::string::npos);
}

TEST_F(LogTest, SuppressedBoxShowsNothingAndLogsTwoLines) {
    ASSERT_TRUE(AreMessageBoxesSuppressed());
    OpenLog();
    // A suppressed box returns 0 without asking the presenter. Its caption and message share one
    // prefix, so the second line has none.
    EXPECT_EQ(ShowMessageBoxF("Error", "Can't load clip '%s'.", "x"), 0);
    EXPECT_TRUE(g_Shown.empty());
    EXPECT_EQ(kw::test::ReadFileText(m_Path),  // flushed by the box itself
              "[00:00:00:000][log][1]: log created\n"
              "[00:00:00:000][message][1]: caption: Error\n"
              "message: Can't load clip 'x'.\n");
}

TEST_F(LogTest, ShownBoxReachesPresenterAndIsLoggedToo) {
    OpenLog();
    SetMessageBoxesSuppressed(false);
    EXPECT_EQ(ShowMessage("hello"), 7);
    EXPECT_EQ(ShowMessageBoxW(u"W\u00e4rn", u"\u0416"), 7);
    ASSERT_EQ(g_Shown.size(), 2u);
    EXPECT_EQ(g_Shown[0], (std::pair<std::string, std::string>("Message", "hello")));
    EXPECT_EQ(g_Shown[1], (std::pair<std::string, std::string>("W\xC3\xA4rn", "\xD0\x96")));
    EXPECT_NE(Text().find("caption: W\xC3\xA4rn\nmessage: \xD0\x96\n"), std::string::npos);
}

TEST_F(LogTest, FormattedBoxTextIsCutAt2047Bytes) {
    SetMessageBoxesSuppressed(false);
    std::string longText(5000, 'q');
    ShowMessageBoxF("Error", "%s!", longText.c_str());
    std::u16string wide(5000, u'w');
    ShowMessageBoxWF(u"Error", u"%s!", wide.c_str());
    ASSERT_EQ(g_Shown.size(), 2u);
    // The cut falls before the "!", so only the repeated letter remains. Both letters take one
    // byte in UTF-8, which makes the narrow and wide limits come out alike.
    EXPECT_EQ(g_Shown[0].second, std::string(2047, 'q'));
    EXPECT_EQ(g_Shown[1].second, std::string(2047, 'w'));
}

TEST_F(LogTest, AssertionReportsAreLoggedAsErrors) {
    OpenLog();
    // The format comes first, then file and line, then the format's values.
    ReportAssertion("count %d", "a.cpp", 12, 3);
    ReportAssertionW(u"name %ls", u"b.cpp", 34, u"x");  // suppressed: logs, no box, no abort
    std::string text = Text();
    EXPECT_NE(text.find("[assert][3]: assertion failed \"count 3\", file \"a.cpp\" line 12\n"), std::string::npos);
    EXPECT_NE(text.find("[assert][3]: assertion failed \"name x\", file \"b.cpp\" line 34\n"), std::string::npos);
    EXPECT_TRUE(g_Shown.empty());
}

TEST_F(LogTest, BoxFromAnotherThreadIsOnlyLoggedEvenWithBoxesOn) {
    // Has to run on this thread before the worker starts, since it decides which thread may show
    // boxes.
    MarkMainThread();
    OpenLog();
    SetMessageBoxesSuppressed(false);
    // Starting at -1 proves that the zeros checked later came from the calls.
    int results[2] = {-1, -1};
    bool mainThread = true;
    std::thread worker([&] {
        mainThread = IsMainThread();
        results[0] = ShowMessageBox("Warning", "from the watch");
        results[1] = ShowMessageBoxW(u"Error", u"from the stream");
    });
    // Joining first makes the worker's results and log lines complete before they are read here.
    worker.join();
    EXPECT_FALSE(mainThread);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_TRUE(g_Shown.empty());
    std::string text = Text();
    EXPECT_NE(text.find("caption: Warning\nmessage: from the watch\n"), std::string::npos);
    EXPECT_NE(text.find("caption: Error\nmessage: from the stream\n"), std::string::npos);
    // The main thread still shows its boxes.
    EXPECT_TRUE(IsMainThread());
    EXPECT_EQ(ShowMessage("main"), 7);
    ASSERT_EQ(g_Shown.size(), 1u);
    EXPECT_EQ(g_Shown[0].second, "main");
}
