/*
 * Shows progress by narrowing a clipped image that lies over a frame. New images, a new fraction
 * and a new size all end in UpdateProgress, which derives the filled part from m_Size and
 * m_Progress. Loading sets the images first, lets the base class read its settings, then fills in
 * a missing size.
 */
#include "gui/ProgressBarWidget.h"

#include <algorithm>
#include <cmath>

#include "gui/ImageWidget.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

CProgressBarWidget::CProgressBarWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask) {
    m_Frame = new CImageWidget(CFixedString(), CFixedString(), 0, 0);
    m_ProgressImage = new CImageWidget(CFixedString(), CFixedString(), 0, 0);
    m_ProgressImage->AddFlags(kWidgetClip);
    AddChild(m_Frame);
    AddChild(m_ProgressImage);
}

CProgressBarWidget::~CProgressBarWidget() = default;

// The nine-slice flag goes on after SetImage, because that call replaces the image carrying the
// flags. The closing update gives the new progress image its rectangle.
void CProgressBarWidget::SetImages(const CImageInstance& frame, const CImageInstance& progress) {
    for (auto* w : {m_Frame.get(), m_ProgressImage.get()}) {
        w->SetImage(w == m_Frame.get() ? frame : progress);
        CImageInstance& img = w->GetImage();
        img.SetFlags(img.GetFlags() | CImageInstance::kFlagNineSlice);
    }
    UpdateProgress();
}

void CProgressBarWidget::SetProgress(float progress) {
    // std::clamp lets NaN through, as its comparisons are all false, so the self-comparison has to
    // follow it.
    m_Progress = std::clamp(progress, 0.0f, 1.0f);
    if (!(m_Progress == m_Progress)) m_Progress = 0;  // NaN
    UpdateProgress();
}

// At 0.25 a bar 200 wide gets a progress widget 50 wide holding an image 200 wide. SetRect must
// come second, or sizing the widget would leave the image squeezed into 50.
void CProgressBarWidget::UpdateProgress() {
    // The image widget lays its image over its own size; the image keeps the
    // bar's size and the clip flag cuts it at the filled width.
    m_ProgressImage->SetSize(m_Size.X * m_Progress, m_Size.Y);
    m_ProgressImage->GetImage().SetRect(0, 0, m_Size.X, m_Size.Y);
}

void CProgressBarWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    m_Frame->SetSize(width, height);
    UpdateProgress();
}

void CProgressBarWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    SetImages(CImageInstance(node.GetAttribute(CFixedString("frame")).c_str()),
              CImageInstance(node.GetAttribute(CFixedString("progress")).c_str()));
    CWidget::LoadFromSettings(node, templates);
    float w = m_Size.X, h = m_Size.Y;
    const CPoint natural = m_ProgressImage->GetImage().GetDrawableImage() ? m_ProgressImage->GetImage().GetSize()
                                                                          : CPoint();
    // Each axis is filled in on its own: settings that give only a width keep it and take the
    // height from the progress image.
    if (std::fabs(w) < 0.001f) w = static_cast<float>(natural.X);
    if (std::fabs(h) < 0.001f) h = static_cast<float>(natural.Y);
    SetSize(w, h);
}

}  // namespace kw::gui
