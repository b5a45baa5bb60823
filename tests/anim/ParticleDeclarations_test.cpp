// Particle declarations: the XML reader, the image writer and the checked
// reader of "properties/particles.bindump".

#include "anim/particles/ParticleDeclarations.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kw::misc::anim;

namespace {

// These tests feed short XML texts and altered binary images to the particle declaration store,
// then compare the records, the image bytes and the error box that come out. Building from XML
// fills the records and produces an image, which can be loaded back or damaged on purpose to see
// it refused. The fixture routes message boxes into file-level globals, so a refused load can be
// checked by its caption, text and count. The last test works on real files and on the shared
// instance, so it also has to put back the working directory and empty that instance.
std::string g_Caption, g_Text;
int g_Boxes = 0;
// Copies both strings into globals, so they can still be compared after the call that raised the
// box has returned.
int Capture(const char* caption, const char* text) {
    g_Caption = caption, g_Text = text, ++g_Boxes;
    return 0;
}

// The ids stand in reverse order here, "spark" before "smoke", while the image needs them sorted.
// Attribute spellings such as emiter_type are the keys the reader matches; correcting one here
// would leave its field unset.
const char* kXml = R"(<?xml version="1.0"?>
<particles flags="4096">
  <particle id="spark" tex_id="obj_gem" pos="10 20" direction="0.5" spread="1.5" start_speed_max="200"
            start_speed_min="100" life_time_max="800" life_time_min="400" max_life_particles="64" emission="40"
            system_life_time="0" flags="4608" emiter_type="1" emiter_size="30 20" spin="1 2 3"
            size="0.5 1 0.25 0.1 0.05" start_color="-1" mid_color="-16711936" end_color="16777215"
            grav_max="50" grav_min="25" wind_direction="1.25" unknown="7">
    <child emission="999" id="ignored"/>
  </particle>
  <particle id="smoke" emission="10" flags="2048"/>
</particles>
)";

class ParticleDeclarationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is a global that outlives each test, so it has to start again from zero.
        g_Boxes = 0;
        kw::core::SetMessageBoxPresenter(Capture);
        kw::core::SetMessageBoxesSuppressed(false);
    }
    void TearDown() override {
        // Boxes are suppressed before the presenter is removed, so at no point are they enabled
        // without the capture function behind them.
        kw::core::SetMessageBoxesSuppressed(true);
        kw::core::SetMessageBoxPresenter(nullptr);
    }
    CParticleDeclarations decls;
};

TEST_F(ParticleDeclarationsTest, XmlKeysFillTheRecordAndOtherElementsAreIgnored) {
    decls.BuildFromXmlText(kXml, std::strlen(kXml));
    ASSERT_EQ(decls.GetCount(), 2);
    const ParticleDeclaration* d = decls.Find("spark");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pos, CVector2(10, 20));
    EXPECT_FLOAT_EQ(d->direction, 0.5f);
    EXPECT_FLOAT_EQ(d->emission, 40.0f) << "the child element's attributes are not the particle's";
    EXPECT_EQ(d->flags, 4608u);
    EXPECT_EQ(d->emitterType, 1);
    EXPECT_EQ(d->emitterSize, CVector2(30, 20));
    EXPECT_FLOAT_EQ(d->spin.end, 3.0f);
    // The text gives three numbers, "1 2 3". The third lands in end and nothing is left for
    // spread.
    EXPECT_FLOAT_EQ(d->spin.spread, 0.0f) << "fields the text does not give keep their defaults";
    EXPECT_FLOAT_EQ(d->size.random, 0.05f);
    // The text holds -1, whose 32 bits are 0xFFFFFFFF, the same value as a default-constructed
    // colour.
    EXPECT_EQ(d->startColor, CColor());
    // Signed decimal text keeps its bit pattern: -16711936 + 4294967296 = 4278255360, which is
    // 0xFF00FF00.
    EXPECT_EQ(d->midColor, CColor::FromArgb(0xFF00FF00u));
    EXPECT_EQ(d->endColor, CColor::FromArgb(0x00FFFFFFu));
    EXPECT_EQ(d->varColor, CColor()) << "XML default";
    EXPECT_FLOAT_EQ(d->reserved, 0.0001f);
    EXPECT_STREQ(d->texId.c_str(), "obj_gem");
    EXPECT_EQ(decls.Find("ignored"), nullptr);
    EXPECT_EQ(decls.Find(""), nullptr);
    EXPECT_EQ(decls.Find("zzz"), nullptr);
}

TEST_F(ParticleDeclarationsTest, ImageRoundTripsByteEqualInFixedRecords) {
    decls.BuildFromXmlText(kXml, std::strlen(kXml));
    const std::string& image = decls.GetImage();
    // An 8-byte header is followed by one 384-byte record per particle, however short its strings
    // are: 8 + 2 * 384 = 776 bytes.
    ASSERT_EQ(image.size(), 8u + 2 * 384u);
    CParticleDeclarations again;
    ASSERT_TRUE(again.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    // Loading an image fills the records but does not count as building, and that is why Save
    // refuses further down.
    EXPECT_FALSE(again.IsBuilt());
    std::vector<ParticleDeclaration> records;
    int version = 0;
    ASSERT_TRUE(ReadParticlesImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), records, &version));
    // Writing the parsed records again must give the same bytes, so no field may be lost or
    // changed on the way through.
    EXPECT_EQ(WriteParticlesImage(records), image);
    EXPECT_STREQ(again.Find("smoke")->id.c_str(), "smoke");
    EXPECT_FALSE(again.Save("unused.bindump")) << "only an image built from XML is saved";
}

// Runs one good image and several damaged copies through LoadImage. Trailing bytes pass as long as
// they do not make up another whole record: (776 + 383 - 8) / 384 still gives 2, while 384 extra
// bytes give 3 and are refused. A refused image must leave no records behind and raise exactly one
// box.
TEST_F(ParticleDeclarationsTest, CompiledFileChecksMagicSizeAndRecords) {
    decls.BuildFromXmlText(kXml, std::strlen(kXml));
    const std::string good = decls.GetImage();
    struct Case {
        const char* what;
        std::string bytes;
        // The version the error text must quote. It is the fourth byte of the image, so even the
        // 5-byte case still reports 1.
        bool accepted;
        int version;
    } cases[] = {
        {"exact", good, true, 1},
        {"383 trailing bytes", good + std::string(383, '\0'), true, 1},
        {"one byte short", good.substr(0, good.size() - 1), false, 1},
        {"384 trailing bytes", good + std::string(384, '\0'), false, 1},
        {"version 2", std::string("PAR\x02", 4) + good.substr(4), false, 2},
        {"other letters", std::string("XYZ\x01", 4) + good.substr(4), false, 1},
        {"shorter than the header", good.substr(0, 5), false, 1},
        {"name longer than its record", [&] {
             std::string s = good;
             // Offset 8 is the start of the first record, where the length of its id is kept. 100
             // is more than the 87 characters an id can hold.
             s[8] = char(100);
             return s;
         }(), false, 1},
        {"not sorted", [&] {
             std::string s = good;
             // Turns the first id from "smoke" into "zmoke", which now sorts after "spark" and
             // breaks the ascending order.
             s[8 + 8] = 'z';
             return s;
         }(), false, 1},
    };
    for (const Case& t : cases) {
        // Reset for each case, so the count below covers this load alone.
        g_Boxes = 0;
        CParticleDeclarations d;
        bool ok = d.LoadImage(reinterpret_cast<const uint8_t*>(t.bytes.data()), t.bytes.size());
        EXPECT_EQ(ok, t.accepted) << t.what;
        EXPECT_EQ(d.GetCount(), t.accepted ? 2 : 0) << t.what;
        if (t.accepted) continue;
        EXPECT_EQ(g_Boxes, 1) << t.what;
        EXPECT_EQ(g_Caption, "Error");
        EXPECT_EQ(g_Text, "'properties/particles.bindump' has wrong format version or is corrupted.\n"
                          "Supported format: 1, format in bindump: " + std::to_string(t.version))
            << t.what;
    }
}

TEST_F(ParticleDeclarationsTest, SameIdTwiceFindsOneOfThem) {
    const char* xml = R"(<?xml version="1.0"?><p><particle id="a" emission="1"/><particle id="a" emission="2"/></p>)";
    decls.BuildFromXmlText(xml, std::strlen(xml));
    const ParticleDeclaration* d = decls.Find("a");
    ASSERT_NE(d, nullptr);
    // Either record is accepted, since the order among equal ids is not part of what is promised.
    EXPECT_TRUE(d->emission == 1.0f || d->emission == 2.0f);
}

// Both strings are cut to 87 characters, and the shortened id is the one Find matches. The
// particle is the root element here, so no enclosing element is needed.
TEST_F(ParticleDeclarationsTest, OverlongValuesAreCut) {
    std::string xml = "<?xml version=\"1.0\"?><particle id=\"" + std::string(300, 'x') + "\" tex_id=\"" +
                      std::string(90, 't') + "\"/>";
    decls.BuildFromXmlText(xml.data(), xml.size());
    ASSERT_EQ(decls.GetCount(), 1);
    EXPECT_EQ(decls.Find(std::string(87, 'x').c_str())->texId.GetLength(), 87);
}

// Integers beyond their field's range saturate instead of wrapping; colours
// and flags take 32 bits written signed or unsigned.
TEST_F(ParticleDeclarationsTest, OutOfRangeIntegersSaturateInsteadOfWrapping) {
    // One text is read both as a signed and as an unsigned field. For 4278190080 the signed
    // reading stops at INT32_MAX, while the bits are kept whole as 0xFF000000. Parsing skips
    // leading blanks and stops at the first non-digit, so " 12x" gives 12, and empty text gives 0.
    struct Case {
        const char* text;
        int32_t asInt;
        uint32_t asBits;
    } cases[] = {
        {"99999999999", INT32_MAX, 0xFFFFFFFFu},   // atoi: 1215752191
        {"-99999999999", INT32_MIN, 0x80000000u},  // atoi: -1215752191
        {"4294967296", INT32_MAX, 0xFFFFFFFFu},    // atoi: 0
        {"4294967295", INT32_MAX, 0xFFFFFFFFu},
        {"4278190080", INT32_MAX, 0xFF000000u},    // opaque black written unsigned
        {"-1", -1, 0xFFFFFFFFu},
        {"-16711936", -16711936, 0xFF00FF00u},
        {" 12x", 12, 12u},
        {"", 0, 0u},
    };
    for (const Case& c : cases) {
        const std::string v = c.text;
        // The same text goes into eight attributes: two signed integers, the flags and five
        // colours.
        const std::string xml = "<?xml version=\"1.0\"?><p><particle id=\"n\" emiter_type=\"" + v +
                                "\" max_life_particles=\"" + v + "\" flags=\"" + v + "\" start_color=\"" + v +
                                "\" mid_color=\"" + v + "\" end_color=\"" + v + "\" var_color=\"" + v +
                                "\" base_var_color=\"" + v + "\"/></p>";
        CParticleDeclarations local;
        local.BuildFromXmlText(xml.data(), xml.size());
        const ParticleDeclaration* d = local.Find("n");
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_EQ(d->emitterType, c.asInt) << c.text;
        EXPECT_EQ(d->maxLifeParticles, c.asInt) << c.text;
        EXPECT_EQ(d->flags, c.asBits) << c.text;
        const CColor colour = CColor::FromArgb(c.asBits);
        for (const CColor* got : {&d->startColor, &d->midColor, &d->endColor, &d->varColor, &d->baseVarColor})
            EXPECT_EQ(*got, colour) << c.text;
    }
}

// With "properties/particle.xml" present the folder is not read.
TEST_F(ParticleDeclarationsTest, LoadPrefersTheSingleFileOverTheFolder) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "particle_decl_folder";
    // A particle.xml left over from an earlier run would win over the folder and spoil the first
    // Load.
    fs::remove_all(dir);
    fs::create_directories(dir / "properties" / "particles");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Load reads it.
    std::ofstream(dir / "properties" / "particles" / "one.xml") << "<?xml version=\"1.0\"?><particle id=\"folder\"/>";
    fs::path old = fs::current_path();
    // Load takes no path and looks under "properties" relative to the working directory.
    fs::current_path(dir);
    CParticleDeclarations& shared = CParticleDeclarations::Instance();
    // EXPECT carries on after a failure, so the line that restores the working directory is still
    // reached; an ASSERT would return before it.
    EXPECT_TRUE(shared.Load());
    EXPECT_NE(shared.Find("folder"), nullptr);
    std::ofstream("properties/particle.xml") << "<?xml version=\"1.0\"?><particle id=\"single\"/>";
    // The second load replaces the earlier records rather than adding to them, so "folder" must be
    // gone afterwards.
    EXPECT_TRUE(shared.Load());
    fs::current_path(old);
    EXPECT_NE(shared.Find("single"), nullptr);
    EXPECT_EQ(shared.Find("folder"), nullptr);
    // The instance is shared by the whole process, so its records would otherwise stay visible to
    // later tests.
    shared.Clear();
}

}  // namespace
