/*
 * Checks a table of numbered texts from its sources to the finished string: XML parsing, the
 * compiled binary form, $id expansion, the choice among source files, and the LocalizedText built
 * on top. Xml and Entry build small documents in memory, and BuildBlob makes the binary ones, so a
 * case states its whole input. The StringTableLoadTest cases go through CGamePack with relative
 * file names, which is why their fixture moves the current directory into a folder of its own.
 * LocalizedText uses the process-wide table, which its test frees at the end so that no texts
 * reach later tests.
 */
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "core/ByteReader.h"
#include "core/GamePack.h"
#include "core/Log.h"
#include "core/PackWriter.h"
#include "core/TextConvert.h"

using namespace kw::core;
namespace fs = std::filesystem;

namespace {

std::string Xml(const std::string& body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>" + body + "</strings>"; }

std::string Entry(int id, const std::string& text) {
    return "<string id=\"" + std::to_string(id) + "\">" + text + "</string>";
}

std::u16string G(const StringTable& t, int32_t id) { return t.Get(id); }

bool LoadXmlText(StringTable& t, const std::string& xml) { return t.LoadXml(xml.data(), xml.size()); }

// Ids 1 to 11 are absent, which the missing-id checks rely on, and text 14 holds a reference
// itself to show that expansion makes a single pass.
const std::string kDemo = Xml(Entry(0, "zero") + Entry(12, "twelve") + Entry(13, "thirteen") + Entry(14, "$12 not again"));

TEST(StringTableExpand, ReferencesAndEscapes) {
    StringTable t;
    ASSERT_TRUE(LoadXmlText(t, kDemo));
    // A reference is a $ followed by decimal digits and ends at the first other character. $$
    // gives one $ and uses up both, so in $$12 the digits stay plain text, while a $ before
    // anything else or at the end is kept as it is.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"Press $12 to start", u"Press twelve to start"},
        {u"100$$", u"100$"},
        {u"$$12", u"$12"},
        {u"$12$13", u"twelvethirteen"},
        {u"end$", u"end$"},
        {u"$x", u"$x"},
        {u"5$ off", u"5$ off"},
        {u"$14", u"$12 not again"},  // inserted texts are not expanded again
        {u"$012", u"twelve"},
        {u"$99", u"! string 99 is not found !"},
        {u"", u""},
        {u"no refs", u"no refs"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.Expand(c.in), c.out) << WideToUtf8(c.in);
    EXPECT_EQ(t.ExpandNarrow("x$13"), u"xthirteen");
    EXPECT_EQ(t.ExpandNarrow(static_cast<const char*>(nullptr)), u"");
}

TEST(StringTableExpand, HugeReferenceNumberWrapsWithoutOverflow) {
    StringTable t;
    ASSERT_TRUE(LoadXmlText(t, kDemo));
    // 4294967308 wraps to 12 in 32 bits.
    EXPECT_EQ(t.Expand(u"$4294967308"), u"twelve");
    // Twenty digits exceed 64 bits as well. The wrapped id is not pinned, only that some text
    // comes back.
    EXPECT_FALSE(t.Expand(u"$99999999999999999999").empty());
}

TEST(StringTableGet, MissingIdAndEmptyTableGiveTheMissingText) {
    StringTable empty;
    EXPECT_EQ(G(empty, 42), u"! string 42 is not found !");
    EXPECT_EQ(G(empty, -7), u"! string -7 is not found !");
    StringTable t;
    ASSERT_TRUE(LoadXmlText(t, kDemo));
    // 11 and 15 lie right beside the stored ids 12 and 14, and the two extremes would expose an id
    // comparison that overflows.
    for (int32_t id : {-1, 1, 11, 15, INT32_MAX, INT32_MIN}) EXPECT_FALSE(t.Has(id)) << id;
    EXPECT_EQ(G(t, INT32_MAX), u"! string 2147483647 is not found !");
    EXPECT_EQ(G(t, 13), u"thirteen");
}

TEST(StringTableXml, SourceRulesForIdsAndTexts) {
    std::vector<StringTable::Record> r;
    // String 7 has no text, so its id carries over to the next element and names "late". The
    // group's 8 is replaced by the inner 9 before any text comes. An id of -1 counts as none, so
    // "never" is dropped, though -12 is a normal id.
    std::string xml = Xml(Entry(5, "five") + Entry(5, "again") + Entry(-1, "never") + "<string ID=\"7\"/>" +
                          "<x>late</x>" + "<group id=\"8\"><string id=\"9\">inner</string></group>" +
                          "<s i=\"3\">short name</s><s I=\"2\">one letter</s>" + "<s id=\"-12\">neg</s>" + "<s id=\"4\">Gr&amp;&#65;\xC3\xBC</s>");
    ASSERT_TRUE(StringTable::ParseXml(xml.data(), xml.size(), r));
    std::vector<std::pair<int32_t, std::u16string>> got;
    for (auto& e : r) got.emplace_back(e.id, e.text);
    std::vector<std::pair<int32_t, std::u16string>> want = {
        {5, u"five"}, {5, u"again"}, {7, u"late"}, {9, u"inner"}, {-12, u"neg"}, {4, u"Gr&A\u00fc"}};
    EXPECT_EQ(got, want);

    StringTable t;
    ASSERT_TRUE(t.LoadXml(xml.data(), xml.size()));
    EXPECT_EQ(t.GetCount(), 6u);  // the duplicate id is stored twice
    EXPECT_FALSE(t.Has(3)) << "an attribute named \"i\" set the id";
    EXPECT_TRUE(G(t, 5) == u"five" || G(t, 5) == u"again");
    EXPECT_EQ(G(t, -12), u"neg");
    EXPECT_FALSE(t.Has(-1));
    EXPECT_FALSE(t.Has(8));
}

TEST(StringTableXml, TextLongerThanAPoolBlockIsKeptWhole) {
    std::u16string longText(20000, u'x');
    longText[0] = u'A';
    longText.back() = u'Z';
    std::string xml = Xml(Entry(1, "short") + Entry(2, WideToUtf8(longText)) + Entry(3, "after"));
    StringTable t;
    ASSERT_TRUE(t.LoadXml(xml.data(), xml.size()));
    EXPECT_EQ(G(t, 2), longText);
    EXPECT_EQ(G(t, 1), u"short");
    EXPECT_EQ(G(t, 3), u"after");
}

// Corruptions of a good blob, each refused without reading outside it.
TEST(StringTableBlob, CorruptBlobsAreRefused) {
    // A blob starts with the magic at 0 and the entry count at 4. Each entry takes 8 bytes, an id
    // and then the offset of its text from the start of the blob, so here the ids are at 8 and 16,
    // the offsets at 12 and 20, and the entries end at 24.
    const std::string good = StringTable::BuildBlob({{1, u"one"}, {2, u"two"}}, StringTable::kMagicUtf16);
    ASSERT_TRUE(StringTable::IsValidBlob(reinterpret_cast<const uint8_t*>(good.data()), good.size(),
                                         StringTable::kMagicUtf16));
    // Writes the value low byte first, so 1000 (0x3E8) becomes E8 03 00 00.
    auto patch32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // A count of 0xFFFFFFFF tests the size arithmetic: times 8 plus 8 it wraps to 0 in 32 bits and
    // would seem to fit. The offset past the end is kept even, size plus 2, so the range check has
    // to catch it and not the one for odd offsets.
    struct Case {
        const char* what;
        std::function<void(std::string&)> mutate;
    } cases[] = {
        {"short header", [&](std::string& s) { s.resize(6); }},
        {"wrong magic", [&](std::string& s) { s[3] = 1; }},
        {"count past the end", [&](std::string& s) { patch32(s, 4, 1000); }},
        {"count overflowing", [&](std::string& s) { patch32(s, 4, 0xFFFFFFFFu); }},
        {"offset past the end", [&](std::string& s) { patch32(s, 12, uint32_t(s.size() + 2)); }},
        {"offset into the entries", [&](std::string& s) { patch32(s, 12, 8); }},
        {"odd offset", [&](std::string& s) { patch32(s, 20, 25); }},
        {"text without terminator", [&](std::string& s) { s.resize(s.size() - 2); }},
        {"ids out of order", [&](std::string& s) { patch32(s, 8, 5); }},
    };
    for (const Case& c : cases) {
        std::string blob = good;
        c.mutate(blob);
        StringTable t;
        EXPECT_FALSE(t.LoadBlob(blob.data(), blob.size(), StringTable::kMagicUtf16)) << c.what;
        EXPECT_FALSE(t.IsLoaded()) << c.what;
        EXPECT_EQ(G(t, 1), u"! string 1 is not found !") << c.what;
    }
}

// Sources through the file layer, each case in its own folder.
class StringTableLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = kw::test::MakeTestFolder();
        // The old directory is saved before the change, as TearDown needs it to put the process
        // back for the tests that follow.
        m_Old = fs::current_path();
        fs::current_path(m_Folder);
        m_Log = m_Folder / "log.kwlog";
        CLog::Instance().Open(Utf8ToWide(m_Log.string()).c_str());
    }
    void TearDown() override { fs::current_path(m_Old); }
    void Write(const std::string& rel, const std::string& data) {
        fs::create_directories((m_Folder / rel).parent_path());
        kw::test::WriteFileText(m_Folder / rel, data);
    }
    std::string LogText() {
        CLog::Instance().Flush();
        return kw::test::ReadFileText(m_Log);
    }
    fs::path m_Folder, m_Old, m_Log;
};

TEST_F(StringTableLoadTest, BindumpWinsOverXml) {
    Write("properties/strings.bindump", StringTable::BuildBlob({{1, u"from bindump"}}, StringTable::kMagicBindump));
    Write("properties/strings.xml.bin_utf16le", StringTable::BuildBlob({{1, u"from bin16"}}, StringTable::kMagicUtf16));
    Write("properties/strings.xml", Xml(Entry(1, "from xml")));
    CGamePack layer(nullptr);
    StringTable t;
    ASSERT_TRUE(t.Load(layer));
    EXPECT_EQ(G(t, 1), u"from bindump");
    // Each removal uncovers the next source in the order bindump, bin_utf16le, xml. The same table
    // is loaded again each time, so Load also has to replace what it held.
    fs::remove("properties/strings.bindump");
    ASSERT_TRUE(t.Load(layer));
    EXPECT_EQ(G(t, 1), u"from bin16");
    fs::remove("properties/strings.xml.bin_utf16le");
    ASSERT_TRUE(t.Load(layer));
    EXPECT_EQ(G(t, 1), u"from xml");
}

TEST_F(StringTableLoadTest, CorruptBinaryFallsBackToXmlWithTheBox) {
    // The two magics tell the binary kinds apart, so a well-formed blob under the other kind's
    // file name is refused. The cut one keeps 14 bytes, which ends inside the offset field of its
    // only entry (12 to 15).
    struct Case {
        const char* what;
        const char* file;
        std::string data;
    } cases[] = {
        {"bindump with the xml magic", "properties/strings.bindump",
         StringTable::BuildBlob({{1, u"bin"}}, StringTable::kMagicUtf16)},
        {"bindump cut short", "properties/strings.bindump",
         StringTable::BuildBlob({{1, u"bin"}}, StringTable::kMagicBindump).substr(0, 14)},
        {"bin_utf16le with the bindump magic", "properties/strings.xml.bin_utf16le",
         StringTable::BuildBlob({{1, u"bin"}}, StringTable::kMagicBindump)},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_Folder / "properties");
        Write(c.file, c.data);
        Write("properties/strings.xml", Xml(Entry(1, "xml")));
        // Only log text beyond this size counts, or the message of an earlier case would satisfy
        // the check.
        size_t before = LogText().size();
        CGamePack layer(nullptr);
        StringTable t;
        ASSERT_TRUE(t.Load(layer)) << c.what;
        EXPECT_EQ(G(t, 1), u"xml") << c.what;
        // The message names strings.bindump even when the damaged file is the bin_utf16le one.
        EXPECT_NE(LogText().find("strings.bindump is corrupted or contains wrong encoding.", before), std::string::npos)
            << c.what;
    }
}

TEST_F(StringTableLoadTest, NoSourceLeavesTableEmpty) {
    CGamePack layer("de");
    StringTable t;
    EXPECT_FALSE(t.Load(layer));
    EXPECT_NE(LogText().find("Failed to load StringTable data"), std::string::npos);
    EXPECT_EQ(G(t, 3), u"! string 3 is not found !");
}

TEST_F(StringTableLoadTest, LanguageVersionFromPackAndLocalizedXmlBeatsPlainBindump) {
    CPackWriter w;
    w.Add("properties/strings.xml", Xml(Entry(2, "New game")));
    w.Add("!langs/de/properties/strings.xml", Xml(Entry(2, "Neues Spiel")));
    ASSERT_TRUE(w.Write("game.pack"));
    {
        CGamePack layer("de");
        ASSERT_TRUE(layer.OpenPack("game.pack"));
        StringTable t;
        ASSERT_TRUE(t.Load(layer));
        EXPECT_EQ(G(t, 2), u"Neues Spiel");
    }
    {
        CGamePack layer("fr");
        ASSERT_TRUE(layer.OpenPack("game.pack"));
        StringTable t;
        ASSERT_TRUE(t.Load(layer));
        EXPECT_EQ(G(t, 2), u"New game");
    }
    // A compiled file of the plain name must not hide the German source.
    w.Add("properties/strings.bindump", StringTable::BuildBlob({{2, u"compiled"}}, StringTable::kMagicBindump));
    ASSERT_TRUE(w.Write("game2.pack"));
    CGamePack layer("de");
    ASSERT_TRUE(layer.OpenPack("game2.pack"));
    StringTable t;
    ASSERT_TRUE(t.Load(layer));
    EXPECT_EQ(G(t, 2), u"Neues Spiel");
}

TEST_F(StringTableLoadTest, BindumpFromPackIsUsedInPlace) {
    // The ids are given out of order. A blob with unsorted ids is refused, so BuildBlob has to
    // sort them.
    std::string blob = StringTable::BuildBlob({{3, u"three"}, {1, u"one"}}, StringTable::kMagicBindump);
    CPackWriter w;
    w.Add("properties/strings.bindump", blob);
    ASSERT_TRUE(w.Write("game.pack"));
    CGamePack layer(nullptr);
    ASSERT_TRUE(layer.OpenPack("game.pack"));
    StringTable t;
    ASSERT_TRUE(t.Load(layer));
    const CPackFile* pack = layer.GetPack("game.pack");
    // The text pointer lies inside the pack's own data, so the text was not copied and the table
    // is usable only as long as the pack stays open.
    EXPECT_TRUE(pack->Owns(t.Get(1)));
    EXPECT_EQ(G(t, 1), u"one");
    EXPECT_EQ(G(t, 3), u"three");
    t.Free();
}

TEST_F(StringTableLoadTest, DumpBinaryWritesUtf16AndUtf32Twins) {
    StringTable t;
    EXPECT_FALSE(t.DumpBinary());
    std::string xml = Xml(Entry(2, "b") + Entry(1, "\xC3\xA4x"));
    ASSERT_TRUE(t.LoadXml(xml.data(), xml.size()));
    ASSERT_TRUE(t.DumpBinary());
    std::string b16 = kw::test::ReadFileText(m_Folder / "strings.xml.bin_utf16le");
    std::string b32 = kw::test::ReadFileText(m_Folder / "strings.xml.bin_utf32le");
    StringTable again;
    ASSERT_TRUE(again.LoadBlob(b16.data(), b16.size(), StringTable::kMagicUtf16));
    EXPECT_EQ(G(again, 1), u"\u00e4x");
    // Reads the UTF-32 twin by hand: the same layout, with entries sorted by id although the XML
    // has 2 before 1, and four bytes per character, so the a umlaut is the single unit 0xE4.
    CByteReader r(b32.data(), b32.size());
    EXPECT_EQ(r.ReadU32(), StringTable::kMagicUtf32);
    ASSERT_EQ(r.ReadU32(), 2u);
    EXPECT_EQ(r.ReadI32(), 1);
    uint32_t off1 = r.ReadU32();
    EXPECT_EQ(r.ReadI32(), 2);
    uint32_t off2 = r.ReadU32();
    r.Seek(off1);
    EXPECT_EQ(r.ReadU32(), 0xE4u);
    EXPECT_EQ(r.ReadU32(), uint32_t('x'));
    EXPECT_EQ(r.ReadU32(), 0u);
    r.Seek(off2);
    EXPECT_EQ(r.ReadU32(), uint32_t('b'));
    EXPECT_TRUE(r.Ok());
}

TEST(LocalizedText, ExpandsThroughTheTable) {
    StringTable& table = StringTable::Instance();
    std::string xml = Xml(Entry(1, "Hint") + Entry(2, "Menu"));
    ASSERT_TRUE(table.LoadXml(xml.data(), xml.size()));

    LocalizedText empty;
    EXPECT_TRUE(empty.GetExpandedText().empty());
    EXPECT_EQ(empty.GetTag(), 0);

    LocalizedText text(u"[$1] 5$$");
    EXPECT_EQ(text.GetExpandedText(), u"[Hint] 5$");
    EXPECT_TRUE(text == u"[$1] 5$$");
    EXPECT_TRUE(text == std::u16string_view(u"[Hint] 5$$"));  // compared with its expansion
    // The literal is expanded too, to "[Hint] 5Hint", which differs from "[Hint] 5$".
    EXPECT_FALSE(text == u"[Hint] 5$1");
    // Shown as given: $2 is not expanded and the source text stays.
    text.SetExpandedText(u"shown $2");
    EXPECT_EQ(text.GetExpandedText(), u"shown $2");
    EXPECT_EQ(text.GetSourceText(), u"[$1] 5$$");
    text.SetTag(9);
    LocalizedText copy = text;
    EXPECT_EQ(copy.GetTag(), 9);
    EXPECT_TRUE(copy == text);
    text.SetText(u"$2");
    EXPECT_EQ(text.GetExpandedText(), u"Menu");
    EXPECT_TRUE(copy != text);

    std::string changed = Xml(Entry(2, "Men\xC3\xBC"));
    ASSERT_TRUE(table.LoadXml(changed.data(), changed.size()));
    // The expansion is stored, so a changed table shows only after Refresh.
    EXPECT_EQ(text.GetExpandedText(), u"Menu");
    text.Refresh();
    EXPECT_EQ(text.GetExpandedText(), u"Men\u00fc");
    table.Free();
}

TEST(DemoStrings, EveryDemoIdResolvesInBothLanguages) {
    for (const char* rel : {"/data/pack/properties/strings.xml", "/data/pack/!langs/de/properties/strings.xml"}) {
        std::string xml = kw::test::ReadFileText(std::string(KW_SOURCE_DIR) + rel);
        StringTable t;
        ASSERT_TRUE(t.LoadXml(xml.data(), xml.size())) << rel;
        for (int id = 1; id <= 20; ++id) {
            ASSERT_TRUE(t.Has(id)) << rel << " " << id;
            // Searching the expanded text also catches a reference inside it to an id that does
            // not exist.
            EXPECT_EQ(t.Expand(t.Get(id)).find(u"is not found"), std::u16string::npos) << rel << " " << id;
        }
        EXPECT_NE(t.Expand(t.Get(18)).find(u"100$"), std::u16string::npos);
    }
}

}  // namespace

namespace {

// The pack that the build makes from data/pack with kwpack.
TEST(DemoStrings, BuiltPackServesTheGermanTable) {
    std::string packPath = std::string(KW_BIN_DIR) + "/game.pack";
    if (!fs::exists(packPath)) GTEST_SKIP() << "game.pack not built";
    for (const char* language : {"de", "en"}) {
        CGamePack layer(language);
        ASSERT_TRUE(layer.OpenPack(packPath.c_str()));
        StringTable t;
        ASSERT_TRUE(t.Load(layer));
        EXPECT_EQ(G(t, 2), std::string(language) == "de" ? u"Neues Spiel" : u"New game");
        EXPECT_EQ(t.Expand(t.Get(16)), std::string(language) == "de" ? u"Drücke OK, um zu beginnen." : u"Press OK to start.");
    }
}

}  // namespace
