/*
 * Draws a nine-slice frame around one content widget. The frame's rectangle follows the widget's
 * size through SetSize, while the content is held in m_Content and is updated and drawn from here,
 * clipped to the area inside the insets.
 */
#include "gui/ImageBoxWidget.h"

#include "graphics/Renderer.h"
#include "gui/SettingsRead.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CSettingsGroup;
using kw::graphics::CImageInstance;

CImageBoxWidget::CImageBoxWidget(const CFixedString& imageName, const CFixedString& name, uint32_t layer,
                                 uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Frame(imageName) {
    Init();
}

CImageBoxWidget::CImageBoxWidget(const CImageInstance& image, const CFixedString& name, uint32_t layer,
                                 uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_Frame(image) {
    Init();
}

CImageBoxWidget::~CImageBoxWidget() = default;

// The widget starts at the size of the frame's rectangle; SetSize then writes that rectangle back
// with its origin at 0,0. The flag is or-ed in to keep those already set.
void CImageBoxWidget::Init() {
    m_Frame.SetFlags(m_Frame.GetFlags() | CImageInstance::kFlagNineSlice);
    SetSize(m_Frame.GetRect().Width, m_Frame.GetRect().Height);
}

void CImageBoxWidget::SetStretch(int mode) {
    // A mode of 5 or more leaves the previous one in place.
    if (mode < 5) m_Stretch = mode;
    UpdateFrameRect();
}

// Centres the content once, from the sizes at this moment: 50 by 40 in a box of 200 by 100 goes to
// 75,30. SetSize does not move it afterwards, so size the box first.
void CImageBoxWidget::SetContent(CBaseWidget* content) {
    m_Content = content;
    if (m_Content) {
        const CVector2 s = m_Content->GetSize();
        m_Content->SetPosition((m_Size.X - s.X) / 2, (m_Size.Y - s.Y) / 2);
    }
}

void CImageBoxWidget::UpdateFrameRect() { m_Frame.SetRect(0, 0, m_Size.X, m_Size.Y); }

void CImageBoxWidget::SetSize(float width, float height) {
    CWidget::SetSize(width, height);
    UpdateFrameRect();
}

bool CImageBoxWidget::OnMouseDown(const CPoint& pt, int button, int mods, bool phase) {
    if (m_Parent) m_Parent->OnEvent("on_mouse_down", this);
    return true;
}

void CImageBoxWidget::Update() {
    CWidget::Update();
    if (m_Content) m_Content->UpdateTree();
}

void CImageBoxWidget::Render(CRenderer& renderer) {
    CWidget::Render(renderer);
    m_Frame.Render(renderer);
    const SInsets& in = GetInsets();
    // Set after the frame is drawn, so it limits the content and not the border. At width 200 with
    // insets of 10 left and 20 right, the content gets 170 from x 10.
    renderer.IntersectClip(CQuad::FromRect(in.left, in.top, m_Size.X - in.right - in.left,
                                           m_Size.Y - in.bottom - in.top));
    if (m_Content) m_Content->Draw(renderer);
}

void CImageBoxWidget::LoadFromSettings(const CSettingsGroup& node, const CSettingsGroup& templates) {
    const CSettingsGroup* tpl = templates.GetChildByAttribute(
        CFixedString("imagebox_template"), CFixedString("id"), node.GetAttribute(CFixedString("imagebox_template")));
    SInsets in;
    ReadInsets(tpl->FindNamedChild(CFixedString("insets")), in);
    SetInsets(in.left, in.right, in.top, in.bottom);
    m_Frame.SetImage(CFixedString(node.GetAttribute(CFixedString("frame_image")).c_str()), true);
    m_Frame.SetFlags(m_Frame.GetFlags() | CImageInstance::kFlagNineSlice);
    // The index is the mode given to SetStretch, so "width" means 2; keep the order. An unknown
    // word matches nothing and leaves the mode alone.
    static const char* const kModes[5] = {"no", "fit", "width", "height", "fill"};
    const std::string& stretch = node.GetAttribute(CFixedString("stretch"));
    for (int i = 0; i < 5; ++i)
        if (stretch == kModes[i]) SetStretch(i);
    const kw::core::CRectF& r = m_Frame.GetRect();
    SetSize(m_Size.X == 0 ? r.Width : m_Size.X, m_Size.Y == 0 ? r.Height : m_Size.Y);
    CWidget::LoadFromSettings(node, templates);
}

}  // namespace kw::gui
