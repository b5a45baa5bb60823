/*
 * Windows that create, rename, delete and choose player profiles, working directly on the profile
 * manager. Each one looks up its widgets by name in a template, reacts to "pressed" by comparing
 * the sender with them, changes the manager, notifies its parent and closes. A name editor in mode
 * 0 adds its profile to the manager as soon as it is built, so the flow ends either with the name
 * confirmed or, where there is a cancel button, with that profile deleted. The list window
 * rebuilds itself from the manager on "profiles_modified", so the manager must be changed before
 * that event is sent.
 */
#include "game/menus/ProfileWindows.h"

#include <cstring>
#include <utility>

#include "core/StringTable.h"
#include "game/menus/ProfileManager.h"

namespace game {

namespace {

// A null on either side compares as unequal, even when both are null.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

void SetEnabled(const kw::gui::WidgetHandle& button, bool enabled) {
    if (!button) return;
    if (enabled) {
        button->RemoveFlags(kw::gui::kWidgetDisabled);
        button->SetColor(kw::core::CColor());
    } else {
        button->AddFlags(kw::gui::kWidgetDisabled);
        button->SetColor(kw::core::CColor::FromArgb(0xFF969696));
    }
}

}  // namespace

// The replacement is one for one, so "A$h" becomes "ASh" and a name already cut to the length
// limit still fits.
std::u16string FilterProfileName(const std::u16string& name) {
    std::u16string filtered = name;
    for (char16_t& c : filtered)
        if (c == u'$') c = u'S';
    return filtered;
}

// The comparison is exact, so names that differ only in case are distinct. Passing the profile
// being edited as except lets it keep its own name.
bool IsProfileNameTaken(const std::u16string& name, const CProfile* except) {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (!profiles) return false;
    for (unsigned i = 0; i < profiles->GetProfileCount(); ++i) {
        CProfile* other = profiles->GetProfile(static_cast<int>(i));
        if (other != except && name == other->GetName()) return true;
    }
    return false;
}

CNameEditorWindow::CNameEditorWindow(const char* templateId, int mode, CProfile* profile)
    : CQuestionWindow(templateId), m_Mode(mode), m_Profile(profile) {
    m_Edit = dynamic_cast<kw::gui::CEditWidget*>(Find("edit").get());
    m_Ok = Find("ok");
    if (m_Edit) m_Edit->SetMaxChars(kMaxProfileNameLength);
    CProfileManager* profiles = CProfileManager::GetInstance();
    // Mode 0 replaces whatever profile was passed in with a new one named from text 11. AddProfile
    // may give null; the box then stays unfilled and TakeName refuses.
    if (m_Mode == 0 && profiles) {
        m_Profile = profiles->AddProfile(kw::core::StringTable::Instance().ExpandNarrow("$11").c_str());
        if (m_Profile) m_Profile->SetProvisional(true);
    }
    if (m_Edit && m_Profile) {
        m_Edit->SetText(m_Profile->GetName());
        SetFocus(m_Edit.get());
        m_Edit->SetSelection(0, static_cast<int>(m_Edit->GetText().size()));
    }
    UpdateOk();
}

// Returning true marks the space as handled, so it never gets as far as the base window's
// character handling.
bool CNameEditorWindow::OnChar(char16_t character, int mods, uint32_t raw, bool phase) {
    if (character == u' ') return true;
    return CQuestionWindow::OnChar(character, mods, raw, phase);
}

void CNameEditorWindow::UpdateOk() {
    if (m_Ok) SetEnabled(m_Ok, !m_Edit || !m_Edit->GetText().empty());
}

void CNameEditorWindow::TellParent(const char* event) {
    if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->OnEvent(event, nullptr);
}

// The name is cut and filtered before the duplicate test, so the test sees the filtered form:
// typing "A$" is refused when another profile is called "AS". On refusal the profile keeps its old
// name and its provisional flag, and the caller must leave the window open for another try.
bool CNameEditorWindow::TakeName() {
    if (!m_Profile || !m_Edit) return false;
    std::u16string name = m_Edit->GetText().substr(0, kMaxProfileNameLength);
    name = FilterProfileName(name);
    if (IsProfileNameTaken(name, m_Profile)) {
        if (auto* message = dynamic_cast<kw::gui::CLabelWidget*>(Find("Message").get()))
            message->SetText(kw::core::StringTable::Instance().ExpandNarrow("$15"));
        return false;
    }
    m_Profile->SetName(name.c_str());
    m_Profile->SetProvisional(false);
    return true;
}

CEditProfileWindow::CEditProfileWindow(int mode, CProfile* profile) : CNameEditorWindow("edit_profile", mode, profile) {
    m_Cancel = Find("cancel");
    UpdateLayout();
}

void CEditProfileWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (Is(name, "text_changed")) {
        UpdateOk();
        return;
    }
    if (!Is(name, "pressed") || !sender) return;
    PlayClick();
    ShowParent();
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (sender == m_Ok.get()) {
        if (!m_Edit || m_Edit->GetText().empty() || !TakeName()) return;
        // Only a new profile becomes current; a rename leaves the current one alone. This comes
        // before the parent is told, because the refreshed list selects whichever profile is
        // current.
        if (m_Mode == 0 && profiles) profiles->SetCurrentProfile(m_Profile);
        TellParent("profiles_modified");
        Close();
    } else if (sender == m_Cancel.get()) {
        // Cancelling mode 0 removes the profile the constructor added, while cancelling a rename
        // changes nothing. The pointer is then cleared so the window keeps no reference to a
        // deleted profile.
        if (m_Mode == 0 && profiles && m_Profile) profiles->DeleteProfile(m_Profile);
        m_Profile = nullptr;
        TellParent("profiles_modified");
        Close();
    }
}

// The comma expression plays the click while the base constructor's arguments are evaluated, then
// yields the template name.
CNewProfileWindow::CNewProfileWindow(std::function<void()> named)
    : CNameEditorWindow((PlayClick(), "new_profile"), 0, nullptr), m_Named(std::move(named)) {
    UpdateLayout();
}

void CNewProfileWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (Is(name, "text_changed")) {
        UpdateOk();
        return;
    }
    if (!Is(name, "pressed") || !sender) return;
    PlayClick();
    ShowParent();
    // An empty or duplicate name ends the handler here, so the current profile, the parent and the
    // callback are untouched and the window stays open.
    if (sender != m_Ok.get() || !m_Edit || m_Edit->GetText().empty() || !TakeName()) return;
    if (CProfileManager* profiles = CProfileManager::GetInstance()) profiles->SetCurrentProfile(m_Profile);
    TellParent("profiles_modified");
    if (m_Named) m_Named();
    Close();
    SetCheatTestFlag(true);
}

CDeleteProfileWindow::CDeleteProfileWindow(CProfile* profile) : CQuestionWindow("delete_profile"), m_Profile(profile) {
    m_Yes = Find("yes");
    m_No = Find("no");
    if (auto* label = dynamic_cast<kw::gui::CLabelWidget*>(Find("Profile_name").get()))
        label->SetText(profile ? std::u16string(profile->GetName()) : std::u16string());
    UpdateLayout();
}

void CDeleteProfileWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (!Is(name, "pressed") || !sender) return;
    ShowParent();
    if (sender == m_Yes.get()) {
        // Deleted before the parent is told, so the list it rebuilds no longer contains this
        // profile.
        if (CProfileManager* profiles = CProfileManager::GetInstance()) profiles->DeleteProfile(m_Profile);
        if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->OnEvent("profiles_modified", nullptr);
        Close();
    } else if (sender == m_No.get()) {
        Close();
    }
}

CProfilesWindow::CProfilesWindow() : CQuestionWindow("user_profiles") {
    m_New = Find("new");
    m_Rename = Find("rename");
    m_Delete = Find("delete");
    m_Ok = Find("ok");
    m_List = dynamic_cast<kw::gui::CListWidget*>(Find("profiles_list").get());
    // Must follow the lookups above, since refreshing also fills the list and sets the state of
    // all four buttons.
    RefreshList();
    UpdateLayout();
}

// Names stay as they are: a profile is never deleted by a refresh.
void CProfilesWindow::RefreshList() {
    // Lines are added in manager order, so line i is profile i; SelectedProfile depends on that
    // match. A rebuild drops the player's highlight and puts it back on the current profile.
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (m_List) {
        m_List->Clear();
        if (profiles)
            for (unsigned i = 0; i < profiles->GetProfileCount(); ++i) {
                CProfile* profile = profiles->GetProfile(static_cast<int>(i));
                m_List->AddLine(profile->GetName());
                if (profile == profiles->GetCurrentProfile()) m_List->SelectLine(static_cast<int>(i), false);
            }
    }
    UpdateButtons();
}

void CProfilesWindow::UpdateButtons() {
    CProfileManager* profiles = CProfileManager::GetInstance();
    unsigned count = profiles ? profiles->GetProfileCount() : 0;
    // With 10 profiles "new" is disabled, and with a single one "delete" is, so the last profile
    // cannot be removed from this list.
    SetEnabled(m_New, count < static_cast<unsigned>(CProfileManager::kMaxProfiles));
    SetEnabled(m_Delete, count >= 2);
    SetEnabled(m_Rename, SelectedProfile() != nullptr);
    // Without a chosen line "ok" would leave no current profile.
    SetEnabled(m_Ok, SelectedProfile() != nullptr);
}

CProfile* CProfilesWindow::SelectedProfile() const {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (!m_List || !profiles) return nullptr;
    // The callers rely on a null result when no line is chosen.
    return profiles->GetProfile(m_List->GetSelectedLine());
}

// The list is hidden rather than closed, so it remains the parent that receives the child's
// "profiles_modified".
void CProfilesWindow::OpenChild(const kw::gui::WindowHandle& window) {
    ShowChildWindow(window);
    AddFlags(kw::gui::kWidgetHidden);
}

void CProfilesWindow::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    if (Is(name, "line_selected")) {
        UpdateButtons();
        return;
    }
    if (Is(name, "profiles_modified")) {
        RefreshList();
        return;
    }
    if (!Is(name, "pressed") || !sender) return;
    PlayClick();
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (sender == m_New.get()) {
        if (profiles && profiles->GetProfileCount() < static_cast<unsigned>(CProfileManager::kMaxProfiles))
            OpenChild(kw::gui::WindowHandle(new CEditProfileWindow(0, nullptr)));
    } else if (sender == m_Rename.get()) {
        if (CProfile* selected = SelectedProfile()) OpenChild(kw::gui::WindowHandle(new CEditProfileWindow(1, selected)));
    } else if (sender == m_Delete.get()) {
        if (CProfile* selected = SelectedProfile()) OpenChild(kw::gui::WindowHandle(new CDeleteProfileWindow(selected)));
    } else if (sender == m_Ok.get()) {
        if (!profiles) return;
        // With no line chosen the previous profile stays current.
        if (CProfile* selected = SelectedProfile()) profiles->SetCurrentProfile(selected);
        // Saved after the choice is made current, because the settings file records the current
        // profile.
        profiles->Save();
        if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->OnEvent("current_profile_changed", nullptr);
        profiles->SetFullScreen(profiles->GetFullScreen());
        Close();
    }
}

CCCorruptProfileDlg::CCCorruptProfileDlg() : CQuestionWindow("corrupt_dlg") {
    SetName(kw::core::CFixedString("corrupt_dlg"));
    UpdateLayout();
    CentreOnScreen();
}

void CCCorruptProfileDlg::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    // Calls the CWindow handler directly, passing over CQuestionWindow. The button is then
    // recognised by its widget name instead of a stored handle.
    kw::gui::CWindow::OnEvent(name, sender);
    if (!Is(name, "pressed") || !sender || !Is(sender->GetName().c_str(), "ok_button")) return;
    if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->OnEvent("corrupt_dlg_ok", nullptr);
    Close();
}

}  // namespace game
