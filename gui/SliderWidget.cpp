/*
 * Maps a horizontal thumb position to a value from 0 to 1 and back. Mouse input goes through
 * SetValueFromX to SetValue, which clamps, places the thumb and, if asked, tells the parent. A
 * press on the thumb sets m_Dragging, and moves are followed until the release clears it. Build
 * creates the two images and can run again, as loading does with the template's images.
 */
#include "gui/SliderWidget.h"

#include <algorithm>

#include "gui/ImageWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

CSliderWidget::CSliderWidget(const CImageInstance& track, const CImageInstance& thumb, const CFixedString& name,
                             uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove | kEventMouseUp) {
    Build(track, thumb);
}

CSliderWidget::~CSliderWidget() = default;

void CSliderWidget::Build(const CImageInstance& track, const CImageInstance& thumb) {
    // Drops the children of an earlier Build; on the first run both handles are null and nothing
    // happens. The braced list copies the handles, so the widgets outlive their removal from
    // m_Children.
    for (const auto& c : {m_Track, m_Thumb})
        if (c) {
            c->ClearParent();
            m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), WidgetHandle(c.get())),
                             m_Children.end());
        }
    m_Track = new CImageWidget(track, CFixedString(), 0, 0);
    m_Track->SetAnchors(kAnchorAll);
    m_Thumb = new CImageWidget(thumb, CFixedString(), 0, 0);
    const CPoint declared = m_Track->GetImage().GetSize();
    // Both images must exist by now, because SetSize takes the height from the taller of them. The
    // centring below relies on that height: in a slider 20 high, a track 8 high sits at 6.
    SetSize(static_cast<float>(declared.X), static_cast<float>(declared.Y));
    m_Thumb->SetPosition(0, (m_Size.Y - m_Thumb->GetSize().Y) / 2);
    m_Thumb->SetAnchors(kAnchorLeft | kAnchorTop);
    CImageInstance& ti = m_Thumb->GetImage();
    ti.SetFlags(ti.GetFlags() | CImageInstance::kFlagSnap);
    CImageInstance& ki = m_Track->GetImage();
    ki.SetFlags(ki.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
    m_Track->SetPosition(0, (m_Size.Y - m_Track->GetSize().Y) / 2);
    AddChild(m_Track);
    AddChild(m_Thumb);
    PlaceThumb();
}

// The distance the thumb's left edge can move. A width of 200 with insets of 5 on both sides and a
// thumb of 20 leaves 170; a narrow slider can give zero or less, which SetValueFromX checks for.
float CSliderWidget::Travel() const {
    const SInsets& in = GetInsets();
    const float thumb = m_Thumb ? m_Thumb->GetSize().X : 0.0f;
    return m_Size.X - in.left - in.right - thumb;
}

void CSliderWidget::PlaceThumb() {
    if (!m_Thumb) return;
    // With that travel of 170 and a left inset of 5, value 0.5 puts the thumb at 90, and value 1
    // at 175, where its right edge meets the inset at 195.
    m_Thumb->SetPosition(GetInsets().left + Travel() * m_Value, m_Thumb->GetPosition().Y);
}

void CSliderWidget::SetValue(float value, bool notify) {
    m_Value = std::clamp(value, 0.0f, 1.0f);
    if (!(m_Value == m_Value)) m_Value = 0;  // NaN
    PlaceThumb();
    if (notify) OnValueChanged();
}

// Centres the thumb on x: with the same sizes, 100 - 5 - 10 = 85, and 85 / 170 gives 0.5.
// Positions beyond either end are held at 0 or 1. Without travel the value is 0, which also avoids
// the division.
void CSliderWidget::SetValueFromX(int x) {
    const float travel = Travel();
    if (travel <= 0) {
        SetValue(0, true);
        return;
    }
    const float t = std::clamp(static_cast<float>(x) - GetInsets().left - m_Thumb->GetSize().X / 2, 0.0f, travel);
    SetValue(t / travel, true);
}

void CSliderWidget::OnValueChanged() {
    if (m_Parent) m_Parent->OnEvent("value_changed", this);
}

// The height passed in is ignored; only the width is the caller's to choose. The thumb is placed
// again because its travel depends on the width.
void CSliderWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, GetPreferredSize().Y);
    PlaceThumb();
}

CVector2 CSliderWidget::GetPreferredSize() const {
    const CPoint k = m_Track ? m_Track->GetImage().GetSize() : CPoint();
    const CPoint t = m_Thumb ? m_Thumb->GetImage().GetSize() : CPoint();
    return CVector2(static_cast<float>(k.X), static_cast<float>(std::max(k.Y, t.Y)));
}

void CSliderWidget::PlaySound() const {
    if (!m_Sound.IsEmpty()) kw::sound::CAudioManager::Instance().Play(m_Sound);
}

bool CSliderWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    CWidget::OnMouseDown(pt, button, mods, phase);
    // Only calls with phase false are acted on; the base class has seen the others by now.
    if (phase) return false;
    const CVector2 tp = m_Thumb->GetPosition(), ts = m_Thumb->GetSize();
    const kw::core::CRectF thumb{tp.X, tp.Y, ts.X, ts.Y};
    const float x = static_cast<float>(pt.X), y = static_cast<float>(pt.Y);
    // A press on the thumb starts a drag and leaves the value as it is. The far edges are
    // excluded, so a thumb at 90 that is 20 wide takes 90 up to, but not including, 110.
    if (x >= thumb.X && x < thumb.X + thumb.Width && y >= thumb.Y && y < thumb.Y + thumb.Height) {
        m_Dragging = true;
    } else {
        const float top = m_Track->GetPosition().Y, h = m_Track->GetSize().Y;
        // Across, the whole slider width counts, insets included; down, only the track's own band
        // does. Such a press sets the value once and starts no drag.
        if (!(x >= 0 && x < m_Size.X && y >= top && y < top + h)) return false;
        SetValueFromX(pt.X);
    }
    PlaySound();
    return true;
}

bool CSliderWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    CWidget::OnMouseMove(pt, mods, phase);
    // No bounds are checked during a drag, so the thumb keeps following a pointer that has left
    // the slider.
    if (!m_Dragging) return false;
    SetValueFromX(pt.X);
    return true;
}

bool CSliderWidget::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    CWidget::OnMouseUp(pt, button, mods, phase);
    if (!m_Dragging) return false;
    // The release point sets the final value. The parent gets this last event while m_Dragging is
    // still true.
    SetValueFromX(pt.X);
    PlaySound();
    m_Dragging = false;
    return true;
}

void CSliderWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("slider_template"), CFixedString("id"), node.GetAttribute(CFixedString("slider_template")));
    tpl->QueryFixedString(CFixedString("sound"), m_Sound);
    SInsets in;
    ReadInsets(tpl->FindNamedChild(CFixedString("insets")), in);
    // Insets go in before Build, which already places the thumb by them.
    SetInsets(in.left, in.right, in.top, in.bottom);
    Build(CImageInstance(tpl->GetAttribute(CFixedString("slider_image")).c_str()),
          CImageInstance(tpl->GetAttribute(CFixedString("thumb_image")).c_str()));
    float value = 0;
    if (!node.GetAttribute(CFixedString("value")).empty()) ReadFloat(node, "value", value);
    // Notifies on loading too, so a parent that is already set learns the starting value, even
    // when it is 0.
    SetValue(value, true);
    PlaceThumb();
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
