// Scene objects: hit tests of every kind (unscaled, scaled, rotated,
// flipped, of no size; through the alpha masks and through the one pixel
// copy), their saved records and loads, clones, positions of areas and
// groups, and the fade alpha.

#include "quest/SceneObject.h"
#include "graphics/TextureSurface.h"
#include "quest/QuestWorld.h"
#include "SceneObjectTestSupport.h"

#include <cmath>

using namespace qe::test;

namespace {

// obj_frame: a 64 × 64 square ring, opaque from 8 to 55 with a hole from
// 24 to 39. obj_flag: a triangle, apex up. obj_coin: a disc.
struct HitCase {
    const char* what;
    const char* element;
    // Scene coordinates. The images are centred on (100, 100), so one of 64 px covers 68 to 131,
    // and x 78 is column 10, inside the ring's opaque band.
    int x, y;
    bool hit;
};

class ImageHit : public DemoPackTest, public ::testing::WithParamInterface<std::tuple<HitCase, bool>> {};

TEST_P(ImageHit, FollowsTheImagePixels) {
    const HitCase& c = std::get<0>(GetParam());
    // SetUp has freed the masks, so without this call the same point is tested through the
    // surface's pixel copy. Both ways must give the same answer.
    if (std::get<1>(GetParam())) UseMasks();
    auto object = Make(c.element);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->HitTest({c.x, c.y}), c.hit) << c.what;
}

const char* kFrame = "<image id=\"f\" image_id=\"obj_frame\" offset=\"100 100\" size=\"64 64\"/>";
const char* kFrame2x = "<image id=\"f\" image_id=\"obj_frame\" offset=\"100 100\" size=\"128 128\"/>";
// A turn of 0.005 rad moves a point 22 px from the centre by about 0.1 px, so (78, 100) must still
// hit the ring.
const char* kFrameTurned = "<image id=\"f\" image_id=\"obj_frame\" offset=\"100 100\" size=\"64 64\" angle=\"0.005\"/>";
const char* kFlag = "<image id=\"f\" image_id=\"obj_flag\" offset=\"100 100\" size=\"64 64\"/>";
// Half a turn about the centre sends a tested point to the opposite side: (120, 116) is 20 right
// and 16 below, so it looks up 20 left and 16 above, beside the narrow top of the triangle. (100,
// 80) looks up 20 below the centre, in the wide part.
const char* kFlagUpsideDown = "<image id=\"f\" image_id=\"obj_flag\" offset=\"100 100\" size=\"64 64\" angle=\"3.14159265\"/>";
// The hit test does not apply the flip: (120, 116) still reads row 48, in the base. A flipped
// lookup would read row 15, where the triangle is too narrow to reach column 52.
const char* kFlagFlipped = "<image id=\"f\" image_id=\"obj_flag\" offset=\"100 100\" size=\"64 64\" flip_v=\"true\"/>";
const char* kFlat = "<image id=\"f\" image_id=\"obj_coin\" offset=\"100 100\" size=\"0 0\"/>";
// One side of zero is enough to rule out a hit, although the width is a full 64.
const char* kThin = "<image id=\"f\" image_id=\"obj_coin\" offset=\"100 100\" size=\"64 0\"/>";

// Each point runs twice, through the masks and through the pixel copy. At double size the image
// starts at 36, so x 46 and 56 are the 10 and 20 px of the scaled cases. At normal size 131 - 8 =
// 123 is column 55, the last opaque one, and 132 is just past the right edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHit,
    ::testing::Combine(
        ::testing::Values(HitCase{"ring", kFrame, 78, 100, true}, HitCase{"hole", kFrame, 100, 100, false},
                          HitCase{"corner", kFrame, 70, 70, false}, HitCase{"right of it", kFrame, 132, 100, false},
                          HitCase{"last column", kFrame, 131 - 8, 100, true},
                          // Double size: 10 px from the left edge is column 5, 20 px column 10.
                          HitCase{"scaled column 5", kFrame2x, 46, 100, false},
                          HitCase{"scaled column 10", kFrame2x, 56, 100, true},
                          HitCase{"scaled hole", kFrame2x, 100, 100, false},
                          HitCase{"0.005 rad is unrotated", kFrameTurned, 78, 100, true},
                          HitCase{"flag base", kFlag, 120, 116, true}, HitCase{"flag side", kFlag, 90, 80, false},
                          HitCase{"upside down base", kFlagUpsideDown, 120, 116, false},
                          HitCase{"upside down tip", kFlagUpsideDown, 100, 80, true},
                          HitCase{"flip leaves the test", kFlagFlipped, 120, 116, true},
                          HitCase{"size 0 centre", kFlat, 100, 100, false},
                          HitCase{"height 0 centre", kThin, 100, 100, false}),
        ::testing::Bool()),
    [](const auto& info) {
        // gtest takes letters, digits and underscores in a case name, so other characters are
        // replaced: "last column" becomes last_column_masks. The suffix also keeps the two runs of
        // one point from sharing a name.
        std::string name = std::get<0>(info.param).what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name + (std::get<1>(info.param) ? "_masks" : "_pixels");
    });

TEST_F(DemoPackTest, AnImageOfNoSizeIsNeverHitAndReadsNoPixel) {
    for (const char* element : {kFlat, kThin}) {
        auto object = Make(element);
        for (int x : {99, 100, 101})
            for (int y : {99, 100, 101}) EXPECT_FALSE(object->HitTest({x, y}));
        auto* image = static_cast<qe::CImageObject*>(object.get())->GetImage();
        ASSERT_NE(image, nullptr);
        // The masks are not loaded in this test, so a lookup would have had to make the pixel
        // copy. A null copy shows that the hit test ended before that.
        EXPECT_EQ(image->GetSurface()->GetPixels(), nullptr) << "no pixel was looked up";
    }
    auto object = Make(kFrame);
    for (float bad : {NAN, INFINITY}) {
        // One value is bad at a time: the size is put back before the position is spoiled, so each
        // miss has its own cause. With good values (78, 100) is a hit.
        object->SetSize(bad, 64);
        EXPECT_FALSE(object->HitTest({78, 100}));
        object->SetSize(64, 64);
        object->SetPos(bad, 100);
        EXPECT_FALSE(object->HitTest({78, 100}));
        object->SetPos(100, 100);
    }
    // This object is never hit tested while both its size and its position are finite. One such
    // call would fill the copy and make this check fail.
    EXPECT_EQ(static_cast<qe::CImageObject*>(object.get())->GetImage()->GetSurface()->GetPixels(), nullptr);
}

TEST_F(DemoPackTest, WithoutMasksThePixelCopyIsMadeOnceAndKept) {
    auto object = Make(kFrame);
    auto* image = static_cast<qe::CImageObject*>(object.get())->GetImage();
    EXPECT_TRUE(object->HitTest({78, 100}));
    ASSERT_NE(image->GetSurface()->GetPixels(), nullptr);
    // A later click reads the kept copy, not the texture again.
    *image->GetPixelPtr(10, 32, -1) = 0;
    // Column 10 and row 32 are the clicked pixel: 78 - 68 and 100 - 68. It has just been zeroed in
    // the copy, so a miss shows that the copy was read; a fresh read of the texture would hit.
    EXPECT_FALSE(object->HitTest({78, 100}));
}

// An 80 px clip centred on 200 covers 160 to 240, so 162 is inside and 241 outside. By default the
// box decides; with use_alpha the point must also lie on an opaque layer. A clip of zero size and
// a clip id that is not found miss even at the centre.
TEST_F(DemoPackTest, AClipHitsItsBoundsOrItsOpaqueLayers) {
    auto plain = Make("<clip id=\"c\" clip_id=\"demo_badge\" offset=\"200 200\" size=\"80 80\"/>");
    auto exact = Make("<clip id=\"c\" clip_id=\"demo_badge\" offset=\"200 200\" size=\"80 80\" use_alpha=\"true\"/>");
    auto flat = Make("<clip id=\"c\" clip_id=\"demo_badge\" offset=\"200 200\" size=\"0 0\"/>");
    auto missing = Make("<clip id=\"c\" clip_id=\"no_such_clip\" offset=\"200 200\" size=\"80 80\"/>");
    EXPECT_TRUE(plain->HitTest({200, 200}));
    EXPECT_TRUE(plain->HitTest({162, 162})) << "a corner of the bounds";
    EXPECT_FALSE(plain->HitTest({241, 200}));
    EXPECT_FALSE(exact->HitTest({162, 162})) << "no layer covers the corner";
    EXPECT_FALSE(flat->HitTest({200, 200}));
    EXPECT_FALSE(missing->HitTest({200, 200}));
}

TEST_F(DemoPackTest, AVideoWithoutAnOpenVideoIsNotHit) {
    auto video = Make("<video id=\"v\" video_id=\"videos/opaque.webm\" offset=\"100 100\" size=\"320 240\"/>");
    ASSERT_EQ(video->GetType(), qe::kind::kVideo);
    EXPECT_EQ(static_cast<qe::CVideoObject*>(video.get())->GetVideo(), nullptr);
    EXPECT_FALSE(static_cast<qe::CVideoObject*>(video.get())->IsOpen());
    EXPECT_EQ(static_cast<qe::CVideoObject*>(video.get())->GetPosition(), 0u);
    // The point is the centre of a 320 × 240 box, so the miss comes from the lack of an open video
    // and not from the position.
    EXPECT_FALSE(video->HitTest({100, 100}));
}

struct AreaCase {
    const char* what;
    int x, y;
    bool hit;
};
class SquareArea : public DemoPackTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(SquareArea, CountsCrossingsOnBothSides) {
    auto area = Make(
        "<area id=\"a\"><point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/><point offset=\"0 10\"/></area>");
    EXPECT_EQ(area->HitTest({GetParam().x, GetParam().y}), GetParam().hit) << GetParam().what;
}

// The borders are not treated alike: x 10 on the right border counts as inside, y 0 on the bottom
// edge as outside. A changed comparison in the crossing count would show up in these two cases.
INSTANTIATE_TEST_SUITE_P(Points, SquareArea,
                         ::testing::Values(AreaCase{"inside", 5, 5, true},
                                           AreaCase{"outside right", 15, 5, false},
                                           AreaCase{"on the right border", 10, 5, true},
                                           AreaCase{"on the bottom edge", 5, 0, false},
                                           AreaCase{"above", 5, -3, false}));

// Position and size are the middle and the extent of the points' bounds, here (0 + 10) / 2 = 5 and
// (0 + 4) / 2 = 2. Two points enclose nothing, so neither the middle nor an end point is a hit.
TEST_F(DemoPackTest, AreaPositionSizeAndTheTwoPointArea) {
    auto two = Make("<area id=\"a\"><point offset=\"0 0\"/><point offset=\"10 4\"/></area>");
    EXPECT_FALSE(two->HitTest({5, 2}));
    EXPECT_FALSE(two->HitTest({0, 0}));
    EXPECT_EQ(two->GetPos(), kw::core::CVector2(5, 2));
    EXPECT_EQ(two->GetSize(), kw::core::CVector2(10, 4));
    // The reported position still follows from the points, so setting another one changes nothing.
    two->SetPos(50, 50);
    EXPECT_EQ(two->GetPos(), kw::core::CVector2(5, 2));
    auto none = Make("<area id=\"a\"/>");
    EXPECT_EQ(none->GetPos(), kw::core::CVector2());
    EXPECT_EQ(none->GetSize(), kw::core::CVector2());
}

// Three 10 px squares at x 0, 20 and 40, so that (5, 5), (25, 5) and (45, 5) each fall into a
// different one. Flag 2 hides a child and flag 1 makes it inactive; the last child has neither.
const char* kGroup =
    "<group id=\"g\" guid=\"G\">"
    "<area id=\"hidden\" guid=\"H\" object_flags=\"2\"><point offset=\"0 0\"/><point offset=\"10 0\"/><point offset=\"10 10\"/><point offset=\"0 10\"/></area>"
    "<area id=\"inactive\" guid=\"I\" object_flags=\"1\"><point offset=\"20 0\"/><point offset=\"30 0\"/><point offset=\"30 10\"/><point offset=\"20 10\"/></area>"
    "<area id=\"live\" guid=\"J\"><point offset=\"40 0\"/><point offset=\"50 0\"/><point offset=\"50 10\"/><point offset=\"40 10\"/></area>"
    "</group>";

TEST_F(DemoPackTest, AGroupHitTestsOnlyItsActiveChildren) {
    auto group = Make(kGroup);
    ASSERT_EQ(group->GetType(), qe::kind::kGroup);
    auto* g = static_cast<qe::CGroupObject*>(group.get());
    ASSERT_EQ(g->GetChildren().size(), 3u);
    EXPECT_FALSE(group->HitTest({5, 5}));
    EXPECT_FALSE(group->HitTest({25, 5}));
    EXPECT_TRUE(group->HitTest({45, 5}));
    EXPECT_TRUE(g->GetChildren()[0]->HitTest({5, 5})) << "the hidden child itself still has its shape";
    // Passes over the hidden first child and the inactive second one.
    EXPECT_EQ(g->GetFirstVisibleChild(), g->FindChild("live"));
    EXPECT_EQ(g->FindChild("nothing"), nullptr);
    // A group reports the position of its first child, even when that child is hidden.
    EXPECT_EQ(group->GetPos(), g->GetChildren()[0]->GetPos());
}

TEST_F(DemoPackTest, ObjectRecordsSaveTwelveBytesAndGroupsTheirChildren) {
    auto group = Make(kGroup);
    // A plain record is an 8-byte guid and 4 bytes of flags. The group adds a 4-byte child count
    // and then the records of its children: 16 + 3 * 12 = 52.
    EXPECT_EQ(group->GetSaveSize(), 16 + 3 * 12);
    qe::CSaveWriter w;
    // The block gets the size the group itself announces, so the checks after Save also prove that
    // GetSaveSize and Save agree.
    w.GetBlock().Resize(group->GetSaveSize());
    group->Save(w);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.GetLength(), 52);

    auto copy = std::unique_ptr<qe::CSceneObject>(group->Clone());
    auto* children = &static_cast<qe::CGroupObject*>(copy.get())->GetChildren();
    (*children)[0]->SetFlags(0);
    // Flags are spoiled first so that a Load without effect would be noticed: the group has to go
    // from 0x1234 back to 0, and the first child from 0 back to 2.
    copy->SetFlags(0x1234);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    ASSERT_TRUE(copy->Load(r));
    EXPECT_EQ(copy->GetFlags(), 0);
    EXPECT_EQ((*children)[0]->GetFlags(), 2);
    EXPECT_EQ((*children)[1]->GetFlags(), 1);
}

TEST_F(DemoPackTest, ALoadWithAnotherGuidFailsAndLeavesTheFlags) {
    auto a = Make("<area id=\"a\" guid=\"A\" object_flags=\"5\"/>");
    auto b = Make("<area id=\"b\" guid=\"B\" object_flags=\"8\"/>");
    qe::CSaveWriter w;
    w.GetBlock().Resize(12);
    a->Save(w);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    EXPECT_FALSE(b->Load(r));
    // Still 8 and not the saved 5: a record with a foreign guid must not touch the object.
    EXPECT_EQ(b->GetFlags(), 8);

    // Ten bytes hold the whole guid, which matches, but just two of the four flag bytes. The flags
    // are zeroed next, so a 5 taken from the cut word would show.
    qe::CSaveReader shortRead(w.GetBuffer(), 10);
    a->SetFlags(0);
    EXPECT_FALSE(a->Load(shortRead));
    EXPECT_EQ(a->GetFlags(), 0);
}

TEST_F(DemoPackTest, AGroupWithAnotherChildCountFailsToLoad) {
    auto group = Make(kGroup);
    qe::CSaveWriter w;
    w.GetBlock().Resize(52);
    group->Save(w);
    std::vector<uint8_t> bytes(w.GetBuffer(), w.GetBuffer() + w.GetLength());
    // Byte 12 is the low byte of the child count, after 8 bytes of guid and 4 of flags. Turning 3
    // into 2 leaves the guids, the flags and the length right, so the count alone makes the load
    // fail.
    bytes[12] = 2;
    qe::CSaveReader r(bytes.data(), int32_t(bytes.size()));
    EXPECT_FALSE(group->Load(r));
}

TEST_F(DemoPackTest, AClipRecordCarriesThePlayingBit) {
    auto clip = Make("<clip id=\"c\" guid=\"C\" clip_id=\"demo_badge\" size=\"80 80\" animation_flags=\"0\"/>");
    auto* c = static_cast<qe::CClipObject*>(clip.get());
    EXPECT_FALSE(c->IsPlaying());
    qe::CSaveWriter w;
    w.GetBlock().Resize(12);
    w.WriteInt64(int64_t(clip->GetGuid()));
    // A record written by hand in the layout of Save: guid, then flags word. Bit 0x40000000 means
    // playing and the low bits are the object flags, so the load must start the clip while
    // GetFlags gives 3 without the high bit.
    w.WriteInt(0x40000000 | 3);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    ASSERT_TRUE(clip->Load(r));
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_EQ(clip->GetFlags(), 3);
    w.Clear();
    clip->Save(w);
    qe::CSaveReader back(w.GetBuffer(), w.GetLength());
    // Steps over the guid to reach the flags word.
    back.ReadInt64();
    EXPECT_EQ(back.ReadInt(), 0x40000000 | 3);
}

TEST_F(DemoPackTest, NamesHintsAndFlagsComeFromTheRecord) {
    // 65539 is 65536 + 3, so the attribute has a bit set above the 16 that are kept.
    auto with = Make("<image id=\"pic\" guid=\"P\" hint=\"abc\" object_flags=\"65539\" image_id=\"obj_coin\"/>");
    auto without = Make("<image id=\"pic\" image_id=\"obj_coin\"/>");
    EXPECT_EQ(with->GetName(), "pic");
    EXPECT_STREQ(with->GetHint(), "abc");
    // A record without a hint gives null, while the object without a record at the end of this
    // test gives an empty string. Callers have to handle both.
    EXPECT_EQ(without->GetHint(), nullptr);
    EXPECT_EQ(with->GetFlags(), 3) << "the low 16 bits";
    EXPECT_EQ(with->GetGuid(), qe::ParseGuid("P"));
    EXPECT_FALSE(with->IsVisible() && with->IsActive());
    qe::CImageObject bare(nullptr);
    EXPECT_STREQ(bare.GetHint(), "");
    EXPECT_EQ(bare.GetGuid(), 0u);
    EXPECT_FALSE(bare.HitTest({0, 0}));
}

}  // namespace

namespace {

// A one-scene main level built into a world, so objects see its time group
// and its placeholders.
struct BuiltLevel {
    // Declared before the world and so destroyed after it, since the world is built from a level
    // of this data.
    qe::CQuestData data;
    qe::CQuestWorld world{nullptr};
    explicit BuiltLevel(const std::string& objects) {
        EXPECT_TRUE(data.CompileXmlText(OneScene(objects, "flags=\"1\"")));
        world.Build(data.GetLevel(0), nullptr, nullptr);
    }
    qe::CScene& Scene() { return *world.GetScene(0); }
};

}  // namespace

// obj_strip: four frames of 200 ms, looping.
TEST_F(DemoPackTest, ImageRateStopAndFrameJumpDriveItsAnimation) {
    BuiltLevel level("<image id=\"s\" guid=\"S\" image_id=\"obj_strip\" size=\"64 64\"/>");
    qe::CImageObject* image = level.Scene().GetImage("s");
    ASSERT_NE(image->GetImage(), nullptr);
    ASSERT_TRUE(image->GetImage()->IsAnimated());
    struct Step {
        float rate;
        bool stopped;
        int32_t delta, time;
    };
    // Each step adds delta times rate to the time: 100 * 1 = 100, then 100 * 2 gives 300, then 99
    // * 0.5 = 49.5 gives 349 with the fraction dropped. The stopped step adds nothing, whatever
    // its rate.
    const Step steps[] = {{1.0f, false, 100, 100}, {2.0f, false, 100, 300}, {0.5f, false, 99, 349}, {2.0f, true, 100, 349}};
    for (const Step& step : steps) {
        image->SetRate(step.rate);
        image->SetStopped(step.stopped);
        // Update takes no time of its own; the image gets the delta from the world's time group,
        // so the group has to advance first.
        level.world.GetTimeGroup()->Update(step.delta);
        image->Update();
        EXPECT_EQ(image->GetAnimationTime(), step.time) << "rate " << step.rate << (step.stopped ? " stopped" : "");
    }
    EXPECT_EQ(image->GetAnimationLength(), 400) << "800 ms at rate 2";
    // Frame 3 starts at 3 * 200 = 600 ms. The jump sets the animation's own time, which the rate
    // of 2 does not shorten, and it works while the image is stopped.
    image->JumpToFrame(3);
    EXPECT_EQ(image->GetAnimationTime(), 600);
    EXPECT_EQ(image->CurrentFrame(), 3);

    image->ReplaceImage("obj_frame");
    EXPECT_EQ(image->GetImage(), Textures().GetImage("obj_frame"));
    image->ReplaceImage("");
    EXPECT_EQ(image->GetImage(), nullptr);
    EXPECT_EQ(image->GetAnimationLength(), 0);
    image->JumpToFrame(2);
    EXPECT_EQ(image->GetAnimationTime(), 0) << "no image, no frame times";
}

TEST_F(DemoPackTest, AClipIsToldOfMutingOnlyWhenTheValueChanges) {
    auto clip = Make("<clip id=\"c\" guid=\"C\" clip_id=\"demo_badge\" size=\"80 80\"/>");
    auto* c = static_cast<qe::CClipObject*>(clip.get());
    c->SetMuted(true);
    EXPECT_TRUE(c->IsMuted());
    EXPECT_TRUE(c->GetClip().IsMuted());
    // Changes the inner clip behind the object's back, so the two now disagree. The next
    // SetMuted(true) repeats the value the object already holds and must not reach the clip.
    c->GetClip().SetMuted(false);
    c->SetMuted(true);
    EXPECT_FALSE(c->GetClip().IsMuted()) << "an unchanged value is not passed on";
    // Going through false makes the following true a real change, which is passed on again.
    c->SetMuted(false);
    c->SetMuted(true);
    EXPECT_TRUE(c->GetClip().IsMuted());
}

struct ChildCase {
    const char* name;
    int kind;
    bool found;
    const char* message;  // the box of the Get form, "" for none
};
class GroupChild : public DemoPackTest, public ::testing::WithParamInterface<ChildCase> {};

TEST_P(GroupChild, TypedLookupsGiveTheChildOrThePlaceholder) {
    const ChildCase& c = GetParam();
    // Name and kind together keep the logs apart, as "i" and "a" are each looked up under two
    // kinds.
    LogCapture log(std::string("quest_group_child_") + c.name + std::to_string(c.kind));
    BuiltLevel level("<group id=\"g\" guid=\"G\"><image id=\"i\" guid=\"I\" image_id=\"obj_frame\"/>"
                     "<clip id=\"c\" guid=\"C\" clip_id=\"demo_badge\"/><video id=\"v\" guid=\"V\" video_id=\"none.webm\"/>"
                     "<area id=\"a\" guid=\"A\"/></group>");
    const qe::CGroupObject* group = level.Scene().GetGroup("g");
    const qe::CQuestWorld& w = level.world;
    // Pointers to the base class, so that the results of all four typed lookups can be compared in
    // one place below.
    std::pair<bool, qe::CSceneObject*> tried;
    qe::CSceneObject* got = nullptr;
    qe::CSceneObject* placeholder = nullptr;
    switch (c.kind) {
    case qe::kind::kImage: tried = group->TryGetImage(c.name), got = group->GetImage(c.name), placeholder = w.GetPlaceholderImage(); break;
    case qe::kind::kClip: tried = group->TryGetClip(c.name), got = group->GetClip(c.name), placeholder = w.GetPlaceholderClip(); break;
    case qe::kind::kVideo: tried = group->TryGetVideo(c.name), got = group->GetVideo(c.name), placeholder = w.GetPlaceholderVideo(); break;
    default: tried = group->TryGetArea(c.name), got = group->GetArea(c.name), placeholder = w.GetPlaceholderArea(); break;
    }
    // Without this check a lookup that returned null would match a null placeholder and pass.
    ASSERT_NE(placeholder, nullptr);
    qe::CSceneObject* expected = c.found ? group->FindChild(c.name) : placeholder;
    EXPECT_EQ(tried, std::make_pair(c.found, expected));
    EXPECT_EQ(got, expected);
    if (*c.message) {
        EXPECT_TRUE(log.Has(c.message)) << log.Text();
    } else {
        EXPECT_FALSE(log.Has("Can't find object")) << log.Text();
    }
}

// A child of another kind counts as not found, just like an unknown name: "a" is an area, so
// asking for an image gives the image placeholder. The group does not find itself under "g"
// either. The message names the group where it says Scene.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GroupChild,
    ::testing::Values(ChildCase{"i", qe::kind::kImage, true, ""}, ChildCase{"c", qe::kind::kClip, true, ""},
                      ChildCase{"v", qe::kind::kVideo, true, ""}, ChildCase{"a", qe::kind::kArea, true, ""},
                      ChildCase{"a", qe::kind::kImage, false, "Id: 'a'  Type: 'Image'  Scene: 'g'."},
                      ChildCase{"i", qe::kind::kVideo, false, "Id: 'i'  Type: 'Video'  Scene: 'g'."},
                      ChildCase{"none", qe::kind::kClip, false, "Id: 'none'  Type: 'Clip'  Scene: 'g'."},
                      ChildCase{"g", qe::kind::kArea, false, "Id: 'g'  Type: 'Area'  Scene: 'g'."}));
