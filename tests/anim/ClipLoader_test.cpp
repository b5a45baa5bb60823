// Clip declarations: the XML builder, the image writer and the checked
// reader of "properties/clips.bindump".

#include "anim/clips/ClipsLoader.h"
#include "core/ByteReader.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

using namespace kw::misc::anim;
using kw::core::CFixedString;

namespace {

// The presenter is a plain function without a context argument, so what it receives has to go into
// globals. SetUp() clears them for each test, and tests that make several attempts reset the
// counter themselves.
std::string g_Caption, g_Text;
int g_Boxes = 0;
// Stands in for the message box: it records the last caption and text, counts the call and returns
// at once, so no test waits for a click.
int Capture(const char* caption, const char* text) {
    g_Caption = caption;
    g_Text = text;
    ++g_Boxes;
    return 0;
}

// A path element counts only as a child of the document's root, so a clip
// with a path is a file of its own.
const char* kDemo = R"(<Clip id="b_clip" x="0" y="0" w="200" h="100" absolute_transform="true">
    <path id="rail" closed="1" p="100 50" py="-50 -25 50 -25 50 25 -50 25">
      <p p1="0.3 0" p2="0 0.3" a="0 0"/>
      <p p1="1 0.3" p2="0.7 0" a="1 0"/>
      <p p1="0.7 1" p2="1 0.7" a="1 1"/>
    </path>
    <image id="coin" i_id="obj_coin" vis="true" at="1" ad="1" path="rail" snap="true" c="-16711936">
      <kp t="0" p="10 20" k="0.25" itpl="true" c="-1" fl="1" cf="2" py="-1 -1 1 -1 1 1 -1 1" a="0.5"/>
      <kp t="1000" p="30 40"/>
      <sd k="1000" id="click"/>
      <kpid k="0" id="start"/>
    </image>
    <particle id="sparks" p_id="spark" adv_time="120" fix_emit="true" scale="true" vis="true"/>
    <clip id="inner" clip_id="a_clip" vis="true"/>
    <text id="label" ft="main" tx_fl="4242" bnd="1 2 3 4" bk="frame" bk_c="-256" ins="5 6 7 8" tx="$12 ok" vis="true"/>
</Clip>
)";

// Each test has a loader of its own, separate from the shared instance. Message boxes are routed
// to Capture(), which lets a test check both that a message came and that none did.
class ClipLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Caption.clear(), g_Text.clear(), g_Boxes = 0;
        kw::core::SetMessageBoxPresenter(Capture);
        // Suppression has to be off here, or messages would not reach the presenter and g_Boxes
        // would stay 0.
        kw::core::SetMessageBoxesSuppressed(false);
    }
    void TearDown() override {
        // Messages are suppressed before the presenter is taken away, so there is no moment at
        // which one could be shown without a presenter.
        kw::core::SetMessageBoxesSuppressed(true);
        kw::core::SetMessageBoxPresenter(nullptr);
        loader.Clear();
    }
    // The parser wants a prolog; the tests leave it out.
    void Build(const std::string& body) {
        std::string xml = "<?xml version=\"1.0\"?>\n" + body;
        loader.BuildFromXmlText(xml.data(), xml.size());
    }
    // The demo clip and an empty "a_clip", in one image.
    std::string DemoImage() {
        Build(kDemo);
        std::vector<ClipHeader> clips;
        // The image built from kDemo holds only "b_clip". It is read back into records so that a
        // second clip can be added without writing another XML document, since the path in kDemo
        // needs its clip to be the root.
        const std::string& one = loader.GetImage();
        EXPECT_TRUE(ReadClipsImage(reinterpret_cast<const uint8_t*>(one.data()), one.size(), clips));
        ClipHeader a;
        a.name = "a_clip";
        a.bounds = CRectF(0, 0, 10, 10);
        // Inserted at the front because the index has to be sorted by name, and "a_clip" comes
        // before "b_clip". The damage test shows that an unsorted index is refused.
        clips.insert(clips.begin(), a);
        return WriteClipsImage(clips);
    }
    // Finds a clip that should have exactly one element and returns that element. The reference
    // points into the loader's data, so it must not be used after the next Build(). With no
    // elements, at() throws instead of reading past the end.
    const ClipElement& OnlyElement(const char* clip) {
        const ClipHeader* c = loader.FindClip(clip);
        EXPECT_NE(c, nullptr);
        EXPECT_EQ(c->elements.size(), 1u);
        return c->elements.at(0);
    }

    ClipsLoader loader;
};


// Follows each attribute of kDemo to its field. Several kinds share a field: i_id of the image and
// clip_id of the nested clip both arrive in resource.
TEST_F(ClipLoaderTest, XmlAttributesLandInTheirRecords) {
    Build(kDemo);
    ASSERT_EQ(loader.GetClipCount(), 1);
    const ClipHeader* c = loader.FindClip("b_clip");
    ASSERT_NE(c, nullptr);
    // absolute_transform="true" is stored as bit 1 of the clip's flags.
    EXPECT_EQ(c->flags, 1u);
    EXPECT_EQ(c->bounds, CRectF(0, 0, 200, 100));
    ASSERT_EQ(c->elements.size(), 5u);
    const ClipElement& path = c->elements[0];
    EXPECT_EQ(path.kind, KindPath);
    EXPECT_EQ(path.closed, 1);
    ASSERT_EQ(path.points.size(), 3u);
    EXPECT_EQ(path.points[1].a, CVector2(1, 0));
    EXPECT_EQ(path.points[1].p1, CVector2(1, 0.3f));
    const ClipElement& img = c->elements[1];
    EXPECT_EQ(img.kind, KindImage);
    EXPECT_EQ(img.resource, CFixedString("obj_coin"));
    EXPECT_EQ(img.playMode, 1);
    EXPECT_EQ(img.direction, 1);
    EXPECT_EQ(img.snap, 1);
    EXPECT_EQ(img.visible, 1);
    // Colours are written as signed decimals of the 32-bit ARGB value: -16711936 is 0xFF00FF00,
    // opaque green.
    EXPECT_EQ(img.color, CColor::FromArgb(0xFF00FF00u));
    ASSERT_EQ(img.keypoints.size(), 2u);
    const ClipKeypoint& k = img.keypoints[0];
    EXPECT_EQ(k.position, CVector2(10, 20));
    EXPECT_FLOAT_EQ(k.k, 0.25f);
    EXPECT_EQ(k.interpolate, 1);
    EXPECT_EQ(k.flip, 1);
    EXPECT_EQ(k.controlFlags, 2);
    EXPECT_EQ(k.quad.Corners[2], CVector2(1, 1));
    // The second keypoint gives only t and p. It inherits nothing from the one before it, so a
    // missing colour means fully transparent black.
    EXPECT_EQ(img.keypoints[1].color, CColor::FromRgba(0, 0, 0, 0)) << "keypoints start all zero";
    ASSERT_EQ(img.soundPoints.size(), 1u);
    EXPECT_EQ(img.soundPoints[0].k, 1000);
    EXPECT_EQ(img.keypointIds[0].name, CFixedString("start"));
    const ClipElement& part = c->elements[2];
    EXPECT_EQ(part.advanceTime, 120);
    EXPECT_EQ(part.fixedEmission, 1);
    EXPECT_EQ(part.scaleWithLayer, 1);
    EXPECT_EQ(c->elements[3].resource, CFixedString("a_clip"));
    const ClipElement& text = c->elements[4];
    EXPECT_EQ(text.textFlags, 4242);
    EXPECT_EQ(text.textBounds[3], 4.0f);
    EXPECT_EQ(text.backgroundColor, CColor::FromArgb(0xFFFFFF00u));
    EXPECT_EQ(text.insets[0], 5.0f);
    EXPECT_STREQ(text.text.c_str(), "$12 ok");
}

// Numbers beyond the 32-bit range stop at its ends: 2147483648 becomes 0x7FFFFFFF and -2147483649
// becomes 0x80000000. A plain 255 sets blue alone and leaves alpha at 0. For vis only the exact
// lower-case "true" counts, so "True" and "TRUE" leave the element hidden.
TEST_F(ClipLoaderTest, ValueFormsSaturateAndCompareExactly) {
    struct Case {
        const char* attributes;
        CColor color;
        uint8_t visible;
    } cases[] = {
        {R"(c="-1" vis="true")", CColor::FromRgba(255, 255, 255, 255), 1},
        {R"(c="2147483648" vis="True")", CColor::FromArgb(0x7FFFFFFFu), 0},
        {R"(c="-2147483649" vis="TRUE")", CColor::FromArgb(0x80000000u), 0},
        {R"(c="255")", CColor::FromRgba(0, 0, 255, 0), 0},
    };
    for (const Case& t : cases) {
        Build(std::string("<clips><Clip id=\"x\"><image id=\"i\" ") + t.attributes + "/></Clip></clips>");
        const ClipElement& e = OnlyElement("x");
        EXPECT_EQ(e.color, t.color) << t.attributes;
        EXPECT_EQ(e.visible, t.visible) << t.attributes;
    }
}

TEST_F(ClipLoaderTest, EmptyClipIsHeaderAndClosingZero) {
    Build("<clips><Clip id=\"empty\"/></clips>");
    const ClipHeader* c = loader.FindClip("empty");
    ASSERT_NE(c, nullptr);
    // The 124 bytes are a header of 120 and a closing zero of 4. The whole image adds 8 bytes at
    // its start and one index entry of 100, 232 in all.
    EXPECT_EQ(c->GetSize(), 124u);
    EXPECT_EQ(loader.GetImage().size(), 8u + 100u + 124u);
}

TEST_F(ClipLoaderTest, OverlongNamesAndTextsAreCutNotOverflowed) {
    std::string longName(120, 'n'), longText(80, 't');
    Build("<clips><Clip id=\"" + longName + "\"><text id=\"t\" tx=\"" + longText + "\"/></Clip></clips>");
    ASSERT_EQ(loader.GetClipCount(), 1);
    // Names keep at most 87 bytes, so the clip has to be looked up by the shortened name.
    const ClipHeader* c = loader.FindClip(longName.substr(0, 87).c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->elements[0].text.GetLength(), 55);
    // Cut on a character boundary: a two-byte letter at the limit is left out.
    std::string utf8 = std::string(54, 'a') + "\xC3\xA9" + "b";
    Build("<clips><Clip id=\"u\"><text id=\"t\" tx=\"" + utf8 + "\"/></Clip></clips>");
    // The 54 letters plus a two-byte one make 56 bytes, over the limit of 55. The whole letter
    // goes, and the "b" behind it must not move up into the free byte.
    EXPECT_EQ(OnlyElement("u").text.GetLength(), 54);
}

// 255 is the largest count that fits in one byte. Each record type is tried at the limit and one
// above it: at 255 the clip is kept without a message, and at 256 the whole clip is dropped with
// exactly one.
TEST_F(ClipLoaderTest, MoreThan255RecordsDropTheClipWithTheMessage) {
    struct Case {
        const char* element;
        const char* record;
        const char* message;
    } cases[] = {
        {"image", "<kp t=\"1\"/>", "ClipsLoader - clip can't have more than 255 keypoints, aborting"},
        {"image", "<sd k=\"1\" id=\"s\"/>", "ClipsLoader - clip can't have more than 255 soundpoints, aborting"},
        {"path", "<p a=\"0 0\"/>", "ClipsLoader - path can't have more than 255 points, aborting"},
        {"image", "<kpid k=\"1\" id=\"s\"/>", "ClipsLoader - clip can't have more than 255 keypoint ids, aborting"},
    };
    for (const Case& t : cases) {
        for (int count : {255, 256}) {
            // The counter is reset for each build, so a message from the case before does not
            // count here.
            g_Boxes = 0;
            std::string xml = "<Clip id=\"big\"><" + std::string(t.element) + " id=\"e\">";
            for (int i = 0; i < count; ++i) xml += t.record;
            xml += "</" + std::string(t.element) + "></Clip>";
            Build(xml);
            if (count == 255) {
                EXPECT_NE(loader.FindClip("big"), nullptr) << t.record;
                EXPECT_EQ(g_Boxes, 0);
            } else {
                EXPECT_EQ(loader.FindClip("big"), nullptr) << t.record;
                EXPECT_EQ(g_Boxes, 1);
                EXPECT_EQ(g_Caption, "Message");
                EXPECT_EQ(g_Text, t.message);
            }
        }
    }
}

TEST_F(ClipLoaderTest, ClipLargerThanTheBuildBufferIsDropped) {
    // 255 keypoints of 72 bytes per element: 15 elements pass 262,144 bytes.
    std::string kps;
    for (int i = 0; i < 255; ++i) kps += "<kp t=\"1\"/>";
    std::string xml = "<clips><Clip id=\"huge\">";
    // The keypoints alone take 15 × 255 × 72 = 275400 bytes, above the limit. Fourteen elements
    // would bring 257040, still below it, so this is the smallest number that passes the limit on
    // keypoints alone.
    for (int e = 0; e < 15; ++e) xml += "<image id=\"e\">" + kps + "</image>";
    xml += "</Clip></clips>";
    Build(xml);
    EXPECT_EQ(loader.FindClip("huge"), nullptr);
    EXPECT_EQ(g_Boxes, 1);
}

// What matters is the parent of the path element. In the first document it sits in a clip two
// levels below the root, so it is ignored. In the second the clip is the root itself: its direct
// child "p" counts, but "q" inside a group does not.
TEST_F(ClipLoaderTest, PathCountsOnlyAsDirectChildOfTheRoot) {
    Build("<clips><Clip id=\"c\"><image id=\"i\"/></Clip><group><Clip id=\"d\"><path id=\"p\"/></Clip></group></clips>");
    EXPECT_EQ(loader.FindClip("c")->elements.size(), 1u);
    EXPECT_EQ(loader.FindClip("d")->elements.size(), 0u) << "a nested path element is ignored";
    Build("<Clip id=\"e\"><path id=\"p\"/><group><path id=\"q\"/></group></Clip>");
    EXPECT_EQ(loader.FindClip("e")->elements.size(), 1u);
}

// The text breaks off inside the second clip. Clips that were closed before the break remain
// usable, and only the one still open is lost.
TEST_F(ClipLoaderTest, UnfinishedClipOfABrokenFileIsDropped) {
    Build("<clips><Clip id=\"done\"/><Clip id=\"half\"><image id=\"i\"");
    EXPECT_NE(loader.FindClip("done"), nullptr);
    EXPECT_EQ(loader.FindClip("half"), nullptr);
}

// Names before the first entry, after the last and between two entries must all end the search
// with null. The single-clip and empty images are the smallest indexes to search.
TEST_F(ClipLoaderTest, FindClipAtTheEdgesOfTheIndex) {
    Build("<clips><Clip id=\"only\"/></clips>");
    EXPECT_NE(loader.FindClip("only"), nullptr);
    EXPECT_EQ(loader.FindClip("a"), nullptr);
    EXPECT_EQ(loader.FindClip("z"), nullptr);
    Build("<clips/>");
    // Each build replaces the earlier result. With no clips only the 8 bytes at the start are
    // left, and "only" can no longer be found.
    EXPECT_EQ(loader.GetImage().size(), 8u);
    EXPECT_EQ(loader.FindClip("only"), nullptr);
    // The clips come unsorted and with "m" twice, so finding them all shows that the builder sorts
    // the index. For "m" the width of 5 shows that the later declaration replaced the first.
    Build("<clips><Clip id=\"m\"/><Clip id=\"c\"/><Clip id=\"x\"/><Clip id=\"a\"/><Clip id=\"m\" w=\"5\"/></clips>");
    for (const char* name : {"a", "c", "m", "x"}) EXPECT_NE(loader.FindClip(name), nullptr) << name;
    EXPECT_EQ(loader.FindClip("m")->bounds.Width, 5.0f) << "a later clip of the same name wins";
    EXPECT_EQ(loader.FindClip("b"), nullptr);
    EXPECT_EQ(loader.FindClip("y"), nullptr);
}

TEST_F(ClipLoaderTest, ImageRoundTripsByteEqual) {
    std::string image = DemoImage();
    ClipsLoader again;
    ASSERT_TRUE(again.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    // Loading an image leaves the loader marked as not built, and that is what makes
    // WriteBindump() refuse further down.
    EXPECT_FALSE(again.IsBuilt());
    ASSERT_EQ(again.GetClipCount(), 2);
    std::vector<ClipHeader> clips;
    ASSERT_TRUE(ReadClipsImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), clips));
    // Reading and writing again must give the same bytes, so no field may be lost, reordered or
    // padded differently on the way.
    EXPECT_EQ(WriteClipsImage(clips), image);
    EXPECT_FALSE(again.WriteBindump("unused.bindump")) << "only an image built from XML is written";
    EXPECT_EQ(g_Boxes, 0);
}

// The record accessors and the element walk agree with the bytes of the
// image: each element starts where the previous one's size ends, and the
// list ends with a 0 right after the last one.
TEST_F(ClipLoaderTest, ElementWalkAndPayloadAccessorsMatchTheLoadedImage) {
    std::string image = DemoImage();
    ClipsLoader l;
    ASSERT_TRUE(l.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    const ClipHeader* clip = l.FindClip("b_clip");
    ASSERT_NE(clip, nullptr);
    // Reads four bytes, lowest first, whatever the byte order of the machine. An offset past the
    // end is reported as a failure and read as 0, so a wrong offset cannot make the test itself
    // read outside the image.
    auto u32 = [&](size_t at) {
        EXPECT_LE(at + 4, image.size());
        if (at + 4 > image.size()) return 0u;
        const auto* b = reinterpret_cast<const uint8_t*>(image.data()) + at;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    };
    // The image starts with 8 bytes, followed by index entries of 100 bytes each that hold the
    // blob's offset at byte 96. For entry 1 that is 8 + 100 + 96 = 204.
    const size_t blob = u32(8 + 100 * 1 + 96);  // index entry 1: "b_clip" after "a_clip"
    ASSERT_EQ(u32(blob), clip->GetSize());

    const uint32_t kinds[] = {KindPath, KindImage, KindParticle, KindClip, KindText};
    // A path payload is 4 bytes plus 24 for each point, which holds three pairs of floats, so
    // three points give 76. The other kinds shown here have fixed sizes.
    const int payloadSizes[] = {4 + 3 * 24, 96, 104, 96, 300};
    int n = 0;
    uint32_t expected = kClipHeaderSize;
    const ClipElement* last = nullptr;
    for (const ClipElement* e = clip->GetFirstElement(); e; e = clip->GetNextElement(e), ++n) {
        // Stops a walk that does not end, before n can index past the two tables of five.
        ASSERT_LT(n, 5);
        SCOPED_TRACE(e->name.c_str());
        EXPECT_EQ(e->kind, kinds[n]);
        EXPECT_EQ(e->GetPayload().GetKind(), kinds[n]);
        EXPECT_EQ(e->GetPayload().GetSize(), payloadSizes[n]);
        EXPECT_EQ(clip->GetElementOffset(e), expected);
        // The element's computed size is compared with the stored one. The sum of these sizes is
        // also the next element's offset, so a single wrong size would show up in every element
        // after it.
        EXPECT_EQ(u32(blob + expected), e->GetSize()) << "the size field of the element in the image";
        EXPECT_EQ(u32(blob + expected + 4), e->kind);
        expected += e->GetSize();
        last = e;
    }
    EXPECT_EQ(n, 5);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(u32(blob + expected), 0u) << "the list ends with a size of 0";
    // The closing zero takes 4 bytes and belongs to the clip's size.
    EXPECT_EQ(expected + 4, clip->GetSize());
    EXPECT_EQ(clip->GetNextElement(nullptr), nullptr);
    ClipElement stranger;
    // An element that is not part of this clip gives null and an offset of 0. No real element can
    // have that offset, because the header comes first.
    EXPECT_EQ(clip->GetNextElement(&stranger), nullptr);
    EXPECT_EQ(clip->GetElementOffset(&stranger), 0u);

    const ClipElement& path = clip->elements[0];
    ClipPayload rail = path.GetPayload();
    EXPECT_TRUE(rail.IsClosed());
    ASSERT_EQ(rail.GetPointCount(), 3);
    // The points start right behind the payload's 4-byte header, so both ways of reaching them
    // must give the same address.
    ASSERT_EQ(SkipHeader(rail), &rail.GetPoints()[0]);
    EXPECT_EQ(SkipHeader(rail)->p1, CVector2(0.3f, 0));
    EXPECT_EQ(SkipHeader(rail)[2].a, CVector2(1, 1));

    const ClipElement& coin = clip->elements[1];
    EXPECT_EQ(coin.GetPayload().GetName(), "obj_coin");
    EXPECT_TRUE(coin.GetPayload().GetPoints().empty());
    EXPECT_EQ(SkipHeader(coin.GetPayload()), nullptr) << "an image has no path points";
    EXPECT_EQ(coin.GetKeypointCount(), 2);
    EXPECT_EQ(coin.GetKeypoints()[1].time, 1000);
    ASSERT_EQ(coin.GetSoundPoints().size(), 1u);
    EXPECT_EQ(coin.GetSoundPoints()[0].k, 1000);
    EXPECT_EQ(coin.GetSoundPoints()[0].name, "click");
    ASSERT_EQ(coin.GetKeypointIds().size(), 1u);
    EXPECT_EQ(coin.GetKeypointIds()[0].k, 0);
    EXPECT_EQ(coin.GetKeypointIds()[0].name, "start");

    ClipPayload sparks = clip->elements[2].GetPayload();
    EXPECT_EQ(sparks.GetName(), "spark");
    EXPECT_EQ(sparks.GetAdvanceTime(), 120);
    EXPECT_TRUE(sparks.IsFixedEmission());
    EXPECT_TRUE(sparks.IsScaleWithLayer());
    EXPECT_EQ(clip->elements[3].GetPayload().GetName(), "a_clip");

    ClipPayload label = clip->elements[4].GetPayload();
    EXPECT_EQ(label.GetName(), "main");
    EXPECT_EQ(label.GetTextFlags(), 4242);
    EXPECT_EQ(label.GetTextBounds(), CRectF(1, 2, 3, 4));
    EXPECT_EQ(label.GetBackground(), "frame");
    EXPECT_EQ(label.GetBackgroundColor().ToArgb(), 0xFFFFFF00u);
    EXPECT_EQ(label.GetInsets(), CRectF(5, 6, 7, 8));
    EXPECT_STREQ(label.GetText().c_str(), "$12 ok");
    // Accessors can be called on a payload of any kind. A field that the kind does not have reads
    // as 0 or empty, so callers should check the kind when 0 is also a valid value.
    EXPECT_EQ(label.GetAdvanceTime(), 0) << "settings of another kind read as their defaults";
    EXPECT_TRUE(coin.GetPayload().GetBackground().IsEmpty());
}

// Every field a reader trusts, broken one at a time.
TEST_F(ClipLoaderTest, DamagedImagesAreRefusedWithTheFormatMessage) {
    const std::string good = DemoImage();
    // The offsets follow from the layout: 8 + 200 = 208 for the first blob, 208 + 124 = 332 for
    // the second, and 332 + 120 = 452 for its first element. Any change to DemoImage() or to the
    // record sizes moves them.
    const uint32_t firstBlob = 8 + 2 * 100;  // "a_clip", then "b_clip"
    const uint32_t secondBlob = firstBlob + 124;
    const uint32_t firstElement = secondBlob + 120;
    // Overwrites a 32-bit field in place, lowest byte first as in the image. The length stays the
    // same, so the stated damage is the only difference.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Byte 3 of the image holds the version, and the message must repeat what was found there: 3
    // in the first case and 2 in the others, even when a letter before it is wrong. The unsorted
    // index comes from renaming "a_clip" to "z_clip", which then stands before "b_clip".
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int version;
    } cases[] = {
        {"version 3", [&](std::string& s) { s[3] = 3; }, 3},
        {"other letters", [&](std::string& s) { s[0] = 'X'; }, 2},
        {"count past the end", [&](std::string& s) { put32(s, 4, 1000000); }, 2},
        {"offset past the end", [&](std::string& s) { put32(s, 8 + 96, uint32_t(s.size())); }, 2},
        {"blob size too large", [&](std::string& s) { put32(s, firstBlob, 1u << 30); }, 2},
        {"blob size too small", [&](std::string& s) { put32(s, firstBlob, 8); }, 2},
        {"element size off", [&](std::string& s) { put32(s, firstElement, 281); }, 2},
        {"unknown element kind", [&](std::string& s) { put32(s, firstElement + 4, 9); }, 2},
        {"keypoint count off", [&](std::string& s) { s[firstElement + 271] += 1; }, 2},
        {"name longer than its record", [&](std::string& s) { s[8] = char(200); }, 2},
        {"index not sorted", [&](std::string& s) { s[8 + 8] = 'z'; }, 2},
        {"truncated", [&](std::string& s) { s.resize(s.size() - 1); }, 2},
        {"trailing bytes in a blob", [&](std::string& s) { put32(s, firstBlob, 128); }, 2},
    };
    for (const Case& t : cases) {
        std::string bad = good;
        t.damage(bad);
        g_Boxes = 0;
        ClipsLoader l;
        EXPECT_FALSE(l.LoadImage(reinterpret_cast<const uint8_t*>(bad.data()), bad.size())) << t.what;
        // A refused image must leave nothing behind. In several cases "a_clip" is intact and comes
        // before the damage, yet it must not be found either.
        EXPECT_EQ(l.GetClipCount(), 0) << t.what;
        EXPECT_EQ(l.FindClip("a_clip"), nullptr) << t.what;
        EXPECT_EQ(g_Boxes, 1) << t.what;
        EXPECT_EQ(g_Caption, "Error");
        EXPECT_EQ(g_Text, "'properties/clips.bindump' has wrong format version or is corrupted.\nSupported format: 2, "
                          "format in bindump: " + std::to_string(t.version))
            << t.what;
    }
}

// Cuts the image at each length from 0 to one byte short. Whichever field the cut falls in, the
// reader has to notice the missing bytes before it uses them.
TEST_F(ClipLoaderTest, EveryTruncationOfAnImageIsRefusedWithoutOverreading) {
    const std::string good = DemoImage();
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));  // exact size for ASan
        std::vector<ClipHeader> clips;
        EXPECT_FALSE(ReadClipsImage(cut.data(), cut.size(), clips)) << n;
    }
}

// The loader on the file layer: no bindump, no "properties/clips.xml", so
// the clip folder is listed and its two reserved files are skipped.
TEST_F(ClipLoaderTest, LoadListsTheClipFolderAndSkipsGroupsAndState) {
    namespace fs = std::filesystem;
    // The directory comes from KW_TEST_TMP, and /tmp is used when the variable is unset or empty.
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "clip_loader_folder";
    // Files left by an earlier run are removed first, since an extra XML file in the folder would
    // be loaded too.
    fs::remove_all(dir);
    fs::create_directories(dir / "clips");
    std::ofstream(dir / "clips" / "one.xml") << "<?xml version=\"1.0\"?><clips><Clip id=\"one\"/></clips>";
    std::ofstream(dir / "clips" / "groups.xml") << "<?xml version=\"1.0\"?><clips><Clip id=\"grouped\"/></clips>";
    std::ofstream(dir / "clips" / "state.xml") << "<?xml version=\"1.0\"?><clips><Clip id=\"stated\"/></clips>";
    fs::path old = fs::current_path();
    // The loader uses relative paths, so the working directory has to be the prepared one during
    // Load(). It belongs to the whole process and is put back right afterwards, before the checks.
    fs::current_path(dir);
    ClipsLoader& shared = ClipsLoader::Instance();
    EXPECT_TRUE(shared.Load());
    fs::current_path(old);
    // The clips came from XML and not from a ready image, so the loader reports them as built.
    EXPECT_TRUE(shared.IsBuilt());
    EXPECT_NE(shared.FindClip("one"), nullptr);
    EXPECT_EQ(shared.FindClip("grouped"), nullptr);
    EXPECT_EQ(shared.FindClip("stated"), nullptr);
    // This is the shared instance, not the fixture's loader, so TearDown() does not empty it.
    shared.Clear();
}

}  // namespace
