// The replica window: one click per line and a last one that only lets it
// slide out (still swallowed), the speaker changing sides only when the
// picture name changes, no pictures for an empty or used-up list, and the
// frame laid 37 below the measured text.

#include "../graphics/DemoPackSupport.h"
#include "core/StringTable.h"
#include "game/window/ReplicaWindow.h"
#include "graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ReplicaWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Once for every suite of the program: the pack's pictures stay declared.
        static kw::platform::CSteppedClock* clock = nullptr;
        static const bool ready = kw::graphics::test::OpenDemoPack(clock);
        s_PackReady = ready;
    }
    void SetUp() override {
        if (!s_PackReady) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
    }
    static std::u16string Text(int id) { return kw::core::StringTable::Instance().Get(id); }
    static bool s_PackReady;
};
bool ReplicaWindowTest::s_PackReady = false;

TEST_F(ReplicaWindowTest, EachClickShowsTheNextLineAndTheLastOneOnlySlidesOut) {
    game::CReplicaWindow replica;
    replica.Show("2110 2111 2112", "replica_maid replica_inspector replica_maid");
    EXPECT_EQ(replica.GetText(), Text(2110));
    EXPECT_FALSE(replica.IsShown()) << "it slides in from hidden";
    replica.UpdateSlide(500);
    EXPECT_FLOAT_EQ(replica.GetSlide(), 0.5f);
    replica.UpdateSlide(700);
    EXPECT_FLOAT_EQ(replica.GetSlide(), 1.0f);

    EXPECT_TRUE(replica.OnClick({500, 500}));
    EXPECT_EQ(replica.GetText(), Text(2111));
    EXPECT_TRUE(replica.OnClick({500, 500}));
    EXPECT_EQ(replica.GetText(), Text(2112));
    EXPECT_TRUE(replica.HasPendingText());
    EXPECT_TRUE(replica.OnClick({500, 500})) << "the fourth click is swallowed while it slides out";
    EXPECT_FALSE(replica.HasPendingText());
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
    EXPECT_EQ(one.X, (1024 - 700) / 2);
    EXPECT_EQ(one.Y, 2);
    EXPECT_EQ(one.Width, 700);
    EXPECT_GT(one.Height, 0);
    const kw::graphics::CDrawableImage* frame =
        kw::graphics::CTextureManager::Instance().GetImage("windows_window_replica");
    ASSERT_NE(frame, nullptr);
    const kw::core::CRect back = replica.GetBackgroundRect();
    EXPECT_EQ(back, (kw::core::CRect{one.X - 45, one.Y + one.Height + 37 - frame->GetHeight(), 790, frame->GetHeight()}));
    replica.ShowNext();
    EXPECT_GT(replica.GetTextRect().Height, one.Height) << "the long line wraps at 700";
}

struct Sides {
    const char* name;
    const char* numbers;
    const char* pictures;
    std::vector<std::string> expected;  // per line: "L:name", "R:name" or "-"
};

class ReplicaSides : public ReplicaWindowTest, public ::testing::WithParamInterface<Sides> {};

TEST_P(ReplicaSides, SpeakerChangesSideOnlyWhenThePictureNameChanges) {
    game::CReplicaWindow replica;
    replica.Show(GetParam().numbers, GetParam().pictures);
    std::vector<std::string> seen;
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
        if (left.IsShown()) EXPECT_NE(left.image, nullptr) << left.name.c_str();
        if (right.IsShown()) EXPECT_NE(right.image, nullptr) << right.name.c_str();
        replica.ShowNext();
    }
    EXPECT_EQ(seen, GetParam().expected);
}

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

}  // namespace
