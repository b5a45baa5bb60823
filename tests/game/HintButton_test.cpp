// The hint button: ready, showing for a second, recharging by difficulty
// (a change mid-recharge takes effect at once), a redirect leaving it
// ready and charging nothing, clicks during the recharge only telling the
// tutorial, "hint_done" when ready again, the saved record, and the glows
// over the target and the needed item (off once the inventory changes).

#include "game/window/HintButton.h"

#include "../core/TestFolder.h"
#include "../quest/ScriptTestSupport.h"
#include "core/TextConvert.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "quest/QuestWorld.h"
#include "quest/ScriptData.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Gives the button answers set by the test and counts what it asks for.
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
    // The value (-1, -1) stands for a cell the bar does not show at the moment.
    kw::core::CPoint cellCenter{-1, -1};
    // Starts at -2 because -1 already means "no cell", so a button that never asked can be told
    // from one that asked without a cell.
    int askedCell = -2;
    // Reads the mark and clears it in one step, so one change is reported to one update only.
    bool TakeInventoryChanged() override { return std::exchange(changed, false); }
    kw::core::CPoint GetCellCenter(int cell) const override {
        // The interface makes this method const. Casting that away is allowed because the hosts in
        // these tests are not const objects.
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
        // A click outside the button is not taken, which leaves it for whatever else lies there,
        // and the button stays ready.
        EXPECT_FALSE(button.OnClick({100, 100}));
        ASSERT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(button.GetState(), game::CHintButton::kShowing);
        EXPECT_EQ(button.GetClipIndex(), 2);
        // The hint shows for 1000 ms: after 999 it is still showing, and the next one starts the
        // recharge from zero.
        button.Update(999);
        EXPECT_EQ(button.GetState(), game::CHintButton::kShowing);
        button.Update(1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
        int32_t recharge = comfort ? 30000 : 120000;
        button.Update(recharge / 2);
        // Half of either recharge, 15000 or 60000 ms, gives the same clip time. The clip follows
        // the share of the recharge that has passed, not the milliseconds.
        EXPECT_EQ(button.GetRechargeClipTime(), 1700);
        EXPECT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(host.finds, 1) << "a click while recharging searched again";
        // Both clicks reach the tutorial, though only the first one searched.
        EXPECT_EQ(host.tutorial, 2);
        // One millisecond short of the full time, for instance 15000 + 14999 = 29999 of 30000, to
        // pin the exact end.
        button.Update(recharge / 2 - 1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
        EXPECT_TRUE(host.sounds.empty());
        button.Update(1);
        EXPECT_EQ(button.GetState(), game::CHintButton::kReady);
        EXPECT_EQ(host.sounds, std::vector<std::string>{"hint_done"});
        // Once for the whole round: neither the click during the recharge nor its end brings up
        // the inventory again.
        EXPECT_EQ(host.shows, 1);
    }
}

TEST(HintButton, DifficultyChangedMidRechargeTakesEffectAtOnce) {
    Host host;
    game::CHintButton button(host);
    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(20000);
    // 20000 ms of the recharge have passed and are kept; only the total grows from 30000 to
    // 120000.
    host.comfort = false;
    EXPECT_EQ(button.GetRechargeTime(), 120000);
    // Makes 100000 in all, past the comfort time but short of the new one. The next 20000 reach it
    // exactly.
    button.Update(80000);
    EXPECT_EQ(button.GetState(), game::CHintButton::kRecharging);
    button.Update(20000);
    EXPECT_EQ(button.GetState(), game::CHintButton::kReady);

    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(100000);
    // The other direction: 100000 ms have passed when the total falls to 30000, so the very next
    // update, however short, has to finish the recharge.
    host.comfort = true;
    button.Update(1);
    EXPECT_EQ(button.GetState(), game::CHintButton::kReady) << "past the comfort time";
}

TEST(HintButton, RedirectOrNoHintLeavesItReady) {
    for (auto result : {game::CHintButtonHost::kRedirect, game::CHintButtonHost::kNoHint}) {
        Host host;
        host.result = result;
        game::CHintButton button(host);
        // The click is taken even when it leads to no hint, so it does not fall through to the
        // scene behind.
        EXPECT_TRUE(button.OnClick(kOnButton));
        EXPECT_EQ(button.GetState(), game::CHintButton::kReady);
        EXPECT_EQ(host.finds, 1);
    }
}

TEST(HintButton, HoverAndTheRecord) {
    Host host;
    game::CHintButton button(host);
    EXPECT_TRUE(button.OnMouseMove(kOnButton));
    // Clip 1 is the ready button under the pointer, clip 0 the same button without it.
    EXPECT_EQ(button.GetClipIndex(), 1);
    EXPECT_FALSE(button.OnMouseMove({0, 0}));
    EXPECT_EQ(button.GetClipIndex(), 0);
    button.OnClick(kOnButton);
    button.Update(1000);
    button.Update(12345);
    qe::CSaveWriter w;
    // The record is two 32-bit numbers, the state and then the elapsed time.
    w.GetBlock().Resize(8);
    button.SaveState(w);
    ASSERT_TRUE(w.Ok());
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), 8);

    game::CHintButton loaded(host);
    qe::CSaveReader r(record.data(), 8);
    ASSERT_TRUE(loaded.LoadState(r));
    EXPECT_EQ(loaded.GetState(), game::CHintButton::kRecharging);
    EXPECT_EQ(loaded.GetElapsed(), 12345);
    // The recharge goes on from the saved time, so only 30000 - 12345 = 17655 ms are left.
    loaded.Update(30000 - 12345);
    EXPECT_EQ(loaded.GetState(), game::CHintButton::kReady);

    // States just outside the valid range on either side, and a valid state with a negative time:
    // each must be refused.
    for (auto [state, elapsed] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{2, -5}}) {
        std::string bad = record;
        for (int i = 0; i < 4; ++i) {
            // Writes the numbers lowest byte first. The cast to unsigned gives negative values a
            // defined bit pattern: -5 becomes FB FF FF FF.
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
    // The bar has scrolled, so cell 12 now lies further left. The button learns this only by
    // asking the host in its next update.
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
    // The same change as before, but now only the target glow is on, and it must survive.
    host.changed = true;
    button.Update(20);
    EXPECT_TRUE(button.HasTargetGlow()) << "without an item glow the inventory does not matter";
    EXPECT_FALSE(button.ClearMarks());
    button.MarkItem(3, {300, 700});
    EXPECT_TRUE(button.ClearMarks());
    // With the marks cleared no cell is hinted, which is reported as -1.
    EXPECT_EQ(button.GetHintedCell(), -1);
}

// The game screen's search: a target that needs the item in cell 12 while
// cells 0 to 4 show keeps the bar up for the hint, scrolls it until cell 12
// is the last visible one, and the item glow sits on that cell; taking
// another item switches both glows off.
class HintSearchInGame : public qe::test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The profiles are kept in a test folder, so the run does not touch a player's real saves.
        folder = kw::test::MakeTestFolder() / "saves";
        // The manager is a single shared instance. One left by an earlier test would still point
        // at that test's folder, so it goes before a new one is made.
        game::CProfileManager::DestroyInstanceForTests();
        game::CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
        profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
        profiles.SetDifficulty(0);
        game::RegisterGameCommands();
    }
    void TearDown() override {
        // The window goes first, while the profile manager and the quest data set up for it still
        // exist.
        window.reset();
        game::CProfileManager::DestroyInstanceForTests();
        ScriptTest::TearDown();
    }
    // Compiles the document and starts its level with items 0 to count-1
    // of the hall in the inventory.
    void Start(const std::string& doc, int count) {
        // The document is compiled twice, for the objects and for the scripts. Both must be done
        // before NewGame, which starts the level from them. The quest data takes the bare text,
        // while the settings parser gets it with the prolog in front.
        ASSERT_TRUE(qe::CQuestData::GetInstance().CompileXmlText(doc));
        kw::core::CSettings settings;
        ASSERT_TRUE(settings.ParseXmlString(qe::test::kProlog + doc));
        ASSERT_TRUE(qe::scripts::CScriptData::Instance().Compile(settings));
        window = new game::CGameWindow();
        ASSERT_TRUE(window->NewGame());
        // The document needs at least this many items in the hall, as each one is looked up by its
        // name.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(window->GetGameScreen().GetInventory().AddItem(
                window->GetQuestWorld()->FindObject(("Hall/item" + std::to_string(i)).c_str()), false));
        window->GetQuestWorld()->UpdateScript();
    }
    // Item 3 becomes "item3" with guid "I3", found as "Hall/item3". All of them share one place,
    // which does not matter because the tests never click them.
    static std::string Items(int count) {
        std::string items;
        for (int i = 0; i < count; ++i)
            items += "<image id=\"item" + std::to_string(i) + "\" guid=\"I" + std::to_string(i) +
                     "\" image_id=\"none\" offset=\"10 10\" size=\"8 8\"/>";
        return items;
    }
    std::filesystem::path folder;
    boost::intrusive_ptr<game::CGameWindow> window;
};

TEST_F(HintSearchInGame, ItemHintScrollsTheBarToItsCellAndGlowsOverItemAndTarget) {
    std::string doc =
        "<quest><Structure><level id=\"L\">"
        "<scene id=\"Hall\" guid=\"H\" size=\"1024 768\" work_area=\"0 0 1024 768\" flags=\"1\"/>"
        "</level></Structure><scene_content guid=\"H\"><objects>" +
        qe::test::Area("lock", 600, 300) + Items(14) +
        "</objects><scripts><action_block guid=\"A\" object=\"lock\" active_object=\"Hall/item12\">"
        "<correct_commands><wait frames=\"3\"/></correct_commands></action_block></scripts></scene_content></quest>";
    // Item 13 exists in the scene but is left out of the inventory, so that the test can take it
    // at the end.
    Start(doc, 13);
    game::CGameScreen& screen = window->GetGameScreen();
    game::CInventory& inventory = screen.GetInventory();
    ASSERT_EQ(inventory.GetFirstVisible(), 0);
    // Adding the 13 items has set the changed mark. Left standing, it would make the button's
    // first update switch the new glows off.
    inventory.TakeChangedMark();

    // The click goes in through the window, so the whole path from there to the hint button and
    // its search is tested.
    ASSERT_TRUE(window->OnMouseDown({970, 700}, 0, 0, false));
    game::CHintButton& button = screen.GetHintButton();
    ASSERT_EQ(button.GetState(), game::CHintButton::kShowing);
    EXPECT_EQ(screen.GetHintTarget(), window->GetQuestWorld()->FindObject("Hall/lock"));
    EXPECT_TRUE(button.HasTargetGlow());
    ASSERT_TRUE(button.HasItemGlow());
    EXPECT_EQ(button.GetHintedCell(), 12);
    // One second in steps of 100 ms, time enough for the bar to slide up and scroll.
    for (int i = 0; i < 10; ++i) inventory.Update(100);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    // Five cells fit in the bar, so the first visible one is 12 - 4 = 8.
    EXPECT_EQ(inventory.GetFirstVisible(), 8) << "cell 12 is the last visible one";
    // Moves the pointer away from the bar; the half second that follows gives it time to slide
    // down if the hint did not hold it.
    inventory.OnMouseMove({500, 100});
    for (int i = 0; i < 5; ++i) inventory.Update(100);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShown) << "the bar stays up for the hint";
    // No time passes. The update only moves the glow to where the cell has come to rest.
    button.Update(0);
    const kw::core::CPoint cell = inventory.GetCellCenter(12);
    // Rules out the -1 of a hidden cell, for which the comparisons below would prove nothing.
    ASSERT_GT(cell.X, 0);
    EXPECT_EQ(button.GetItemGlow().GetPosition().X, float(cell.X));
    EXPECT_EQ(button.GetItemGlow().GetPosition().Y, float(cell.Y));

    // Sets the changed mark again, and the button's next update reads it. The item taken is not
    // the hinted one: any change is enough.
    ASSERT_TRUE(inventory.AddItem(window->GetQuestWorld()->FindObject("Hall/item13"), false));
    button.Update(0);
    EXPECT_FALSE(button.HasItemGlow()) << "another item taken while the glow showed";
    EXPECT_FALSE(button.HasTargetGlow());
}

// No target for any item: the redirect search still reads every item's
// name (held while it is read), finds nothing and leaves the button ready
// with no glow.
TEST_F(HintSearchInGame, ItemsWithoutAnyTargetLeaveTheButtonReadyWithoutGlow) {
    std::string doc =
        "<quest><Structure><level id=\"L\">"
        "<scene id=\"Hall\" guid=\"H\" size=\"1024 768\" work_area=\"0 0 1024 768\" flags=\"1\"/>"
        "</level></Structure><scene_content guid=\"H\"><objects>" +
        qe::test::Area("desk", 0) + Items(3) + "</objects></scene_content></quest>";
    Start(doc, 3);
    game::CGameScreen& screen = window->GetGameScreen();
    // The window still reports the click as handled, though the search comes to nothing.
    ASSERT_TRUE(window->OnMouseDown({970, 700}, 0, 0, false));
    EXPECT_EQ(screen.GetHintButton().GetState(), game::CHintButton::kReady);
    EXPECT_EQ(screen.GetHintTarget(), nullptr);
    EXPECT_FALSE(screen.GetHintButton().HasTargetGlow());
    EXPECT_FALSE(screen.GetHintButton().HasItemGlow());
}

}  // namespace
