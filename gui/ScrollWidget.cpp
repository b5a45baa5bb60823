/*
 * Turns presses, drags and wheel steps into a value, and the value into the thumb's place on the
 * track. User input that changes the value goes through SetValue, which clamps it, moves the thumb
 * and tells the parent; the setters for max and page reshape the thumb without sending an event.
 * The thumb's length and place are derived from the track's current size, so the track has to be
 * laid out first. Loading replaces all four child widgets and then applies the numbers.
 */
#include "gui/ScrollWidget.h"

#include <algorithm>
#include <cmath>

#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/SettingsRead.h"
#include "sound/AudioManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

// Mouse move and mouse up are added to the caller's mask because dragging and the arrows depend on
// them. Along the bar the size is the longer of track and thumb plus both arrows: a track of 100,
// a thumb of 20 and arrows of 16 give 132. The thumb's thickness is not counted, so a thicker
// thumb overhangs evenly on both sides.
CScrollWidget::CScrollWidget(const CImageInstance& track, const CImageInstance& thumb, const CImageInstance& firstArrow,
                             const CImageInstance& secondArrow, bool vertical, const CFixedString& name,
                             uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask | kEventMouseMove | kEventMouseUp), m_Vertical(vertical) {
    m_Track = new CImageWidget(track, CFixedString(), 0, 0);
    m_Thumb = new CButtonWidget(thumb, nullptr, CFixedString(), 0, 0);
    m_FirstArrow = new CButtonWidget(firstArrow, nullptr, CFixedString(), 0, 0);
    m_SecondArrow = new CButtonWidget(secondArrow, nullptr, CFixedString(), 0, 0);
    const CVector2 a = m_FirstArrow->GetSize(), b = m_SecondArrow->GetSize(), t = m_Thumb->GetSize(),
                   k = m_Track->GetSize();
    if (m_Vertical)
        CWidget::SetSize(std::max({a.X, b.X, k.X}), std::max(k.Y, t.Y) + a.Y + b.Y);
    else
        CWidget::SetSize(std::max(k.X, t.X) + a.X + b.X, std::max({a.Y, b.Y, k.Y}));
    PlaceChildren();
}

CScrollWidget::~CScrollWidget() = default;

float CScrollWidget::TrackLength() const { return m_Track ? Along(m_Track->GetSize()) : 0.0f; }

void CScrollWidget::PlaceChildren() {
    const CVector2 s = m_Size;
    const CVector2 a = m_FirstArrow->GetSize(), b = m_SecondArrow->GetSize(), t = m_Thumb->GetSize();
    // The track gets what the arrows leave, and 0 when they already fill the bar, so it never has
    // a negative length.
    const float track = std::max(0.0f, Along(s) - Along(a) - Along(b));
    CImageInstance& img = m_Track->GetImage();
    img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice | CImageInstance::kFlagSnap);
    if (m_Vertical) {
        m_Track->SetAnchors(kAnchorTop | kAnchorBottom);
        m_Track->SetPosition(0, a.Y);
        m_Track->SetSize(s.X, track);
        m_Thumb->SetAnchors(kAnchorTop);
        m_Thumb->SetPosition((s.X - t.X) / 2, a.Y);
        m_FirstArrow->SetAnchors(kAnchorTop);
        m_FirstArrow->SetPosition((s.X - a.X) / 2, 0);
        m_SecondArrow->SetAnchors(kAnchorBottom);
        m_SecondArrow->SetPosition((s.X - b.X) / 2, a.Y + track);
    } else {
        m_Track->SetAnchors(kAnchorLeft | kAnchorRight);
        m_Track->SetPosition(a.X, 0);
        m_Track->SetSize(track, s.Y);
        m_Thumb->SetAnchors(kAnchorLeft);
        m_Thumb->SetPosition(a.X, (s.Y - t.Y) / 2);
        m_FirstArrow->SetAnchors(kAnchorLeft);
        m_FirstArrow->SetPosition(0, (s.Y - a.Y) / 2);
        m_SecondArrow->SetAnchors(kAnchorRight);
        m_SecondArrow->SetPosition(a.X + track, (s.Y - b.Y) / 2);
    }
    AddChild(m_Track);
    AddChild(m_Thumb);
    AddChild(m_FirstArrow);
    AddChild(m_SecondArrow);
    // Runs last, since it reads the track's new length and position. The thumb's place set above
    // is only a start along the bar, but its centring across the bar stays.
    UpdateThumbSize();
}

CVector2 CScrollWidget::GetPreferredSize() const {
    const CVector2 a = m_FirstArrow->GetPreferredSize(), b = m_SecondArrow->GetPreferredSize(),
                   t = m_Thumb->GetPreferredSize();
    // The track is measured by its image, as its widget is stretched to fit the bar.
    const CPoint kp = m_Track->GetImage().GetSize();
    const CVector2 k(static_cast<float>(kp.X), static_cast<float>(kp.Y));
    if (m_Vertical) return CVector2(std::max({a.X, b.X, k.X}), std::max(k.Y, t.Y) + a.Y + b.Y);
    return CVector2(std::max(k.X, t.X) + a.X + b.X, std::max({a.Y, b.Y, k.Y}));
}

// Once the bar has a thickness it keeps it, and only the length follows the caller: a vertical bar
// 16 wide asked for 40 by 200 becomes 16 by 200. The thumb is redone afterwards because its length
// depends on the track.
void CScrollWidget::SetSize(float width, float height) {
    if (m_Vertical && m_Size.X != 0) width = m_Size.X;
    if (!m_Vertical && m_Size.Y != 0) height = m_Size.Y;
    CWidget::SetSize(width, height);
    if (m_Thumb) UpdateThumbSize();
}

// The event goes out even when the value did not change, so a parent that answers it by calling
// SetValue on the same bar unconditionally would recurse without end.
void CScrollWidget::SetValue(float value) {
    const float top = std::max(0.0f, m_MaxValue - m_PageSize);
    if (!(value >= 0)) value = 0;  // NaN reads 0 too
    else if (value > top) value = top;
    m_Value = value;
    UpdateThumbPosition();
    NotifyValueChanged();
}

void CScrollWidget::SetMaxValue(float value) {
    if (!(value >= 1)) value = 1;
    // Keeps the value at the same fraction of the range: 50 of 100 becomes 100 of 200. It must run
    // before m_MaxValue is overwritten, as it divides by the old max.
    m_Value = m_Value * value / m_MaxValue;
    m_MaxValue = value;
    // The new max is already stored here, so SetPageSize can limit the page to it.
    if (value < m_PageSize) SetPageSize(value);
    UpdateThumbSize();
}

void CScrollWidget::SetPageSize(float value) {
    if (!(value >= 1)) value = 1;
    m_PageSize = std::min(value, m_MaxValue);
    UpdateThumbSize();
}

void CScrollWidget::UpdateThumbSize() {
    const float track = std::max(0.0f, TrackLength());
    // The page never exceeds max, so the ratio is at most 1. On a track of 100, a page of 20 out
    // of 300 gives 6.67, rounded up to 7.
    const float length = std::ceil(track * m_PageSize / m_MaxValue);
    const CVector2 s = m_Thumb->GetSize();
    if (m_Vertical) m_Thumb->SetSize(s.X, length);
    else m_Thumb->SetSize(length, s.Y);
    UpdateThumbPosition();
}

void CScrollWidget::UpdateThumbPosition() {
    // The offset is measured from the track's start, not the bar's: a track of 100 starting at 16
    // puts value 150 of 300 at 66.
    const float at = Along(m_Track->GetPosition()) + TrackLength() * m_Value / m_MaxValue;
    const CVector2 p = m_Thumb->GetPosition();
    if (m_Vertical) m_Thumb->SetPosition(p.X, at);
    else m_Thumb->SetPosition(at, p.Y);
}

void CScrollWidget::NotifyValueChanged() {
    if (m_Parent) m_Parent->OnEvent("value_changed", this);
}

void CScrollWidget::PlaySound(const CFixedString& name) const {
    if (!name.IsEmpty()) kw::sound::CAudioManager::Instance().Play(name);
}

bool CScrollWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    // Read before the base call, which may press the thumb; comparing the two states tells a new
    // grab from a thumb that was already held.
    const bool thumbWasPressed = m_Thumb->GetState() == CButtonWidget::kPressed;
    if (!CWidget::OnMouseDown(pt, button, mods, phase)) {
        if (!m_Track->GetQuad().Contains(static_cast<float>(pt.X), static_cast<float>(pt.Y))) return false;
        PlaySound(m_TrackSound);
        // A press on the bare track moves one page towards the pointer, and SetValue stops it at
        // either end.
        if (Along(m_Thumb->GetPosition()) <= Along(pt)) SetValue(m_Value + m_PageSize);
        else SetValue(m_Value - m_PageSize);
        return true;
    }
    if (!thumbWasPressed && m_Thumb->GetState() == CButtonWidget::kPressed) {
        PlaySound(m_DragSound);
        // Remembers where on the thumb the pointer took hold, so that it does not jump when
        // dragged: a press at 37 on a thumb starting at 30 stores 7.
        m_GrabOffset = Along(pt) - Along(m_Thumb->GetPosition());
    }
    return true;
}

bool CScrollWidget::OnMouseMove(const CPoint& pt, int mods, bool phase) {
    CWidget::OnMouseMove(pt, mods, phase);
    if (m_Thumb->GetState() != CButtonWidget::kPressed) return false;
    const float track = TrackLength(), thumb = Along(m_Thumb->GetSize());
    // A thumb as long as the track has no room to move, and the division below would be by about
    // zero.
    if (std::fabs(track - thumb) < 0.01f) return false;
    // Inverse of UpdateThumbPosition, apart from the rounding of the thumb's length. With a track
    // of 100 at 16, a thumb of 20, max 100, page 20 and a grab offset of 7, a pointer at 63 gives
    // 40 * 80 / 80 = 40.
    SetValue((Along(pt) - m_GrabOffset - Along(m_Track->GetPosition())) * (m_MaxValue - m_PageSize) /
             (track - thumb));
    return true;
}

bool CScrollWidget::OnMouseUp(const CPoint& pt, int button, int mods, bool phase) {
    // The states are taken before the base call handles the release; a part that was pressed
    // before and is not afterwards is the one let go. Arrows therefore step on release, not on
    // press.
    const bool first = m_FirstArrow->GetState() == CButtonWidget::kPressed;
    const bool second = m_SecondArrow->GetState() == CButtonWidget::kPressed;
    const bool thumb = m_Thumb->GetState() == CButtonWidget::kPressed;
    if (!CWidget::OnMouseUp(pt, button, mods, phase)) return false;
    if (first && m_FirstArrow->GetState() != CButtonWidget::kPressed) {
        PlaySound(m_ButtonSound);
        SetValue(m_Value - m_ButtonStep);
    } else if (second && m_SecondArrow->GetState() != CButtonWidget::kPressed) {
        PlaySound(m_ButtonSound);
        SetValue(m_Value + m_ButtonStep);
    } else if (thumb && m_Thumb->GetState() != CButtonWidget::kPressed) {
        PlaySound(m_DragSound);
    }
    return true;
}

// Positive notches lower the value: one notch with a factor of 3 takes 10 to 7. The wheel counts
// as handled even when the value is already at its end.
bool CScrollWidget::OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) {
    if (!CWidget::OnMouseWheel(pt, notches, mods, phase))
        SetValue(m_Value - static_cast<float>(notches) * m_WheelFactor);
    return true;
}

void CScrollWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    // The list holds its own handles, so the old widgets stay alive while they are detached. They
    // must be gone from m_Children before PlaceChildren adds the new ones.
    for (const WidgetHandle& c : std::vector<WidgetHandle>{m_Track, m_Thumb, m_FirstArrow, m_SecondArrow}) {
        RemoveChild(c);
        c->ClearParent();
    }
    m_Children.erase(std::remove_if(m_Children.begin(), m_Children.end(),
                                    [](const WidgetHandle& c) { return !c || c->IsRemoved(); }),
                     m_Children.end());
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("scroll_template"), CFixedString("id"), node.GetAttribute(CFixedString("scroll_template")));
    tpl->QueryFixedString(CFixedString("sound_on_drag_and_drop"), m_DragSound);
    tpl->QueryFixedString(CFixedString("sound_on_button_press"), m_ButtonSound);
    tpl->QueryFixedString(CFixedString("sound_on_set_value"), m_TrackSound);
    // Has to be settled before the preferred size is asked for, since it decides which axis is
    // summed. Without the key the present direction stays.
    if (tpl->HasAttribute(CFixedString("vertical"))) m_Vertical = tpl->GetBool(CFixedString("vertical"));
    auto image = [&](const char* key) { return CImageInstance(tpl->GetAttribute(CFixedString(key)).c_str()); };
    m_Thumb = new CButtonWidget(image("thumb_image"), nullptr, CFixedString(), 0, 0);
    m_Track = new CImageWidget(image("back_image"), CFixedString(), 0, 0);
    m_FirstArrow = new CButtonWidget(image("top_image"), nullptr, CFixedString(), 0, 0);
    m_SecondArrow = new CButtonWidget(image("bottom_image"), nullptr, CFixedString(), 0, 0);
    const CVector2 p = GetPreferredSize();
    SetSize(p.X, p.Y);
    PlaceChildren();
    // These are the defaults for missing or malformed keys, so loading resets such settings
    // instead of keeping earlier ones. The zeros for max and page are raised to 1 by their
    // setters.
    float maxValue = 0, page = 0, value = 0, wheel = 1, step = 1;
    ReadFloat(node, "max_value", maxValue);
    ReadFloat(node, "page_size", page);
    ReadFloat(node, "value", value);
    ReadFloat(node, "mouse_wheel_k", wheel);
    ReadFloat(node, "button_value", step);
    // Max limits the page, and both limit the value, hence this order. With max 100 and page 20 a
    // value of 90 becomes 80; set first on a new bar, it would be cut to 0.
    SetMaxValue(maxValue);
    SetPageSize(page);
    SetValue(value);
    m_WheelFactor = wheel;
    m_ButtonStep = step;
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
