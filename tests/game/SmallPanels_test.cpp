// The small panels of the play screen: the end credits (7505 updates or a
// click, the save fill and the stopped sounds once per start, and a saved
// game going on with the continue flag), the menu button's
// hover frame and its "pressed", and the compass states driving the
// arrows' compass flag with its one-bool record.

#include "game/window/Credits.h"
#include "game/window/NavigationArrows.h"
#include "game/window/SmallPanels.h"
#include "core/GamePack.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Appends one word per call, so a single list comparison checks both which calls came and their
// order.
struct RecordingHost : game::CCreditsHost {
    std::vector<std::string> calls;
    void FillSaveBuffer() override { calls.push_back("fill"); }
    void StopAllSounds() override { calls.push_back("stop sounds"); }
    void ResumeGame() override { calls.push_back("resume"); }
    void ContinueSavedGame() override { calls.push_back("continue"); }
    void OpenMainMenu() override { calls.push_back("main menu"); }
};

using Calls = std::vector<std::string>;

// The start and the end both go through the host, so the list grows from two words to four.
// Neither a second start while playing nor an update after the end may add to it.
TEST(Credits, EndAfterExactly7505UpdatesWhateverTheFrameRate) {
    RecordingHost host;
    game::CCredits credits(&host);
    credits.Update();
    EXPECT_EQ(credits.GetTicks(), 0) << "no ticks before the start";
    credits.Start(false);
    credits.Start(false);
    EXPECT_EQ(host.calls, (Calls{"fill", "stop sounds"})) << "a second start while playing saves nothing";
    // Starting at 1, the loop makes kUpdates - 1 updates, so the single update after it has to be
    // the one that ends the credits, neither earlier nor later.
    for (int i = 1; i < game::CCredits::kUpdates; ++i) credits.Update();
    EXPECT_TRUE(credits.IsPlaying());
    EXPECT_EQ(credits.GetTicks(), game::CCredits::kUpdates - 1);
    credits.Update();
    EXPECT_FALSE(credits.IsPlaying());
    // Running to the end puts the count back to 0, while a click leaves it where it stood.
    EXPECT_EQ(credits.GetTicks(), 0);
    EXPECT_EQ(host.calls, (Calls{"fill", "stop sounds", "resume", "main menu"}));
    credits.Update();
    EXPECT_EQ(host.calls.size(), 4u) << "finished once";
}

TEST(Credits, AClickAnywhereEndsThemAndIsAlwaysTaken) {
    RecordingHost host;
    game::CCredits credits(&host);
    EXPECT_TRUE(credits.OnClick({3, 4}));
    EXPECT_TRUE(host.calls.empty()) << "not playing: nothing ends";
    credits.Start(false);
    for (int i = 0; i < 10; ++i) credits.Update();
    EXPECT_TRUE(credits.OnClick({1000, 700}));
    EXPECT_FALSE(credits.IsPlaying());
    EXPECT_EQ(credits.GetTicks(), 10) << "a click keeps the count";
    EXPECT_EQ(host.calls, (Calls{"fill", "stop sounds", "resume", "main menu"}));
}

TEST(Credits, ResumeOnlyPlaysAgain) {
    RecordingHost host;
    game::CCredits credits(&host);
    // Resume sets the playing state without the work of Start: no save fill and no stopped sounds.
    credits.Resume();
    EXPECT_TRUE(credits.IsPlaying());
    EXPECT_TRUE(host.calls.empty());
}

TEST(Credits, WithTheContinueFlagTheSavedGameGoesOnInsteadOfTheMenu) {
    RecordingHost host;
    game::CCredits credits(&host);
    credits.Start(true);
    EXPECT_TRUE(credits.GetContinue());
    // Drops the two calls made by the start, so the comparison below sees only what the ending
    // adds.
    host.calls.clear();
    credits.OnClick({0, 0});
    EXPECT_EQ(host.calls, (Calls{"resume", "continue"}));
}

// The demo pack's pictures ("windows_button").
class PanelPictures : public ::testing::Test {
protected:
    // Runs once before the tests of the suite. The working directory is set first because the pack
    // is named by a relative path, and the declarations are loaded before the texture info is
    // built from them. The managers are shared by the whole process, so the info is created only
    // if that has not happened yet.
    static void SetUpTestSuite() {
        std::filesystem::current_path(KW_BIN_DIR);
        ASSERT_TRUE(kw::core::CGamePack::Instance().IsPackOpen("game.pack"));
        kw::graphics::CTextureDeclarations& textures = kw::graphics::CTextureDeclarations::Instance();
        textures.Load();
        if (!kw::graphics::CTextureManager::Instance().IsInfoCreated())
            kw::graphics::CTextureManager::Instance().CreateTextureInfo(textures);
    }
};

TEST_F(PanelPictures, MenuButtonShowsFrame1WhileHoveredAndTellsItsOwner) {
    // Declared before the button because the button's callback holds a reference to it.
    std::vector<std::string> events;
    game::CMenuButton button([&](const char* event) { events.push_back(event); });
    kw::core::CRect rect = button.GetRect();
    ASSERT_GT(rect.Width, 0) << "windows_button is declared";
    EXPECT_EQ(rect.X, 0);
    EXPECT_EQ(rect.Y, 726);
    const kw::graphics::CDrawableImage* image = kw::graphics::CTextureManager::Instance().GetImage("windows_button");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(rect.Width, image->GetWidth() / 4);
    EXPECT_EQ(rect.Height, image->GetHeight());

    EXPECT_TRUE(button.OnMouseMove({5, 730}));
    EXPECT_EQ(button.GetFrame(), 1);
    // The top edge is 726, so 725 is the first row outside. Leaving the button also brings frame 0
    // back.
    EXPECT_FALSE(button.OnMouseMove({5, 725}));
    EXPECT_EQ(button.GetFrame(), 0);
    EXPECT_FALSE(button.OnMouseMove({rect.Width, 730})) << "a quarter of the picture wide";
    EXPECT_FALSE(button.OnClick({rect.Width + 5, 740}));
    EXPECT_TRUE(events.empty());
    // The far corner pixel still counts as inside: the last column is Width - 1 and the last row
    // is 726 + Height - 1.
    EXPECT_TRUE(button.OnClick({rect.Width - 1, 726 + rect.Height - 1}));
    EXPECT_EQ(events, (std::vector<std::string>{"pressed"}));
}

TEST(CompassButton, StatesAfterTheFirstDriveTheArrowsCompassFlag) {
    game::CNavigationArrows arrows;
    game::CCompassButton compass(&arrows);
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kNormal);
    EXPECT_FALSE(arrows.IsCompassOn()) << "the first state leaves the flag";

    EXPECT_FALSE(compass.OnMouseMove({10, 10}));
    EXPECT_TRUE(compass.OnMouseMove({950, 50}));
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kOver);
    EXPECT_TRUE(arrows.IsCompassOn());
    // A click turns hover into applied. The pointer may then leave and the state stays, until the
    // second click below ends it.
    EXPECT_TRUE(compass.OnClick({950, 50}));
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kApplied);
    EXPECT_TRUE(compass.OnMouseMove({950, 50}));
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kApplied) << "a move keeps it applied";
    EXPECT_FALSE(compass.OnMouseMove({10, 10}));
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kApplied);
    // The second click goes back to hover, not to normal. Column 904 is the first one inside,
    // since 903 is refused below.
    EXPECT_TRUE(compass.OnClick({904, 119}));
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kOver);
    EXPECT_FALSE(compass.OnClick({903, 50}));
    // Leaving from hover, unlike leaving from applied, returns to normal and switches the arrows'
    // flag off.
    compass.OnMouseMove({10, 10});
    EXPECT_EQ(compass.GetState(), game::CCompassButton::kNormal);
    EXPECT_FALSE(arrows.IsCompassOn());
}

TEST(CompassButton, RecordIsOneBoolForTheAppliedState) {
    for (bool applied : {true, false}) {
        // No arrows are attached here, so changing and loading the state has to work without them.
        game::CCompassButton compass;
        if (applied) compass.SetState(game::CCompassButton::kApplied);
        qe::CSaveWriter writer;
        // The block gets its size from GetStateSize before SaveState writes into it; the one bool
        // fills four bytes.
        writer.GetBlock().Resize(compass.GetStateSize());
        compass.SaveState(writer);
        EXPECT_EQ(writer.GetLength(), 4);
        game::CCompassButton loaded;
        qe::CSaveReader reader(writer.GetBuffer(), writer.GetLength());
        ASSERT_TRUE(loaded.LoadState(reader));
        EXPECT_EQ(loaded.GetState(), applied ? game::CCompassButton::kApplied : game::CCompassButton::kNormal);
    }
    game::CCompassButton compass;
    // A reader with no bytes makes the load report failure.
    qe::CSaveReader empty(nullptr, 0);
    EXPECT_FALSE(compass.LoadState(empty));
}

}  // namespace
