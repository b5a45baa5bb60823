/*
 * Sizes, restarts and draws a single animation clip on behalf of a widget. Loading takes the size
 * from the clip, and attaching to a parent rewinds it.
 */
#include "gui/ClipWidget.h"

#include "graphics/Renderer.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;

CClipWidget::CClipWidget(const CFixedString& name, uint32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask) {}

CClipWidget::~CClipWidget() = default;

void CClipWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    // Uses the size the base class stored, not the raw arguments.
    m_Clip.SetSize(m_Size);
}

void CClipWidget::SetParent(CBaseWidget* parent) {
    // Stop before Play is what rewinds a clip that is already running.
    m_Clip.Stop();
    m_Clip.Play();
    ++m_Restarts;
    CWidget::SetParent(parent);
}

void CClipWidget::Render(CRenderer& renderer) {
    const CVector2& drawn = m_Clip.GetDrawnSize();
    // Moves the origin to the middle of the drawn area: a clip drawn 100 by 60 shifts by (50, 30).
    renderer.MultiplyTransform(Matrix3::MakeTranslation(drawn.X / 2, drawn.Y / 2));
    m_Clip.Draw(renderer);
}

void CClipWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const std::string& clip = node.GetAttribute(CFixedString("clip"));
    // An empty attribute keeps the current clip.
    if (!clip.empty()) m_Clip.Load(CFixedString(clip.c_str()), true);
    const CVector2 p = GetPreferredSize();
    SetSize(p.X, p.Y);
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
