// The menus' question windows on the demo's own layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/Settings.h"
#include "core/TextConvert.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/SmallWindows.h"
#include "gui/WidgetFactory.h"

namespace fs = std::filesystem;
using game::CProfileManager;

namespace {

class MenuWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kw::gui::RegisterStandardWidgets();
        document = new kw::core::CSettings();
        const std::string folder = std::string(KW_SOURCE_DIR) + "/data/pack/properties/";
        ASSERT_TRUE(document->LoadXml(kw::core::Utf8ToWide(folder + "guitemplates.xml").c_str()));
        ASSERT_TRUE(document->LoadXml(kw::core::Utf8ToWide(folder + "gui.xml").c_str()));
    }
    void SetUp() override {
        game::SetLayoutDocument(document);
        game::SetLogoSplashFlag(false);
        const char* tmp = std::getenv("KW_TEST_TMP");
        folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("menu_windows_" + std::to_string(::getpid())) / "saves";
        fs::remove_all(folder);
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        profiles = CProfileManager::GetInstance();
        profiles->SetCurrentProfile(profiles->AddProfile(u"Anna"));
        menu = new game::CMainMenuWindow();
    }
    void TearDown() override {
        menu.reset();
        game::SetLayoutDocument(nullptr);
        CProfileManager::DestroyInstanceForTests();
    }
    kw::gui::CWidget* Child(kw::gui::CBaseWidget& window, const char* name) {
        return window.FindChild(kw::core::CFixedString(name), false).get();
    }
    void Press(kw::gui::CBaseWidget& window, const char* button) {
        kw::gui::CWidget* sender = Child(window, button);
        ASSERT_NE(nullptr, sender) << button;
        window.OnEvent("pressed", sender);
    }

    static kw::core::CSettings* document;
    fs::path folder;
    CProfileManager* profiles = nullptr;
    boost::intrusive_ptr<game::CMainMenuWindow> menu;
};
kw::core::CSettings* MenuWindowsTest::document = nullptr;

TEST_F(MenuWindowsTest, MainMenuShowsThePlayerAndOpensItsQuestions) {
    for (const char* name : {"welcome_label", "change_player_button", "play_button", "options_button", "quit_button"})
        EXPECT_NE(nullptr, Child(*menu, name)) << name;
    menu->UpdateWelcomeLabel();
    auto* label = dynamic_cast<kw::gui::CLabelWidget*>(Child(*menu, "welcome_label"));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(u"Anna", label->GetText());

    Press(*menu, "quit_button");
    EXPECT_NE(nullptr, dynamic_cast<game::CQuitWindow*>(menu->GetChildWindowHandle().get()));
    auto* quit = menu->GetChildWindowHandle().get();
    Press(*quit, "no");
    EXPECT_TRUE(quit->IsRemoved());

    menu->CloseChildWindow();
    Press(*menu, "play_button");
    EXPECT_TRUE(profiles->GetStart());
    auto* difficulty = dynamic_cast<game::CDifficultyWindow*>(menu->GetChildWindowHandle().get());
    ASSERT_NE(nullptr, difficulty);
    EXPECT_TRUE(difficulty->IsOpenedFromPlay());
}

TEST_F(MenuWindowsTest, DifficultyBoxesActAsOneChoiceAndOkSavesIt) {
    profiles->SetDifficulty(1);
    boost::intrusive_ptr<game::CDifficultyWindow> window(new game::CDifficultyWindow());
    menu->AddFlags(kw::gui::kWidgetHidden);
    menu->ShowChildWindow(window);
    window->OnShow();
    auto* comfort = dynamic_cast<kw::gui::CCheckboxWidget*>(Child(*window, "comfort_checkbox"));
    auto* challenge = dynamic_cast<kw::gui::CCheckboxWidget*>(Child(*window, "challenge_checkbox"));
    ASSERT_TRUE(comfort && challenge);
    EXPECT_FALSE(comfort->IsChecked());
    EXPECT_TRUE(challenge->IsChecked());
    // Clicking the checked box keeps it checked.
    window->OnEvent("check_changed", challenge);
    EXPECT_TRUE(challenge->IsChecked());
    window->OnEvent("check_changed", comfort);
    EXPECT_TRUE(comfort->IsChecked());
    EXPECT_FALSE(challenge->IsChecked());

    Press(*window, "cancel_button");
    EXPECT_EQ(1u, profiles->GetDifficulty());
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_TRUE(window->IsRemoved());
    EXPECT_FALSE(fs::exists(folder / "settings.xml"));

    boost::intrusive_ptr<game::CDifficultyWindow> again(new game::CDifficultyWindow());
    again->OnShow();
    again->OnEvent("check_changed", Child(*again, "comfort_checkbox"));
    Press(*again, "ok_button");
    EXPECT_EQ(0u, profiles->GetDifficulty());
    EXPECT_TRUE(again->IsRemoved());
    EXPECT_TRUE(fs::exists(folder / "settings.xml"));
}

TEST_F(MenuWindowsTest, TutorialYesSwitchesTheTutorialOn) {
    profiles->SetTutorial(false);
    boost::intrusive_ptr<game::CTutorialModeWindow> window(new game::CTutorialModeWindow());
    Press(*window, "no");
    EXPECT_FALSE(profiles->GetTutorial());
    EXPECT_TRUE(window->IsRemoved());
    boost::intrusive_ptr<game::CTutorialModeWindow> again(new game::CTutorialModeWindow());
    Press(*again, "yes");
    EXPECT_TRUE(profiles->GetTutorial());
}

}  // namespace
