// The hint button: ready, showing for a second, recharging by difficulty
// (a change mid-recharge takes effect at once), a redirect leaving it
// ready and charging nothing, clicks during the recharge only telling the
// tutorial, "hint_done" when ready again, the saved record, and the glows
// over the target and the needed item (off once the inventory changes).

#include "game/window/HintButton.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Host : game::CHintButtonHost {
    HintResult result = kHint;
    bool comfort = true;
    int finds = 0, clears = 0, tutorial = 0, shows = 0;
    std::vector<std::string> sounds;
    HintResult FindHint() override {
        ++finds;
        return result;
    }
    void ClearGlow() override { ++clears; }
    void OnHintUsed() override { ++tutorial; }
    void PlaySound(const char* name) override { sounds.push_back(name); }
    void ShowInventory() override { ++shows; }
    bool IsComfortDifficulty() const override { return comfort; }
    bool changed = false;
    kw::core::CPoint cellCenter{-1, -1};
    int askedCell = -2;
    bool TakeInventoryChanged() override { return std::exchange(changed, false); }
    kw::core::CPoint GetCellCenter(int cell) const override {
        const_cast<Host*>(this)->askedCell = cell;
        return cellCenter;
    }
};

const kw::core::CPoint kOnButton{950, 700};

TEST(HintButton, ShowsForASecondThenRechargesByDifficulty) {
    for (bool comfort : {true, false}) {
        Host host;
        host.comfort = comfort;
        game::CHintButton button(host);
        EXPECT_FALSE(button.OnClick({100, 100}));
        ASSERT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(button.GetState(), game::CHintButton::kShowing);
        EXPECT_EQ(button.GetClipIndex(), 2);
        button.Update(999);
        EXPECT_EQ(button.GetState(), game::CHintButton::kShowing);
        button.Update(1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
        int32_t recharge = comfort ? 30000 : 120000;
        button.Update(recharge / 2);
        EXPECT_EQ(button.GetRechargeClipTime(), 1700);
        EXPECT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(host.finds, 1) << "a click while recharging searched again";
        EXPECT_EQ(host.tutorial, 2);
        button.Update(recharge / 2 - 1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
        EXPECT_TRUE(host.sounds.empty());
        button.Update(1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kReady);
        EXPECT_EQ(host.sounds, std::vector<std::string>{"hint_done"});
        EXPECT_EQ(host.shows, 1);
    }
}

TEST(HintButton, DifficultyChangedMidRechargeTakesEffectAtOnce) {
    Host host;
    game::CHintButton button(host);
    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(20000);
    host.comfort = false;
    EXPECT_EQ(button.GetRechargeTime(), 120000);
    button.Update(80000);
    EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
    button.Update(20000);
    EXPECT_EQ(button.GetState(), game::CHintButton::kReady);

    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(100000);
    host.comfort = true;
    button.Update(1);
    EXPECT_EQ(button.GetState(), game::CHintButton::kReady) << "past the comfort time";
}

TEST(HintButton, RedirectOrNoHintLeavesItReady) {
    for (auto result : {game::CHintButtonHost::kRedirect, game::CHintButtonHost::kNoHint}) {
        Host host;
        host.result = result;
        game::CHintButton button(host);
        EXPECT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(button.GetState(), game::CHintButton::kReady);
        EXPECT_EQ(host.finds, 1);
    }
}

TEST(HintButton, HoverAndTheRecord) {
    Host host;
    game::CHintButton button(host);
    EXPECT_TRUE(button.OnMouseMove(kOnButton));
    EXPECT_EQ(button.GetClipIndex(), 1);
    EXPECT_FALSE(button.OnMouseMove({0, 0}));
    EXPECT_EQ(button.GetClipIndex(), 0);
    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(12345);
    qe::CSaveWriter w;
    w.GetBlock().Resize(8);
    button.SaveState(w);
    ASSERT_TRUE(w.Ok());
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), 8);

    game::CHintButton loaded(host);
    qe::CSaveReader r(record.data(), 8);
    ASSERT_TRUE(loaded.LoadState(r));
    EXPECT_EQ(loaded.GetState(), game::CHintButton::kRecharging);
    EXPECT_EQ(loaded.GetElapsed(), 12345);
    loaded.Update(30000 - 12345);
    EXPECT_EQ(loaded.GetState(), game::CHintButton::kReady);

    for (auto [state, elapsed] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{2, -5}}) {
        std::string bad = record;
        for (int i = 0; i < 4; ++i) {
            bad[size_t(i)] = char((uint32_t(state) >> (8 * i)) & 0xFF);
            bad[size_t(4 + i)] = char((uint32_t(elapsed) >> (8 * i)) & 0xFF);
        }
        qe::CSaveReader br(bad.data(), 8);
        EXPECT_FALSE(loaded.LoadState(br)) << state << " " << elapsed;
    }
}

// The item glow follows its cell while the bar scrolls and goes off, with
// the target glow, at the first change of the inventory; clearing reports
// whether the item glow was on (the bar may then go down).
TEST(HintButton, ItemGlowFollowsItsCellAndBothGoOffWhenTheInventoryChanges) {
    Host host;
    game::CHintButton button(host);
    button.MarkTarget({200, 300});
    button.MarkItem(12, {692, 739});
    EXPECT_EQ(button.GetTargetGlow().GetPosition().X, 200.0f);
    EXPECT_EQ(button.GetItemGlow().GetPosition().X, 692.0f);
    host.cellCenter = {582, 739};
    button.Update(20);
    EXPECT_EQ(host.askedCell, 12);
    EXPECT_EQ(button.GetItemGlow().GetPosition().X, 582.0f) << "the glow stays on the scrolling cell";
    EXPECT_TRUE(button.HasTargetGlow());
    host.changed = true;
    button.Update(20);
    EXPECT_FALSE(button.HasItemGlow()) << "an item taken or used while the glow showed";
    EXPECT_FALSE(button.HasTargetGlow());

    button.MarkTarget({10, 10});
    host.changed = true;
    button.Update(20);
    EXPECT_TRUE(button.HasTargetGlow()) << "without an item glow the inventory does not matter";
    EXPECT_FALSE(button.ClearMarks());
    button.MarkItem(3, {300, 700});
    EXPECT_TRUE(button.ClearMarks());
    EXPECT_EQ(button.GetHintedCell(), -1);
}

}  // namespace
