// Texture declarations: the XML builder (grids, frame maps, delays, animation
// types, parts, duplicates, refused input), the compiled ".bindump" round
// trip on the demo data, and damaged compiled files refused at load.

#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "RendererTestSupport.h"
#include "../core/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace kw::graphics;
using kw::graphics::test::LogCapture;

namespace {

// Builds texture declarations from XML and from their compiled form and checks the resulting
// tables. The first fixture works in a temporary folder with two small PNG files and builds
// documents from short image elements, so each test states only the attributes it is about. The
// second builds the demo data once per test, serialises it and feeds intact or damaged copies back
// to the loader. Both change the working directory, since surface paths are relative, and restore
// it afterwards. Lookups go from a name to an index entry and from there to the declaration inside
// the block.
class DeclTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = kw::test::MakeTestFolder();
        // On success getcwd returns the buffer it was given, and null otherwise. The old directory
        // has to be stored before the chdir below.
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(m_Folder.c_str()), 0);
        std::vector<uint32_t> px(64 * 64, 0xFF808080u);
        std::string png;
        ASSERT_TRUE(kw::misc::imagelib::EncodePng(px.data(), 64, 64, {}, png));
        kw::test::WriteFileText("grid.png", png);
        // Encodes from the same pixels: 64 x 32 needs only the first half of the buffer.
        ASSERT_TRUE(kw::misc::imagelib::EncodePng(px.data(), 64, 32, {}, png));
        kw::test::WriteFileText("strip!nearest.png", png);
    }
    // The working directory belongs to the whole process, so without this the next test would
    // start in this folder.
    void TearDown() override { ASSERT_EQ(chdir(m_Old), 0); }

    // A document with the two test surfaces and the given images in a group.
    bool Build(const std::string& images) {
        // The text is kept in a member because one test writes it to disk as the XML source. Every
        // image placed here belongs to a group that loads on demand.
        m_Xml = "<?xml version=\"1.0\"?>\n<resources>\n<surfaces>\n"
                "<surface path=\"strip!nearest.png\" width=\"64\" height=\"32\"/>\n"
                "<surface path=\"grid.png\" width=\"64\" height=\"64\"/>\n"
                "</surfaces>\n<group id=\"g\" flags=\"load_on_demand\">\n" +
                images + "\n</group>\n</resources>\n";
        // Each call builds the declarations anew, so fetch declarations again after it instead of
        // keeping earlier pointers.
        return m_Decls.BuildFromXmlText(m_Xml.data(), m_Xml.size());
    }
    const ImageDeclaration* Decl(const char* name) {
        return m_Decls.GetDeclaration(m_Decls.FindImage(name));
    }
    // Copies just the used entries; the 255 that ends a shorter map is left out.
    static std::vector<int> Map(const ImageDeclaration* d) {
        return std::vector<int>(d->frameMap, d->frameMap + d->frameMapLength);
    }
    // There is one delay per frame, not per step of the frame map, so a pingpong map can be longer
    // than this list.
    static std::vector<int> Delays(const ImageDeclaration* d) {
        return std::vector<int>(d->delays, d->delays + d->frameCount);
    }

    std::filesystem::path m_Folder;
    char m_Old[4096];
    std::string m_Xml;
    CTextureDeclarations m_Decls;
};

// A pingpong turns round without repeating its end frames, so four frames give 2 * 4 - 2 = 6
// steps. The backward form starts at the last frame. With only two frames the expected backward
// pingpong is the plain order 0, 1.
TEST_F(DeclTest, GridWithoutFrameMapGetsTheOrderOfItsAnimationType) {
    struct Case {
        const char* cols;
        const char* rows;
        const char* type;
        std::vector<int> map;
    } cases[] = {
        {"2", "2", "pingpong", {0, 1, 2, 3, 2, 1}},
        {"2", "2", "backward pingpong", {3, 2, 1, 0, 1, 2}},
        {"2", "2", "backward loop", {3, 2, 1, 0}},
        {"2", "2", "once", {0, 1, 2, 3}},
        {"2", "2", "loop", {0, 1, 2, 3}},
        {"1", "2", "backward pingpong", {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(Build(std::string("<image id=\"a\" path=\"grid.png\" cols=\"") + c.cols + "\" rows=\"" + c.rows +
                          "\" anim_type=\"" + c.type + "\"/>"));
        const ImageDeclaration* d = Decl("a");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Map(d), c.map);
        // A map of fewer than 32 entries is ended by 255. A full one has no room for the end mark,
        // and the condition keeps the test from reading past the array.
        EXPECT_EQ(d->frameMapLength < 32 ? d->frameMap[d->frameMapLength] : 255, 255);
    }
}

TEST_F(DeclTest, GridCellsAndDelaysFollowTheDeclaredDelays) {
    ASSERT_TRUE(Build("<image id=\"a\" path=\"grid.png\" cols=\"2\" rows=\"2\" anim_type=\"loop\" frame_delay=\"100, 50\"/>"
                      "<image id=\"b\" path=\"grid.png\" cols=\"2\" rows=\"2\" anim_type=\"loop\"/>"));
    const ImageDeclaration* a = Decl("a");
    ASSERT_NE(a, nullptr);
    // Two delays for four frames: the last one given is used for the remaining frames.
    EXPECT_EQ(Delays(a), (std::vector<int>{100, 50, 50, 50}));
    // The entry after the last frame is -1, the end mark of the delay list.
    EXPECT_EQ(a->delays[4], -1);
    // 100 + 50 + 50 + 50.
    EXPECT_EQ(a->totalDuration, 250);
    // One cell of the 2 x 2 grid, 64 / 2, not the size of the whole surface.
    EXPECT_EQ(a->width, 32);
    EXPECT_EQ(a->height, 32);
    ASSERT_EQ(a->partCount, 4);
    // The last cell is the lower right quarter, so it starts at 0.5 in both directions.
    const UVRect& cell3 = a->GetParts()[3];
    EXPECT_FLOAT_EQ(cell3.U0, 0.5f);
    EXPECT_FLOAT_EQ(cell3.V0, 0.5f);
    EXPECT_FLOAT_EQ(cell3.U1, 1.0f);
    EXPECT_TRUE(a->flags & ImageDeclaration::kFlagShared);
    // The image itself states no flags; this one comes from its group.
    EXPECT_TRUE(a->flags & ImageDeclaration::kFlagLoadOnDemand);
    // Without frame_delay the frames get a delay of 0 each, not the end mark.
    EXPECT_EQ(Delays(Decl("b")), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DeclTest, AnimTypeIsComparedWithoutCaseOverItsOwnLength) {
    // A shorter text can match the beginning of a type name, as "backward" does for the backward
    // loop. "loopy" is one letter longer than "loop" and so matches nothing.
    const std::pair<const char*, uint32_t> cases[] = {
        {"Loop", AnimLoop}, {"backward", AnimBackwardLoop}, {"", AnimOnce}, {"PINGPONG", AnimPingPong},
        {"sideways", AnimNone}, {"loopy", AnimNone}};
    for (auto [text, type] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Build(std::string("<image id=\"a\" path=\"grid.png\" anim_type=\"") + text + "\"/>"));
        EXPECT_EQ(Decl("a")->animType, type);
    }
}

TEST_F(DeclTest, ExplicitPartsWithoutGridMakeOneFrameAndLaterImageTakesFileSize) {
    ASSERT_TRUE(Build("<image id=\"parts\" path=\"grid.png\">"
                      "<part rect_x=\"16\" rect_y=\"0\" rect_w=\"16\" rect_h=\"32\"/>"
                      "<part rect_x=\"0\" rect_y=\"32\" rect_w=\"8\" rect_h=\"8\"/></image>"
                      "<image id=\"whole\" path=\"strip!nearest.png\"/>"));
    const ImageDeclaration* p = Decl("parts");
    ASSERT_NE(p, nullptr);
    // Parts alone do not make frames: both parts belong to the single frame 0.
    EXPECT_EQ(p->frameCount, 1);
    EXPECT_EQ(Map(p), (std::vector<int>{0}));
    EXPECT_EQ(p->partCount, 2);
    // The size is that of the first part, 16 x 32; the second, 8 x 8, has no influence.
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->height, 32);
    // 16 / 64 for the left edge; the lower edge below is 32 / 64.
    EXPECT_FLOAT_EQ(p->GetParts()[0].U0, 0.25f);
    EXPECT_FLOAT_EQ(p->GetParts()[0].V1, 0.5f);
    const ImageDeclaration* w = Decl("whole");
    ASSERT_NE(w, nullptr);
    // With neither grid nor parts the image covers its whole surface as one part.
    EXPECT_EQ(w->width, 64);
    EXPECT_EQ(w->height, 32);
    EXPECT_EQ(w->partCount, 1);
    const SurfaceRecord* s = m_Decls.GetSurfaceAt(w->surfaceOffset);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->path.c_str(), "strip!nearest.png");
    EXPECT_EQ(s->flags, 0x10);
}

TEST_F(DeclTest, LaterImageOfTheSameNameReplacesTheEarlierOne) {
    ASSERT_TRUE(Build("<image id=\"x\" path=\"grid.png\" cols=\"2\" rows=\"1\" anim_type=\"loop\"/>"
                      "<image id=\"a\" path=\"grid.png\"/><image id=\"x\" path=\"strip!nearest.png\"/>"));
    EXPECT_EQ(m_Decls.GetImageCount(), 2u);
    // The earlier "x" had two frames, so a count of 1 shows that the later element is the one
    // kept.
    EXPECT_EQ(Decl("x")->frameCount, 1);
    // The index is ordered by name: "a" comes first although "x" was declared before it.
    EXPECT_STREQ(m_Decls.GetImageIndex()[0].name.c_str(), "a");
}

TEST_F(DeclTest, LookupsOnEmptyAndSingleIndexAndOverLongNames) {
    // An empty group is a valid document, and a search in its empty index has to end without a
    // match.
    ASSERT_TRUE(Build(""));
    EXPECT_EQ(m_Decls.FindImage("a"), nullptr);
    ASSERT_TRUE(Build("<image id=\"only\" path=\"grid.png\"/>"));
    EXPECT_NE(m_Decls.FindImage("only"), nullptr);
    EXPECT_EQ(m_Decls.FindImage("other"), nullptr);
    EXPECT_EQ(m_Decls.FindImage(""), nullptr);
    EXPECT_EQ(m_Decls.FindImage(nullptr), nullptr);
    // A name the key cannot hold is not truncated into a match.
    std::string longName = "only" + std::string(100, 'x');
    EXPECT_EQ(m_Decls.FindImage(longName.c_str()), nullptr);
}

TEST_F(DeclTest, InputBeyondTheTablesIsRefusedWithATexmanLine) {
    LogCapture log("DeclRefusals");
    std::string values33;
    // One value more than the 32 the tables hold. The values stay between 0 and 3, valid frames of
    // the 2 x 2 grid, so only their number can be the cause of the refusal.
    for (int i = 0; i < 33; ++i) values33 += std::to_string(i % 4) + ",";
    std::string parts;
    for (int i = 0; i < 513; ++i) parts += "<part rect_x=\"0\" rect_y=\"0\" rect_w=\"4\" rect_h=\"4\"/>";
    std::string longValue(1024, 'a');
    // The build as a whole still succeeds: excess input costs one attribute, some parts or one
    // image, never the document.
    ASSERT_TRUE(Build("<image id=\"map\" path=\"grid.png\" cols=\"2\" rows=\"2\" anim_type=\"loop\" frame_map=\"" +
                      values33 + "\" frame_delay=\"" + values33 + "\"/>"
                      "<image id=\"parts\" path=\"grid.png\">" + parts + "</image>"
                      "<image id=\"long\" path=\"grid.png\" anim_type=\"" + longValue + "\"/>"
                      "<image id=\"nosurface\" path=\"missing.png\"/>"));
    const ImageDeclaration* map = Decl("map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Map(map), (std::vector<int>{0, 1, 2, 3}));  // the refused map left the default
    // The refused list is dropped as a whole; its first values are not used.
    EXPECT_EQ(Delays(map), (std::vector<int>{0, 0, 0, 0}));
    // Here the surplus is cut off instead, and the parts up to the limit stay.
    EXPECT_EQ(Decl("parts")->partCount, CTextureDeclarations::kMaxParts);
    EXPECT_EQ(Decl("long")->animType, AnimNone);
    // An image whose path matches no declared surface is left out of the index.
    EXPECT_EQ(m_Decls.FindImage("nosurface"), nullptr);
    std::string text = log.Text();
    EXPECT_NE(text.find("[texman][3]: Too many values in frame_map"), std::string::npos) << text;
    EXPECT_NE(text.find("Too many values in frame_delay"), std::string::npos);
    EXPECT_NE(text.find("Too many parts"), std::string::npos);
    EXPECT_NE(text.find("Attribute value too long: anim_type"), std::string::npos);
    EXPECT_NE(text.find("Image \"nosurface\" names no declared surface"), std::string::npos);
}

TEST_F(DeclTest, UnreadableSurfaceFileIsLoggedAndGivesSizeZero) {
    LogCapture log("DeclNoFile");
    // The surface states no width or height, so the builder has to read them from the file, which
    // does not exist. Build is not used because its surfaces declare their sizes.
    m_Xml = "<?xml version=\"1.0\"?><resources><surfaces><surface path=\"gone.png\"/></surfaces>"
            "<group id=\"g\"><image id=\"a\" path=\"gone.png\"/></group></resources>";
    ASSERT_TRUE(m_Decls.BuildFromXmlText(m_Xml.data(), m_Xml.size()));
    EXPECT_EQ(Decl("a")->width, 0);
    EXPECT_EQ(log.Count("Cannot load surface dimensions: \"gone.png\""), 1);
}

TEST_F(DeclTest, MissingBindumpBuildsFromXmlAndABadOneDoesNotFallBack) {
    // Only fills m_Xml with a valid document, which is then written as the source file.
    ASSERT_TRUE(Build("<image id=\"a\" path=\"grid.png\"/>"));
    std::filesystem::create_directories("properties");
    kw::test::WriteFileText("properties/resources.xml", m_Xml);
    CTextureDeclarations fromXml;
    // Asks for the compiled file, which is not there yet, and gets the declarations built from the
    // XML beside it.
    ASSERT_TRUE(fromXml.LoadFile("properties/resources.bindump"));
    EXPECT_TRUE(fromXml.IsBuiltFromXml());
    ASSERT_NE(fromXml.FindImage("a"), nullptr);
    ASSERT_TRUE(fromXml.SaveBindump("properties/resources.bindump"));
    CTextureDeclarations compiled;
    // The compiled file now exists and is preferred; the XML is still there.
    ASSERT_TRUE(compiled.Load());
    EXPECT_FALSE(compiled.IsBuiltFromXml());
    EXPECT_FALSE(compiled.SaveBindump("properties/other.bindump"));  // only a block built from XML is saved
    ASSERT_EQ(compiled.GetSize(), fromXml.GetSize());
    EXPECT_EQ(std::memcmp(compiled.GetData(), fromXml.GetData(), compiled.GetSize()), 0);

    std::string bad = kw::test::ReadFileText("properties/resources.bindump");
    // Breaks the first byte of the header. The XML beside it remains valid, so a silent fallback
    // would make the load below succeed.
    bad[0] = 'X';
    kw::test::WriteFileText("properties/resources.bindump", bad);
    // Created only now, so that lines from the earlier loads are not counted.
    LogCapture log("DeclNoFallback");
    CTextureDeclarations refused;
    EXPECT_FALSE(refused.Load());
    EXPECT_EQ(refused.GetData(), nullptr);
    EXPECT_EQ(log.Count("Textures bindump is corrupted or has another version"), 1);
}

// ---- compiled form ----

class DemoDecls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(KW_SOURCE_DIR "/data/pack"), 0);
        ASSERT_TRUE(m_Built.BuildFromXml());
        // Tests damage copies of these bytes; m_Built and m_Bytes stay as they are for offsets and
        // comparison.
        ASSERT_TRUE(m_Built.SerializeBindump(m_Bytes));
    }
    void TearDown() override { ASSERT_EQ(chdir(m_Old), 0); }
    // The pointer is valid only until the string is changed or destroyed.
    const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
    // Lowest byte first, matching the counts and offsets of the compiled form.
    void Put32(std::string& s, size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[offset + size_t(i)] = char(v >> (8 * i));
    }

    char m_Old[4096];
    CTextureDeclarations m_Built;
    std::string m_Bytes;
};

TEST_F(DemoDecls, BuildWriteReloadGivesTheSameBytes) {
    EXPECT_TRUE(m_Built.IsBuiltFromXml());
    EXPECT_GE(m_Built.GetImageCount(), 10u);
    ASSERT_EQ(m_Bytes.size(), m_Built.GetSize());
    EXPECT_EQ(std::memcmp(m_Bytes.data(), m_Built.GetData(), m_Bytes.size()), 0);
    CTextureDeclarations loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(Bytes(m_Bytes), m_Bytes.size()));
    EXPECT_FALSE(loaded.IsBuiltFromXml());
    std::string again;
    // Serialising also works for a block that was loaded, while SaveBindump accepts only one built
    // from XML.
    ASSERT_TRUE(loaded.SerializeBindump(again));
    EXPECT_EQ(again, m_Bytes);
    const ImageDeclaration* d = loaded.GetDeclaration(loaded.FindImage("anim_pingpong"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->frameMapLength, 14);
    EXPECT_EQ(d->totalDuration, 1400);
    const ImageDeclaration* pvr = loaded.GetDeclaration(loaded.FindImage("stone"));
    ASSERT_NE(pvr, nullptr);
    EXPECT_EQ(loaded.GetSurfaceAt(pvr->surfaceOffset)->format, 5);
    EXPECT_EQ(pvr->width, 128);
}

TEST_F(DemoDecls, DeclarationsWithoutTheSharedFlagStillBelongToTheBlock) {
    std::string bytes = m_Bytes;
    for (uint32_t i = 0; i < m_Built.GetImageCount(); ++i) {
        // Byte 100 of a declaration holds the flag. It is cleared in the raw bytes so that the
        // loader meets a file that never had it.
        const size_t flags = m_Built.GetImageIndex()[i].declOffset + 100;
        bytes[flags] = char(bytes[flags] & ~char(ImageDeclaration::kFlagShared));
    }
    CTextureDeclarations loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(Bytes(bytes), bytes.size()));
    for (uint32_t i = 0; i < loaded.GetImageCount(); ++i) {
        const ImageDeclaration* d = loaded.GetDeclaration(&loaded.GetImageIndex()[i]);
        ASSERT_NE(d, nullptr);
        // The flag is back after loading, so ownership does not depend on what the file says.
        EXPECT_TRUE(d->IsShared()) << d->name.c_str();
    }
    // Images over them copy and free only their own declarations.
    CTextureManager::Instance().Clear();
    // The manager's images refer to the block inside the local variable, so the manager has to be
    // cleared before this test returns.
    CTextureManager::Instance().CreateTextureInfo(loaded);
    std::vector<CDrawableImage> copies;
    for (int i = 0; i < CTextureManager::Instance().GetImageCount(); ++i)
        copies.push_back(*CTextureManager::Instance().GetImageAt(i));
    EXPECT_EQ(copies.size(), size_t(loaded.GetImageCount()));
    // The copies go while the block and the manager's own images still exist; the clearing that
    // follows would fail if they had freed shared memory.
    copies.clear();
    CTextureManager::Instance().Clear();
}

TEST_F(DemoDecls, DamagedCompiledFilesAreRefusedAsCorrupted) {
    uint32_t s = m_Built.GetSurfaceCount(), g = m_Built.GetGroupCount();
    // The image index follows a 16-byte header, the surface records of 136 bytes and the group
    // records of 104. Its entries are 104 bytes too, with the name in the first 96 and the
    // declaration offset at 96. A surface offset of 20 is therefore refused: it is not 16 plus a
    // multiple of 136.
    size_t index = 16 + 136 * size_t(s) + 104 * size_t(g);
    // The cases reach fields by their distance from here: the frame map at 172, the surface offset
    // at 208, the frame count at 214 and the part count at 218.
    uint32_t firstDecl = m_Built.GetImageIndex()[0].declOffset;
    struct Case {
        const char* name;
        // The damage functions capture the offsets computed above, which a plain function pointer
        // could not do.
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"other version", [&](std::string& b) { b[3] = 2; }},
        {"too short", [&](std::string& b) { b.resize(10); }},
        {"image count past the end", [&](std::string& b) { Put32(b, 12, 100000); }},
        {"surface count overflowing", [&](std::string& b) { Put32(b, 4, 0xFFFFFFFFu); }},
        {"declaration offset past the end", [&](std::string& b) { Put32(b, index + 96, uint32_t(b.size()) - 8); }},
        {"declaration inside the index", [&](std::string& b) { Put32(b, index + 96, uint32_t(index)); }},
        {"frame map entry past the tables", [&](std::string& b) { b[firstDecl + 172] = char(40); }},
        {"frame count over 32", [&](std::string& b) { b[firstDecl + 214] = char(33); }},
        {"part count past the end", [&](std::string& b) { b[firstDecl + 218] = char(0xFF), b[firstDecl + 219] = char(0x7F); }},
        {"surface offset between records", [&](std::string& b) { Put32(b, firstDecl + 208, 20); }},
        {"name longer than its record", [&](std::string& b) { b[index] = char(200); }},
        {"index out of order",
         [&](std::string& b) {
             // Swaps the names of the first two entries but not their offsets. Each entry still
             // points to a valid declaration, and only the name order is broken.
             for (size_t i = 0; i < 96; ++i) std::swap(b[index + i], b[index + 104 + i]);
         }},
        {"overlapping declarations", [&](std::string& b) { Put32(b, index + 104 + 96, firstDecl + 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("DeclCorrupted");
        std::string bad = m_Bytes;
        c.damage(bad);
        CTextureDeclarations loaded;
        EXPECT_FALSE(loaded.LoadFromMemory(Bytes(bad), bad.size()));
        // Nothing of a refused file is kept, so lookups by name find nothing either.
        EXPECT_EQ(loaded.GetData(), nullptr);
        EXPECT_EQ(loaded.FindImage("bg_menu"), nullptr);
        EXPECT_EQ(log.Count("[texman][3]: Textures bindump is corrupted or has another version. Current revision: 1, "
                            "bindump's revision"),
                  1);
    }
    // Checks the end of the message separately, because the number printed there depends on the
    // damaged byte.
    LogCapture log("DeclVersion");
    std::string v2 = m_Bytes;
    v2[3] = 2;
    CTextureDeclarations loaded;
    EXPECT_FALSE(loaded.LoadFromMemory(Bytes(v2), v2.size()));
    // The number follows the word directly, without a space, and the text is matched exactly.
    EXPECT_EQ(log.Count("Current revision: 1, bindump's revision2"), 1);
}

}  // namespace
