/*
 * Builds a message box from a layout with four buttons and takes away those its kind does not use.
 * The setters return the dialog, so texts, callbacks and the user value can be chained after
 * creation. OnShow places the remaining buttons and centres the box; OnEvent turns a press into
 * one of two callbacks and then retires the dialog. Ok and Yes share the accept callback, Cancel
 * and No the reject callback.
 */
#include "game/menus/GenericDialog.h"

#include "core/StringTable.h"
#include "game/menus/GuiLayouts.h"

#include <cstring>

namespace game {

using kw::core::CFixedString;

namespace {

std::u16string StringText(int32_t id) {
    const char16_t* text = kw::core::StringTable::Instance().Get(id);
    return text ? std::u16string(text) : std::u16string();
}

bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

CGenericDialog::CGenericDialog(int32_t kind, bool withTitle) : m_Kind(kind) {
    LoadWindowLayout(*this, withTitle ? "generic_dialog_with_title" : "generic_dialog_without_title");
    m_Ok = FindChild(CFixedString("ok_button"), false);
    m_Cancel = FindChild(CFixedString("cancel_button"), false);
    m_Yes = FindChild(CFixedString("yes_button"), false);
    m_No = FindChild(CFixedString("no_button"), false);
    if (withTitle) m_Title = boost::dynamic_pointer_cast<kw::gui::CLabelWidget>(FindChild(CFixedString("title_label"), false));
    m_Message = boost::dynamic_pointer_cast<kw::gui::CLabelWidget>(FindChild(CFixedString("message_label"), false));
    // The handles stay set after the removal, because OnShow still reads the places of the Yes and
    // No buttons when another kind is shown.
    auto remove = [](const kw::gui::WidgetHandle& button) {
        if (button) button->AddFlags(kw::gui::kWidgetHidden | kw::gui::kWidgetRemoved);
    };
    switch (kind) {
    case kOk:
        remove(m_Cancel), remove(m_Yes), remove(m_No);
        break;
    case kOkCancel:
        remove(m_Yes), remove(m_No);
        break;
    case kYesNo:
        remove(m_Ok), remove(m_Cancel);
        break;
    default:
        break;
    }
}

boost::intrusive_ptr<CGenericDialog> CGenericDialog::Create(int32_t kind) { return new CGenericDialog(kind, false); }
boost::intrusive_ptr<CGenericDialog> CGenericDialog::CreateWithTitle(int32_t kind) { return new CGenericDialog(kind, true); }

CGenericDialog& CGenericDialog::SetMessage(int32_t textId) {
    if (m_Message) m_Message->SetText(StringText(textId));
    return *this;
}

CGenericDialog& CGenericDialog::SetMessageWithPrefix(int32_t textId, const std::u16string& prefix) {
    if (m_Message) m_Message->SetText(prefix + u"\n" + StringText(textId));
    return *this;
}

CGenericDialog& CGenericDialog::SetTitle(int32_t textId) {
    if (m_Title) m_Title->SetText(StringText(textId));
    return *this;
}

CGenericDialog& CGenericDialog::SetOkCallback(GenericDialogCallback callback) {
    m_Accept = callback;
    return *this;
}
CGenericDialog& CGenericDialog::SetYesCallback(GenericDialogCallback callback) { return SetOkCallback(callback); }
CGenericDialog& CGenericDialog::SetCancelCallback(GenericDialogCallback callback) {
    m_Reject = callback;
    return *this;
}
CGenericDialog& CGenericDialog::SetNoCallback(GenericDialogCallback callback) { return SetCancelCallback(callback); }
CGenericDialog& CGenericDialog::SetUserData(int32_t value) {
    m_User = value;
    return *this;
}

void CGenericDialog::OnShow() {
    UpdateLayout();
    const float width = GetSize().X;
    const float row = m_Yes ? m_Yes->GetPosition().Y : 0.0f;
    if (m_Kind == kOk) {
        if (m_Ok) m_Ok->SetPosition((width - m_Ok->GetSize().X) / 2.0f, row);
    } else {
        kw::gui::CBaseWidget* left = m_Kind == kOkCancel ? m_Ok.get() : m_Yes.get();
        kw::gui::CBaseWidget* right = m_Kind == kOkCancel ? m_Cancel.get() : m_No.get();
        // Half the space between Yes and No in the layout goes on each side of the middle, for
        // either pair. Yes at 100 and 80 wide with No at 220 gives (220 - 180) / 2 = 20, so in a
        // box 400 wide the left button ends at 180 and the right one starts at 220.
        const float gap =
            m_Yes && m_No ? (m_No->GetPosition().X - (m_Yes->GetPosition().X + m_Yes->GetSize().X)) / 2.0f : 0.0f;
        if (left) left->SetPosition(width / 2.0f - left->GetSize().X - gap, row);
        if (right) right->SetPosition(width / 2.0f + gap, row);
    }
    // The centre is worked out in design coordinates; the parent's absolute position is then taken
    // off, since the dialog is placed relative to its parent.
    const kw::core::CPoint design = kw::gui::GetDesignSize();
    kw::core::CVector2 parent;
    if (kw::gui::CBaseWidget* p = GetParentWidget()) parent = p->GetAbsolutePosition(true);
    SetPosition((float(design.X) - width) / 2.0f - parent.X, (float(design.Y) - GetSize().Y) / 2.0f - parent.Y);
}

void CGenericDialog::OnEvent(const char* name, kw::gui::CBaseWidget* sender) {
    // The disabled flag set at the end lets a dialog answer once; later presses stop here.
    if (!Is(name, "pressed") || (GetFlags() & kw::gui::kWidgetDisabled)) return;
    const char* from = sender ? sender->GetName().c_str() : "";
    if (Is(from, "ok_button") || Is(from, "yes_button")) {
        if (m_Accept) m_Accept(this, m_User);
    } else if (Is(from, "cancel_button") || Is(from, "no_button")) {
        if (m_Reject) m_Reject(this, m_User);
    }
    // A press that gets this far closes the dialog even when no callback is set. The callback has
    // already run, so it still finds the dialog enabled and the parent not yet unhidden.
    AddFlags(kw::gui::kWidgetDisabled | kw::gui::kWidgetRemoved);
    if (kw::gui::CBaseWidget* parent = GetParentWidget()) parent->RemoveFlags(kw::gui::kWidgetHidden);
}

}  // namespace game
