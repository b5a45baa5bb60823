/*
 * Checks how the main menu window deals with the start splash, the current profile and the cheat
 * mode tied to a developer name. Each test gets a new profile manager on a folder cleared
 * beforehand, with an effects object that counts volume calls instead of changing the sound. The
 * splash flag, the cheat flag and the developer name live outside the menu, so the fixture resets
 * them around the tests. A test sets them, builds a menu and drives it by calling UpdateTree,
 * since the menu reacts during updates.
 */
#include "game/menus/MainMenuWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/TextConvert.h"
#include "game/menus/ProfileManager.h"

namespace fs = std::filesystem;
using game::CProfileManager;

namespace {

struct CountingEffects : game::IProfileEffects {
    int volumes = 0;
    void SetGroupVolume(const char*, unsigned) override { ++volumes; }
    void SetCustomCursors(bool) override {}
    void ChangeScreenMode(bool, int, int) override {}
    bool GetKeepAspect() const override { return true; }
    void SetKeepAspect(bool) override {}
};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("KW_TEST_TMP");
        // The process id keeps test programs running at the same time out of each other's saves.
        // Tests within one process share the folder, which is why it is removed first.
        folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("main_menu_" + std::to_string(::getpid())) / "saves";
        fs::remove_all(folder);
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        CProfileManager::GetInstance()->SetEffects(&effects);
        game::SetDeveloperProfileName("kwdev01");
        game::SetCheatTestFlag(false);
    }
    void TearDown() override {
        // The manager was given a pointer to the fixture's effects member, so it is destroyed
        // here, before that member goes away.
        CProfileManager::DestroyInstanceForTests();
        game::SetLogoSplashFlag(false);
    }
    fs::path folder;
    CountingEffects effects;
};

TEST_F(MainMenuTest, OnlyTheFirstMenuBuiltWhileTheFlagIsSetCarriesTheSplash) {
    game::SetLogoSplashFlag(true);
    boost::intrusive_ptr<game::CMainMenuWindow> first(new game::CMainMenuWindow());
    EXPECT_NE(nullptr, first->GetSplash());
    // Building the menu uses the flag up, which is why the second menu gets no splash.
    EXPECT_FALSE(game::GetLogoSplashFlag());
    boost::intrusive_ptr<game::CMainMenuWindow> later(new game::CMainMenuWindow());
    EXPECT_EQ(nullptr, later->GetSplash());
}

TEST_F(MainMenuTest, SplashEndMakesTheStoredOrFirstProfileCurrentAndAppliesIt) {
    CProfileManager& profiles = *CProfileManager::GetInstance();
    profiles.AddProfile(u"Anna");
    game::CProfile* bert = profiles.AddProfile(u"Bert");
    // The cast gives both list elements one type; a bare nullptr beside a CProfile pointer would
    // not compile here.
    for (game::CProfile* stored : {static_cast<game::CProfile*>(nullptr), bert}) {
        // The first pass leaves a profile current, so it is cleared before the next.
        profiles.SetCurrentProfile(nullptr);
        if (stored) profiles.SetCurrentProfile(stored);
        effects.volumes = 0;
        game::SetLogoSplashFlag(true);
        boost::intrusive_ptr<game::CMainMenuWindow> menu(new game::CMainMenuWindow());
        // No logo files here: the splash ends at its first update, the menu
        // sees that at its next one.
        menu->UpdateTree();
        menu->UpdateTree();
        EXPECT_EQ(nullptr, menu->GetSplash());
        EXPECT_EQ(stored ? bert : profiles.GetProfile(0), profiles.GetCurrentProfile());
        // Applying a profile sets two group volumes. The counter is zeroed in each pass, so a
        // profile applied twice would show as 4.
        EXPECT_EQ(2, effects.volumes);
        EXPECT_TRUE(game::GetCheatTestFlag());
    }
}

TEST_F(MainMenuTest, CheatModeFollowsTheExactDeveloperName) {
    // The near misses are one character longer, two longer, different in case and one shorter, so
    // a prefix or case-blind comparison would fail.
    const std::pair<const char16_t*, bool> names[] = {
        {u"kwdev01", true}, {u"kwdev011", false}, {u"kwdev01x9", false}, {u"Kwdev01", false}, {u"kwdev0", false}, {u"", false}};
    for (auto [name, expected] : names)
        EXPECT_EQ(expected, game::IsDeveloperProfileName(name)) << kw::core::WideToUtf8(name);
    CProfileManager& profiles = *CProfileManager::GetInstance();
    game::CProfile* dev = profiles.AddProfile(u"kwdev01");
    profiles.SetCurrentProfile(dev);
    // No splash here, because the end of a splash would set the cheat flag by itself.
    game::SetLogoSplashFlag(false);
    boost::intrusive_ptr<game::CMainMenuWindow> menu(new game::CMainMenuWindow());
    menu->UpdateTree();
    EXPECT_FALSE(menu->IsCheatMode());
    game::SetCheatTestFlag(true);
    menu->UpdateTree();
    EXPECT_TRUE(menu->IsCheatMode());
    // The name is compared again at each update, so renaming the current profile ends cheat mode
    // without a new menu.
    dev->SetName(u"Anna");
    menu->UpdateTree();
    EXPECT_FALSE(menu->IsCheatMode());
    game::SetDeveloperProfileName("");
    dev->SetName(u"kwdev01");
    menu->UpdateTree();
    EXPECT_FALSE(menu->IsCheatMode());
}

}  // namespace
