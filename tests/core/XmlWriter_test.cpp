/*
 * Tests how XML text is built, escaped and saved, and how numbers are formatted as text. A
 * CXmlElementWriter works by scope: it adds its tag to the shared CXmlWriter, a first child closes
 * the parent's start tag, and End or the destructor finishes the element, so the tests read
 * GetText only after the inner block. XmlWriterTest gives the saving tests a folder and a log file
 * in it, where failures are looked up.
 */
#include "core/XmlWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "TestFolder.h"
#include "core/Log.h"
#include "core/TextConvert.h"
#include "core/ValueFormat.h"

using namespace kw::core;
namespace fs = std::filesystem;

namespace {
std::u16string Wide(const fs::path& p) { return Utf8ToWide(p.string()); }

class XmlWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = kw::test::MakeTestFolder();
        CLog::Instance().Open(Wide(m_Folder / "log.kwlog").c_str());
    }
    std::string LogText() {
        // Records may still be held in memory, so they are flushed before the file is read.
        CLog::Instance().Flush();
        return kw::test::ReadFileText(m_Folder / "log.kwlog");
    }
    fs::path m_Folder;
};
}  // namespace

TEST(XmlWriter, ElementWithoutChildrenClosesWithSlash) {
    // The argument true asks for the prolog line; a writer built without it starts with the
    // element itself.
    CXmlWriter writer(true);
    {
        CXmlElementWriter e(writer, "e");
        e.WriteAttribute("a", "1");
        e.WriteAttributeW("b", u"x");
    }
    EXPECT_EQ(writer.GetText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e a=\"1\" b=\"x\" />\n");
}

// The first child finishes the open start tag of p, and the second must not do so again. The inner
// braces end c before d begins, which makes them siblings.
TEST(XmlWriter, ChildClosesParentStartTagOnceAndParentEndsWithEndTag) {
    CXmlWriter writer;
    {
        CXmlElementWriter p(writer, "p");
        p.WriteAttribute("k", "v");
        { CXmlElementWriter c(p, "c"); }
        { CXmlElementWriter d(p, "d"); d.WriteAttribute("n", "2"); }
        p.End();
        p.End();  // once only, the destructor adds nothing either
    }
    EXPECT_EQ(writer.GetText(), "<p k=\"v\" >\n<c />\n<d n=\"2\" />\n</p>\n");
}

TEST(XmlWriter, AttributeValuesAreEscapedExactlyAsTheParserReadsThem) {
    CXmlWriter writer;
    {
        CXmlElementWriter e(writer, "profile");
        // Tab and newline become references with two upper-case hexadecimal digits, a form the
        // parser reads back; it refuses lower-case ones.
        e.WriteAttributeW("name", u"A\"B&C'<\u0416>\t\n");
        e.WriteAttribute("raw", "say \"hi\" & go");
    }
    EXPECT_EQ(writer.GetText(),
              "<profile name=\"A&quot;B&amp;C&apos;&lt;\xD0\x96&gt;&#x09;&#x0A;\" "
              "raw=\"say &quot;hi&quot; &amp; go\" />\n");
}

TEST(XmlWriter, EscapeTable) {
    // Bytes above ASCII pass unchanged, even FF, which never occurs in valid UTF-8.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\t", "&#x09;"}, {"a<b", "a&lt;b"}, {"\x1F", "&#x1F;"}, {"\xC3\xA9\xFF", "\xC3\xA9\xFF"}, {"plain 12", "plain 12"},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
    EXPECT_EQ(XmlEscapeWide(u"\u0416&"), "\xD0\x96&amp;");
    EXPECT_EQ(XmlEscapeAnsi("\xD0\x96>"), "\xD0\x96&gt;");
}

TEST_F(XmlWriterTest, OutputPastOneChunkIsSavedWhole) {
    CXmlWriter writer;
    // Ten bytes more than one chunk holds, so the text spills into a second chunk, and both must
    // come out in order.
    std::string bulk(CXmlWriter::kChunkSize + 10, 'z');
    bulk[5] = '\n';
    writer.Append(bulk.data(), static_cast<ptrdiff_t>(bulk.size()));
    EXPECT_EQ(writer.GetChunkCount(), 2u);
    ASSERT_TRUE(writer.Save(Wide(m_Folder / "big.xml").c_str()));
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "big.xml"), bulk);
    char* buffer = nullptr;
    size_t size = 0;
    ASSERT_TRUE(writer.GetBuffer(&buffer, &size));
    EXPECT_EQ(std::string(buffer, size), bulk);
    // The caller owns the block from GetBuffer and releases it with free, not delete.
    std::free(buffer);
}

TEST_F(XmlWriterTest, SaveToUnwritablePathReportsFailureAndLogsIt) {
    CXmlWriter writer(true);
    { CXmlElementWriter e(writer, "settings"); }
    const fs::path path = m_Folder / "no/such/settings.xml";
    EXPECT_FALSE(writer.Save(Wide(path).c_str()));
    EXPECT_NE(LogText().find("[xmlwriter][3]: Cannot open file to save (\"" + path.string() + "\")\n"), std::string::npos);
    EXPECT_TRUE(writer.Save(Wide(m_Folder / "settings.xml").c_str()));  // output kept for another try
}

TEST_F(XmlWriterTest, FailedWriteIsNotReportedAsSavedAndKeepsOldFile) {
    kw::test::WriteFileText(m_Folder / "profile.xml", "<old />\n");
    CXmlWriter writer(true);
    writer.Append(std::string(8192, 'x').c_str());
    bool saved = true;
    {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error that Save can report.
        auto handler = signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        // Only the soft limit drops, so the old value can be set again without privileges. 100
        // bytes are far fewer than the 8192 appended.
        lower.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &lower);
        saved = writer.Save(Wide(m_Folder / "profile.xml").c_str());
        // The limit holds for the whole process, the log file included, so it is lifted before
        // LogText flushes.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(kw::test::ReadFileText(m_Folder / "profile.xml"), "<old />\n");
    EXPECT_NE(LogText().find("[xmlwriter][3]: Cannot write file to save (\""), std::string::npos);
}

// Whole floats print without decimals, others with three: 2 but 2.500. Colours print as signed
// 32-bit numbers, so all bits set gives -1.
TEST(ValueFormat, NumbersAndBooleansInTheFormsTheSettingsReadBack) {
    struct Case {
        // FormatInt reuses its buffer, as the end of the test shows, so each result is copied into
        // a string at once.
        std::string got, want;
    } cases[] = {
        {FormatInt(-42), "-42"},
        {FormatIntValue(7), "7"},
        {BoolToString(true), "true"},
        {BoolToString(false), "false"},
        {FormatFloat(2.0f), "2"},
        {FormatFloat(2.5f), "2.500"},
        {FormatFloat(0.1f), "0.100"},
        {FormatFloat(-0.5f), "-0.500"},
        {FormatVector2(1.0f, 0.25f), "1 0.250"},
        {FormatPoint(-3, 4), "-3 4"},
        {FormatIntPair(1, 2), "1 2"},
        {FormatRectF(0.0f, 1.5f, 100.0f, 20.0f), "0 1.500 100 20"},
        {FormatQuad(1, 2, 3, 4, 5, 6, 7, 8.5f), "1 2 3 4 5 6 7 8.500"},
        {FormatColorArgb(0xFFFFFFFFu), "-1"},
        {FormatColorArgb(0x00FF0000u), "16711680"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    const char* a = FormatInt(1);
    FormatInt(2);
    EXPECT_STREQ(a, "2");  // one shared buffer
}
