#pragma once
// The windows that manage the player profiles from the main menu: the list,
// the name editors and the delete confirmation.

#include <functional>

#include "game/menus/SmallWindows.h"
#include "gui/EditWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"

namespace game {

class CProfile;

// Every "$" becomes "S".
std::u16string FilterProfileName(const std::u16string& name);
// Another profile than except already has exactly this name.
bool IsProfileNameTaken(const std::u16string& name, const CProfile* except);

// What the two name editors share: a 10-character box without spaces and an
// "ok" enabled while the box holds text.
class CNameEditorWindow : public CQuestionWindow {
public:
    bool OnChar(char16_t character, int mods, uint32_t raw, bool phase) override;
    void OnShow() override { CentreOnScreen(); }
    CProfile* GetProfile() const { return m_Profile; }

protected:
    CNameEditorWindow(const char* templateId, int mode, CProfile* profile);
    // True when the name was stored; false shows text 15 in "Message".
    bool TakeName();
    void UpdateOk();
    void TellParent(const char* event);

    int m_Mode = 0;
    boost::intrusive_ptr<kw::gui::CEditWidget> m_Edit;
    kw::gui::WidgetHandle m_Ok;
    CProfile* m_Profile = nullptr;
};

class CEditProfileWindow : public CNameEditorWindow {
public:
    // Mode 0 creates a provisional profile; mode 1 renames the given one.
    CEditProfileWindow(int mode, CProfile* profile);
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;

private:
    kw::gui::WidgetHandle m_Cancel;
};

class CNewProfileWindow : public CNameEditorWindow {
public:
    // `named` runs once the new profile is saved (the menu selects it).
    explicit CNewProfileWindow(std::function<void()> named);
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;

private:
    std::function<void()> m_Named;
};

class CDeleteProfileWindow : public CQuestionWindow {
public:
    explicit CDeleteProfileWindow(CProfile* profile);
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void OnShow() override { CentreOnScreen(); }

private:
    CProfile* m_Profile;
    kw::gui::WidgetHandle m_Yes;
    kw::gui::WidgetHandle m_No;
};

class CProfilesWindow : public CQuestionWindow {
public:
    CProfilesWindow();
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
    void OnShow() override { CentreOnScreen(); }
    void RefreshList();
    kw::gui::CListWidget* GetList() const { return m_List.get(); }

private:
    void UpdateButtons();
    CProfile* SelectedProfile() const;
    void OpenChild(const kw::gui::WindowHandle& window);

    boost::intrusive_ptr<kw::gui::CListWidget> m_List;
    kw::gui::WidgetHandle m_New;
    kw::gui::WidgetHandle m_Rename;
    kw::gui::WidgetHandle m_Delete;
    kw::gui::WidgetHandle m_Ok;
};

// A one-button message, centred on the design space: the player's files
// could not be read. "ok_button" tells the parent "corrupt_dlg_ok".
class CCCorruptProfileDlg : public CQuestionWindow {
public:
    CCCorruptProfileDlg();
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;
};

}  // namespace game
