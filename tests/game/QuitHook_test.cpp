/*
 * Runs the quit hook against a real profile manager on a temporary folder and a game window whose
 * save only counts, then checks the counter, the flags and the files written. The table test
 * builds the windows, hands the chosen top window to the hook and reads the results back. Both
 * quit tests destroy the profile manager instance before creating one for their own folder, since
 * it is shared by the whole process. The last test covers joining the command line and finding the
 * version request in it.
 */
#include "game/menus/QuitHook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "core/TextConvert.h"
#include "game/GameWindow.h"
#include "game/menus/CommandLine.h"
#include "game/menus/ProfileManager.h"

namespace fs = std::filesystem;
using game::CProfileManager;

namespace {

// Kept outside the window so it can still be read after the window is gone; SetUp resets it for
// each case.
int g_Saves = 0;

class TestGameWindow : public game::CGameWindow {
public:
    explicit TestGameWindow(bool atMapStep) : m_AtMapStep(atMapStep) {}
    void WriteSaveFile() override { ++g_Saves; }
    bool IsTutorialNotAtMapStep() const override { return !m_AtMapStep; }

private:
    bool m_AtMapStep;
};

enum class Active { None, Menu, Game };

// active window x start flag x tutorial at its map step x game window alive
using QuitCase = std::tuple<Active, bool, bool, bool>;

class QuitHookTest : public ::testing::TestWithParam<QuitCase> {
protected:
    // The process id in the path keeps parallel runs apart, and the folder is wiped so files from
    // an earlier case can't satisfy the exists checks.
    void SetUp() override {
        const char* tmp = std::getenv("KW_TEST_TMP");
        folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("quit_hook_" + std::to_string(::getpid())) / "saves";
        fs::remove_all(folder);
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        g_Saves = 0;
    }
    void TearDown() override { CProfileManager::DestroyInstanceForTests(); }
    fs::path folder;
};

TEST_P(QuitHookTest, SavesTheGameAndProfilesAndClearsFlagsWithoutTouchingAGoneWindow) {
    auto [active, start, atMapStep, alive] = GetParam();
    CProfileManager& profiles = *CProfileManager::GetInstance();
    game::CProfile* profile = profiles.AddProfile(u"Player");
    profiles.SetCurrentProfile(profile);
    profiles.SetStart(start);
    profiles.SetMap(true);

    // A plain window, not a game window: with it on top the hook must not save the game.
    boost::intrusive_ptr<kw::gui::CBaseWindow> menu(new kw::gui::CWindow());
    boost::intrusive_ptr<kw::gui::CBaseWindow> gameWindow(new TestGameWindow(atMapStep));
    // A living game window can be found through GetGameWindow; dropping the last reference below
    // must make that return null.
    EXPECT_EQ(gameWindow.get(), game::GetGameWindow());
    if (!alive) {
        gameWindow.reset();
        EXPECT_EQ(nullptr, game::GetGameWindow());
    }
    // Active::Game with a released window falls through to null, the same top as Active::None.
    kw::core::IGuiWindow* top = active == Active::Menu                  ? menu.get()
                                : active == Active::Game && gameWindow ? gameWindow.get()
                                                                       : nullptr;
    game::RunQuitHook(top, profiles);

    EXPECT_EQ(top && top == gameWindow.get() ? 1 : 0, g_Saves);
    EXPECT_FALSE(profiles.GetStart());
    // The map flag is cleared only when start, the map step and a living window come together.
    // With start and the step set but the window gone, it stays true.
    EXPECT_EQ(!(start && atMapStep && alive), profiles.GetMap());
    EXPECT_TRUE(fs::exists(folder / (std::string(profile->GetUid()) + ".prf")));
    EXPECT_TRUE(fs::exists(folder / "settings.xml"));
}

// 3 * 2 * 2 * 2 = 24 cases.
INSTANTIATE_TEST_SUITE_P(Table, QuitHookTest,
                         ::testing::Combine(::testing::Values(Active::None, Active::Menu, Active::Game),
                                            ::testing::Bool(), ::testing::Bool(), ::testing::Bool()));

TEST(QuitHook, WithoutProfilesNothingIsWritten) {
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("quit_hook_empty_" + std::to_string(::getpid())) / "saves";
    fs::remove_all(folder);
    CProfileManager::DestroyInstanceForTests();
    CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
    // No profile was added, so there is nothing to write, not even settings.xml.
    game::RunQuitHook(nullptr, *CProfileManager::GetInstance());
    EXPECT_TRUE(fs::is_empty(folder));
    CProfileManager::DestroyInstanceForTests();
}

TEST(CommandLine, ArgumentsJoinWithBlanksAndVersionIsASubstring) {
    const char* argv[] = {"game", "-widget_id", "demo_all", "x--version-y"};
    std::string line = game::JoinCommandLine(4, argv);
    EXPECT_EQ("game -widget_id demo_all x--version-y", line);
    EXPECT_TRUE(game::AsksForVersion(line));
    // With a count of 3 the last argument is left out, and with it the only text that holds the
    // version request.
    EXPECT_FALSE(game::AsksForVersion(game::JoinCommandLine(3, argv)));
    EXPECT_EQ("game", game::JoinCommandLine(1, argv));
}

}  // namespace
