/*
 * Carries one scene object at the mouse pointer. Set and Take choose the object and the picture
 * drawn for it, Update and Render show it each frame, and Clear undoes the hidden flag and the
 * cursor changes. A saved game records only a hidden object, and loading makes it visible again
 * without resuming the carry.
 */
#include "game/window/HeldItem.h"

#include "core/Application.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

#include <algorithm>

namespace game {

// All checks come before Clear, so a refused call leaves the item already held as it was. For a
// group, its "__inv" child becomes the picture while the group itself stays the held object.
bool CHeldItem::Set(qe::CSceneObject* held, qe::CSceneObject* shown, bool hide) {
    if (!held || !shown) return false;
    if (shown->GetType() == qe::kind::kGroup) {
        qe::CSceneObject* picture = static_cast<qe::CGroupObject*>(shown)->FindChild("__inv");
        if (!picture) {
            kw::core::ShowMessageBoxF("Error", "Group '%s' doesn't contain __inv child.", shown->GetName().c_str());
            return false;
        }
        shown = picture;
    }
    // Only a picture that can be drawn is carried; anything else would hide
    // the object with nothing held to show it again.
    if (shown->GetType() != qe::kind::kImage && shown->GetType() != qe::kind::kClip) return false;
    // Has to precede AddFlags: if the same object is picked up again, Clear removes its hidden
    // flag, and the flag must be set after that.
    Clear();
    if (hide) held->AddFlags(kHiddenFlag);
    m_Held = held;
    m_Shown = shown;
    m_Hide = hide;
    return true;
}

bool CHeldItem::Take(qe::CSceneObject* object, bool hide) {
    if (!Set(object, object, hide)) return false;
    // Comes after Set, whose Clear may have shown the pointer again. Custom cursors are switched
    // on only if they were off, and m_CursorsSwitched notes that so Clear restores the player's
    // choice.
    m_Cursors.SetPointerHidden(true);
    if (!m_Cursors.GetCustomCursors()) {
        m_Cursors.SetCustomCursors(true);
        m_CursorsSwitched = true;
    }
    return true;
}

void CHeldItem::Clear() {
    if (!m_Held) return;
    if (m_Hide) m_Held->RemoveFlags(kHiddenFlag);
    // Copied first because Reset wipes the flag.
    bool switched = m_CursorsSwitched;
    Reset();
    m_Cursors.SetPointerHidden(false);
    if (switched) m_Cursors.SetCustomCursors(false);
}

// Matches by full name, not by address, and only forgets the object: unlike Clear, it does not
// take off the hidden flag.
bool CHeldItem::DropIfHolding(const qe::CSceneObject* object) {
    if (!m_Held || !object || !m_Held->GetFullName().Equals(object->GetFullName())) return false;
    Reset();
    return true;
}

void CHeldItem::Reset() {
    m_Held = m_Shown = nullptr;
    m_Hide = false;
    m_CursorsSwitched = false;
}

void CHeldItem::GetName(kw::core::CFixedString& out) const {
    if (m_Held)
        out = m_Held->GetFullName();
    else
        out.Clear();
}

void CHeldItem::SaveState(qe::CSaveWriter& writer) const {
    // An object carried without hiding needs no repair on load, so two empty names are written and
    // the record keeps its shape.
    bool stored = m_Held && m_Hide;
    writer.WriteName(stored ? m_Held->GetFullName() : kw::core::CFixedString());
    writer.WriteName(stored ? m_Shown->GetFullName() : kw::core::CFixedString());
}

bool CHeldItem::LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world) {
    kw::core::CFixedString heldName, shownName;
    if (!reader.ReadName(heldName) || !reader.ReadName(shownName)) return false;
    // Both names have been read by now, so the next record starts at the right place even when
    // nothing was held.
    if (heldName.IsEmpty()) return true;
    qe::CSceneObject* held = world.FindObject(heldName.c_str());
    if (!held) return false;
    if (!shownName.IsEmpty() && !world.FindObject(shownName.c_str())) return false;
    // Carried at save time and let go now: the object shows in its scene again.
    held->RemoveFlags(kHiddenFlag);
    return true;
}

bool CHeldItemCursors::GetCursorPixel(kw::core::CPoint& pixel) const {
    kw::core::CSystemIntegration* system =
        kw::core::TheApplication ? kw::core::TheApplication->GetSystemIntegration() : nullptr;
    if (!system) return false;
    system->GetCursorPosition(pixel);
    system->ScreenToClient(pixel);
    return true;
}

void CHeldItem::Update() {
    if (m_Shown && m_Shown->GetType() == qe::kind::kClip) static_cast<qe::CClipObject*>(m_Shown)->GetClip().Update();
}

bool CHeldItem::GetDrawPoint(const kw::graphics::CRenderer& renderer, kw::core::CPoint& point) const {
    kw::core::CPoint pixel;
    if (!m_Cursors.GetCursorPixel(pixel)) return false;
    kw::core::CRectF v = renderer.GetViewportRect();
    kw::core::CRect viewport{int(v.X), int(v.Y), int(v.Width), int(v.Height)};
    point = HeldItemPoint(pixel, viewport, renderer.GetAspectK().X);
    return true;
}

void CHeldItem::Render(kw::graphics::CRenderer& renderer) {
    if (!m_Held || !m_Shown) return;
    kw::core::CPoint at;
    if (!GetDrawPoint(renderer, at)) return;
    if (m_Shown->GetType() == qe::kind::kClip) {
        kw::core::CVector2 own = m_Shown->GetPos();
        renderer.PushTransform();
        // Applied from left to right: the clip's own position moves to the origin, is scaled, then
        // moves to the pointer. With own position (300, 200), scale 0.5 and target (100, 50), the
        // point (320, 200) lands on (110, 50).
        renderer.MultiplyTransform(kw::core::Matrix3::MakeTranslation(-own.X, -own.Y) *
                                   kw::core::Matrix3::MakeScale(m_Scale, m_Scale) *
                                   kw::core::Matrix3::MakeTranslation(float(at.X), float(at.Y)));
        // The object's own draw readies a clip its scene has not shown yet.
        m_Shown->Draw(renderer);
        renderer.PopTransform();
    } else if (m_Shown->GetType() == qe::kind::kImage) {
        kw::graphics::CDrawableImage* image = static_cast<qe::CImageObject*>(m_Shown)->GetImage();
        if (image)
            renderer.DrawImage(image, float(at.X) - float(image->GetWidth()) / 2,
                               float(at.Y) - float(image->GetHeight()) / 2, 0,
                               kw::core::CColor::FromRgba(255, 255, 255, 255));
    }
}

kw::core::CPoint HeldItemPoint(kw::core::CPoint p, const kw::core::CRect& viewport, float aspectK) {
    // The inner max keeps the upper bound from falling below the lower one when the viewport is
    // empty, which std::clamp requires. With X 100, width 800 and aspect 1.25, a pointer at 950 is
    // held at 899 and gives 799 / 1.25, cut to 639.
    int x = std::clamp(p.X, viewport.X, viewport.X + std::max(viewport.Width - 1, 0));
    int y = std::clamp(p.Y, viewport.Y, viewport.Y + std::max(viewport.Height - 1, 0));
    if (aspectK <= 0.0f) aspectK = 1.0f;
    return {int(float(x - viewport.X) / aspectK), int(float(y - viewport.Y) / aspectK)};
}

}  // namespace game
