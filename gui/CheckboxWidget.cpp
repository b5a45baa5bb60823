/*
 * Keeps a check state of 0 (unchecked), 1 (checked) or 2 (gray) and turns it into the visibility
 * of four images and the alpha of the check mark. A press goes through SetChecked, which picks the
 * images, stores the value and notifies the parent. With a nonzero check time SetChecked steers a
 * timer whose time Update turns into alpha; with zero the hidden flag shows or clears the mark at
 * once. Render first swaps normal and gray images to follow the disabled flag. Changes to text,
 * indent or caption side end in Arrange, which also sizes the widget.
 */
#include "gui/CheckboxWidget.h"

#include <algorithm>

#include "graphics/FontManager.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

// The timer starts paused and set to run backwards; LoadFromSettings releases it once a check time
// is known. SetChecked calls the virtual OnCheckChanged here, and during construction that call
// cannot reach a derived class's override.
CCheckboxWidget::CCheckboxWidget(const CImageInstance& box, const CImageInstance& check,
                                 const kw::graphics::CFont* font, const std::u16string& text, const CFixedString& name,
                                 uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove) {
    m_Box = new CImageWidget(box, CFixedString(), 0, 0);
    m_Check = new CImageWidget(check, CFixedString(), 0, 0);
    m_Caption = new CLabelWidget(font, text, CFixedString(), 0, 0);
    m_CheckTimer.Reset(kw::core::CTimeManager::Instance().CreateTimer());
    m_CheckTimer->SetSpeed(-1);
    m_CheckTimer->SetPaused(true);
    Arrange();
    AddChild(m_Caption);
    AddChild(m_Box);
    AddChild(m_Check);
    CColor c = m_Check->GetColor();
    c.A = 0;
    m_Check->SetColor(c);
    SetChecked(false, true);
}

// Defined here because the header only forward declares the image and label classes, and releasing
// an intrusive_ptr needs the complete type.
CCheckboxWidget::~CCheckboxWidget() = default;

// Lays the parts out in one row as high as the box. With a caption 80 wide, a 20 by 20 box and an
// indent of 5, location 0 puts the box at x = 85 and location 1 puts the caption at x = 25; the
// widget is 105 by 20 either way. A check mark 12 wide is centred 4 to the right of the box's
// edge.
void CCheckboxWidget::Arrange() {
    const CVector2 boxSize = m_Box ? m_Box->GetSize() : CVector2();
    if (m_Caption) m_Caption->SetSize(m_Caption->GetPreferredSize().X, boxSize.Y);
    const float captionW = m_Caption ? m_Caption->GetSize().X : 0;
    CVector2 boxPos;
    if (m_TextLocation == 0) {
        if (m_Caption) m_Caption->SetPosition(0, 0);
        boxPos = CVector2(captionW + m_Indent, 0);
    } else {
        if (m_Caption) m_Caption->SetPosition(boxSize.X + m_Indent, 0);
    }
    if (m_Box) m_Box->SetPosition(boxPos.X, boxPos.Y);
    if (m_Check) {
        const CVector2 checkSize = m_Check->GetSize();
        m_Check->SetPosition(boxPos.X + (boxSize.X - checkSize.X) / 2, boxPos.Y + (boxSize.Y - checkSize.Y) / 2);
        if (m_GrayCheck) m_GrayCheck->SetPosition(m_Check->GetPosition().X, m_Check->GetPosition().Y);
    }
    if (m_GrayBox) m_GrayBox->SetPosition(boxPos.X, boxPos.Y);
    SetSize(captionW + boxSize.X + m_Indent, boxSize.Y);
}

CVector2 CCheckboxWidget::GetPreferredSize() const {
    if (!m_Box || !m_Box->GetImage().GetDrawableImage()) return {};
    const CPoint s = m_Box->GetImage().GetSize();
    return CVector2(static_cast<float>(s.X) + (m_Caption ? m_Caption->GetSize().X : 0), static_cast<float>(s.Y));
}

// Also the way out of the gray state: the normal pair is revealed and the gray pair hidden before
// the mark is chosen. During a fade the mark is not hidden when unchecked, since its alpha does
// that work.
void CCheckboxWidget::SetChecked(bool checked, bool notify) {
    if (m_Check) m_Check->RemoveFlags(kWidgetHidden);
    if (m_Box) m_Box->RemoveFlags(kWidgetHidden);
    if (m_GrayCheck) m_GrayCheck->AddFlags(kWidgetHidden);
    if (m_GrayBox) m_GrayBox->AddFlags(kWidgetHidden);
    CImageWidget* mark = IsDisabled() ? m_GrayCheck.get() : m_Check.get();
    if (mark) {
        if (m_CheckTime != 0) {
            m_CheckTimer->SetSpeed(checked ? 1.0f : -1.0f);
            // Must run before m_Value is overwritten. Coming from gray, the timer jumps to its
            // end, so the mark starts at full alpha and unchecking fades it out from there.
            if (m_Value == 2) m_CheckTimer->SetTime(m_CheckTime);
        } else if (checked) {
            mark->RemoveFlags(kWidgetHidden);
        } else {
            mark->AddFlags(kWidgetHidden);
        }
    }
    // Stored before the notification, so a parent that asks IsChecked in its handler gets the new
    // state.
    m_Value = checked ? 1 : 0;
    if (notify) OnCheckChanged();
}

void CCheckboxWidget::OnCheckChanged() {
    if (m_Parent) m_Parent->OnEvent("check_changed", this);
}

// Sends no "check_changed". IsChecked is false for the value 2, so the next press checks the box.
void CCheckboxWidget::SetGray() {
    m_Value = 2;
    if (m_CheckTime != 0) {
        m_CheckTimer->SetSpeed(-1);
        m_CheckTimer->SetTime(0);
    }
    if (m_Check) m_Check->AddFlags(kWidgetHidden);
    if (m_Box) m_Box->AddFlags(kWidgetHidden);
    if (m_GrayCheck) m_GrayCheck->RemoveFlags(kWidgetHidden);
    if (m_GrayBox) m_GrayBox->RemoveFlags(kWidgetHidden);
}

void CCheckboxWidget::SetTextLocation(int location) {
    if (location < 0 || location >= 2) return;
    m_TextLocation = location;
    Arrange();
}

void CCheckboxWidget::SetIndent(float indent) {
    m_Indent = indent;
    Arrange();
}

void CCheckboxWidget::SetText(const std::u16string& text) {
    if (m_Caption) m_Caption->SetText(text);
    Arrange();
}

void CCheckboxWidget::Update() {
    // A check time of zero means no fade, and returning here also keeps it out of the division
    // below.
    if (m_CheckTime <= 0 || !m_Check) return;
    kw::core::CTimer& timer = *m_CheckTimer;
    // The timer runs on past both ends of the fade. Without pulling it back, a reversed fade would
    // first have to use up the excess time before the mark changed.
    if (timer.GetTime() < 0) timer.SetTime(0);
    else if (timer.GetTime() > m_CheckTime) timer.SetTime(m_CheckTime);
    CColor c = m_Check->GetColor();
    // With a check time of 200 and the timer at 50 this gives 63.75, stored as alpha 63.
    const float a = static_cast<float>(timer.GetTime()) / static_cast<float>(m_CheckTime) * 255.0f;
    c.A = static_cast<decltype(c.A)>(std::clamp(kw::core::TruncateToInt(a), 0, 255));
    m_Check->SetColor(c);
}

// Run on each Render, so a change of the disabled flag shows without a call to this class. A
// checked widget swaps its marks, an unchecked one its boxes, and gray (2) is left as SetGray set
// it. Nothing changes if the wanted image is missing or not drawable, so a template without gray
// art keeps its normal look.
void CCheckboxWidget::UpdateGrayLook() {
    CImageWidget* wanted = nullptr;
    CImageWidget* unwanted = nullptr;
    if (m_Value == 1) {
        wanted = IsDisabled() ? m_GrayCheck.get() : m_Check.get();
        unwanted = IsDisabled() ? m_Check.get() : m_GrayCheck.get();
    } else if (m_Value == 0) {
        wanted = IsDisabled() ? m_GrayBox.get() : m_Box.get();
        unwanted = IsDisabled() ? m_Box.get() : m_GrayBox.get();
    } else {
        return;
    }
    if (wanted && wanted->GetImage().GetDrawableImage() && wanted->IsHidden()) {
        wanted->RemoveFlags(kWidgetHidden);
        if (unwanted) unwanted->AddFlags(kWidgetHidden);
    }
}

void CCheckboxWidget::Render(CRenderer& renderer) {
    UpdateGrayLook();
    CWidget::Render(renderer);
}

bool CCheckboxWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    CWidget::OnMouseMove(pt, mods, phase);
    const CVector2& size = GetSize();
    // The point is relative to the widget's own corner and is tested only when phase is true.
    // m_Over limits the parent to one "lost_over" or "overed" per crossing, however many moves
    // arrive.
    if (phase && !kw::core::CRect(0, 0, size.X, size.Y).Contains(pt.X, pt.Y)) {
        if (m_Over == 1 && m_Parent) m_Parent->OnEvent("lost_over", this);
        m_Over = 0;
        return false;
    }
    if (m_Over == 0) {
        m_Over = 1;
        if (m_Parent) m_Parent->OnEvent("overed", this);
    }
    return true;
}

void CCheckboxWidget::PlaySound(const CFixedString& name) const {
    if (!name.IsEmpty()) kw::sound::CAudioManager::Instance().Play(name);
}

bool CCheckboxWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    CWidget::OnMouseDown(pt, button, mods, phase);
    if (phase) return false;
    // The parent is notified inside this call, before any sound. The second sound is picked from
    // the state read afterwards, so it follows a change made by the parent's handler.
    SetChecked(!IsChecked(), true);
    PlaySound(m_SoundOnCheck);
    PlaySound(IsChecked() ? m_SoundOnCheckTrue : m_SoundOnCheckFalse);
    return true;
}

// Lets LoadFromSettings run again without leaving the old parts among the children. Each member
// pointer keeps its widget alive until the parent link and the list entry are gone, so the resets
// come last.
void CCheckboxWidget::DetachOwnChildren() {
    for (auto* h : {&m_Caption}) {
        if (*h) {
            (*h)->ClearParent();
            m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(h->get())),
                             m_Children.end());
        }
    }
    for (auto* h : {&m_Box, &m_Check, &m_GrayCheck, &m_GrayBox}) {
        if (*h) {
            (*h)->ClearParent();
            m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(h->get())),
                             m_Children.end());
        }
        h->reset();
    }
    m_Caption.reset();
}

void CCheckboxWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    DetachOwnChildren();
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("checkbox_template"), CFixedString("id"), node.GetAttribute(CFixedString("checkbox_template")));
    auto image = [&](const char* key) {
        return boost::intrusive_ptr<CImageWidget>(
            new CImageWidget(CFixedString(tpl->GetAttribute(CFixedString(key)).c_str()), CFixedString(), 0, 0));
    };
    m_Box = image("box_image");
    m_Check = image("check_image");
    m_GrayBox = image("gray_box_image");
    m_GrayCheck = image("gray_check_image");
    ReadFloat(*tpl, "indent", m_Indent);
    tpl->QueryFixedString(CFixedString("sound_on_check"), m_SoundOnCheck);
    tpl->QueryFixedString(CFixedString("sound_on_check_true"), m_SoundOnCheckTrue);
    tpl->QueryFixedString(CFixedString("sound_on_check_false"), m_SoundOnCheckFalse);
    m_Caption = new CLabelWidget(kw::core::CFontManager::Instance().FindFont(
                                     tpl->GetAttribute(CFixedString("font")).c_str()),
                                 ReadWText(node, "text"), CFixedString(), 0, 0);
    m_Caption->SetJustification(-1, 0);
    // Any other value leaves the side as it was, which is right of the box for a new widget.
    const std::string& loc = tpl->GetAttribute(CFixedString("text_loc"));
    if (loc == "left") m_TextLocation = 0;
    else if (loc == "right") m_TextLocation = 1;
    Arrange();
    float checkTime = static_cast<float>(m_CheckTime);
    if (ReadFloat(*tpl, "check_time", checkTime)) m_CheckTime = kw::core::TruncateToInt(checkTime);
    if (m_CheckTime != 0) m_CheckTimer->SetPaused(false);
    AddChild(m_Caption);
    AddChild(m_Box);
    AddChild(m_Check);
    AddChild(m_GrayCheck);
    AddChild(m_GrayBox);
    // A faded mark has to start invisible, as Update has not yet derived its alpha. Without a fade
    // the image keeps its own alpha, and the hidden flag alone controls it.
    if (m_CheckTime != 0) {
        CColor c = m_Check->GetColor();
        c.A = 0;
        m_Check->SetColor(c);
    }
    // Needs the new images and the check time in place, and notifies the parent even for the
    // loaded state.
    SetChecked(node.GetBool(CFixedString("checked")), true);
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
