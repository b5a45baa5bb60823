/*
 * Wraps one movie object as a widget: loading, the per-frame update and drawing all go through
 * m_Flash, after the base class has done its own part of the update or drawing.
 */
#include "gui/FlashWidget.h"

#include "graphics/Renderer.h"

namespace kw::gui {

using kw::core::CFixedString;

CFlashWidget::CFlashWidget(const std::u16string& path, int width, int height, const CFixedString& sound,
                           const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Flash(u"", 0, 0, CFixedString()) {
    LoadMovie(path, width, height, sound);
}

CFlashWidget::~CFlashWidget() = default;

bool CFlashWidget::LoadMovie(const std::u16string& path, int width, int height, const CFixedString& sound) {
    // An empty path skips the load and returns false, yet the widget still takes the given size.
    const bool loaded = !path.empty() && m_Flash.LoadMovie(path.c_str(), width, height, sound);
    SetSize(static_cast<float>(width), static_cast<float>(height));
    return loaded;
}

void CFlashWidget::Update() {
    CWidget::Update();
    m_Flash.Update();
}

void CFlashWidget::Render(CRenderer& renderer) {
    CWidget::Render(renderer);
    kw::graphics::CDrawableImage* texture = m_Flash.GetTexture(true);
    if (!texture) return;
    // The source is the whole movie, so one of 200 by 100 on a 400 by 200 widget appears doubled.
    const CPoint movie = m_Flash.GetSize();
    kw::graphics::SRect source;
    source.Set(0, 0, movie.X, movie.Y);
    renderer.DrawImagePartRect(texture, kw::core::CRectF{0, 0, m_Size.X, m_Size.Y}, source, CColor::FromArgb(0xFFFFFFFF));
}

}  // namespace kw::gui
