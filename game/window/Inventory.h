#pragma once
// The inventory bar at the bottom of the play screen: up to 20 taken items,
// the occupied cells first and without gaps, five of them shown at a time
// with two paging buttons and a lock. It slides up when the mouse comes
// near and down when it leaves; taken items fly in with a steam trail; a
// click on an item puts it on the cursor. Its saved record is the count,
// then each item's full name. Times are game milliseconds given to Update.

#include "anim/clips/Clip.h"
#include "anim/particles/ParticleSystem.h"
#include "core/Geometry.h"
#include "quest/SaveStream.h"

#include <array>
#include <cstdint>

namespace kw::graphics {
class CDrawableImage;
class CRenderer;
}  // namespace kw::graphics

namespace qe {
class CQuestWorld;
class CSceneObject;
}  // namespace qe

namespace game {

class CHeldItem;
class CSceneStack;

// The object drawn for an inventory item: a group's "__inv" child (an
// "Error" box and null when it has none), any other object itself.
qe::CSceneObject* GetInventoryObject(qe::CSceneObject* object);

// What the inventory tells the game screen around it.
class CInventoryHost {
public:
    virtual ~CInventoryHost() = default;
    // The tutorial's flag: the player has the bar open.
    virtual void SetTutorialInventoryFlag(bool on) = 0;
};

class CInventory {
public:
    static constexpr int kCellCount = 20;
    static constexpr int kCellPitch = 110;
    static constexpr int kVisibleCells = 5;
    static constexpr int kSlotCount = 4;
    static constexpr int32_t kShownOffset = 21;
    static constexpr int32_t kHiddenOffset = 90;
    static constexpr int32_t kMinScroll = -1980;  // 18 cells
    static constexpr int32_t kScrollMs = 90;
    static constexpr int32_t kSlideMs = 300;
    static constexpr int32_t kHintScrollMs = 150;
    static constexpr int32_t kAutoHideMs = 100;
    static constexpr float kFlySpeed = 700.0f;  // pixels per second
    enum Slide : int32_t { kShown = 0, kHidden = 1, kHiding = 2, kShowing = 3 };
    enum Gap : int32_t { kNoGap = 0, kScrollBack = 1, kCloseGap = 2 };
    enum Frame : int32_t { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

    struct Cell {
        int32_t x = 0;
        int32_t y = -10;
        qe::CSceneObject* object = nullptr;
        qe::CSceneObject* picture = nullptr;
        bool flying = false;
    };
    struct Slot {
        kw::misc::anim::CParticleSystem particles;
        kw::core::CVector2 position;
        qe::CSceneObject* object = nullptr;
        qe::CSceneObject* picture = nullptr;
    };

    // Looks up the pictures, the lock clips and the fly-in trails.
    CInventory();

    // The held item goes back when its object leaves the inventory.
    void SetHeldItem(CHeldItem* held) { m_Held = held; }
    // The game screen, the held item and the scene stack (its top view
    // places the fly-in starts); any may be null.
    void SetOwners(CInventoryHost* host, CHeldItem* held, CSceneStack* stack);
    void SetSceneStack(CSceneStack* stack) { m_Stack = stack; }
    // Overrides the sizes taken from the pictures: a paging button and the
    // bar background.
    void SetPictureSizes(kw::core::CPoint button, kw::core::CPoint background);
    void Layout();

    // False, with an "Error" box and nothing changed, when all cells are
    // taken: the caller leaves the object in the scene.
    bool AddItem(qe::CSceneObject* object, bool flyIn);
    bool RemoveItem(qe::CSceneObject* object);
    void Reset();

    int GetItemCount() const { return m_Count; }
    qe::CSceneObject* GetItem(int index) const;
    const Cell& GetCell(int index) const { return m_Cells[size_t(index)]; }
    const Slot& GetSlot(int index) const { return m_Slots[size_t(index)]; }
    // The cell under a point (-1 none) and its item.
    int CellAt(kw::core::CPoint point) const;
    qe::CSceneObject* ItemAt(kw::core::CPoint point) const;
    // True once after each change.
    bool TakeChangedMark();
    // A click on a cell: the held inventory item goes back, then the cell's
    // item (unless it is the one just put back) goes onto the cursor.
    void PickCell(int index);
    // The cell removed last, -1 before any removal.
    int GetRemovedIndex() const { return m_RemovedIndex; }

    void Update(int32_t deltaMs);
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);

    // For the hint button: slide up (remembering it was for a hint), slide
    // down, a visible cell's centre (x -1 when not visible), and scrolling a
    // cell into view (its centre once there).
    void Show(bool forHint);
    void Hide();
    kw::core::CPoint GetCellCenter(int index) const;
    kw::core::CPoint ScrollToCell(int index);

    int32_t GetSlideState() const { return m_Slide; }
    int32_t GetBarOffset() const { return m_BarOffset; }
    int32_t GetScrollOffset() const { return m_ScrollOffset; }
    int GetFirstVisible() const { return m_First; }
    int32_t GetLeftFrame() const { return m_LeftFrame; }
    int32_t GetRightFrame() const { return m_RightFrame; }
    int32_t GetGapMode() const { return m_GapMode; }
    bool IsLocked() const { return m_Locked; }
    bool IsHintScrolling() const { return m_HintTarget >= 0; }
    int32_t GetAutoHideCountdown() const { return m_Countdown; }
    kw::core::CPoint GetOrigin() const { return m_Origin; }
    const kw::core::CRect& GetLeftRect() const { return m_LeftRect; }
    const kw::core::CRect& GetRightRect() const { return m_RightRect; }
    const kw::core::CRect& GetLockRect() const { return m_LockRect; }
    // Where fly-ins land: between the buttons, 55 below the origin.
    kw::core::CVector2 GetFlyTarget() const;
    // The x of a cell's picture centre, relative to the origin, with the
    // running gap animation.
    float GetCellDrawX(int index) const;

    int32_t GetStateSize() const { return 4 + kCellCount * 96; }
    void SaveState(qe::CSaveWriter& writer) const;
    // False, the inventory unchanged, for a count outside 0..20, a damaged
    // name or one that is no object of the world.
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world);

private:
    kw::core::CRect BarArea() const;
    void UpdateFrames(kw::core::CPoint point);
    void StartScroll(int32_t to);
    void LandCell(qe::CSceneObject* object);
    void DrawPicture(kw::graphics::CRenderer& renderer, qe::CSceneObject* picture, kw::core::CVector2 at,
                     const kw::core::CColor& color);
    float Progress(int32_t start, int32_t span) const;

    CInventoryHost* m_Host = nullptr;
    CHeldItem* m_Held = nullptr;
    CSceneStack* m_Stack = nullptr;
    std::array<Cell, kCellCount> m_Cells;
    int m_Count = 0;
    std::array<Slot, kSlotCount> m_Slots;
    int m_NextSlot = 0;
    kw::core::CPoint m_Origin{142, 663};
    int32_t m_ScrollOffset = 0;
    int m_First = 0;
    kw::core::CRect m_LeftRect, m_RightRect, m_LockRect;
    kw::graphics::CDrawableImage* m_LeftImage = nullptr;
    kw::graphics::CDrawableImage* m_RightImage = nullptr;
    kw::graphics::CDrawableImage* m_Background = nullptr;
    kw::core::CPoint m_ButtonSize, m_BackgroundSize;
    int32_t m_LeftFrame = kDisabled, m_RightFrame = kDisabled;
    kw::misc::anim::CClip m_UnlockClip, m_LockClip;
    bool m_Locked = false;
    bool m_ShownForHint = false;
    int32_t m_Slide = kHidden;
    int32_t m_BarOffset = kHiddenOffset;
    int32_t m_SlideFrom = kHiddenOffset;
    int32_t m_SlideStart = 0;
    int32_t m_Countdown = 0;
    int m_RemovedIndex = -1;
    int m_HintTarget = -1;
    int32_t m_HintStart = 0, m_ScrollStart = 0, m_GapStart = 0;
    int32_t m_ScrollFrom = 0, m_ScrollTo = 0, m_HintFrom = 0;
    int32_t m_ScrollMode = 0, m_GapMode = kNoGap;
    bool m_Changed = false;
    float m_Zoom = 1.0f;
    int32_t m_Now = 0;
    kw::core::CPoint m_Mouse{-1, -1};
};

}  // namespace game
