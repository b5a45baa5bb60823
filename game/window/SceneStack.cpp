/*
 * Shows one main scene with a stack of close-ups over it and sends input to the topmost. The open
 * close-ups fill the slots from 0 to m_Open - 1 without gaps, and the last of them is the top
 * view. Opening or closing changes the slots and the count first and calls OnSceneChanged
 * afterwards, so the owner already finds the new top view. CMinisceneView adds a position, a frame
 * and a close button to the plain scene view.
 */
#include "game/window/SceneStack.h"

#include "core/Log.h"
#include "graphics/TextureManager.h"
#include "gui/CursorManager.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"

namespace game {

using kw::core::CPoint;
using kw::core::CRect;
using kw::core::CVector2;

// The base class draws from its own origin, so the view's position is added as a translation.
// SceneToView and ViewToScene use the same offset; if the three differ, clicks miss what is drawn.
void CMinisceneView::Draw(kw::graphics::CRenderer& renderer) {
    if (!GetScene()) return;
    renderer.PushTransform();
    renderer.MultiplyTransform(kw::core::Matrix3::MakeTranslation(float(m_View.X), float(m_View.Y)));
    qe::CSceneView::Draw(renderer);
    renderer.PopTransform();
}

CVector2 CMinisceneView::SceneToView(const CVector2& p) const {
    CVector2 v = qe::CSceneView::SceneToView(p);
    return {v.X + float(m_View.X), v.Y + float(m_View.Y)};
}

CVector2 CMinisceneView::ViewToScene(const CVector2& p) const {
    return qe::CSceneView::ViewToScene({p.X - float(m_View.X), p.Y - float(m_View.Y)});
}

void CMinisceneView::SetScene(qe::CScene* scene) {
    // Sounds for a null scene too, so closing a close-up this way clicks as well as opening one.
    if (m_Owner) m_Owner->PlayClick();
    qe::CSceneView::SetScene(scene);
    if (scene) {
        Layout();
    } else {
        m_View = m_Frame = m_Close = CRect{};
    }
}

// Uses SetSceneRaw so that the move makes no click. The zoom is copied before Layout, which needs
// it, and the button state after, because Layout resets it to 0.
void CMinisceneView::TakeSceneFrom(CMinisceneView& other) {
    SetSceneRaw(other.GetScene());
    m_Zoom = other.m_Zoom;
    Layout();
    m_ButtonState = other.m_ButtonState;
    other.SetSceneRaw(nullptr);
    other.m_View = other.m_Frame = other.m_Close = CRect{};
    other.m_ButtonState = 0;
}

void CMinisceneView::Layout() {
    if (!GetScene()) return;
    CPoint size = GetScene()->GetSize();
    int w = int(float(size.X) * m_Zoom), h = int(float(size.Y) * m_Zoom);
    SetViewSize(w, h);
    // Centres the view across the screen and, vertically, in the height less 150, then moves it
    // down 50. A 600 x 400 scene at zoom 1 gets x = 212 and y = (768 - 150 - 400) / 2 + 50 = 159,
    // with a frame of 700 x 498 at 162, 101.
    int x = (kDesignWidth - w) / 2;
    int y = (kDesignHeight - 150 - h) / 2 + 50;
    m_View = {x, y, w, h};
    m_Frame = {x - kInsetLeft, y - kInsetTop, w + kInsetLeft + kInsetRight, h + kInsetTop + kInsetBottom};
    m_Close = {m_Frame.X + m_Frame.Width - m_ButtonSize.X - 29, m_Frame.Y + 27, m_ButtonSize.X, m_ButtonSize.Y};
    m_ButtonState = 0;
}

void CMinisceneView::Resize() {
    m_Zoom = 1.0f;
    if (GetScene()) Layout();
}

bool CMinisceneView::HitClose(CPoint p) {
    // Only a point inside the frame but off the button is left to the scene; a click outside the
    // frame closes just like the button.
    if (!m_Close.Contains(p.X, p.Y) && m_Frame.Contains(p.X, p.Y)) return false;
    m_ButtonState = 2;
    if (m_Owner) m_Owner->PlayClick();
    return true;
}

bool CMinisceneView::OnMouseMove(CPoint p) {
    auto& cursors = kw::gui::CCursorManager::Instance();
    if (m_Close.Contains(p.X, p.Y)) {
        cursors.SetCursor(kw::gui::CCursorManager::kHand);
        m_ButtonState = 1;
        return true;
    }
    m_ButtonState = 0;
    // Outside the frame the hand cursor shows that a click would close, and true keeps the hover
    // from the scene.
    if (m_Frame.Contains(p.X, p.Y)) return false;
    cursors.SetCursor(kw::gui::CCursorManager::kHand);
    return true;
}

bool CMinisceneView::IsFrameless() const {
    return GetScene() && GetScene()->HasFlag(CSceneStack::kFramelessFlag);
}

CSceneStack::CSceneStack() {
    m_Main.SetFitMode(qe::CSceneView::kStretch);
    m_Main.SetViewSize(CMinisceneView::kDesignWidth, CMinisceneView::kDesignHeight);
}

void CSceneStack::SetWorld(qe::CQuestWorld* world, CSceneStackOwner* owner) {
    m_World = world;
    m_Owner = owner;
    // The close-ups need the owner only to play the click sound.
    for (CMinisceneView& view : m_Closeups) view.SetOwner(owner);
}

void CSceneStack::ReleaseScenes() {
    for (int i = m_Open - 1; i >= 0; --i) {
        // The qualified call bypasses the override in CMinisceneView and with it the click sound.
        m_Closeups[size_t(i)].qe::CSceneView::SetScene(nullptr);
        m_Closeups[size_t(i)].SetSceneRaw(nullptr);
    }
    m_Open = 0;
    m_Main.SetScene(nullptr);
}

void CSceneStack::SetButtonSize(int width, int height) {
    for (CMinisceneView& view : m_Closeups) view.SetButtonSize(width, height);
}

void CSceneStack::Notify() {
    if (m_Owner) m_Owner->OnSceneChanged();
}

// Having no world counts as busy, so clicks and hovers are then ignored.
bool CSceneStack::ScriptBusy() const { return !m_World || m_World->IsScriptBusy(); }

// The reference is to a slot, not to a scene: after an open or close it may show another scene or
// none.
qe::CSceneView& CSceneStack::GetTopView() {
    if (m_Open > 0) return m_Closeups[size_t(m_Open - 1)];
    return m_Main;
}

void CSceneStack::OpenScene(const char* name) {
    qe::CScene* scene = m_World && name ? m_World->FindScene(name) : nullptr;
    if (!scene) {
        kw::core::ShowMessageBoxF("Error", "Scene not found: '%s'.", name ? name : "");
        return;
    }
    OpenSceneRecord(scene);
}

// A close-up goes on top of the stack, and with five open it is dropped without a message or
// notification. Any other scene replaces the main one and closes all the close-ups.
void CSceneStack::OpenSceneRecord(qe::CScene* scene) {
    if (!scene) return;
    if (scene->HasFlag(kCloseupFlag)) {
        if (m_Open >= kMaxCloseups) return;
        m_Closeups[size_t(m_Open)].SetScene(scene);
        ++m_Open;
        Notify();
        return;
    }
    m_Main.SetScene(scene);
    for (int i = 0; i < m_Open; ++i) m_Closeups[size_t(i)].SetScene(nullptr);
    m_Open = 0;
    Notify();
}

void CSceneStack::CloseScene(const char* name) {
    qe::CScene* scene = m_World && name ? m_World->FindScene(name) : nullptr;
    if (!scene) {
        kw::core::ShowMessageBoxF("Error", "Scene not found: '%s'.", name ? name : "");
        return;
    }
    // The owner hears of the request even if the scene turns out not to be open or not to be a
    // close-up.
    if (m_Owner) m_Owner->OnCloseScene(name);
    CloseSceneRecord(scene);
}

void CSceneStack::CloseSceneRecord(qe::CScene* scene) {
    if (!scene) return;
    if (!scene->HasFlag(kCloseupFlag)) {
        kw::core::ShowMessageBoxF("Error", "Can't close main scene: '%s'.", scene->GetName().c_str());
        return;
    }
    int at = -1;
    for (int i = 0; i < m_Open && at < 0; ++i)
        if (m_Closeups[size_t(i)].GetScene() == scene) at = i;
    if (at < 0) return;
    if (m_Owner) m_Owner->OnCloseScene(scene->GetName().c_str());
    // Must be worked out before CloseCloseupAt lowers m_Open. Removing a lower close-up leaves the
    // top scene as it was, so OnSceneChanged is not called for it.
    bool top = at == m_Open - 1;
    CloseCloseupAt(at);
    if (top) Notify();
}

// Empties the slot and moves the higher ones down to close the gap. With three open and index 0
// closed, slot 0 takes the scene of slot 1, slot 1 that of slot 2, and slot 2 ends empty. Calling
// Notify is left to the callers.
void CSceneStack::CloseCloseupAt(int index) {
    if (index < 0 || index >= m_Open) return;
    m_Closeups[size_t(index)].SetScene(nullptr);
    for (int i = index; i + 1 < m_Open; ++i) m_Closeups[size_t(i)].TakeSceneFrom(m_Closeups[size_t(i + 1)]);
    --m_Open;
    if (m_Owner) m_Owner->OnCloseupClosed();
}

void CSceneStack::Update() {
    // The main scene keeps running under close-ups; the test avoids updating it twice when it is
    // itself the top view. Close-ups between the two are not updated.
    if (m_Open > 0) m_Main.Update();
    GetTopView().Update();
}

void CSceneStack::Resize() {
    m_Main.SetViewSize(CMinisceneView::kDesignWidth, CMinisceneView::kDesignHeight);
    for (CMinisceneView& view : m_Closeups) view.Resize();
}

// Close-ups below the topmost framed one are skipped. With framed ones in slots 0 and 1 and a
// frameless one in slot 2, drawing starts at 1; if all are frameless, only the top one is drawn.
int CSceneStack::GetDrawStart() const {
    if (m_Open == 0) return -1;
    for (int i = m_Open - 1; i >= 0; --i)
        if (!m_Closeups[size_t(i)].IsFrameless()) return i;
    return m_Open - 1;
}

void CSceneStack::Render(kw::graphics::CRenderer& renderer) {
    m_Main.Draw(renderer);
    int start = GetDrawStart();
    if (start < 0) return;
    auto& textures = kw::graphics::CTextureManager::Instance();
    kw::graphics::CDrawableImage* frame = textures.GetImage("windows_miniframe_miniframe");
    static const char* const kButtons[3] = {"windows_miniframe_button_closed_normal",
                                            "windows_miniframe_button_closed_on",
                                            "windows_miniframe_button_closed_press"};
    for (int i = start; i < m_Open; ++i) {
        CMinisceneView& view = m_Closeups[size_t(i)];
        bool framed = !view.IsFrameless();
        // Darkens what is already drawn by about a quarter (0x40 of 255). Only the first close-up
        // drawn can be framed, so this happens at most once.
        if (framed)
            renderer.FillQuad(kw::core::CQuad(kw::core::CRectF(0, 0, float(CMinisceneView::kDesignWidth),
                                                               float(CMinisceneView::kDesignHeight))),
                              kw::core::CColor::FromRgba(0, 0, 0, 0x40));
        view.Draw(renderer);
        if (!framed) continue;
        const CRect& f = view.GetFrameRect();
        // Drawn after the scene so that the border lies over its edges.
        if (frame)
            renderer.DrawImageNineSlice(frame, kw::core::CRectF(float(f.X), float(f.Y), float(f.Width), float(f.Height)), 0,
                                        kw::core::CColor::FromRgba(255, 255, 255, 255));
        int state = view.GetButtonState();
        kw::graphics::CDrawableImage* button = textures.GetImage(kButtons[state >= 0 && state < 3 ? state : 0]);
        if (button)
            renderer.DrawImage(button, float(view.GetCloseRect().X), float(view.GetCloseRect().Y), 0,
                               kw::core::CColor::FromRgba(255, 255, 255, 255));
    }
}

// Tries the cheat marker first, then the close button, then the scene, so a marker takes its click
// even where the click would otherwise close the view.
bool CSceneStack::OnClick(CPoint point, const char* heldItem) {
    if (ScriptBusy()) return false;
    qe::CSceneView& top = GetTopView();
    qe::CScene* scene = top.GetScene();
    CVector2 p = top.ViewToScene({float(point.X), float(point.Y)});
    CPoint scenePoint{int(p.X), int(p.Y)};
    if (scene && scene->ClickCheatMarker(scenePoint)) return true;
    if (m_Open > 0 && m_Closeups[size_t(m_Open - 1)].HitClose(point)) {
        // The scene was fetched before closing, since afterwards the top view is a different one.
        if (m_Owner && scene) m_Owner->OnCloseScene(scene->GetName().c_str());
        CloseCloseupAt(m_Open - 1);
        Notify();
        return true;
    }
    return scene && scene->Click(scenePoint, heldItem);
}

bool CSceneStack::OnMouseMove(CPoint point, const char* heldItem) {
    if (ScriptBusy()) return false;
    // The close-up's button and the area outside its frame come before the scene's own hover.
    if (m_Open > 0 && m_Closeups[size_t(m_Open - 1)].OnMouseMove(point)) return true;
    qe::CSceneView& top = GetTopView();
    qe::CScene* scene = top.GetScene();
    if (!scene) return false;
    CVector2 p = top.ViewToScene({float(point.X), float(point.Y)});
    return scene->OnMouseMove({int(p.X), int(p.Y)}, heldItem);
}

}  // namespace game
