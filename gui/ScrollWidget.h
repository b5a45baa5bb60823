#pragma once
// The scroll bar: a track, a draggable thumb button and two arrow buttons,
// vertical or horizontal, holding a value in [0, max - page]. Max is never
// below 1 and the page stays in [1, max], so no step divides by zero; the
// thumb is track length × page / max long, rounded up (0 on a track of no
// length). Sends "value_changed" on every SetValue.

#include "core/FixedString.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CButtonWidget;
class CImageWidget;

class CScrollWidget : public CWidget {
public:
    CScrollWidget(const kw::graphics::CImageInstance& track, const kw::graphics::CImageInstance& thumb,
                  const kw::graphics::CImageInstance& firstArrow, const kw::graphics::CImageInstance& secondArrow,
                  bool vertical, const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CScrollWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseWheel(const CPoint& pt, int notches, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    virtual void NotifyValueChanged();

    void SetValue(float value);
    void SetMaxValue(float value);
    void SetPageSize(float value);
    void SetWheelFactor(float factor) { m_WheelFactor = factor; }
    void SetButtonStep(float step) { m_ButtonStep = step; }
    float GetValue() const { return m_Value; }
    float GetMaxValue() const { return m_MaxValue; }
    float GetPageSize() const { return m_PageSize; }
    float GetWheelFactor() const { return m_WheelFactor; }
    float GetButtonStep() const { return m_ButtonStep; }
    bool IsVertical() const { return m_Vertical; }
    float GetGrabOffset() const { return m_GrabOffset; }
    CButtonWidget* GetThumb() const { return m_Thumb.get(); }
    CButtonWidget* GetFirstArrow() const { return m_FirstArrow.get(); }
    CButtonWidget* GetSecondArrow() const { return m_SecondArrow.get(); }
    CImageWidget* GetTrack() const { return m_Track.get(); }

private:
    float Along(const CVector2& v) const { return m_Vertical ? v.Y : v.X; }
    float Along(const CPoint& p) const { return static_cast<float>(m_Vertical ? p.Y : p.X); }
    float TrackLength() const;
    void PlaceChildren();
    void UpdateThumbSize();
    void UpdateThumbPosition();
    void PlaySound(const kw::core::CFixedString& name) const;

    boost::intrusive_ptr<CButtonWidget> m_Thumb;
    boost::intrusive_ptr<CButtonWidget> m_FirstArrow;
    boost::intrusive_ptr<CButtonWidget> m_SecondArrow;
    boost::intrusive_ptr<CImageWidget> m_Track;
    float m_GrabOffset = 0;
    float m_Value = 0;
    float m_MaxValue = 1;
    float m_PageSize = 1;
    float m_ButtonStep = 1;
    float m_WheelFactor = 1;
    bool m_Vertical;
    kw::core::CFixedString m_DragSound;
    kw::core::CFixedString m_ButtonSound;
    kw::core::CFixedString m_TrackSound;
};

}  // namespace kw::gui
