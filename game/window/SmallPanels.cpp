/*
 * Runs a compass button that switches the navigation arrows' compass mode, and a menu button that
 * reports presses. Both test the mouse point against their rectangle and return true when they
 * take it. The compass keeps one state, and all its changes go through SetState, which updates the
 * clip and the arrows together. The menu button keeps only a hover flag.
 */
#include "game/window/SmallPanels.h"

#include "game/GameWindow.h"
#include "game/window/NavigationArrows.h"
#include "graphics/DrawableImage.h"
#include "graphics/TextureManager.h"

namespace game {

namespace {
const char* CompassClipName(int32_t state) {
    switch (state) {
    case CCompassButton::kNormal: return "guifx_compas_normal";
    case CCompassButton::kOver: return "guifx_compas_over";
    case CCompassButton::kApplied: return "guifx_compas_apply";
    default: return "";
    }
}
}  // namespace

CCompassButton::CCompassButton(CNavigationArrows* arrows) : m_Arrows(arrows) { SetState(kNormal); }

void CCompassButton::SetState(int32_t state) {
    // Repeated mouse moves over the button ask for the same state; returning here keeps the clip
    // from restarting each time.
    if (state == m_State) return;
    m_Clip.Load(CompassClipName(state), true);
    // Leaving kNone loads a clip but tells the arrows nothing.
    if (m_State != kNone && m_Arrows) {
        if (state == kNormal) m_Arrows->SetCompassOn(false);
        if (state == kOver || state == kApplied) m_Arrows->SetCompassOn(true);
    }
    m_State = state;
    m_Clip.SetSize(m_Clip.GetSize());
    kw::core::CVector2 drawn = m_Clip.GetDrawnSize();
    // Half the drawn size in from the left and bottom edges: 200 x 160 gives 100, 688.
    m_Clip.SetPosition({drawn.X / 2, 768 - drawn.Y / 2});
    m_Clip.JumpTo(0);
    m_Clip.Play();
}

bool CCompassButton::OnClick(kw::core::CPoint p) {
    if (!kRect.Contains(p.X, p.Y)) return false;
    // Releasing goes to kOver because the mouse is still on the button, so the arrows' compass
    // stays on until it leaves.
    SetState(m_State == kApplied ? kOver : kApplied);
    return true;
}

bool CCompassButton::OnMouseMove(kw::core::CPoint p) {
    if (kRect.Contains(p.X, p.Y)) {
        if (m_State != kApplied) SetState(kOver);
        return true;
    }
    // Only the hover state ends when the mouse leaves; kApplied lasts until the next click.
    if (m_State == kOver) SetState(kNormal);
    return false;
}

// Only kApplied is kept; a saved hover comes back as kNormal.
void CCompassButton::SaveState(qe::CSaveWriter& writer) const { writer.WriteBool(m_State == kApplied); }

bool CCompassButton::LoadState(qe::CSaveReader& reader) {
    bool applied = reader.ReadBool();
    // Checked before SetState, so a failed read leaves the button unchanged.
    if (!reader.Ok()) return false;
    SetState(applied ? kApplied : kNormal);
    return true;
}

CMenuButton::CMenuButton(Owner owner) : m_Owner(std::move(owner)) {
    m_Image = kw::graphics::CTextureManager::Instance().GetImage(kImageName);
    m_Clip.Load("MenuButton", true);
    m_Clip.SetPosition(kClipPosition);
    m_Clip.Play();
}

kw::core::CRect CMenuButton::GetRect() const {
    // The picture holds four equal frames side by side, so 400 x 60 gives a button of 100 x 60.
    // Without a picture the size is zero.
    int width = m_Image ? m_Image->GetWidth() / 4 : 0;
    int height = m_Image ? m_Image->GetHeight() : 0;
    return {kPosition.X, kPosition.Y, width, height};
}

bool CMenuButton::HitTest(kw::core::CPoint p) const { return GetRect().Contains(p.X, p.Y); }

bool CMenuButton::OnMouseMove(kw::core::CPoint p) {
    m_Hover = HitTest(p) ? 1 : 0;
    return m_Hover != 0;
}

bool CMenuButton::OnClick(kw::core::CPoint p) {
    if (!HitTest(p)) return false;
    // The callback takes precedence over the game window. The click counts as handled even when
    // there is neither.
    if (m_Owner)
        m_Owner("pressed");
    else if (CGameWindow* window = GetGameWindow())
        window->OnChildEvent("pressed");
    return true;
}

void CMenuButton::Draw(kw::graphics::CRenderer& renderer) {
    kw::core::CRect rect = GetRect();
    kw::graphics::SRect part;
    // The hover flag serves as the frame index: 0 takes the first frame, 1 the second.
    part.Set(m_Hover * rect.Width, 0, rect.Width, rect.Height);
    renderer.DrawImagePart(m_Image, static_cast<float>(kPosition.X), static_cast<float>(kPosition.Y), part,
                           kw::core::CColor());
    m_Clip.Draw(renderer);
}

CTestPanel::CTestPanel() { m_Image = kw::graphics::CTextureManager::Instance().GetImage("gui_test"); }

}  // namespace game
