#pragma once
// A general message box: a modal child window with a message from the
// string table (and a title in one variant) and one or two buttons (OK; OK
// and Cancel; Yes and No). A press calls the matching callback with the
// user value, then the dialog closes itself.

#include "gui/LabelWidget.h"
#include "gui/Window.h"

#include <cstdint>
#include <string>

namespace game {

class CGenericDialog;
using GenericDialogCallback = void (*)(CGenericDialog* dialog, int32_t user);

class CGenericDialog : public kw::gui::CWindow {
public:
    enum Kind : int32_t { kOk = 0, kOkCancel = 1, kYesNo = 2 };

    // Loads "generic_dialog_with_title" or "generic_dialog_without_title"
    // and removes the buttons the kind does not use (any other kind keeps
    // all four).
    CGenericDialog(int32_t kind, bool withTitle);
    static boost::intrusive_ptr<CGenericDialog> Create(int32_t kind);
    static boost::intrusive_ptr<CGenericDialog> CreateWithTitle(int32_t kind);

    CGenericDialog& SetMessage(int32_t textId);
    // The prefix, a line feed, then the text.
    CGenericDialog& SetMessageWithPrefix(int32_t textId, const std::u16string& prefix);
    CGenericDialog& SetTitle(int32_t textId);
    CGenericDialog& SetOkCallback(GenericDialogCallback callback);
    CGenericDialog& SetYesCallback(GenericDialogCallback callback);
    CGenericDialog& SetCancelCallback(GenericDialogCallback callback);
    CGenericDialog& SetNoCallback(GenericDialogCallback callback);
    CGenericDialog& SetUserData(int32_t value);

    // Lays the buttons out on the template's Yes row and centres the dialog
    // on the design area (no open sound, no show effect).
    void OnShow() override;
    // "pressed": the accept or reject callback by the sender's name, then
    // disabled and removed; the parent is shown again.
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override;

    int32_t GetKind() const { return m_Kind; }
    kw::gui::CBaseWidget* GetOkButton() const { return m_Ok.get(); }
    kw::gui::CBaseWidget* GetCancelButton() const { return m_Cancel.get(); }
    kw::gui::CBaseWidget* GetYesButton() const { return m_Yes.get(); }
    kw::gui::CBaseWidget* GetNoButton() const { return m_No.get(); }
    kw::gui::CLabelWidget* GetTitleLabel() const { return m_Title.get(); }
    kw::gui::CLabelWidget* GetMessageLabel() const { return m_Message.get(); }

private:
    int32_t m_Kind;
    GenericDialogCallback m_Accept = nullptr;
    GenericDialogCallback m_Reject = nullptr;
    kw::gui::WidgetHandle m_Ok, m_Cancel, m_Yes, m_No;
    boost::intrusive_ptr<kw::gui::CLabelWidget> m_Title, m_Message;
    int32_t m_User = 0;
};

}  // namespace game
