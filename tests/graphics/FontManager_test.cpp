// The font manager over loose files: the shared cache, the ".bindump" twin
// and its fallback, language overrides, failures and lookups by name.

#include "RendererTestSupport.h"
#include "core/GamePack.h"
#include "graphics/FontManager.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace kw::core;
using namespace kw::graphics;

namespace {

// Runs the font manager over small files on disk and checks which source each font was built from.
// The texture declarations below go into the shared texture manager once for the suite, because
// fonts name their images by id. Each test then writes a font XML, and in some cases a compiled
// twin or a language version, into a folder of its own, declares fonts over it and lets a new
// CFontManager load the declared tree. The variants of one file differ in the advance of 'a', so
// one number tells which of them was read.
const char* kTextures = R"(<?xml version="1.0" encoding="UTF-8"?>
<resources>
  <surfaces>
    <surface path="fm/tex.png" width="64" height="32"/>
    <surface path="fm/multi.png" width="64" height="64"/>
  </surfaces>
  <group id="fonts">
    <image id="font_tex" path="fm/tex.png"><part rect_x="0" rect_y="0" rect_w="64" rect_h="32"/></image>
    <image id="multi_tex" path="fm/multi.png">
      <part rect_x="0" rect_y="0" rect_w="32" rect_h="32"/><part rect_x="32" rect_y="0" rect_w="32" rect_h="32"/>
    </image>
  </group>
</resources>)";

// Rect holds left, top, right and bottom, so 'a' covers 8 x 10 pixels and 'V' the 8 columns after
// it. The pair lets a test check that kerning survives the way through the manager.
std::string FontXml(int advanceOfA) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Font PixHeight=\"12\" Space=\"3\" Version=\"2\">"
           "<Char Code=\"a\" Rect=\"0 0 8 10\" Width=\"" +
           std::to_string(advanceOfA) + "\"/><Char Code=\"V\" Rect=\"8 0 16 10\" Width=\"9\"/>"
           "<Pair Chars=\"aV\" Value=\"-1\"/></Font>";
}

// Creates each parent folder in turn: for "fm_data/T/f.xml" first "fm_data", then "fm_data/T". The
// result of mkdir is ignored because the folder often exists already.
void WriteFile(const std::string& path, const std::string& bytes) {
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The length is passed explicitly because a block contains zero bytes, which would end a C
    // string early.
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so it shows up as a failed comparison in
// the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FontManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, because the manager's images keep pointing into it after this function returns.
        // If the suite is repeated in one process, the same object is built again.
        static CTextureDeclarations declarations;
        // The manager's images point into the declarations: drop them first.
        CTextureManager::Instance().Clear();
        ASSERT_TRUE(declarations.BuildFromXmlText(kTextures, std::strlen(kTextures)));
        CTextureManager::Instance().CreateTextureInfo(declarations);
        ASSERT_NE(CTextureManager::Instance().GetImage("font_tex"), nullptr);
    }
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test, named after it, keeps the files of one test out of the lookups of
        // another.
        m_Dir = std::string("fm_data/") + info->name() + "/";
        // Cleared before the test rather than after it: a "f.xml.bindump" left by an earlier run
        // would be taken in place of the XML. With -f a folder that does not exist is no error, so
        // a first run passes too.
        if (std::system(("rm -rf '" + m_Dir + "' '!langs/de/" + m_Dir + "'").c_str()) != 0) FAIL() << "cannot clear " << m_Dir;
    }
    // The declarations text of a root with the given font elements.
    void Declare(const std::string& fonts) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fonts>" + fonts + "</fonts>";
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with
        // whatever m_Decls then holds.
        ASSERT_TRUE(m_Decls.Parse(text.data(), text.size(), nullptr));
    }
    // The file is prefixed with m_Dir, so this works only after SetUp. The color is a signed
    // decimal of the 32-bit ARGB value: "-1" is 0xFFFFFFFF, opaque white.
    std::string Font(const std::string& id, const std::string& file, const std::string& image = "font_tex",
                     const std::string& color = "-1") {
        return "<font id=\"" + id + "\" image=\"" + image + "\" file=\"" + m_Dir + file + "\" color=\"" + color + "\"/>";
    }
    // A ".bindump" block whose 'a' advances by advanceOfA.
    std::string Bindump(int advanceOfA) {
        std::string xml = FontXml(advanceOfA);
        FontDescription d;
        d.Texture = CTextureManager::Instance().GetImage("font_tex");
        d.Parse(xml.data(), xml.size());
        // Same order as in the other font tests: kerning first, then Finish, then the block, which
        // needs the pair count returned here.
        uint32_t pairs = d.ApplyKerning();
        d.Finish();
        std::vector<uint8_t> block = d.BuildBlock(pairs);
        return std::string(block.begin(), block.end());
    }
    int AdvanceOfA(CFontManager& manager, const char* id) {
        CFont* font = manager.FindFont(id);
        // Returns -1 for a missing font or glyph, which no test uses as an advance, so the
        // comparison fails without a null pointer being followed.
        if (!font || !font->FindGlyph(u'a')) return -1;
        return font->FindGlyph(u'a')->Advance;
    }

    std::string m_Dir;
    FontDeclarations m_Decls;
};

TEST_F(FontManagerTest, FontsOfOnePropertiesFileShareOneBlock) {
    WriteFile(m_Dir + "f.xml", FontXml(5));
    Declare(Font("one", "f.xml") + Font("two", "f.xml", "font_tex", "-16776961"));
    CGamePack files("");
    CFontManager manager(files);
    manager.LoadAll(m_Decls.GetRoot(), nullptr);
    CFont* one = manager.FindFont("one");
    CFont* two = manager.FindFont("two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Compares pointers, not contents: both fonts refer to the same loaded data, while name and
    // color stay with each font.
    EXPECT_EQ(one->GetData(), two->GetData());
    EXPECT_EQ(one->GetName(), "one");
    // -16776961 + 4294967296 = 4278190335, which is 0xFF0000FF.
    EXPECT_EQ(two->GetColor().ToArgb(), 0xFF0000FFu);
    EXPECT_EQ(one->GetPixHeight(), 12);
    EXPECT_EQ(one->GetTexture(), CTextureManager::Instance().GetImage("font_tex"));
    EXPECT_TRUE(manager.IsCachedFromXml(m_Dir + "f.xml"));
    // Kerning is asked of the second glyph of a pair with the character before it, so "aV" is
    // looked up on 'V'.
    EXPECT_EQ(one->GetKerning(one->FindGlyph(u'V'), u'a'), -1);
}

TEST_F(FontManagerTest, BindumpTwinIsUsedInPlaceOfTheXml) {
    WriteFile(m_Dir + "f.xml", FontXml(5));
    // Advance 9 against 5 in the XML: the twin wins although both files are present and valid.
    WriteFile(m_Dir + "f.xml.bindump", Bindump(9));
    Declare(Font("one", "f.xml"));
    CGamePack files("");
    CFontManager manager(files);
    manager.LoadAll(m_Decls.GetRoot(), nullptr);
    EXPECT_EQ(AdvanceOfA(manager, "one"), 9);
    EXPECT_FALSE(manager.IsCachedFromXml(m_Dir + "f.xml"));
}

TEST_F(FontManagerTest, DamagedBindumpFallsBackToTheXmlWithTheErrorMessage) {
    std::string good = Bindump(9);
    // Each case spoils a good block that would give advance 9, so a result of 5 proves that the
    // XML was read instead.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", "XXXX" + good.substr(4)},
        {"size field differs", good + "pad!"},
        {"truncated", good.substr(0, good.size() - 4)},
        {"glyph count past the block", good.substr(0, 44) + "\xFF\xFF\x00\x00" + good.substr(48)},
        {"empty", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        kw::graphics::test::LogCapture log("fontmgr_damaged");
        // A new name for each case keeps its file pair, and the path expected in the log, apart
        // from the other cases.
        const std::string file = "f" + std::to_string(n++) + ".xml";
        WriteFile(m_Dir + file, FontXml(5));
        WriteFile(m_Dir + file + ".bindump", c.bytes);
        FontDeclarations decls;
        std::string text = "<?xml version=\"1.0\"?><fonts>" + Font("one", file) + "</fonts>";
        decls.Parse(text.data(), text.size(), nullptr);
        CGamePack files("");
        CFontManager manager(files);
        manager.LoadAll(decls.GetRoot(), nullptr);
        EXPECT_EQ(AdvanceOfA(manager, "one"), 5) << c.what;
        EXPECT_EQ(log.Count("'" + m_Dir + file + ".bindump' has wrong format version or is corrupted."), 1) << c.what;
    }
}

TEST_F(FontManagerTest, LanguageVersionOfThePropertiesFileBeatsTheBindump) {
    WriteFile(m_Dir + "f.xml", FontXml(5));
    WriteFile(m_Dir + "f.xml.bindump", Bindump(9));
    // Three candidates with advances 5, 9 and 7. The language folder repeats the whole relative
    // path below "!langs/de/".
    WriteFile("!langs/de/" + m_Dir + "f.xml", FontXml(7));
    Declare(Font("one", "f.xml"));
    CGamePack files("de");
    CFontManager manager(files);
    manager.LoadAll(m_Decls.GetRoot(), nullptr);
    EXPECT_EQ(AdvanceOfA(manager, "one"), 7);
}

TEST_F(FontManagerTest, MissingPiecesAreLoggedAndTheFontIsNotStored) {
    kw::graphics::test::LogCapture log("fontmgr_missing");
    WriteFile(m_Dir + "f.xml", FontXml(5));
    Declare(Font("no_texture", "f.xml", "no_such_image") + Font("no_file", "absent.xml") +
            Font("parts", "f.xml", "multi_tex") + Font("fine", "f.xml"));
    CGamePack files("");
    CFontManager manager(files);
    int counter = 0;
    manager.LoadAll(m_Decls.GetRoot(), &counter);
    // All four declared fonts are counted, including the three that fail, so the counter measures
    // progress and not success.
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(manager.FindFont("no_texture"), nullptr);
    EXPECT_EQ(manager.FindFont("no_file"), nullptr);
    EXPECT_NE(manager.FindFont("fine"), nullptr);
    EXPECT_EQ(log.Count("Cannot find 'no_texture' font's texture 'no_such_image'"), 1);
    EXPECT_EQ(log.Count("Cannot find 'no_file' font's properties file '" + m_Dir + "absent.xml'"), 1);
    EXPECT_EQ(manager.FindFont("parts"), nullptr) << "glyph rectangles need a texture of one part";
    EXPECT_EQ(log.Count("has more than one part"), 1);
}

TEST_F(FontManagerTest, ChildGroupsLoadFirstAndALaterDeclarationReplaces) {
    WriteFile(m_Dir + "f.xml", FontXml(5));
    // The root's font stands first in the text and the group's second. Loading in plain document
    // order would leave the group's -16777216, which is 0xFF000000.
    std::string text = "<?xml version=\"1.0\"?><fonts>" + Font("same", "f.xml", "font_tex", "-1") +
                       "<group id=\"g\">" + Font("same", "f.xml", "font_tex", "-16777216") + "</group></fonts>";
    ASSERT_TRUE(m_Decls.Parse(text.data(), text.size(), nullptr));
    CGamePack files("");
    CFontManager manager(files);
    manager.LoadAll(m_Decls.GetRoot(), nullptr);
    ASSERT_NE(manager.FindFont("same"), nullptr);
    // The group's black font loads first; the root's white one replaces it.
    EXPECT_EQ(manager.FindFont("same")->GetColor().ToArgb(), 0xFFFFFFFFu);
    // The second load under the same name took the place of the first and added no entry.
    EXPECT_EQ(manager.GetCount(), 1u);
}

TEST_F(FontManagerTest, NamesLongerThanTheKeyAreNotFound) {
    WriteFile(m_Dir + "f.xml", FontXml(5));
    // 87 characters is the longest name the test expects to find; one more must fail.
    const std::string id(87, 'n');
    Declare(Font(id, "f.xml"));
    CGamePack files("");
    CFontManager manager(files);
    manager.LoadAll(m_Decls.GetRoot(), nullptr);
    EXPECT_NE(manager.FindFont(id.c_str()), nullptr);
    EXPECT_EQ(manager.FindFont((id + "x").c_str()), nullptr) << "must not match its first 87 characters";
    EXPECT_EQ(manager.FindFont(std::string(300, 'n').c_str()), nullptr);
    EXPECT_EQ(manager.FindFont(nullptr), nullptr);
    EXPECT_EQ(manager.FindFont("unknown"), nullptr);
}

TEST_F(FontManagerTest, SaveBindumpWritesXmlBuiltBlocksThatLoadBackTheSame) {
    WriteFile(m_Dir + "f.xml", FontXml(6));
    Declare(Font("one", "f.xml"));
    CGamePack files("");
    std::string saved;
    {
        CFontManager manager(files);
        manager.LoadAll(m_Decls.GetRoot(), nullptr);
        // The result is the number of files written: one properties file, one twin.
        EXPECT_EQ(manager.SaveBindump(), 1);
        const FontData* data = manager.GetCachedData(m_Dir + "f.xml");
        ASSERT_NE(data, nullptr);
        saved = ReadFile(m_Dir + "f.xml.bindump");
        // The file is the block in memory byte for byte, with nothing added around it.
        EXPECT_EQ(saved, std::string(reinterpret_cast<const char*>(data->GetBlock()), data->GetSize()));
    }
    // A second manager has to read from disk, where the twin written above now stands beside the
    // XML.
    CFontManager again(files);
    again.LoadAll(m_Decls.GetRoot(), nullptr);
    EXPECT_FALSE(again.IsCachedFromXml(m_Dir + "f.xml"));
    EXPECT_EQ(AdvanceOfA(again, "one"), 6);
    EXPECT_EQ(again.SaveBindump(), 0) << "blocks read from a .bindump are not written";
}

}  // namespace
