// The replica window: one click per line and a last one that only lets it
// slide out (still swallowed), the speaker changing sides only when the
// picture name changes, no pictures for an empty or used-up list, and the
// frame laid 37 below the measured text; drawn on the GL device, the
// speaker shows on its side (mirrored on the right) over the darkened scene.

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "graphics/ImageDecoders.h"
#include "core/StringTable.h"
#include "game/window/ReplicaWindow.h"
#include "graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ReplicaWindowTest : public ::testing::Test {
protected:
    // gtest calls this for ReplicaWindowTest and again for the derived ReplicaSides. The static
    // local opens the pack on the first call only, and later calls reuse its result.
    static void SetUpTestSuite() {
        // Once for every suite of the program: the pack's pictures stay declared.
        static kw::platform::CSteppedClock* clock = nullptr;
        static const bool ready = kw::graphics::test::OpenDemoPack(clock);
        s_PackReady = ready;
    }
    void SetUp() override {
        if (!s_PackReady) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
    }
    // Expected texts are looked up by id, so the tests don't depend on the wording in the pack.
    static std::u16string Text(int id) { return kw::core::StringTable::Instance().Get(id); }
    static bool s_PackReady;
};
bool ReplicaWindowTest::s_PackReady = false;

TEST_F(ReplicaWindowTest, EachClickShowsTheNextLineAndTheLastOneOnlySlidesOut) {
    game::CReplicaWindow replica;
    replica.Show("2110 2111 2112", "replica_maid replica_inspector replica_maid");
    EXPECT_EQ(replica.GetText(), Text(2110));
    EXPECT_FALSE(replica.IsShown()) << "it slides in from hidden";
    // The slide takes 1000 ms: 500 gives 0.5, and 700 more would make 1.2 but stops at 1.
    replica.UpdateSlide(500);
    EXPECT_FLOAT_EQ(replica.GetSlide(), 0.5f);
    replica.UpdateSlide(700);
    EXPECT_FLOAT_EQ(replica.GetSlide(), 1.0f);

    EXPECT_TRUE(replica.OnClick({500, 500}));
    EXPECT_EQ(replica.GetText(), Text(2111));
    EXPECT_TRUE(replica.OnClick({500, 500}));
    EXPECT_EQ(replica.GetText(), Text(2112));
    // The line on display still counts as pending, so this is true at the last line, 2112.
    EXPECT_TRUE(replica.HasPendingText());
    // Two clicks have moved from 2110 to 2112. This one finds no further line, so it ends the text
    // and starts the slide-out, yet it still returns true.
    EXPECT_TRUE(replica.OnClick({500, 500})) << "the fourth click is swallowed while it slides out";
    EXPECT_FALSE(replica.HasPendingText());
    // After 400 ms the window is still partly out and goes on taking clicks and mouse moves; after
    // 700 more it is hidden and lets both through.
    replica.UpdateSlide(400);
    EXPECT_TRUE(replica.IsShown());
    EXPECT_TRUE(replica.OnClick({500, 500})) << "a click during the slide-out passed through";
    EXPECT_TRUE(replica.OnMouseMove({500, 500}));
    replica.UpdateSlide(700);
    EXPECT_FALSE(replica.IsShown());
    EXPECT_FALSE(replica.OnClick({500, 500}));
    EXPECT_FALSE(replica.OnMouseMove({500, 500}));
}

TEST_F(ReplicaWindowTest, FrameLiesBelowTheMeasuredTextAcrossTheMiddle) {
    game::CReplicaWindow replica;
    replica.Show("2110 2113", "");
    const kw::core::CRect one = replica.GetTextRect();
    // The 700 wide text is centred on the 1024 screen, from x 162 to 862.
    EXPECT_EQ(one.X, (1024 - 700) / 2);
    EXPECT_EQ(one.Y, 2);
    EXPECT_EQ(one.Width, 700);
    EXPECT_GT(one.Height, 0);
    const kw::graphics::CDrawableImage* frame =
        kw::graphics::CTextureManager::Instance().GetImage("windows_window_replica");
    ASSERT_NE(frame, nullptr);
    const kw::core::CRect back = replica.GetBackgroundRect();
    // The frame is placed by its bottom edge, 37 below the text, and its top follows from the
    // picture's height. With a text height of 40 the bottom is 2 + 40 + 37 = 79, so a taller
    // picture starts above the screen. Across, 45 on either side of 700 makes 790.
    EXPECT_EQ(back, (kw::core::CRect{one.X - 45, one.Y + one.Height + 37 - frame->GetHeight(), 790, frame->GetHeight()}));
    replica.ShowNext();
    EXPECT_GT(replica.GetTextRect().Height, one.Height) << "the long line wraps at 700";
}

// One row of the side table: the two lists given to Show and what must be seen line by line.
struct Sides {
    const char* name;
    const char* numbers;
    const char* pictures;
    std::vector<std::string> expected;  // per line: "L:name", "R:name" or "-"
};

class ReplicaSides : public ReplicaWindowTest, public ::testing::WithParamInterface<Sides> {};

// The slide is never advanced here: the side and picture of each line must be settled by Show and
// ShowNext alone.
TEST_P(ReplicaSides, SpeakerChangesSideOnlyWhenThePictureNameChanges) {
    game::CReplicaWindow replica;
    replica.Show(GetParam().numbers, GetParam().pictures);
    std::vector<std::string> seen;
    // The pictures are read before ShowNext, because that call moves on both the text and the
    // speaker. The loop ends once the last line has been passed, so seen gets one entry per line.
    while (replica.HasPendingText()) {
        const auto& left = replica.GetLeftPicture();
        const auto& right = replica.GetRightPicture();
        EXPECT_FALSE(left.IsShown() && right.IsShown()) << "two speakers at once";
        if (left.IsShown())
            seen.push_back(std::string("L:") + left.name.c_str());
        else if (right.IsShown())
            seen.push_back(std::string("R:") + right.name.c_str());
        else
            seen.push_back("-");
        // A side that counts as shown must also have found its image, otherwise a misspelt picture
        // name would pass on the name alone.
        if (left.IsShown()) {
            EXPECT_NE(left.image, nullptr) << left.name.c_str();
        }
        if (right.IsShown()) {
            EXPECT_NE(right.image, nullptr) << right.name.c_str();
        }
        replica.ShowNext();
    }
    EXPECT_EQ(seen, GetParam().expected);
}

// The first speaker stands on the left whatever the name, as extra_spaces shows with the
// inspector. A repeated name stays where it is and a new one takes the other side. When the names
// run out the line has no picture, and a 0 among the numbers ends the list, so 2111 after it is
// not shown.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReplicaSides,
    ::testing::Values(
        Sides{"same_speaker_stays", "2110 2111 2112 2113 2114", "replica_maid replica_maid replica_inspector replica_inspector replica_maid",
              {"L:replica_maid", "L:replica_maid", "R:replica_inspector", "R:replica_inspector", "L:replica_maid"}},
        Sides{"empty_list", "2110 2111", "", {"-", "-"}},
        Sides{"used_up_list", "2110 2111 2112", "replica_maid replica_inspector",
              {"L:replica_maid", "R:replica_inspector", "-"}},
        Sides{"extra_spaces", " 2110   2111 ", "   replica_inspector    replica_maid",
              {"L:replica_inspector", "R:replica_maid"}},
        Sides{"stops_at_zero", "2110 0 2111", "replica_maid replica_maid", {"L:replica_maid"}}),
    [](const ::testing::TestParamInfo<Sides>& info) { return std::string(info.param.name); });

// Mean brightness of a rectangle of the back buffer.
double Brightness(const std::vector<uint32_t>& px, int width, const kw::core::CRect& r) {
    // The weights add up to 1, so the result stays within 0 to 255 and a grey of 0x80 gives 128.
    // The rectangle must be non-empty and lie inside the buffer; neither is checked.
    double sum = 0;
    for (int y = r.Y; y < r.Y + r.Height; ++y)
        for (int x = r.X; x < r.X + r.Width; ++x) {
            const uint32_t p = px[size_t(y) * size_t(width) + size_t(x)];
            sum += 0.299 * double((p >> 16) & 255) + 0.587 * double((p >> 8) & 255) + 0.114 * double(p & 255);
        }
    return sum / double(r.Width * r.Height);
}

TEST_F(ReplicaWindowTest, DrawnOnTheGlDeviceTheSpeakerShowsOnItsSideOverTheDarkenedScene) {
    kw::graphics::test::GlRenderHarness gl;
    const std::string why = gl.Open(1024, 768, 1024, 768, "replica");
    if (!why.empty()) GTEST_SKIP() << why;
    kw::graphics::CRenderer& renderer = *gl.Renderer();
    game::CReplicaWindow replica;
    replica.Show("2110 2111", "replica_maid replica_inspector");
    // Slides the window fully in, so both frames show it at its final place.
    replica.UpdateSlide(1000);
    std::vector<double> left, right, frame, scene;
    // The first pass draws the maid's line and the second the inspector's, with ShowNext between
    // them; index 0 and 1 in the vectors below stand for these two.
    for (const char* name : {"replica_left.png", "replica_right.png"}) {
        kw::graphics::test::DrawnFrame drawn =
            kw::graphics::test::DrawFrame(renderer, 0xFF808080u, [&](kw::graphics::CRenderer& r) { replica.Draw(r); });
        const std::vector<uint32_t>& px = drawn.pixels;
        const int w = drawn.width;
        ASSERT_EQ(w * drawn.height, 1024 * 768);
        // The two side rectangles mirror each other about the middle: 1024 - 156 - 200 = 668.
        left.push_back(Brightness(px, w, {156, 300, 200, 200}));
        right.push_back(Brightness(px, w, {668, 300, 200, 200}));
        frame.push_back(Brightness(px, w, {162, 2, 700, replica.GetTextRect().Height}));
        // The bottom left corner, away from the text and both speakers, gives the darkened scene
        // by itself.
        scene.push_back(Brightness(px, w, {0, 740, 60, 28}));
        ASSERT_TRUE(kw::graphics::test::WriteFramePng(px, w, drawn.height, "replica_render", name));
        replica.ShowNext();
    }
    // Black at alpha 191 leaves 64/255 of the scene: 128 * 64 / 255 is about 32.
    EXPECT_NEAR(scene[0], 128.0 * 64.0 / 255.0, 3.0) << "the scene is darkened by black at 191";
    EXPECT_GT(left[0], right[0] + 10.0) << "the first speaker shows on the left";
    EXPECT_GT(right[1], left[1] + 10.0) << "the second speaker shows on the right";
    EXPECT_GT(frame[0], scene[0] + 5.0) << "no text in the frame";
}

}  // namespace
