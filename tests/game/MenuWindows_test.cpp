// The menus' question windows on the demo's own layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/Settings.h"
#include "core/TextConvert.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/window/Map.h"
#include "game/window/PlayPanels.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "game/menus/MainMenuWindow.h"
#include "game/menus/OptionsWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/ProfileWindows.h"
#include "game/menus/QuitHook.h"
#include "game/menus/SmallWindows.h"
#include "core/GamePack.h"
#include "core/StringTable.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "gui/WidgetFactory.h"

namespace fs = std::filesystem;
using game::CProfileManager;

namespace {

// Base of the window tests below: real layouts, an empty profile folder and a main menu with one
// profile, Anna, at index 0. Windows are driven by sending them events directly, with no mouse or
// drawing.
class MenuWindowsTest : public ::testing::Test {
protected:
    // Googletest runs this once for each suite, derived fixtures included, so the check on
    // document keeps the pack, fonts and layouts from being loaded again. The working directory is
    // set first because the pack and property paths are relative.
    static void SetUpTestSuite() {
        if (document) return;
        kw::gui::RegisterStandardWidgets();
        // The demo's pack: its fonts, strings and layouts.
        fs::current_path(KW_BIN_DIR);
        ASSERT_TRUE(kw::core::CGamePack::Instance().IsPackOpen("game.pack"));
        kw::core::CGamePack::Instance().SetLanguage(nullptr);
        kw::graphics::CTextureDeclarations& textures = kw::graphics::CTextureDeclarations::Instance();
        textures.Load();
        // Static, so the declarations last as long as the font manager that is loaded from them.
        static kw::core::FontDeclarations fonts;
        fonts.Load("properties/fonts.xml", nullptr);
        if (!kw::graphics::CTextureManager::Instance().IsInfoCreated())
            kw::graphics::CTextureManager::Instance().CreateTextureInfo(textures);
        kw::core::CFontManager::Instance().LoadAll(fonts.GetRoot(), nullptr);
        kw::core::StringTable::Instance().Load();
        // Both layout files go into this one document, templates first.
        document = new kw::core::CSettings();
        ASSERT_TRUE(document->LoadXml("properties/guitemplates.xml"));
        ASSERT_TRUE(document->LoadXml("properties/gui.xml"));
    }
    void SetUp() override {
        game::SetLayoutDocument(document);
        game::SetLogoSplashFlag(false);
        const char* tmp = std::getenv("KW_TEST_TMP");
        // The process id in the path keeps test runs going on at the same time out of each other's
        // saves.
        folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("menu_windows_" + std::to_string(::getpid())) / "saves";
        fs::remove_all(folder);
        // The manager is a singleton, so the last test's profiles would carry over unless it is
        // destroyed before the new one is made on the emptied folder.
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        profiles = CProfileManager::GetInstance();
        profiles->SetCurrentProfile(profiles->AddProfile(u"Anna"));
        // Made last, when the layouts and the current profile it works with are in place.
        menu = new game::CMainMenuWindow();
    }
    void TearDown() override {
        // The menu is released while the layout document and the profile manager still exist.
        menu.reset();
        game::SetLayoutDocument(nullptr);
        CProfileManager::DestroyInstanceForTests();
    }
    // Gives a plain pointer that does not keep the widget alive, so it holds only as long as the
    // window does. Null when the window has no such child.
    kw::gui::CWidget* Child(kw::gui::CBaseWidget& window, const char* name) {
        return window.FindChild(kw::core::CFixedString(name), false).get();
    }
    // Sends the event a button sends, without going through the widget, so a disabled button would
    // get through as well. The ASSERT ends this helper only; the calling test goes on.
    void Press(kw::gui::CBaseWidget& window, const char* button) {
        kw::gui::CWidget* sender = Child(window, button);
        ASSERT_NE(nullptr, sender) << button;
        window.OnEvent("pressed", sender);
    }

    // Shared by every suite built on this fixture and kept until the process ends.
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
    // quit is a plain pointer, so this check relies on the menu still holding the answered window.
    // CloseChildWindow then clears the place before play opens the next question.
    EXPECT_TRUE(quit->IsRemoved());

    menu->CloseChildWindow();
    Press(*menu, "play_button");
    // Play does not go straight into a game: it sets the start flag and asks for the difficulty,
    // and the window remembers that play opened it.
    EXPECT_TRUE(profiles->GetStart());
    auto* difficulty = dynamic_cast<game::CDifficultyWindow*>(menu->GetChildWindowHandle().get());
    ASSERT_NE(nullptr, difficulty);
    EXPECT_TRUE(difficulty->IsOpenedFromPlay());
}

TEST_F(MenuWindowsTest, DifficultyBoxesActAsOneChoiceAndOkSavesIt) {
    // Difficulty 1 is challenge and 0 is comfort. It is set before the window is shown, since the
    // boxes take their first state from the profile manager.
    profiles->SetDifficulty(1);
    boost::intrusive_ptr<game::CDifficultyWindow> window(new game::CDifficultyWindow());
    // Hidden by hand, as the menu would be under a question, so that cancel can be seen to bring
    // it back.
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
    // Comfort was ticked by now, but the choice stays in the boxes until ok, so cancel has nothing
    // to undo and writes no settings file.
    EXPECT_EQ(1u, profiles->GetDifficulty());
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_TRUE(window->IsRemoved());
    EXPECT_FALSE(fs::exists(folder / "settings.xml"));

    // This window has no parent, and ok must still store the choice, save it and remove the
    // window.
    boost::intrusive_ptr<game::CDifficultyWindow> again(new game::CDifficultyWindow());
    again->OnShow();
    again->OnEvent("check_changed", Child(*again, "comfort_checkbox"));
    Press(*again, "ok_button");
    EXPECT_EQ(0u, profiles->GetDifficulty());
    EXPECT_TRUE(again->IsRemoved());
    EXPECT_TRUE(fs::exists(folder / "settings.xml"));
}

TEST_F(MenuWindowsTest, TutorialYesSwitchesTheTutorialOn) {
    // Switched off first, so that a yes makes a visible change and a no can be seen to make none.
    profiles->SetTutorial(false);
    boost::intrusive_ptr<game::CTutorialModeWindow> window(new game::CTutorialModeWindow());
    Press(*window, "no");
    EXPECT_FALSE(profiles->GetTutorial());
    EXPECT_TRUE(window->IsRemoved());
    // An answered window is removed, so the other answer needs a new one.
    boost::intrusive_ptr<game::CTutorialModeWindow> again(new game::CTutorialModeWindow());
    Press(*again, "yes");
    EXPECT_TRUE(profiles->GetTutorial());
}

class ProfileWindowsTest : public MenuWindowsTest {
protected:
    // Null when the box is missing or is not an edit widget, which the tests assert before using
    // it.
    kw::gui::CEditWidget* Edit(kw::gui::CBaseWidget& window) {
        return dynamic_cast<kw::gui::CEditWidget*>(Child(window, "edit"));
    }
    std::u16string Message(kw::gui::CBaseWidget& window) {
        auto* label = dynamic_cast<kw::gui::CLabelWidget*>(Child(window, "Message"));
        // A missing label reads as a text of its own, so it cannot pass for an empty message.
        return label ? label->GetText() : u"<none>";
    }
};

// One typed name and what the profile should be called after ok.
struct NameCase {
    const char16_t* typed;
    const char16_t* stored;  // null: refused
};

TEST_F(ProfileWindowsTest, NameRulesFilterDollarsAndRefuseTakenNames) {
    profiles->AddProfile(u"Bert");
    game::CProfile* anna = profiles->GetProfile(0);
    // A profile may keep its own name, a name held by another is refused, and the comparison minds
    // case, so bert passes beside Bert. A dollar becomes a capital S, turning Ca$h into CaSh, and
    // ten letters are stored whole.
    const NameCase cases[] = {{u"Anna", u"Anna"},          {u"Bert", nullptr},       {u"bert", u"bert"},
                              {u"Ca$h", u"CaSh"},          {u"abcdefghij", u"abcdefghij"}};
    for (const NameCase& c : cases) {
        // An accepted case renames the profile, so each case starts again from Anna.
        anna->SetName(u"Anna");
        // The first argument is 1 for renaming an existing profile; a new one is opened with 0 and
        // no profile.
        boost::intrusive_ptr<game::CEditProfileWindow> window(new game::CEditProfileWindow(1, anna));
        ASSERT_NE(nullptr, Edit(*window));
        EXPECT_EQ(u"Anna", Edit(*window)->GetText());
        Edit(*window)->SetText(c.typed);
        Press(*window, "ok");
        // A refused name shows in three ways: the old name stays, the window stays open and a
        // message appears. An accepted one gives the opposite of each.
        EXPECT_EQ(c.stored ? std::u16string(c.stored) : std::u16string(u"Anna"), std::u16string(anna->GetName()));
        EXPECT_EQ(c.stored != nullptr, window->IsRemoved());
        EXPECT_EQ(c.stored == nullptr, !Message(*window).empty());
    }
    // A space typed into the window never reaches the box.
    anna->SetName(u"Anna");
    boost::intrusive_ptr<game::CEditProfileWindow> window(new game::CEditProfileWindow(1, anna));
    // The window reports the space as handled, which is how it is kept from the edit box.
    EXPECT_TRUE(window->OnChar(u' ', 0, 0, false));
    EXPECT_EQ(u"Anna", Edit(*window)->GetText());
    EXPECT_EQ(u"aSbS", game::FilterProfileName(u"a$b$"));
}

// Text 11 names a profile being created and text 15 says a name is taken,
// in both languages of the demo.
TEST_F(ProfileWindowsTest, NewProfileNameAndTakenMessageComeFromTheirOwnTexts) {
    EXPECT_EQ(u"Player", std::u16string(kw::core::StringTable::Instance().Get(11)));
    EXPECT_EQ(u"That name is already taken.", std::u16string(kw::core::StringTable::Instance().Get(15)));
    boost::intrusive_ptr<game::CEditProfileWindow> window(new game::CEditProfileWindow(0, nullptr));
    ASSERT_NE(nullptr, Edit(*window));
    EXPECT_EQ(u"Player", Edit(*window)->GetText());
    // Anna is the profile made in SetUp, so a new profile cannot take the name.
    Edit(*window)->SetText(u"Anna");
    Press(*window, "ok");
    EXPECT_EQ(u"That name is already taken.", Message(*window));
    EXPECT_FALSE(window->IsRemoved());
}

// A parent window that notes the events sent without a sender, which is how the dialog below tells
// its parent. Events that carry a sender are passed on but not noted.
class CEventRecorder : public kw::gui::CWindow {
public:
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override {
        if (!sender) events.emplace_back(name);
        kw::gui::CWindow::OnEvent(name, sender);
    }
    std::vector<std::string> events;
};

TEST_F(ProfileWindowsTest, CorruptProfileDialogTellsItsParentOnceOnOk) {
    boost::intrusive_ptr<CEventRecorder> parent(new CEventRecorder());
    boost::intrusive_ptr<game::CCCorruptProfileDlg> dialog(new game::CCCorruptProfileDlg());
    // The event the parent gets below is this name followed by _ok.
    EXPECT_STREQ("corrupt_dlg", dialog->GetName().c_str());
    parent->ShowChildWindow(dialog);
    ASSERT_NE(nullptr, Child(*dialog, "message"));
    EXPECT_FALSE(dynamic_cast<kw::gui::CLabelWidget*>(Child(*dialog, "message"))->GetText().empty());
    // The event name is right but the sender is not the dialog's button, so nothing may happen.
    dialog->OnEvent("pressed", parent.get());
    EXPECT_TRUE(parent->events.empty()) << "only its own button answers";
    Press(*dialog, "ok_button");
    // Comparing the whole list also checks that the parent was told just once.
    EXPECT_EQ(std::vector<std::string>{"corrupt_dlg_ok"}, parent->events);
    EXPECT_TRUE(dialog->IsRemoved());
}

TEST_F(ProfileWindowsTest, ListButtonsFollowTheProfileCount) {
    // Flags are for new, delete and rename, in that order. The last profile cannot be deleted, and
    // at ten no more can be added. Counts must rise from row to row, because the loop below only
    // adds profiles.
    const std::pair<int, std::array<bool, 3>> table[] = {{1, {true, false, true}}, {2, {true, true, true}},
                                                        {10, {false, true, true}}};
    for (auto [count, enabled] : table) {
        while (profiles->GetProfileCount() < static_cast<unsigned>(count))
            profiles->AddProfile(kw::core::Utf8ToWide("P" + std::to_string(profiles->GetProfileCount())).c_str());
        // A new window for each row, so the buttons are set up from the present count.
        boost::intrusive_ptr<game::CProfilesWindow> window(new game::CProfilesWindow());
        ASSERT_NE(nullptr, window->GetList());
        EXPECT_EQ(count, window->GetList()->GetLineCount());
        EXPECT_EQ(0, window->GetList()->GetSelectedLine());
        const char* buttons[] = {"new", "delete", "rename"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(enabled[i], !Child(*window, buttons[i])->IsDisabled()) << count << " " << buttons[i];
    }
}

TEST_F(ProfileWindowsTest, RefreshDeletesNoProfileWithARepeatedName) {
    // SetUp removed the folder, so it is made here before the profiles are saved into it.
    fs::create_directories(folder);
    // Two profiles may share a name because they are told apart by uid, which also names their
    // files. A refresh that matched list lines to profiles by name could take one of the twins for
    // a leftover and delete it.
    game::CProfile* twin = profiles->AddProfile(u"Anna");
    ASSERT_TRUE(profiles->Save());
    boost::intrusive_ptr<game::CProfilesWindow> window(new game::CProfilesWindow());
    window->RefreshList();
    EXPECT_EQ(2u, profiles->GetProfileCount());
    EXPECT_EQ(2, window->GetList()->GetLineCount());
    EXPECT_TRUE(fs::exists(folder / (std::string(twin->GetUid()) + ".prf")));
}

TEST_F(ProfileWindowsTest, ProvisionalProfileIsSavedOnlyOnceConfirmed) {
    boost::intrusive_ptr<game::CProfilesWindow> list(new game::CProfilesWindow());
    menu->ShowChildWindow(list);
    Press(*list, "new");
    auto* editor = dynamic_cast<game::CEditProfileWindow*>(list->GetChildWindowHandle().get());
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(list->IsHidden());
    // The new profile is in the manager as soon as the editor opens, before it has a confirmed
    // name. That is why the count is already 2 and why saving has to leave it out.
    game::CProfile* provisional = editor->GetProfile();
    ASSERT_NE(nullptr, provisional);
    EXPECT_EQ(2u, profiles->GetProfileCount());
    // Quitting with the editor open writes the other profiles only.
    game::RunQuitHook(menu.get(), *profiles);
    EXPECT_FALSE(fs::exists(folder / (std::string(provisional->GetUid()) + ".prf")));
    EXPECT_TRUE(fs::exists(folder / (std::string(profiles->GetProfile(0)->GetUid()) + ".prf")));

    Press(*editor, "cancel");
    // Cancel takes the profile out of the manager again, so provisional must not be used from here
    // on.
    EXPECT_EQ(1u, profiles->GetProfileCount());
    EXPECT_FALSE(list->IsHidden());

    // The cancelled editor is let go first, so that the child found below is the new one.
    list->CloseChildWindow();
    Press(*list, "new");
    editor = dynamic_cast<game::CEditProfileWindow*>(list->GetChildWindowHandle().get());
    ASSERT_NE(nullptr, editor);
    Edit(*editor)->SetText(u"Carla");
    Press(*editor, "ok");
    EXPECT_EQ(2u, profiles->GetProfileCount());
    EXPECT_EQ(u"Carla", std::u16string(profiles->GetCurrentProfileName()));
    EXPECT_EQ(1, list->GetList()->GetSelectedLine());
    game::RunQuitHook(menu.get(), *profiles);
    // The same quit hook now writes the file, since the name has been confirmed.
    EXPECT_TRUE(fs::exists(folder / (std::string(profiles->GetCurrentProfile()->GetUid()) + ".prf")));
}

TEST_F(ProfileWindowsTest, OkWithoutASelectedLineKeepsTheCurrentProfile) {
    game::CProfile* anna = profiles->GetCurrentProfile();
    boost::intrusive_ptr<game::CProfilesWindow> list(new game::CProfilesWindow());
    menu->ShowChildWindow(list);
    // Line -1 means no selection. The event is then sent by hand so that the window updates its
    // buttons.
    list->GetList()->SelectLine(-1, false);
    list->OnEvent("line_selected", list->GetList());
    EXPECT_TRUE(Child(*list, "ok")->IsDisabled());
    // Sent although the button is disabled, to show that the handler itself copes with having no
    // line: it closes and leaves the current profile alone.
    list->OnEvent("pressed", Child(*list, "ok"));
    EXPECT_EQ(anna, profiles->GetCurrentProfile());
    EXPECT_TRUE(list->IsRemoved());
}

TEST_F(ProfileWindowsTest, DeletingTheCurrentOfTwoMakesTheOtherCurrent) {
    // Adding Bert does not select him: Anna is still current and on the selected line, so she is
    // the one deleted.
    game::CProfile* bert = profiles->AddProfile(u"Bert");
    boost::intrusive_ptr<game::CProfilesWindow> list(new game::CProfilesWindow());
    menu->ShowChildWindow(list);
    Press(*list, "delete");
    auto* confirm = dynamic_cast<game::CDeleteProfileWindow*>(list->GetChildWindowHandle().get());
    ASSERT_NE(nullptr, confirm);
    Press(*confirm, "yes");
    EXPECT_EQ(1u, profiles->GetProfileCount());
    // The pointer taken before the deletion is still good, as only the other profile was removed.
    EXPECT_EQ(bert, profiles->GetCurrentProfile());
    EXPECT_EQ(1, list->GetList()->GetLineCount());
    EXPECT_EQ(0, list->GetList()->GetSelectedLine());
}

TEST_F(ProfileWindowsTest, FirstProfileWindowNamesAndSelectsTheFirstProfile) {
    // Leaves no profile at all, the state in which the first one is asked for.
    profiles->DeleteProfile(profiles->GetProfile(0));
    // The callback has the menu select the first profile. It holds a plain pointer, which is good
    // because the fixture keeps the menu until TearDown.
    boost::intrusive_ptr<game::CNewProfileWindow> window(new game::CNewProfileWindow([m = menu.get()] { m->SelectFirstProfile(); }));
    menu->ShowChildWindow(window);
    ASSERT_NE(nullptr, Edit(*window));
    Edit(*window)->SetText(u"");
    // SetText is followed by the event by hand, since it is the event that makes the window check
    // the name; an empty one disables ok.
    window->OnEvent("text_changed", Edit(*window));
    EXPECT_TRUE(Child(*window, "ok")->IsDisabled());
    Edit(*window)->SetText(u"Dora");
    window->OnEvent("text_changed", Edit(*window));
    Press(*window, "ok");
    EXPECT_EQ(u"Dora", std::u16string(profiles->GetCurrentProfileName()));
    EXPECT_TRUE(window->IsRemoved());
    EXPECT_TRUE(game::GetCheatTestFlag());
}

// Stands in for sound, cursors and screen, writing each change as a short text such as sound=70 so
// that tests can compare both values and order. Setting the aspect is stored but leaves no entry.
struct RecordingEffects : game::IProfileEffects {
    std::vector<std::string> calls;
    bool keep = true;
    void SetGroupVolume(const char* group, unsigned volume) override {
        calls.push_back(std::string(group) + "=" + std::to_string(volume));
    }
    void SetCustomCursors(bool on) override { calls.push_back(on ? "cursors on" : "cursors off"); }
    // The size is dropped, so tests see which mode was asked for but not its width and height.
    void ChangeScreenMode(bool fullscreen, int, int) override { calls.push_back(fullscreen ? "full" : "window"); }
    bool GetKeepAspect() const override { return keep; }
    void SetKeepAspect(bool on) override { keep = on; }
};

class OptionsWindowTest : public MenuWindowsTest {
protected:
    void SetUp() override {
        MenuWindowsTest::SetUp();
        // The manager gets a pointer to a member of this fixture. TearDown destroys the manager
        // before the members go, so the pointer does not outlive its target.
        profiles->SetEffects(&effects);
        SetScreen(1366, 768);
    }
    void TearDown() override {
        // The source is set for the whole process, so it is taken away lest later suites see this
        // screen size.
        game::SetScreenSizeSource(nullptr);
        MenuWindowsTest::TearDown();
    }
    static void SetScreen(int w, int h) {
        // The size is captured by value because the source is called long after this function has
        // returned.
        game::SetScreenSizeSource([w, h](int& width, int& height) {
            width = w;
            height = h;
            return true;
        });
    }
    // OnShow is called by hand, as no window system shows the window. The false says that the
    // options were not opened from a game.
    boost::intrusive_ptr<game::COptionsWindow> Open() {
        boost::intrusive_ptr<game::COptionsWindow> window(new game::COptionsWindow(false));
        menu->ShowChildWindow(window);
        window->OnShow();
        return window;
    }
    kw::gui::CSliderWidget* Slider(kw::gui::CBaseWidget& w, const char* name) {
        return dynamic_cast<kw::gui::CSliderWidget*>(Child(w, name));
    }
    kw::gui::CCheckboxWidget* Box(kw::gui::CBaseWidget& w, const char* name) {
        return dynamic_cast<kw::gui::CCheckboxWidget*>(Child(w, name));
    }
    RecordingEffects effects;
};

TEST_F(OptionsWindowTest, SoundSliderClicksOnlyBeyondTenFromTheLastClick) {
    auto window = Open();
    EXPECT_TRUE(game::GetGamePausedFlag());
    auto* sound = Slider(*window, "sound_volume_slider");
    auto* music = Slider(*window, "music_volume_slider");
    ASSERT_TRUE(sound && music);
    EXPECT_EQ(70, window->GetClickReference());
    // From 70, a move to 75 is too near; 81 is 11 away and becomes the new reference. 71 is
    // exactly 10 from 81 and does not count, while 70 is 11 away and does.
    const std::pair<float, int> moves[] = {{0.75f, 70}, {0.81f, 81}, {0.71f, 81}, {0.70f, 70}};
    for (auto [value, reference] : moves) {
        sound->SetValue(value, false);
        window->OnEvent("value_changed", sound);
        EXPECT_EQ(reference, window->GetClickReference()) << value;
    }
    EXPECT_EQ(70u, profiles->GetSoundVolume());
    // The music slider moves the music volume; the click still follows the sound slider.
    music->SetValue(0.2f, false);
    window->OnEvent("value_changed", music);
    EXPECT_EQ(20u, profiles->GetMusicVolume());
    // The music moved by 50, far beyond the limit, without moving the reference.
    EXPECT_EQ(70, window->GetClickReference());
}

TEST_F(OptionsWindowTest, CancelPutsBackVolumesCursorsAndScreen) {
    auto window = Open();
    auto* music = Slider(*window, "music_volume_slider");
    auto* full = Box(*window, "full_screen_checkbox");
    ASSERT_TRUE(music && full);
    EXPECT_TRUE(full->IsChecked());
    music->SetValue(0.2f, false);
    window->OnEvent("value_changed", music);
    full->SetChecked(false, false);
    window->OnEvent("check_changed", full);
    // Changes reach the profile at once, before ok, so cancel has to put the old values back.
    EXPECT_EQ(0, profiles->GetFullScreen());
    // Drops the calls made so far, so that the list below holds cancel's alone.
    effects.calls.clear();
    Press(*window, "cancel_button");
    EXPECT_EQ(70u, profiles->GetMusicVolume());
    EXPECT_EQ(1, profiles->GetFullScreen());
    // The screen comes first, then the cursors and both volumes. The sound volume is set again
    // although it was never changed.
    EXPECT_EQ((std::vector<std::string>{"full", "cursors on", "sound=70", "music=70"}), effects.calls);
    EXPECT_TRUE(window->IsRemoved());
    EXPECT_FALSE(game::GetGamePausedFlag());
    EXPECT_FALSE(fs::exists(folder / "settings.xml"));

    auto again = Open();
    Press(*again, "ok_button");
    // Ok writes both the shared settings and the current profile's own file.
    EXPECT_TRUE(fs::exists(folder / "settings.xml"));
    EXPECT_TRUE(fs::exists(folder / (std::string(profiles->GetCurrentProfile()->GetUid()) + ".prf")));
}

struct ScreenCase {
    int width, height;
    bool is4to3;
};

// Joins the options fixture with a screen size as parameter, so the test runs once for each size
// listed below.
class OptionsScreenTest : public OptionsWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(OptionsScreenTest, AspectBoxShowsOnlyOnWideScreensInFullScreen) {
    // Replaces the 1366 by 768 from SetUp, and must come before Open so the window starts out on
    // this screen.
    SetScreen(GetParam().width, GetParam().height);
    EXPECT_EQ(GetParam().is4to3, game::IsScreen4to3());
    auto window = Open();
    auto* aspect = Box(*window, "preserve_aspect_ratio_checkbox");
    auto* full = Box(*window, "full_screen_checkbox");
    ASSERT_TRUE(aspect && full);
    EXPECT_EQ(!GetParam().is4to3, !aspect->IsHidden());
    full->SetChecked(false, false);
    window->OnEvent("check_changed", full);
    // The box is looked at after an update of the widget tree, so hiding it may happen there
    // rather than in the event itself.
    window->UpdateTree();
    EXPECT_TRUE(aspect->IsHidden());
    full->SetChecked(true, false);
    window->OnEvent("check_changed", full);
    window->UpdateTree();
    EXPECT_EQ(!GetParam().is4to3, !aspect->IsHidden());
    // There is no game to leave here, as Open passes false.
    EXPECT_TRUE(Child(*window, "main_menu_button")->IsHidden());
}

// 1024 by 768 and 1600 by 1200 are both exactly 4 to 3. 1280 by 1024 is 5 to 4, narrower than
// that, yet it counts among the others and shows the box.
INSTANTIATE_TEST_SUITE_P(Screens, OptionsScreenTest,
                         ::testing::Values(ScreenCase{1024, 768, true}, ScreenCase{1600, 1200, true},
                                           ScreenCase{1366, 768, false}, ScreenCase{1280, 1024, false}));

// Runs a real game window on a small level of three scenes and catches each window handed over as
// the active one.
class GameQuestionTest : public MenuWindowsTest {
protected:
    void SetUp() override {
        MenuWindowsTest::SetUp();
        // Bad_End and Workshop1 are where the tea answers lead; Hall is where the new game starts.
        ASSERT_TRUE(data.CompileXmlText("<q><Structure><level id=\"L\">"
                                        "<scene id=\"Hall\" guid=\"H\" flags=\"1\" size=\"1024 768\"/>"
                                        "<scene id=\"Bad_End\" guid=\"B\" flags=\"0\" size=\"1024 768\"/>"
                                        "<scene id=\"Workshop1\" guid=\"W\" flags=\"0\" size=\"1024 768\"/>"
                                        "</level></Structure></q>"));
        // The sink captures this fixture, so TearDown must unset it before the fixture is gone.
        game::SetActiveWindowSink([this](const kw::core::GuiWindowHandle& w) { activated.push_back(w); });
        game = new game::CGameWindow(&data);
        ASSERT_TRUE(game->NewGame());
    }
    void TearDown() override {
        // The game window and the caught windows are let go first, while the level, the layouts
        // and the profile manager they may use still exist.
        game.reset();
        activated.clear();
        game::SetActiveWindowSink(nullptr);
        game::SetGamePausedFlag(false);
        MenuWindowsTest::TearDown();
    }
    // Name of the scene in the top view, or an empty text when that view has none.
    std::string Top() {
        qe::CScene* scene = game->GetSceneStack().GetTopView().GetScene();
        return scene ? scene->GetName().c_str() : "";
    }
    // Null when the game window opened something other than the tea question. The game window is
    // hidden by hand so that a test can see the answer show it again.
    game::CTeaWindow* OpenTea() {
        game->OpenTeaWindow();
        auto* tea = dynamic_cast<game::CTeaWindow*>(game->GetChildWindowHandle().get());
        if (tea) game->AddFlags(kw::gui::kWidgetHidden);
        return tea;
    }

    // Declared before game, which keeps a pointer to it, so that it is also destroyed after it.
    qe::CQuestData data;
    boost::intrusive_ptr<game::CGameWindow> game;
    std::vector<kw::core::GuiWindowHandle> activated;
};

TEST_F(GameQuestionTest, TeaYesOpensTheBadEndAndNoSendsTheWorkshopToWorkshop1) {
    game::CMap& map = game->GetGameScreen().GetMap();
    // A copy taken before the answer, to compare with afterwards.
    std::string workshop = map.GetLocation(8).scene;
    EXPECT_EQ(Top(), "Hall");
    game::CTeaWindow* tea = OpenTea();
    ASSERT_NE(tea, nullptr) << "the game window's tea question";
    for (const char* name : {"yes", "no", "question"}) EXPECT_NE(nullptr, Child(*tea, name)) << name;
    // Centred on 1024 by 768 in whole pixels: the cast comes before the division, so a width of
    // 501 would give 523 / 2 = 261 and not 261.5.
    EXPECT_EQ(tea->GetPosition().X, static_cast<float>(static_cast<int>(1024 - tea->GetSize().X) / 2));
    EXPECT_EQ(tea->GetPosition().Y, static_cast<float>(static_cast<int>(768 - tea->GetSize().Y) / 2));
    Press(*tea, "yes");
    EXPECT_EQ(Top(), "Bad_End");
    EXPECT_TRUE(tea->IsRemoved());
    EXPECT_FALSE(game->IsHidden());
    EXPECT_EQ(map.GetLocation(8).scene, workshop) << "yes leaves the map";

    game->CloseChildWindow();
    game::CTeaWindow* again = OpenTea();
    ASSERT_NE(again, nullptr);
    Press(*again, "no");
    // No changes two things: the map's location 8 now leads to Workshop1, and that scene is opened
    // at once.
    EXPECT_EQ(map.GetLocation(8).scene, "Workshop1");
    EXPECT_EQ(Top(), "Workshop1");
    EXPECT_TRUE(again->IsRemoved());
    EXPECT_FALSE(game->IsHidden());
}

TEST_F(GameQuestionTest, CreditsWindowStartsTheCreditsInANewGameWindow) {
    for (bool fromGame : {true, false}) {
        // Also lets go of the window from the round before, so that entry 0 is this round's.
        activated.clear();
        boost::intrusive_ptr<game::CCreditsWindow> window(new game::CCreditsWindow(fromGame));
        // Making the credits window is enough: its constructor already creates the game window and
        // makes it active.
        ASSERT_EQ(activated.size(), 1u);
        auto* shown = dynamic_cast<game::CGameWindow*>(activated[0].get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(game::GetGameWindow(), shown) << "the newest game window is the game window";
        EXPECT_EQ(shown->GetGameScreen().GetMode(), 6);
        EXPECT_TRUE(shown->IsLevelComplete());
        // The address is cast rather than the reference, so a panel of another type gives null for
        // the assert instead of throwing.
        auto* credits = dynamic_cast<game::CCreditsPanel*>(&shown->GetGameScreen().GetPanel(game::PanelId::Credits));
        ASSERT_NE(credits, nullptr);
        EXPECT_TRUE(credits->GetCredits().IsPlaying());
        EXPECT_EQ(credits->GetCredits().GetContinue(), fromGame);
    }

    // The options' credits button opens it with the options' flag and hides them.
    activated.clear();
    boost::intrusive_ptr<game::COptionsWindow> options(new game::COptionsWindow(true));
    menu->ShowChildWindow(options);
    options->OnShow();
    Press(*options, "show_credits_button");
    auto* credits = dynamic_cast<game::CCreditsWindow*>(options->GetChildWindowHandle().get());
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->IsOpenedFromGame());
    EXPECT_TRUE(options->IsHidden());
    // The credits window is the options' child, while the game window it starts goes to the sink.
    ASSERT_EQ(activated.size(), 1u);
}

// The end of the credits in a game window: without the continue flag the
// main menu, with it the saved game, or the main menu when that does not load.
TEST_F(GameQuestionTest, CreditsEndInTheMenuOrTheSavedGameAndNeverInAGameWithoutLevel) {
    // Whether the credits are to continue, whether the player has a saved game, and whether a game
    // window should follow.
    struct Case {
        bool continueAfter;
        bool saved;
        bool game;
    };
    // The game after the credits is the process's level.
    std::string level = "<q><Structure><level id=\"L\">"
                        "<scene id=\"Hall\" guid=\"H\" flags=\"1\" size=\"1024 768\"/>"
                        "</level></Structure></q>";
    // The game windows below are made without a level of their own, so the level has to be in the
    // shared instance and not in the fixture's data.
    ASSERT_TRUE(qe::CQuestData::GetInstance().CompileXmlText(level));
    // The first row has a saved game and still ends in the menu, so the flag decides and not the
    // save. The row without a save comes last because it changes the current profile for good.
    for (Case c : {Case{false, true, false}, Case{true, true, true}, Case{true, false, false}}) {
        activated.clear();
        if (!c.saved) {
            // A profile that has just been added has no saved game to continue.
            profiles->SetCurrentProfile(profiles->AddProfile(u"Nobody"));
        } else {
            // Plays as Anna and is gone at the end of this block, leaving the saved game that the
            // credits may go on with.
            boost::intrusive_ptr<game::CGameWindow> played(new game::CGameWindow());
            ASSERT_TRUE(played->NewGame());
        }
        boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow());
        window->StartCredits(c.continueAfter);
        window->Update();
        EXPECT_TRUE(window->OnMouseDown({700, 300}, 0, 0, false)) << "a click anywhere ends the credits";
        ASSERT_EQ(activated.size(), 1u);
        auto* next = dynamic_cast<game::CGameWindow*>(activated[0].get());
        EXPECT_EQ(next != nullptr, c.game);
        // A game window alone is not enough: it must also have a quest world, or the player would
        // be left in a game without a level.
        if (next) EXPECT_NE(next->GetQuestWorld(), nullptr);
        else EXPECT_NE(dynamic_cast<game::CMainMenuWindow*>(activated[0].get()), nullptr);
    }
}

}  // namespace
