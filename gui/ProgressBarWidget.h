#pragma once
// A frame image with a progress image over it, shown up to the fraction
// given: the progress image keeps the bar's full width and is cut at the
// filled part, so it is never squeezed.

#include "graphics/ImageInstance.h"
#include "gui/Widget.h"

namespace kw::gui {

class CImageWidget;

class CProgressBarWidget : public CWidget {
public:
    CProgressBarWidget(const kw::core::CFixedString& name, uint32_t layer, uint32_t eventMask);
    ~CProgressBarWidget() override;

    void SetSize(float width, float height) override;
    void LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) override;

    void SetImages(const kw::graphics::CImageInstance& frame, const kw::graphics::CImageInstance& progress);
    void SetProgress(float progress);
    float GetProgress() const { return m_Progress; }
    void UpdateProgress();
    CImageWidget* GetFrame() const { return m_Frame.get(); }
    CImageWidget* GetProgressImage() const { return m_ProgressImage.get(); }

private:
    boost::intrusive_ptr<CImageWidget> m_Frame;
    boost::intrusive_ptr<CImageWidget> m_ProgressImage;
    float m_Progress = 0;
};

}  // namespace kw::gui
