/*
 * Feeds sound declarations to the loader through an in-memory file source, as XML text or as a
 * binary image (the bindump), and compares the records that come out. XML is turned into an image
 * too: an 8-byte header followed by 352 bytes per record. A bindump that passes CheckImage is used
 * in place of the XML; a damaged one is refused and the XML is read. The first tests cover limits,
 * defaults, groups and ids in the XML, the later ones the choice between the two sources and the
 * round trip from one to the other.
 */
#include "sound/SoundDeclarations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "core/ByteReader.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;

namespace {

class DeclarationsTest : public ::testing::Test {
protected:
    void SetUp() override { SetSoundFileSource(&m_Files); }
    // The source is a member of the fixture and dies with it, so the global pointer to it has to
    // be cleared first.
    void TearDown() override { SetSoundFileSource(nullptr); }

    // Wraps the body in the root element, so a test writes just the sounds and groups. The body
    // may be empty, which gives a valid document without sounds.
    void AddXml(const std::string& body) {
        std::string text = "<?xml version=\"1.0\"?>\n<sounds>\n" + body + "</sounds>\n";
        m_Files.Add(CSoundDeclarations::kXmlPath, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A failed read is reported but does not end the test, so the caller may go on with a default
    // record. Tests therefore assert the count first where a missing record would confuse.
    static SoundDeclaration Record(const CSoundDeclarations& d, uint32_t i) {
        SoundDeclaration r;
        EXPECT_TRUE(d.GetRecord(i, r));
        return r;
    }

    CMemorySoundFiles m_Files;
};

// The values differ from the defaults and from each other, so a field that is skipped or swapped
// with another shows up. The file path comes out in lower case with forward slashes.
TEST_F(DeclarationsTest, XmlFieldsReachTheRecords) {
    AddXml(R"(<sound id="click" file="Sounds\UI\Click.OGG" group_template="sound" balance="-0.5" volume="80"
                  priority="3" repeat="2" max_concurrent_sound_play="4" concurrent_sound_play_delay="150.5" speed="1.5"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    EXPECT_TRUE(d.IsBuiltFromXml());
    ASSERT_EQ(d.GetCount(), 1u);
    SoundDeclaration r = Record(d, 0);
    EXPECT_STREQ(r.id.c_str(), "click");
    EXPECT_STREQ(r.file.c_str(), "sounds/ui/click.ogg");
    EXPECT_STREQ(r.groupTemplate.c_str(), "sound");
    EXPECT_FLOAT_EQ(r.balance, -0.5f);
    EXPECT_FLOAT_EQ(r.volume, 80.0f);
    EXPECT_EQ(r.priority, 3);
    EXPECT_EQ(r.repeat, 2);
    EXPECT_EQ(r.maxConcurrent, 4);
    EXPECT_FLOAT_EQ(r.delay, 150.5f);
    EXPECT_FLOAT_EQ(r.speed, 1.5f);
    EXPECT_EQ(r.groupFlags, 0u);
}

TEST_F(DeclarationsTest, OutOfRangeIntegersSaturateInsteadOfWrapping) {
    // The two exact limits have to pass unchanged, while anything beyond them stops at the limit.
    // The last case shows that leading space and a plus sign are accepted and that text after the
    // digits is ignored.
    const std::pair<const char*, int32_t> cases[] = {
        {"99999999999", INT32_MAX},   // atoi: 1215752191
        {"-99999999999", INT32_MIN},  // atoi: -1215752191
        {"4294967297", INT32_MAX},    // atoi: 1
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {" +7 loops", 7},
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string v = cases[i].first;
        // The same text goes into all three integer attributes, so each of them is held to the
        // same rule. The records keep the parsed number as it is: a repeat of INT32_MIN is not
        // raised to -1 here.
        body += "<sound id=\"s" + std::to_string(i) + "\" file=\"s.ogg\" priority=\"" + v + "\" repeat=\"" + v +
                "\" max_concurrent_sound_play=\"" + v + "\"/>\n";
    }
    AddXml(body);
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SoundDeclaration r = Record(d, uint32_t(i));
        ASSERT_EQ(std::string(r.id.c_str()), "s" + std::to_string(i));
        EXPECT_EQ(r.priority, cases[i].second) << cases[i].first;
        EXPECT_EQ(r.repeat, cases[i].second) << cases[i].first;
        EXPECT_EQ(r.maxConcurrent, cases[i].second) << cases[i].first;
    }
}

TEST_F(DeclarationsTest, OverLongIdDropsItsDeclarationInsteadOfCuttingIt) {
    // 87 characters is the longest id that fits. Cut to that length, the first id (87 plus an x)
    // would equal the second and give two records with one id. The third puts the file before the
    // id, so the declaration is dropped after some of its attributes have been read.
    const std::string longest(87, 'k');
    AddXml("<sound_group flags=\"load_on_demand\">\n"
           "<sound id=\"" + longest + "x\" file=\"long.ogg\" volume=\"5\" flags=\"x\"/>\n"
           "<sound id=\"" + longest + "\" file=\"fits.ogg\"/>\n"
           "<sound file=\"first.ogg\" id=\"" + std::string(300, 'z') + "\" repeat=\"4\"/>\n"
           "</sound_group>\n<sound id=\"after\" file=\"after.ogg\"/>\n");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), 2u);
    SoundDeclaration fits = Record(d, 0);
    EXPECT_EQ(std::string(fits.id.c_str()), longest);
    EXPECT_STREQ(fits.file.c_str(), "fits.ogg");
    EXPECT_FLOAT_EQ(fits.volume, 100.0f);  // nothing of the dropped one leaks in
    EXPECT_EQ(fits.groupFlags, 1u);
    SoundDeclaration after = Record(d, 1);
    EXPECT_STREQ(after.id.c_str(), "after");
    // The dropped declaration before this one had repeat 4, so a 1 here shows that its values were
    // cleared.
    EXPECT_EQ(after.repeat, 1);
    EXPECT_EQ(after.groupFlags, 0u);
}

TEST_F(DeclarationsTest, NumbersThatAreNotFiniteTakeTheSoundDefaults) {
    AddXml(R"(<sound id="a" file="a.ogg" balance="nan" volume="-inf" concurrent_sound_play_delay="inf" speed="NAN"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), 1u);
    // Compares with a default-constructed record instead of literals, so the test follows the
    // struct. A NaN that got through would fail as well, since NaN equals nothing.
    const SoundDeclaration r = Record(d, 0), defaults;
    EXPECT_EQ(r.balance, defaults.balance);
    EXPECT_EQ(r.volume, defaults.volume);
    EXPECT_EQ(r.delay, defaults.delay);
    EXPECT_EQ(r.speed, defaults.speed);
}

// Pins the defaults as literal numbers, so a changed default in the struct is noticed here.
TEST_F(DeclarationsTest, OmittedNumbersTakeTheSoundDefaults) {
    AddXml(R"(<sound id="a" file="a.ogg"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    SoundDeclaration r = Record(d, 0);
    EXPECT_FLOAT_EQ(r.balance, 0.0f);
    EXPECT_FLOAT_EQ(r.volume, 100.0f);
    EXPECT_EQ(r.priority, 0);
    EXPECT_EQ(r.repeat, 1);
    EXPECT_EQ(r.maxConcurrent, -1);
    EXPECT_FLOAT_EQ(r.delay, -1.0f);
    EXPECT_FLOAT_EQ(r.speed, 1.0f);
    EXPECT_STREQ(r.groupTemplate.c_str(), "");
}

// The word is found among others in the flags list. A nested group without flags hides the outer
// one instead of inheriting from it, and closing it brings the outer flags back: inner gets 0,
// after gets 1. The flags attribute of a sound itself has no effect.
TEST_F(DeclarationsTest, LoadOnDemandFlagsComeFromTheInnermostGroupOnly) {
    AddXml(R"(<sound id="outside" file="a.ogg"/>
<sound_group flags="streaming load_on_demand">
  <sound id="inside" file="b.ogg" flags="nothing"/>
  <sound_group>
    <sound id="inner" file="c.ogg"/>
  </sound_group>
  <sound id="after" file="d.ogg"/>
</sound_group>
<sound_group flags="preload"><sound id="other" file="e.ogg"/></sound_group>
)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), 5u);
    struct {
        const char* id;
        uint32_t flags;
    } expected[] = {{"outside", 0}, {"inside", 1}, {"inner", 0}, {"after", 1}, {"other", 0}};
    for (uint32_t i = 0; i < 5; ++i) {
        SoundDeclaration r = Record(d, i);
        EXPECT_STREQ(r.id.c_str(), expected[i].id);
        EXPECT_EQ(r.groupFlags, expected[i].flags) << expected[i].id;
    }
}

// The loader neither merges nor refuses equal ids, so whoever looks records up by id has to decide
// which one counts.
TEST_F(DeclarationsTest, DuplicateIdsGiveTwoRecordsInDocumentOrder) {
    AddXml(R"(<sound id="x" file="1.ogg"/><sound id="x" file="2.ogg"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), 2u);
    EXPECT_STREQ(Record(d, 1).file.c_str(), "2.ogg");
}

// The eight bytes are the four letters and a 32-bit count of 0. A file without sounds is a
// successful load, unlike having no file at all, which fails and leaves a null image.
TEST_F(DeclarationsTest, NoSoundGivesAnEightByteImageStartingWithSnds) {
    AddXml("");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    EXPECT_EQ(d.GetSize(), 8u);
    EXPECT_EQ(std::memcmp(d.GetImage(), "SNDS", 4), 0);
    EXPECT_EQ(d.GetCount(), 0u);
}

TEST_F(DeclarationsTest, NeitherFileFailsTheLoad) {
    CSoundDeclarations d;
    EXPECT_FALSE(d.Load());
    EXPECT_EQ(d.GetImage(), nullptr);
    EXPECT_EQ(d.GetCount(), 0u);
}

TEST_F(DeclarationsTest, SoundBindumpIsUsedInPlaceOfTheXml) {
    SoundDeclaration a;
    a.id.Assign("from_bindump");
    a.file.Assign("x.ogg");
    a.volume = 42;
    // Both sources are present and name different ids, so the id of the single record tells which
    // one was read.
    m_Files.Add(CSoundDeclarations::kBindumpPath, CSoundDeclarations::BuildImage({a}));
    AddXml(R"(<sound id="from_xml" file="y.ogg"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    EXPECT_FALSE(d.IsBuiltFromXml());
    ASSERT_EQ(d.GetCount(), 1u);
    SoundDeclaration r = Record(d, 0);
    EXPECT_STREQ(r.id.c_str(), "from_bindump");
    EXPECT_FLOAT_EQ(r.volume, 42.0f);
    EXPECT_FALSE(d.WriteBindump());  // only an image built from XML is written
}

// One way to spoil a valid image. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores; the lambdas capture nothing, which lets them convert
// to the plain function pointer.
struct DamageCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
};

class DamagedBindumpTest : public DeclarationsTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBindumpTest, IsRefusedAndTheXmlIsUsed) {
    SoundDeclaration a;
    a.id.Assign("from_bindump");
    a.file.Assign("x.ogg");
    // Two records give 8 + 2 * 352 = 712 bytes, so a case can damage the second record and show
    // that the check goes past the first.
    auto image = CSoundDeclarations::BuildImage({a, a});
    GetParam().damage(image);
    // Asks the check directly as well, so the fallback below is tied to the damage and not to some
    // other reason for ignoring the bindump.
    EXPECT_FALSE(CSoundDeclarations::CheckImage(image.data(), static_cast<uint32_t>(image.size())).empty());
    m_Files.Add(CSoundDeclarations::kBindumpPath, image);
    AddXml(R"(<sound id="from_xml" file="y.ogg"/>)");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    EXPECT_TRUE(d.IsBuiltFromXml());
    ASSERT_EQ(d.GetCount(), 1u);
    EXPECT_STREQ(Record(d, 0).id.c_str(), "from_xml");
}

// Writes the low byte first, the byte order of the image. The vector must already reach past the
// last byte written.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Offsets are 8 for the header plus 352 for each record before; within a record the file starts at
// 0, the id at 128, the group at 224, the volume at 324 and the speed at 348. A text field starts
// with a 16-bit length, then its 16-bit capacity. A count of 0x80000000 times 352 is a multiple of
// 2^32, so a size computed in 32 bits would wrap to just the header. An id length of 88 equals the
// capacity and is already one too many.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedBindumpTest,
    ::testing::Values(DamageCase{"WrongMagic", [](auto& b) { b[0] = 'X'; }},
                      DamageCase{"TruncatedRecord", [](auto& b) { b.resize(b.size() - 10); }},
                      DamageCase{"CountTooLarge", [](auto& b) { PutU32(b, 4, 1000000); }},
                      DamageCase{"CountOverflowsSize", [](auto& b) { PutU32(b, 4, 0x80000000u); }},
                      DamageCase{"ExtraBytes", [](auto& b) { b.push_back(0); }},
                      DamageCase{"HeaderOnlyHalf", [](auto& b) { b.resize(6); }},
                      DamageCase{"FileLengthPastCapacity", [](auto& b) { PutU16(b, 8, 500); }},
                      DamageCase{"IdLengthAtCapacity", [](auto& b) { PutU16(b, 8 + 352 + 128, 88); }},
                      DamageCase{"GroupWrongCapacity", [](auto& b) { PutU16(b, 8 + 224 + 2, 90); }},
                      // Not-a-number volume and infinite speed reached the voice's int gain.
                      DamageCase{"VolumeNotANumber", [](auto& b) { PutU32(b, 8 + 352 + 324, 0x7FC00000u); }},
                      DamageCase{"SpeedInfinite", [](auto& b) { PutU32(b, 8 + 348, 0x7F800000u); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeclarationsTest, BuiltImageRoundTripsThroughTheBindumpReader) {
    AddXml(R"(<sound id="a" file="A.ogg" volume="10" group_template="music"/><sound id="b" file="b.ogg" repeat="-1"/>)");
    CSoundDeclarations fromXml;
    ASSERT_TRUE(fromXml.Load());
    // The image is taken while only the XML is present. Once it is added as the bindump, the
    // second load prefers it although the XML is still there.
    std::vector<uint8_t> image(fromXml.GetImage(), fromXml.GetImage() + fromXml.GetSize());
    EXPECT_EQ(image.size(), 8u + 2 * 352);
    EXPECT_TRUE(CSoundDeclarations::CheckImage(image.data(), static_cast<uint32_t>(image.size())).empty());
    m_Files.Add(CSoundDeclarations::kBindumpPath, image);
    CSoundDeclarations fromBindump;
    ASSERT_TRUE(fromBindump.Load());
    EXPECT_FALSE(fromBindump.IsBuiltFromXml());
    SoundDeclaration b = Record(fromBindump, 1);
    EXPECT_EQ(b.repeat, -1);
    EXPECT_STREQ(Record(fromBindump, 0).groupTemplate.c_str(), "music");
    // The hash kept with the id has to match a freshly computed one after the trip through the
    // image, or lookups by hash would miss the record.
    EXPECT_EQ(Record(fromBindump, 0).id.GetCachedHash(), kw::core::CFixedString("a").ComputedHash());
}

// The same 3000 characters meet two rules: a file name is shortened to 119 characters, while an id
// that does not fit costs the whole declaration.
TEST_F(DeclarationsTest, OverlongAttributeIsCutToTheWorkingBuffer) {
    std::string longText(3000, 'q');
    AddXml("<sound id=\"a\" file=\"" + longText + "\"/><sound id=\"" + longText + "\" file=\"a.ogg\"/>");
    CSoundDeclarations d;
    ASSERT_TRUE(d.Load());
    ASSERT_EQ(d.GetCount(), 1u);  // the over-long id is dropped, not cut
    EXPECT_EQ(Record(d, 0).file.GetLength(), 119);
}

}  // namespace
