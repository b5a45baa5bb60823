// The script image: exact record sizes and offsets of a small level, the
// argument order of leaves, the layout of every block kind, values too
// large for their 16-bit fields reported instead of cut, the unblock list of
// an auto-action block without a tree, the dump round trip and damaged
// images refused by the one check at load.

#include "quest/ScriptData.h"

#include "core/Log.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qe::scripts;

const std::string kProlog = "<?xml version=\"1.0\"?>";
// The presenter is a plain function that cannot capture anything, so the messages go into a
// global, each as "caption|text". SetUp empties it for every test.
std::vector<std::string> g_Boxes;
int CaptureBox(const char* caption, const char* text) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 0;
}

class ScriptImage : public ::testing::Test {
protected:
    // Suppression is switched off so that messages reach CaptureBox, where a test can count and
    // read them. TearDown takes the presenter out and switches suppression back on, so a later
    // test shows no boxes.
    void SetUp() override {
        g_Boxes.clear();
        kw::core::SetMessageBoxesSuppressed(false);
        kw::core::SetMessageBoxPresenter(CaptureBox);
    }
    void TearDown() override {
        kw::core::SetMessageBoxPresenter(nullptr);
        kw::core::SetMessageBoxesSuppressed(true);
    }

    // A document with level "demo" and one scene "s1" whose scripts are given.
    static std::string Doc(const std::string& scripts) {
        // The scene's guid appears twice, in the structure and on its content. The two must match
        // for the scripts to end up in that scene.
        return "<quest><Structure><level id=\"demo\"><scene guid=\"s1\"/></level></Structure>"
               "<scene_content guid=\"s1\"><scripts>" +
               scripts + "</scripts></scene_content></quest>";
    }
    // The result is that of the compiler alone, so tests of refused documents can expect false. A
    // document that is not even well-formed fails the test here.
    bool Compile(const std::string& xml, std::string& image) {
        kw::core::CSettings doc;
        EXPECT_TRUE(doc.ParseXmlString(kProlog + xml));
        return CompileScriptDocument(doc, image);
    }
    // For documents that must compile. It also runs the check used for loading, so each layout
    // tested through it is known to pass that check too.
    std::string Image(const std::string& xml) {
        std::string image;
        EXPECT_TRUE(Compile(xml, image));
        std::string why;
        EXPECT_TRUE(ValidateScriptImage(Bytes(image), image.size(), &why)) << why;
        return image;
    }
    static const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
    // The first level record starts behind the 4 bytes that open the image. The view points into
    // the string, so the caller has to keep the image alive and unchanged while using it.
    static SceneRecordView FirstScene(const std::string& image) {
        return LevelRecordView{Bytes(image) + 4}.FirstScene();
    }
};

TEST_F(ScriptImage, OneActionBlockWithOneLeafIsThe804ByteImage) {
    std::string image = Image(Doc("<action_block guid=\"b1\" id=\"take key\" object=\"door\">"
                                  "<correct_commands><take object=\"key\"/></correct_commands></action_block>"));
    // 804 is 4 opening bytes, 108 for the level's head, 80 for the scene's head, 312 for the
    // block's head and 300 for the leaf. The level's own size leaves out the opening 4 bytes,
    // hence 800.
    ASSERT_EQ(image.size(), 804u);
    LevelRecordView level{Bytes(image) + 4};
    EXPECT_EQ(level.Id(), "demo");
    EXPECT_EQ(level.Size(), 800u);
    EXPECT_EQ(level.SceneCount(), 1);
    EXPECT_EQ(level.BlockCount(), 1);
    SceneRecordView scene = level.FirstScene();
    EXPECT_EQ(scene.p - Bytes(image), 112);
    EXPECT_EQ(scene.GetGuid(), qe::ParseGuid("s1"));
    EXPECT_EQ(scene.Count(0), 1);
    // List ends are counted from the start of the scene: 80 + 612 = 692. The lists behind the
    // action blocks are empty, so they end at the same place.
    for (int kind = 0; kind < kBlockKindCount; ++kind) EXPECT_EQ(scene.ListEnd(kind), 692u) << kind;
    BlockView block = scene.First(0);
    EXPECT_EQ(block.p - Bytes(image), 192);
    EXPECT_EQ(block.Size(), 612u);
    EXPECT_EQ(block.Id(), "take key");
    EXPECT_EQ(block.Name(112), "door");
    ActionLayout a = GetActionLayout(block);
    ASSERT_TRUE(a.correct);
    EXPECT_FALSE(a.incorrect);
    EXPECT_EQ(a.correct.p - Bytes(image), 504);
    EXPECT_EQ(a.correct.Size(), 300u);
    EXPECT_EQ(a.correct.Kind(), kLeaf);
    EXPECT_EQ(a.correct.Keyword(), "take");
    ASSERT_EQ(a.correct.ArgumentCount(), 1);
    EXPECT_EQ(a.correct.Argument(0).Name(), "object");
    EXPECT_EQ(a.correct.Argument(0).Value(), "key");
}

// A leaf takes 108 bytes and 192 for each argument, with room for one argument even when it has
// none: 300 for none or one, 492 for two, 684 for three.
struct ArgumentCase {
    const char* leaf;
    std::vector<std::string> names;
    uint32_t size;
};
class ArgumentOrder : public ScriptImage, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentOrder, AttributesSortedThenEachChildsFirstAttribute) {
    std::string image =
        Image(Doc(std::string("<auto_action_block guid=\"a\"><commands>") + GetParam().leaf + "</commands></auto_action_block>"));
    CommandView leaf = GetAutoActionLayout(FirstScene(image).First(2)).tree;
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf.Size(), GetParam().size);
    ASSERT_EQ(leaf.ArgumentCount(), int(GetParam().names.size()));
    for (int i = 0; i < leaf.ArgumentCount(); ++i) EXPECT_EQ(leaf.Argument(i).Name(), GetParam().names[size_t(i)]) << i;
}

// In the third case b is the leaf's own attribute, y is the first of its child c after sorting, d
// has none to give and q comes from e. The last case shows that capitals sort before small
// letters.
INSTANTIATE_TEST_SUITE_P(
    Leaves, ArgumentOrder,
    ::testing::Values(ArgumentCase{"<hide time=\"5\" object=\"o\"/>", {"object", "time"}, 492},
                      ArgumentCase{"<x b=\"2\" a=\"1\"/>", {"a", "b"}, 492},
                      ArgumentCase{"<x b=\"2\"><c z=\"1\" y=\"2\"/><d/><e q=\"3\"/></x>", {"b", "y", "q"}, 684},
                      ArgumentCase{"<x/>", {}, 300}, ArgumentCase{"<x Z=\"1\" a=\"2\"/>", {"Z", "a"}, 492}));

struct KindCase {
    const char* xml;
    int kind;
    uint32_t size;
};
class KindHeads : public ScriptImage, public ::testing::WithParamInterface<KindCase> {};

// Checking the counts of all kinds, not just the expected one, shows that the block went into one
// list and no other.
TEST_P(KindHeads, EachKindHasItsHeadSizeAndList) {
    std::string image = Image(Doc(GetParam().xml));
    SceneRecordView scene = FirstScene(image);
    for (int kind = 0; kind < kBlockKindCount; ++kind) EXPECT_EQ(scene.Count(kind), kind == GetParam().kind ? 1 : 0);
    EXPECT_EQ(scene.First(GetParam().kind).Size(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, KindHeads,
    ::testing::Values(KindCase{"<action_block guid=\"a\"/>", 0, 312}, KindCase{"<environment_block guid=\"a\"/>", 1, 216},
                      KindCase{"<auto_action_block guid=\"a\"/>", 2, 120}, KindCase{"<scene_block guid=\"a\"/>", 3, 312},
                      KindCase{"<minigame_block guid=\"a\" pos=\"1\"/>", 4, 224},
                      KindCase{"<scene_event_block guid=\"a\"/>", 5, 216}, KindCase{"<group guid=\"a\"/>", 6, 120},
                      KindCase{"<cycle guid=\"a\"/>", 7, 120}, KindCase{"<or_block guid=\"a\"/>", 8, 120},
                      // One guid each in two lists and an empty group: 312 + 16 + 104.
                      KindCase{"<action_block guid=\"a\"><condition_inputs><i guid=\"x\"/></condition_inputs>"
                               "<unblock_inputs><i guid=\"y\"/></unblock_inputs><commands/></action_block>",
                               0, 432}));

TEST_F(ScriptImage, ListOrderOfBlocksIsTheKindOrderWhateverTheDocumentOrder) {
    std::string image = Image(Doc("<or_block guid=\"o\"/><scene_block guid=\"s\"/><action_block guid=\"a\"/>"));
    SceneRecordView scene = FirstScene(image);
    EXPECT_EQ(scene.First(0).GetGuid(), qe::ParseGuid("a"));
    EXPECT_EQ(scene.First(3).GetGuid(), qe::ParseGuid("s"));
    EXPECT_EQ(scene.First(8).GetGuid(), qe::ParseGuid("o"));
    // The action block stands last in the document but comes first in the image, directly behind
    // the scene's head of 80 bytes.
    EXPECT_EQ(scene.First(0).p - scene.p, 80);
}

TEST_F(ScriptImage, EmptyCommandsGroupIs104BytesWithoutTree) {
    std::string image = Image(Doc("<environment_block guid=\"e\" object=\"o\"><commands active_object=\"x/y\"/>"
                                  "<commands active_object=\"z\"><hide object=\"o\"/></commands></environment_block>"));
    EnvironmentLayout e = GetEnvironmentLayout(FirstScene(image).First(1));
    ASSERT_EQ(e.groupCount, 2);
    EXPECT_EQ(e.firstGroup.Size(), 104u);
    EXPECT_FALSE(e.firstGroup.HasTree());
    EXPECT_EQ(e.firstGroup.ActiveObject(), "x/y");
    // The step to the second group depends on the size of the first, so an empty group must state
    // its 104 bytes correctly.
    GroupView second = e.firstGroup.Next();
    EXPECT_EQ(second.ActiveObject(), "z");
    ASSERT_TRUE(second.Tree());
    EXPECT_EQ(second.Tree().Keyword(), "hide");
}

TEST_F(ScriptImage, IncorrectTreeWithoutCorrectTreeFollowsTheUnblockList) {
    std::string image = Image(Doc("<action_block guid=\"a\" ignored_by_hint=\"true\"><unblock_inputs><i guid=\"u\"/></unblock_inputs>"
                                  "<incorrect_commands><sequence><no/></sequence></incorrect_commands>"
                                  "<commands active_object=\"k\"><yes/></commands></action_block>"));
    BlockView b = FirstScene(image).First(0);
    // The flags are compared as a whole, so a bit for the absent correct tree would fail here as
    // well.
    EXPECT_EQ(b.U16(308), record_flags::kActionIncorrect | record_flags::kActionIgnoredByHint);
    ActionLayout a = GetActionLayout(b);
    EXPECT_FALSE(a.correct);
    ASSERT_TRUE(a.incorrect);
    // The head of 312 bytes is followed by one unblock guid of 8 bytes. With no correct tree in
    // between, the incorrect tree starts at 320.
    EXPECT_EQ(a.incorrect.p - b.p, 312 + 8);
    EXPECT_EQ(a.incorrect.Kind(), kSequence);
    EXPECT_EQ(a.incorrect.FirstChild().Keyword(), "no");
    ASSERT_EQ(a.groupCount, 1);
    EXPECT_EQ(a.firstGroup.Tree().Keyword(), "yes");
    EXPECT_EQ(a.unblocks.At(0), qe::ParseGuid("u"));
}

TEST_F(ScriptImage, ColumnMembersAreCompiledAsBlocksOfTheirOwnKind) {
    std::string image = Image(Doc("<group guid=\"g\"><column><action_block guid=\"m1\"/><or_block guid=\"m2\"/></column>"
                                  "<column><action_block guid=\"m3\"/></column></group><action_block guid=\"top\"/>"));
    SceneRecordView scene = FirstScene(image);
    // Members move out of their columns into the scene's lists in document order, so m1 and m3
    // come before the block written after the group.
    EXPECT_EQ(scene.Count(0), 3);
    EXPECT_EQ(scene.Count(8), 1);
    EXPECT_EQ(scene.First(0).GetGuid(), qe::ParseGuid("m1"));
    EXPECT_EQ(scene.First(0).Next().GetGuid(), qe::ParseGuid("m3"));
    EXPECT_EQ(scene.First(0).Next().Next().GetGuid(), qe::ParseGuid("top"));
    GroupLayout g = GetGroupLayout(scene.First(6), false);
    // The group itself keeps just the guids of its members, run together over both columns: m1,
    // m2, m3.
    ASSERT_EQ(g.members.count, 3);
    EXPECT_EQ(g.members.At(2), qe::ParseGuid("m3"));
    // Three action blocks, one or_block and the group itself; members count like other blocks.
    EXPECT_EQ(LevelRecordView{Bytes(image) + 4}.BlockCount(), 5);
}

TEST_F(ScriptImage, SceneAndMinigameOffsetsAreStoredWithoutTheirTrees) {
    std::string image = Image(Doc("<scene_block guid=\"s\" scene=\"hall\" object=\"door\"><block_inputs><i guid=\"b\"/></block_inputs></scene_block>"
                                  "<minigame_block guid=\"m\" minigame=\"safe\"><arguments><a key=\"k\" value=\"v\"/></arguments>"
                                  "<unblock_inputs><i guid=\"u\"/></unblock_inputs></minigame_block>"));
    SceneRecordView scene = FirstScene(image);
    BlockView s = scene.First(3);
    // Without any tree the field still tells where the postopen tree would begin: behind the head
    // and the one guid of block_inputs, at 320.
    EXPECT_EQ(s.U16(310), 312 + 8);
    EXPECT_EQ(s.Name(208), "hall");
    BlockView m = scene.First(4);
    // The head of 224, one argument of 192 and one unblock guid of 8 bytes put the place of the
    // absent tree at 424.
    EXPECT_EQ(m.U16(212), 224 + 192 + 8);
    MinigameLayout l = GetMinigameLayout(m);
    EXPECT_EQ(l.argumentCount, 1);
    EXPECT_EQ(ArgumentView{l.arguments}.Value(), "v");
    EXPECT_FALSE(l.tree);
    EXPECT_EQ(l.unblocks.At(0), qe::ParseGuid("u"));
}

TEST_F(ScriptImage, AutoActionBlockWithoutTreeFindsItsUnblockListBehindTheHead) {
    // The unblock list normally has to be found behind the tree. With no tree there is no size to
    // step over, and both guids must still be read from the right place.
    std::string image = Image(Doc("<auto_action_block guid=\"a\"><unblock_inputs><i guid=\"u1\"/><i guid=\"u2\"/>"
                                  "</unblock_inputs></auto_action_block>"));
    AutoActionLayout l = GetAutoActionLayout(FirstScene(image).First(2));
    EXPECT_FALSE(l.tree);
    ASSERT_EQ(l.unblocks.count, 2);
    EXPECT_EQ(l.unblocks.At(0), qe::ParseGuid("u1"));
    EXPECT_EQ(l.unblocks.At(1), qe::ParseGuid("u2"));
}

// A tree past 65535 bytes: the postopen offset of a scene block and the
// tree offset of a mini-game block cannot hold it.
std::string BigSequence(int leaves) {
    // A sequence takes 12 bytes and each sleep leaf 300, so 230 leaves come to 69012 bytes. That
    // is past the 65535 a 16-bit field can hold, even before the block's head is added.
    std::string s = "<sequence>";
    for (int i = 0; i < leaves; ++i) s += "<sleep time=\"1\"/>";
    return s + "</sequence>";
}

TEST_F(ScriptImage, OffsetsPastSixteenBitsAreReportedNotCut) {
    std::string image;
    EXPECT_FALSE(Compile(Doc("<scene_block guid=\"s\"><preopen_commands>" + BigSequence(230) +
                             "</preopen_commands><postopen_commands><x/></postopen_commands></scene_block>"),
                         image));
    ASSERT_FALSE(g_Boxes.empty());
    EXPECT_NE(g_Boxes[0].find("postopen offset"), std::string::npos) << g_Boxes[0];

    g_Boxes.clear();
    image.clear();
    std::string args = "<arguments>";
    // 400 arguments of 192 bytes are 76800 bytes, which pushes the tree offset past 65535 although
    // the tree itself is a single leaf.
    for (int i = 0; i < 400; ++i) args += "<a key=\"k\" value=\"v\"/>";
    EXPECT_FALSE(Compile(Doc("<minigame_block guid=\"m\">" + args + "</arguments><commands><x/></commands></minigame_block>"), image));
    ASSERT_FALSE(g_Boxes.empty());
    EXPECT_NE(g_Boxes[0].find("tree offset"), std::string::npos) << g_Boxes[0];

    // The holder refuses such a document: no image at all.
    kw::core::CSettings doc;
    // This block has no postopen commands at all. Its postopen offset is stored all the same, so
    // the large preopen tree alone is enough for a refusal.
    ASSERT_TRUE(doc.ParseXmlString(kProlog + Doc("<scene_block guid=\"s\"><preopen_commands>" + BigSequence(230) +
                                       "</preopen_commands></scene_block>")));
    EXPECT_FALSE(CScriptData::Instance().Compile(doc));
    EXPECT_FALSE(CScriptData::Instance().HasImage());
}

TEST_F(ScriptImage, GroupElementsBelowALevelMakeEachChildAScene) {
    std::string image = Image("<quest><Structure><level id=\"L\"><group><a guid=\"1\"/><b guid=\"2\"/></group>"
                              "<other guid=\"3\"/><scene guid=\"4\"/></level><level id=\"M\"/></Structure>"
                              "<scene_content guid=\"2\"><scripts><or_block guid=\"o\"/></scripts></scene_content></quest>");
    LevelRecordView level{Bytes(image) + 4};
    // Below a group the element name does not matter, so a and b both count. Directly below the
    // level just the scene counts and "other" is passed over, which leaves guids 1, 2 and 4.
    EXPECT_EQ(level.SceneCount(), 3);
    EXPECT_EQ(level.BlockCount(), 1);
    SceneRecordView s = level.FirstScene();
    EXPECT_EQ(s.GetGuid(), qe::ParseGuid("1"));
    EXPECT_EQ(s.Next().GetGuid(), qe::ParseGuid("2"));
    EXPECT_EQ(s.Next().Count(8), 1);
    EXPECT_EQ(s.Next().Next().GetGuid(), qe::ParseGuid("4"));

    ASSERT_TRUE(CScriptData::Instance().LoadImage(Bytes(image), image.size()));
    // Level records follow one another, so M starts where L ends: the 4 opening bytes plus the
    // size of L. An unknown id gives null.
    EXPECT_EQ(CScriptData::Instance().FindLevel("M"), CScriptData::Instance().GetImage() + 4 + level.Size());
    EXPECT_EQ(CScriptData::Instance().FindLevel("N"), nullptr);
    // The holder is a singleton, so its image is released before the next test runs.
    CScriptData::Instance().Release();
}

TEST_F(ScriptImage, DumpWritesTheCompiledImageThatReloadsToTheSameBytes) {
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(kProlog + Doc("<action_block guid=\"b\"><correct_commands><take object=\"key\"/></correct_commands></action_block>")));
    CScriptData& data = CScriptData::Instance();
    ASSERT_TRUE(data.Compile(doc));
    EXPECT_TRUE(data.IsCompiled());
    std::string path = ::testing::TempDir() + "quest_script_dump.bindump";
    ASSERT_TRUE(data.Dump(path.c_str()));
    // Copied out of the holder now, because LoadImage below replaces the image this is compared
    // with.
    std::string compiled(reinterpret_cast<const char*>(data.GetImage()), data.GetSize());
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, compiled);
    ASSERT_TRUE(data.LoadImage(Bytes(file), file.size()));
    EXPECT_FALSE(data.IsCompiled());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetImage()), data.GetSize()), compiled);
    EXPECT_FALSE(data.Dump(path.c_str()));  // an image from a file is not dumped
    data.Release();
    std::remove(path.c_str());
}

// Damage to a good image, each refused with the message.
struct Damage {
    const char* what;
    size_t offset;  // from the start of the image
    uint32_t value;
    int width;
};
class DamagedImage : public ScriptImage, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedImage, IsRefusedWithTheMessage) {
    std::string image = Image(Doc("<scene_block guid=\"s\"><preopen_commands><sequence><a x=\"1\"/></sequence></preopen_commands>"
                                  "<postopen_commands><b/></postopen_commands></scene_block>"));
    // Scene block at 192: head 312; preopen sequence at 504 (12 + 300);
    // postopen leaf at 816.
    ASSERT_EQ(image.size(), 192u + 312 + 312 + 300);
    const Damage& d = GetParam();
    if (d.width == 0) {
        image.resize(d.offset);
    } else {
        // Writes the lowest byte first: 5000 is 0x1388 and goes in as 88 13 00 00.
        for (int i = 0; i < d.width; ++i) image[d.offset + size_t(i)] = char((d.value >> (8 * i)) & 0xFF);
    }
    // Drops whatever came up while the good image was built, so the single message expected below
    // belongs to the load.
    g_Boxes.clear();
    EXPECT_FALSE(CScriptData::Instance().LoadImage(Bytes(image), image.size())) << d.what;
    EXPECT_FALSE(CScriptData::Instance().HasImage());
    ASSERT_EQ(g_Boxes.size(), 1u);
    EXPECT_EQ(g_Boxes[0], "Error|quest_script.bindump has incompatible version.");
}

// Some of these values are plausible on their own. The postopen offset should be 312 + 312 = 624,
// and 700 still lies inside the block of 924 bytes, so a mere range check would let it through.
// Likewise a child count of 2 is wrong just because the sequence holds one leaf.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImage,
    ::testing::Values(Damage{"magic", 3, 2, 1}, Damage{"truncated", 700, 0, 0}, Damage{"level size past end", 108, 5000, 4},
                      Damage{"level block count", 104, 2, 4}, Damage{"list end", 112 + 40, 100, 4},
                      Damage{"or end", 112 + 76, 900, 4}, Damage{"block size", 200, 90000, 4},
                      Damage{"postopen offset", 192 + 310, 700, 2}, Damage{"command kind", 504 + 4, 3, 4},
                      Damage{"child count", 504 + 8, 2, 4}, Damage{"leaf argument count", 516 + 104, 5, 4},
                      Damage{"name length", 516 + 8, 200, 2}, Damage{"name capacity", 516 + 10, 12, 2},
                      Damage{"scene count", 100, 7, 4}, Damage{"negative list count", 112 + 28, 0xFFFFFFFF, 4}));

// Compiles the source document again and compares byte for byte with the staged image. A change to
// quest.xml or to the compiler therefore fails here until the pack is staged again.
TEST_F(ScriptImage, TheStagedPackShipsTheCompiledDemoScriptImage) {
    std::ifstream xml(KW_SOURCE_DIR "/data/pack/properties/quest.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(text));
    std::string compiled;
    ASSERT_TRUE(CompileScriptDocument(doc, compiled));
    EXPECT_TRUE(g_Boxes.empty());
    std::ifstream in(KW_BIN_DIR "/../pack_source/properties/quest_script.bindump", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shipped, compiled);
    ASSERT_TRUE(CScriptData::Instance().LoadImage(Bytes(shipped), shipped.size()));
    // The id is read from the shipped image itself, so the check needs no fixed level name.
    EXPECT_NE(CScriptData::Instance().FindLevel(LevelRecordView{Bytes(shipped) + 4}.Id()), nullptr);
    CScriptData::Instance().Release();
}

}  // namespace
