#pragma once
// The horizontal slider: a track stretched over the widget and a thumb that
// slides between the left and right insets. The value runs from 0 to 1;
// pressing the track or dragging the thumb sets it and sends
// "value_changed". The height always follows the images.

#include "core/FixedString.h"
#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageWidget;

class CSliderWidget : public CWidget {
public:
    CSliderWidget(const kw::graphics::CImageInstance& track, const kw::graphics::CImageInstance& thumb,
                  const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CSliderWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetPreferredSize() const override;
    bool OnMouseMove(const CPoint& pt, int mods, bool phase) override;
    bool OnMouseDown(const CPoint& pt, int button, int mods, bool phase) override;
    bool OnMouseUp(const CPoint& pt, int button, int mods, bool phase) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;
    virtual void OnValueChanged();

    void SetValue(float value, bool notify);
    float GetValue() const { return m_Value; }
    bool IsDragging() const { return m_Dragging; }
    CImageWidget* GetThumb() const { return m_Thumb.get(); }
    CImageWidget* GetTrack() const { return m_Track.get(); }

private:
    float Travel() const;
    void PlaceThumb();
    void SetValueFromX(int x);
    void Build(const kw::graphics::CImageInstance& track, const kw::graphics::CImageInstance& thumb);
    void PlaySound() const;

    float m_Value = 0;
    boost::intrusive_ptr<CImageWidget> m_Thumb;
    boost::intrusive_ptr<CImageWidget> m_Track;
    bool m_Dragging = false;
    kw::core::CFixedString m_Sound;
};

}  // namespace kw::gui
