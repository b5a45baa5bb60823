// The quest data image: golden sizes and offsets of compiled records, the
// compiler's handling of bad documents, the validating pass over loaded
// images (a table of damaged images), the dump round trip and the demo data.

#include "quest/QuestData.h"
#include "quest/QuestRecords.h"
#include "QuestTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <iterator>

using namespace qe::test;

namespace {

// Compiles small quest documents from text, then checks the resulting bytes at fixed offsets, so
// an accidental change to a record layout shows up as a wrong number. Later tests take a good
// image, damage one field in it and expect both the validator and the loader to refuse it. The
// last group loads, looks up, dumps and reloads whole images and compares them byte for byte.
// Offsets build on one another: 4 bytes of magic, a level head of 104, a scene head of 144, so the
// first object of a one-scene image starts at 252.
const char* kAbc = "<image id=\"pic\" guid=\"P1\" hint=\"abc\" image_id=\"obj_coin\" offset=\"10 20\" size=\"64 64\"/>";

// The total is 4 (magic) + 104 (level head) + 144 (scene head) + 216 (object head) + 4 (hint
// block) + 128 (image part) = 600. The sizes stored in the records count their own head and
// everything nested in them: the scene holds 144 + 348 = 492 bytes, the level 104 + 492 = 596.
TEST(QuestImageLayout, OneImageWithAThreeCharacterHintIsSixHundredBytes) {
    bool ok = false;
    std::string image = Compile(OneScene(kAbc), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(image.size(), 600u);
    EXPECT_EQ(U32At(image, 0), qe::kQuestMagic);
    EXPECT_EQ(U32At(image, 4 + 96), 1u);     // scene count
    EXPECT_EQ(U32At(image, 4 + 100), 596u);  // level size
    EXPECT_EQ(U32At(image, 108 + 132), 1u);  // object count
    EXPECT_EQ(U32At(image, 108 + 136), 492u);
    EXPECT_EQ(U16At(image, 252 + 208), 4);  // hint block
    EXPECT_EQ(U16At(image, 252 + 210), qe::record::kImage);
    // The hint text follows the 216-byte object head directly (252 + 216 = 468) and pushes the
    // image part to 472, so a reader must add the hint block's length before it looks at the part.
    EXPECT_EQ(image.substr(468, 4), std::string("abc\0", 4));
    EXPECT_EQ(image.substr(472 + 8, 8), "obj_coin");
    // Names are stored with their hash computed, and zero after the text.
    EXPECT_EQ(U16At(image, 4 + 4), kw::core::CFixedString("L").ComputedHash());
    EXPECT_EQ(U16At(image, 472 + 4), kw::core::CFixedString("obj_coin").ComputedHash());
    // The 88-byte text field holds 8 letters here, so 80 zero bytes must follow. Stray bytes in
    // that tail would break the byte-for-byte comparisons further down.
    EXPECT_EQ(image.substr(472 + 8 + 8, 88 - 8), std::string(80, '\0'));
    // Guids sit at offsets of 4 mod 8: read field by field, never cast.
    EXPECT_EQ((108 + 96) % 8, 4u);
    EXPECT_EQ((252 + 200) % 8, 4u);
    EXPECT_TRUE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

struct HintCase {
    std::string hint;
    size_t block;
};
// The hint block is the text length rounded down to a multiple of 4, plus 4. This leaves room for
// at least one terminating zero: 3 letters take 4 bytes, but 4 letters already take 8. An empty
// hint takes no block at all.
class HintBlock : public ::testing::TestWithParam<HintCase> {};

TEST_P(HintBlock, IsTheTextRoundedDownToFourPlusFour) {
    std::string obj = "<image id=\"pic\" hint=\"" + GetParam().hint + "\" image_id=\"x\"/>";
    std::string image = Compile(OneScene(obj));
    EXPECT_EQ(U16At(image, 252 + 208), GetParam().block);
    // 596 is the size of the same one-image document without a hint.
    EXPECT_EQ(image.size(), 596u + GetParam().block);
    if (GetParam().block) {
        // The byte right after the text must be zero. It is not checked for an empty hint, because
        // there the part begins at once and the byte belongs to it.
        EXPECT_EQ(image[252 + 216 + GetParam().hint.size()], '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, HintBlock,
                         ::testing::Values(HintCase{"", 0}, HintCase{"a", 4}, HintCase{"abc", 4}, HintCase{"abcd", 8},
                                           HintCase{"abcdefg", 8}, HintCase{"abcdefgh", 12}));

// The sizes in the trailing remarks are object head plus part. An area part is 24 bytes and 8 for
// each point, so three points give 216 + 24 + 24 = 264. A group part is 8 bytes followed by
// complete child objects, here one image of 344.
TEST(QuestImageLayout, EveryObjectKindHasItsPartSize) {
    std::string objects =
        "<image id=\"i\" image_id=\"a\"/>"                                            // 216 + 128
        "<clip id=\"c\" clip_id=\"b\"/>"                                               // 216 + 128
        "<video id=\"v\" video_id=\"c\" alpha_video_id=\"d\"/>"                        // 216 + 228
        "<area id=\"a\"><point offset=\"0 0\"/><point offset=\"1 0\"/><point offset=\"1 1\"/></area>"  // 216+24+24
        "<group id=\"g\"><image id=\"gi\" image_id=\"a\"/></group>";                   // 216 + 8 + 344
    bool ok = false;
    std::string image = Compile(OneScene(objects), &ok);
    EXPECT_TRUE(ok);
    size_t objectsSize = 344 + 344 + 444 + 264 + 568;
    ASSERT_EQ(image.size(), 4 + 104 + 144 + objectsSize);
    EXPECT_EQ(U32At(image, 108 + 132), 5u);
    // Walks the objects as a reader would, from one head to the next by size. One wrong size would
    // make the following type checks read from the middle of a record.
    size_t at = 252;
    const uint16_t types[] = {3, 4, 5, 2, 1};
    const size_t sizes[] = {344, 344, 444, 264, 568};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(U16At(image, at + 210), types[i]) << i;
        at += sizes[i];
    }
    size_t group = 252 + 344 + 344 + 444 + 264;
    // The group's stored size counts its own 8 bytes and its children, but not the 216-byte object
    // head before it.
    EXPECT_EQ(U32At(image, group + 216), 8u + 344u);
    EXPECT_EQ(U32At(image, group + 220), 1u);
}

TEST(QuestImageLayout, ClipAndVideoAnimationFlagDefaultsAndColours) {
    std::string objects =
        "<clip id=\"c\" clip_id=\"b\"/>"
        "<video id=\"v\" video_id=\"c\"/>"
        "<video id=\"w\" video_id=\"c\" animation_flags=\"2\" color=\"#255 255 255 255\"/>";
    std::string image = Compile(OneScene(objects));
    // Each variable points at a part, past the 216-byte object head. No object here has a hint, so
    // no hint block has to be added.
    size_t clip = 252 + 216, video = 252 + 344 + 216, looped = 252 + 344 + 444 + 216;
    EXPECT_EQ(uint8_t(image[clip + 125]), 1);  // playing unless told
    EXPECT_EQ(uint8_t(image[video + 216]), 0);
    EXPECT_EQ(uint8_t(image[video + 217]), 0);
    EXPECT_EQ(uint8_t(image[looped + 216]), 0);
    // The attribute value 2 must end up in the second flag byte and leave the first one at 0; the
    // video without the attribute has both at 0.
    EXPECT_NE(uint8_t(image[looped + 217]), 0);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(U16At(image, clip + 96 + 2 * size_t(ch)), 0) << "no colour is transparent";
        EXPECT_EQ(U16At(image, looped + 192 + 2 * size_t(ch)), 255);
    }
}

// Children of a group inside the level count as scenes whatever their element name is, while an
// unknown element directly under the level does not. So a, b and c give three scene heads, and x
// adds nothing.
TEST(QuestImageLayout, ScenesOfTheGroupFormCountLikeDirectOnes) {
    std::string xml =
        "<q><Structure><level id=\"L\"><scene id=\"a\" guid=\"A\"/><group><scene id=\"b\" guid=\"B\"/>"
        "<anything id=\"c\" guid=\"C\"/></group><other id=\"x\"/></level></Structure></q>";
    std::string image = Compile(xml);
    EXPECT_EQ(U32At(image, 4 + 96), 3u);
    EXPECT_EQ(image.size(), 4u + 104 + 3 * 144);
}

// A scene without any content element and one whose content holds no known object both compile to
// a bare 144-byte head with a count of 0, and neither is an error. The size field still says 144,
// which is how the second scene is found at 108 + 144 = 252.
TEST(QuestImageLayout, ScenesWithoutContentOrObjectsCompileEmpty) {
    std::string xml =
        "<q><Structure><level id=\"L\"><scene id=\"a\" guid=\"A\"/><scene id=\"b\" guid=\"B\"/></level></Structure>"
        "<scene_content guid=\"B\"><nothing/></scene_content></q>";
    bool ok = false;
    std::string image = Compile(xml, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(image.size(), 4u + 104 + 2 * 144);
    EXPECT_EQ(U32At(image, 108 + 132), 0u);
    EXPECT_EQ(U32At(image, 108 + 136), 144u);
    EXPECT_EQ(U32At(image, 252 + 136), 144u);
}

TEST(QuestCompiler, AnUnknownObjectElementIsReportedAndLeftOut) {
    LogCapture log("quest_unknown_element");
    bool ok = true;
    std::string image = Compile(OneScene("<sprite id=\"bad\"/>" + std::string(kAbc)), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Has("unknown object element <sprite"));
    // The result has the size of the good object alone: the bad element leaves no bytes behind and
    // is not in the object count, so the image stays valid although the compile reports failure.
    EXPECT_EQ(image.size(), 600u);
    EXPECT_EQ(U32At(image, 108 + 132), 1u);
    EXPECT_EQ(U16At(image, 252 + 210), qe::record::kImage);
    EXPECT_TRUE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

// The point count and the points must agree, since the next object is found from the count. The
// label between the points is skipped by both: the count is 3 and the area takes 216 + 24 + 3 * 8
// = 264 bytes.
TEST(QuestCompiler, AnAreaWritesPointsOnlyForPointChildren) {
    std::string area =
        "<area id=\"a\"><point offset=\"1 2\"/><label offset=\"9 9\"/><point offset=\"3 4\"/><point offset=\"5 6\"/></area>" +
        std::string(kAbc);
    std::string image = Compile(OneScene(area));
    EXPECT_EQ(U32At(image, 252 + 216 + 20), 3u);
    EXPECT_EQ(image.size(), 600u + 216 + 24 + 24);
    EXPECT_TRUE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    // The object after the area is where the walk expects it.
    EXPECT_EQ(U16At(image, 252 + 264 + 210), qe::record::kImage);
}

// 70000 letters would need a block of 70004 bytes, over the 65535 a 16-bit field can hold. The
// hint is dropped instead of being stored with a wrapped length, which would shift the records
// behind it.
TEST(QuestCompiler, AHintTooLongForItsSixteenBitLengthIsReported) {
    LogCapture log("quest_long_hint");
    bool ok = true;
    std::string obj = "<image id=\"pic\" hint=\"" + std::string(70000, 'h') + "\" image_id=\"x\"/>";
    std::string image = Compile(OneScene(obj), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Has("does not fit its 16-bit length"));
    EXPECT_EQ(U16At(image, 252 + 208), 0);
    EXPECT_EQ(image.size(), 596u);
    EXPECT_TRUE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
}

// The text "2x" starts with a digit but is refused as a whole, so it reads as 0 and not as 2. Both
// reports name the element and its id, and compiling goes on after the first.
TEST(QuestCompiler, MalformedFlagsAreReportedAndReadAsZero) {
    LogCapture log("quest_bad_flags");
    bool ok = true;
    std::string image =
        Compile(OneScene("<image id=\"pic\" object_flags=\"2x\" image_id=\"x\"/>", "flags=\"main\""), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Has("'flags' of <scene id=\"S\"> is not a number"));
    EXPECT_TRUE(log.Has("'object_flags' of <image id=\"pic\"> is not a number"));
    EXPECT_EQ(U32At(image, 108 + 104), 0u);
    EXPECT_EQ(U32At(image, 252 + 192), 0u);
}

TEST(QuestCompiler, PointsAreReadTheSameUnderACommaDecimalLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the pointer
    // refers to.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    std::string image = Compile(OneScene("<image id=\"p\" image_id=\"x\" offset=\"1.5 2.25\" angle=\"0.5\"/>"));
    // Restored before the checks, so that a failing one cannot leave the comma locale set for
    // later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    kw::core::CByteReader r(image.data(), image.size());
    r.Seek(252 + 216 + 104);
    EXPECT_EQ(r.ReadF32(), 1.5f);
    EXPECT_EQ(r.ReadF32(), 2.25f);
}

// The result is the number of values read, and the slots that got none are set to 0. That is why
// v[1] is 0 after "7", although the call before had left -2.25 there. An infinite value still
// counts as read, so "inf 3" gives 2.
TEST(QuestCompiler, FloatFieldsParseTheCFormatWithoutTheLocale) {
    float v[2];
    EXPECT_EQ(qe::ParseFloats("1.5 -2.25", v, 2), 2);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -2.25f);
    EXPECT_EQ(qe::ParseFloats("7", v, 2), 1);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(qe::ParseFloats("nonsense", v, 2), 0);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(qe::ParseFloats("inf 3", v, 2), 2);
    EXPECT_EQ(v[0], 0.0f) << "a non-finite number is read as 0";
}

// ------------------------------------------------------------ validation

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

class DamagedImage : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImage, IsRefusedWithTheCorruptedMessage) {
    std::string image = Compile(OneScene(std::string(kAbc) + "<group id=\"g\"><area id=\"a\"><point offset=\"1 1\"/></area></group>"));
    // The image must be good before it is damaged, otherwise a refusal would prove nothing about
    // the change.
    ASSERT_TRUE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    // A case moves a field just past what fits. The image is 1072 bytes and its level starts at 4,
    // so the right level size is 1068; writing 1072 there reaches 4 bytes beyond the end.
    GetParam().apply(image);
    std::string why;
    EXPECT_FALSE(qe::ValidateQuestImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &why))
        << GetParam().what;
    EXPECT_FALSE(why.empty());

    // A log of its own: the cases run side by side as separate processes.
    std::string name = GetParam().what;
    // Turns the label into a plain name: "level size 0" becomes "level_size_0". The cast is needed
    // because isalnum is undefined for negative char values.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    LogCapture log("quest_damaged_" + name);
    qe::CQuestData data;
    EXPECT_FALSE(data.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    // A refused image leaves the object empty, and asking for a level then gives an empty view.
    EXPECT_EQ(data.GetLevelCount(), 0);
    EXPECT_EQ(data.GetLevel(0).image, nullptr);
    EXPECT_TRUE(log.Has("quest.bindump is corrupted or has incompatible version.Supported version 2"));
}

// Offsets: level 4, scene 108, image object 252 (hint at 468, part at 472),
// group object 600 (part at 816), area object 824 (part at 1040).
INSTANTIATE_TEST_SUITE_P(
    Mutations, DamagedImage,
    ::testing::Values(
        Damage{"level size 0", [](std::string& s) { PutU32(s, 4 + 100, 0); }},
        Damage{"level size past the end", [](std::string& s) { PutU32(s, 4 + 100, uint32_t(s.size())); }},
        Damage{"level size below its head", [](std::string& s) { PutU32(s, 4 + 100, 50); }},
        Damage{"scene count too high", [](std::string& s) { PutU32(s, 4 + 96, 2); }},
        Damage{"scene count negative", [](std::string& s) { PutU32(s, 4 + 96, 0xFFFFFFFFu); }},
        Damage{"scene size 0", [](std::string& s) { PutU32(s, 108 + 136, 0); }},
        Damage{"scene size past its level", [](std::string& s) { PutU32(s, 108 + 136, 5000); }},
        Damage{"object count too high", [](std::string& s) { PutU32(s, 108 + 132, 3); }},
        Damage{"object count too low", [](std::string& s) { PutU32(s, 108 + 132, 1); }},
        Damage{"record type 0", [](std::string& s) { PutU16(s, 252 + 210, 0); }},
        Damage{"record type 6", [](std::string& s) { PutU16(s, 252 + 210, 6); }},
        Damage{"hint past the scene", [](std::string& s) { PutU16(s, 252 + 208, 0xFFFC); }},
        Damage{"hint length not a multiple of 4", [](std::string& s) { PutU16(s, 252 + 208, 3); }},
        Damage{"hint without terminator", [](std::string& s) { s[471] = 'x'; }},
        Damage{"group size 0", [](std::string& s) { PutU32(s, 816, 0); }},
        Damage{"group child count too high", [](std::string& s) { PutU32(s, 820, 2); }},
        Damage{"area point count too high", [](std::string& s) { PutU32(s, 1040 + 20, 1000); }},
        Damage{"name length over 87", [](std::string& s) { PutU16(s, 108, 88); }},
        Damage{"name capacity not 88", [](std::string& s) { PutU16(s, 252 + 96 + 2, 24); }},
        Damage{"truncated by one byte", [](std::string& s) { s.pop_back(); }},
        Damage{"shorter than the magic", [](std::string& s) { s.resize(3); }},
        Damage{"empty", [](std::string& s) { s.clear(); }},
        Damage{"old magic", [](std::string& s) { PutU32(s, 0, 0x01545351); }}));

// The message reports the version found in the image beside the supported one, so an outdated
// image can be told from a damaged one.
TEST(QuestData, TheOldMagicShowsBothVersions) {
    std::string image = Compile(OneScene(kAbc));
    PutU32(image, 0, 0x01545351);
    LogCapture log("quest_old_magic");
    qe::CQuestData data;
    EXPECT_FALSE(data.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    EXPECT_TRUE(log.Has("Supported version 2, version in bindump 1."));
}

TEST(QuestData, LevelsAreFoundByIndexAndName) {
    std::string xml = "<q><Structure><level id=\"one\"/><level id=\"two\"><scene id=\"s\" guid=\"A\"/></level></Structure></q>";
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlText(xml));
    EXPECT_EQ(data.GetLevelCount(), 2);
    // A level without scenes is just its 104-byte head, so the second level starts at 4 + 104 =
    // 108.
    EXPECT_EQ(data.GetLevel(1).offset, 4u + 104);
    EXPECT_FALSE(data.GetLevel(2));
    EXPECT_FALSE(data.GetLevel(-1));
    EXPECT_EQ(data.FindLevel("two").offset, 108u);
    EXPECT_FALSE(data.FindLevel("three"));
    // A mere prefix of a name does not match.
    EXPECT_FALSE(data.FindLevel("tw"));
    EXPECT_EQ(data.CreateQuestWorld("three", nullptr, nullptr), nullptr);

    qe::CQuestData none;
    ASSERT_TRUE(none.CompileXmlText("<q/>"));
    // A document without levels is still a valid image, made of the magic alone.
    EXPECT_EQ(none.GetSize(), 4u);
    EXPECT_EQ(none.GetLevelCount(), 0);
}

// A stored hash of 0 must not stop a lookup, and the lookup must not fill it in either. The bytes
// are compared before and after, so a hash cached into the record would show.
TEST(QuestData, NameLookupsNeverWriteIntoTheImage) {
    std::string image = Compile("<q><Structure><level id=\"one\"/><level id=\"two\"/></Structure></q>");
    // Stored hashes of 0 (not computed), as another compiler may leave them.
    PutU16(image, 4 + 4, 0);
    PutU16(image, 108 + 4, 0);
    qe::CQuestData data;
    ASSERT_TRUE(data.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    std::string before(reinterpret_cast<const char*>(data.GetImage()), data.GetSize());
    EXPECT_TRUE(data.FindLevel("two"));
    EXPECT_TRUE(data.FindLevel("one"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetImage()), data.GetSize()), before);
}

TEST(QuestData, CompileDumpReloadGivesTheSameBytes) {
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
    std::string path = TestFolder() + "/quest_dump.bindump";
    ASSERT_TRUE(data.DumpTo(path.c_str()));
    // Opened as binary, since text mode may translate line ends on some platforms and change the
    // bytes.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(data.GetImage()), data.GetSize()));

    qe::CQuestData again;
    ASSERT_TRUE(again.LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_FALSE(again.IsCompiled());
    EXPECT_FALSE(again.DumpTo(path.c_str())) << "only a compiled image is dumped";

    // A second compile in a fresh object must match the dumped file, which uninitialised padding
    // or an unstable order of records would prevent.
    qe::CQuestData twice;
    ASSERT_TRUE(twice.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(twice.GetImage()), twice.GetSize()), bytes)
        << "compiling is byte-identical run to run";
}

TEST(QuestData, TheDemoDocumentCompilesWithoutReports) {
    LogCapture log("quest_demo_compile");
    qe::CQuestData data;
    EXPECT_TRUE(data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml")) << log.Text();
    EXPECT_EQ(data.GetLevelCount(), 1);
    EXPECT_EQ(data.GetLevel(0).I32(qe::level::kSceneCount), 28);
}

// Compiles the source document again and compares it with the staged image. It fails when either
// the document or the compiler has changed and the staged image was not rebuilt.
TEST(QuestData, TheStagedPackShipsTheCompiledDemoImage) {
    std::ifstream in(KW_BIN_DIR "/../pack_source/properties/quest.bindump", std::ios::binary);
    // A file that cannot be opened is caught here; otherwise it would read as empty and look like
    // a difference in content.
    ASSERT_TRUE(in.good());
    std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlFile(KW_SOURCE_DIR "/data/pack/properties/quest.xml"));
    EXPECT_EQ(shipped, std::string(reinterpret_cast<const char*>(data.GetImage()), data.GetSize()));
}

}  // namespace
