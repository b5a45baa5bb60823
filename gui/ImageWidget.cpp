/*
 * Shows an image whose rectangle is recomputed from the widget's size and fit mode. The
 * constructors, SetSize, SetImage, SetImageByName and SetFitMode all end in ApplyFit, and
 * LoadFromSettings reaches it through SetSize. Render therefore does no layout: it draws the image
 * where the last fit left it.
 */
#include "gui/ImageWidget.h"

#include <algorithm>

namespace kw::gui {

using kw::core::CFixedString;

CImageWidget::CImageWidget(const CFixedString& imageName, const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Image(imageName) {
    AddFlags(kWidgetDisabled);
    // The starting size is read back from the image after this call, so the two lines must stay in
    // this order.
    m_Image.SetRect(0, 0, 0, 0);
    CWidget::SetSize(m_Image.GetRect().Width, m_Image.GetRect().Height);
    ApplyFit();
}

CImageWidget::CImageWidget(const kw::graphics::CImageInstance& image, const CFixedString& name, uint32_t layer,
                           uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Image(image) {
    AddFlags(kWidgetDisabled);
    m_Image.SetRect(m_Image.GetRect());
    CWidget::SetSize(m_Image.GetRect().Width, m_Image.GetRect().Height);
    ApplyFit();
}

void CImageWidget::ApplyFit() {
    const float W = m_Size.X, H = m_Size.Y;
    const float iw = m_Image.GetRect().Width, ih = m_Image.GetRect().Height;
    auto centre = [&] { m_Image.SetRect((W - iw) / 2, (H - ih) / 2, iw, ih); };
    // Scales both axes by the smaller ratio so nothing sticks out. A 50 x 50 image in a 200 x 100
    // widget gets k = min(4, 2) = 2 and lands at (50, 0) as 100 x 100. A zero side is only
    // centred, since dividing by it has no usable result.
    auto uniform = [&] {
        if (iw == 0 || ih == 0) return centre();
        const float k = std::min(W / iw, H / ih);
        m_Image.SetRect((W - k * iw) / 2, (H - k * ih) / 2, k * iw, k * ih);
    };
    switch (m_FitMode) {
    case 1: uniform(); break;
    case 2:
        // Only shrinks: one axis being too small is enough to scale both.
        if (W < iw || H < ih) uniform();
        else centre();
        break;
    case 3: centre(); break;
    default: m_Image.SetRect(0, 0, W, H); break;
    }
}

void CImageWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    ApplyFit();
}

CVector2 CImageWidget::GetPreferredSize() const {
    if (m_FitMode == 3) return CVector2(m_Image.GetRect().Width, m_Image.GetRect().Height);
    return {};
}

void CImageWidget::SetImage(const kw::graphics::CImageInstance& image) {
    m_Image = image;
    ApplyFit();
}

void CImageWidget::SetImageByName(const CFixedString& name) {
    m_Image.SetImage(name, true);
    ApplyFit();
}

void CImageWidget::SetFitMode(int mode) {
    m_FitMode = mode;
    ApplyFit();
}

void CImageWidget::LoadFromSettings(const kw::core::CSettingsGroup& node, const kw::core::CSettingsGroup& templates) {
    CWidget::LoadFromSettings(node, templates);
    m_Image.SetImage(CFixedString(node.GetAttribute(CFixedString("image")).c_str()), true);
    float w = m_Size.X, h = m_Size.Y;
    // A size already set by the base load wins; an axis still at zero takes the image's.
    if (w == 0) w = m_Image.GetRect().Width;
    if (h == 0) h = m_Image.GetRect().Height;
    SetSize(w, h);
}

void CImageWidget::Render(CRenderer& renderer) {
    m_Image.Render(renderer);
    CWidget::Render(renderer);
}

}  // namespace kw::gui
