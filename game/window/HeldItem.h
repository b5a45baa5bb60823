#pragma once
// The object carried on the mouse cursor: the held object whose name the
// scenes see, and the object whose picture follows the mouse (a group's
// "__inv" child). Taking an object to the cursor may hide it in its scene
// and switch the custom cursors on; letting go undoes both.

#include "core/FixedString.h"
#include "core/Geometry.h"
#include "quest/SaveStream.h"

namespace kw::graphics {
class CRenderer;
}  // namespace kw::graphics

namespace qe {
class CQuestWorld;
class CSceneObject;
}  // namespace qe

namespace game {

// What the held item changes outside itself: the pointer image and the
// profile's custom-cursor setting.
class CHeldItemCursors {
public:
    virtual ~CHeldItemCursors() = default;
    virtual void SetPointerHidden(bool hidden) = 0;
    virtual bool GetCustomCursors() const = 0;
    virtual void SetCustomCursors(bool on) = 0;
    // The mouse in window pixels; by default the system cursor through the
    // application's system integration (false without one).
    virtual bool GetCursorPixel(kw::core::CPoint& pixel) const;
};

class CHeldItem {
public:
    // The object's flag that hides it in its scene.
    static constexpr uint16_t kHiddenFlag = 2;

    explicit CHeldItem(CHeldItemCursors& cursors) : m_Cursors(cursors) {}

    // Carries held with shown's picture; false, the previous item kept, when
    // a group has no "__inv" child or the picture is no image or clip.
    bool Set(qe::CSceneObject* held, qe::CSceneObject* shown, bool hide);
    // Set with the object as its own picture, the pointer image hidden and
    // the custom cursors switched on for as long as it is held.
    bool Take(qe::CSceneObject* object, bool hide);
    void Clear();
    // Forgets the item without touching its flags or the cursors when it is
    // the object (by full name).
    bool DropIfHolding(const qe::CSceneObject* object);

    bool IsEmpty() const { return m_Held == nullptr; }
    qe::CSceneObject* GetObject() const { return m_Held; }
    qe::CSceneObject* GetShownObject() const { return m_Shown; }
    // The full name of the held object, empty when nothing is held.
    void GetName(kw::core::CFixedString& out) const;

    // The shown object's clip, when it is a clip.
    void Update();
    // The picture at the mouse, kept inside the renderer's viewport.
    void Render(kw::graphics::CRenderer& renderer);
    // Where Render puts the picture, in design coordinates.
    bool GetDrawPoint(const kw::graphics::CRenderer& renderer, kw::core::CPoint& point) const;

    // Two names: the held and the shown object when taken with the hide
    // flag, else two empty names.
    void SaveState(qe::CSaveWriter& writer) const;
    // False for a damaged or unknown held name. The cursor is empty after.
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world);

private:
    void Reset();

    CHeldItemCursors& m_Cursors;
    qe::CSceneObject* m_Held = nullptr;
    qe::CSceneObject* m_Shown = nullptr;
    bool m_Hide = false;
    bool m_CursorsSwitched = false;
    float m_Scale = 1.0f;
};

// Where the picture is drawn: the window pixel clamped to the viewport and
// turned into design coordinates.
kw::core::CPoint HeldItemPoint(kw::core::CPoint windowPixel, const kw::core::CRect& viewport, float aspectK);

}  // namespace game
