/*
 * Keeps the collected items in a row of cells on a bar that slides up from the bottom of the
 * screen, and draws them. Items fill the first m_Count cells without gaps; the cells stay in
 * place, and removal shifts the items down through them. m_First is the first visible cell and
 * m_ScrollOffset the matching pixel shift, which lags behind while an animation runs. Mouse
 * handlers and the add and remove calls only record a start time and a goal; Update advances m_Now
 * and moves everything towards those goals, so it has to run for a slide, scroll or flight to end.
 * Draw then uses the offsets Update left.
 */
#include "game/window/Inventory.h"

#include "core/Log.h"
#include "game/window/HeldItem.h"
#include "game/window/SceneStack.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"
#include "gui/CursorManager.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CRect;
using kw::core::CVector2;

constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;
constexpr int32_t kSlideSpan = 160;
const char* const kTrail = "04_03_wagon_steam03";
const CColor kWhite = CColor::FromRgba(255, 255, 255, 255);
// The cell of the item on the cursor is drawn with this lower alpha, so it still shows where the
// item belongs.
const CColor kHeldColor = CColor::FromRgba(255, 255, 255, 120);

CPoint SizeOf(const kw::graphics::CDrawableImage* image) {
    return image ? CPoint(image->GetWidth(), image->GetHeight()) : CPoint();
}

// The point the fly-in starts from, in scene coordinates.
CVector2 ScenePosition(qe::CSceneObject* object) {
    if (object->GetType() == qe::kind::kGroup) {
        qe::CSceneObject* inv = static_cast<qe::CGroupObject*>(object)->FindChild("__inv");
        // AddItem has already reported a missing "__inv" through GetInventoryObject, so the
        // group's own position is used without a second message.
        return inv ? inv->GetPos() : object->GetPos();
    }
    return object->GetPos();
}

}  // namespace

// An object that is not a group is its own picture, and null passes through. A group without
// "__inv" gives null after the message; DrawPicture skips null, so such an item still takes a cell
// but shows nothing.
qe::CSceneObject* GetInventoryObject(qe::CSceneObject* object) {
    if (!object || object->GetType() != qe::kind::kGroup) return object;
    qe::CSceneObject* picture = static_cast<qe::CGroupObject*>(object)->FindChild("__inv");
    if (!picture)
        kw::core::ShowMessageBoxF("Error", "__inv state is not found in group '%s'.", object->GetName().c_str());
    return picture;
}

CInventory::CInventory() {
    auto& textures = kw::graphics::CTextureManager::Instance();
    m_LeftImage = textures.GetImage("gui_button_left");
    m_RightImage = textures.GetImage("gui_button_right");
    m_Background = textures.GetImage("gui_progress");
    m_ButtonSize = SizeOf(m_LeftImage);
    m_BackgroundSize = SizeOf(m_Background);
    m_UnlockClip.Load("guifx_unlock");
    m_LockClip.Load("guifx_lock");
    for (Slot& slot : m_Slots) {
        slot.particles.Load(kTrail);
        // The trails stay silent until AddItem sends an item flying and clears this flag.
        slot.particles.SetFlags(slot.particles.GetFlags() | kw::misc::anim::kParticleEmissionStopped);
    }
    Reset();
    Layout();
}

// Any of the three may be null, as each use tests its pointer first. Without a stack a flight
// starts at the unconverted scene position.
void CInventory::SetOwners(CInventoryHost* host, CHeldItem* held, CSceneStack* stack) {
    m_Host = host;
    m_Held = held;
    m_Stack = stack;
}

// The sizes affect only the button rectangles and the hover area; Draw takes its measures from the
// images themselves. Layout has to run again because the rectangles are derived from them.
void CInventory::SetPictureSizes(CPoint button, CPoint background) {
    m_ButtonSize = button;
    m_BackgroundSize = background;
    Layout();
}

void CInventory::Layout() {
    m_Zoom = 1.0f;
    // This gives 142, 663. Cell positions, the clip and the hit test in CellAt are all relative to
    // this point.
    m_Origin = {kDesignWidth / 2 - 370, kDesignHeight - 105};
    m_LeftRect = {183, m_Origin.Y, 56, m_ButtonSize.Y + 20};
    m_RightRect = {793, m_Origin.Y, 56, m_ButtonSize.Y + 20};
    CVector2 lock = (m_Locked ? m_LockClip : m_UnlockClip).GetDrawnSize();
    // Placed by the width the previous layout measured, below the design area.
    m_LockRect = {(kDesignWidth - m_LockRect.Width) / 2 - 20, kDesignHeight - kSlideSpan + 515, int(lock.X), int(lock.Y)};
}

// Empties the cells and ends flights, scrolls and gaps. The slide, the lock, the countdown and the
// held item are left alone, so a caller that needs them at rest sets them itself, as LoadState
// does for the slide and the countdown.
void CInventory::Reset() {
    for (int i = 0; i < kCellCount; ++i) {
        m_Cells[size_t(i)] = Cell{};
        m_Cells[size_t(i)].x = 100 + kCellPitch * i;
    }
    m_Count = 0;
    m_NextSlot = 0;
    m_ScrollOffset = 0;
    m_First = 0;
    for (Slot& slot : m_Slots) {
        slot.object = slot.picture = nullptr;
        slot.particles.SetFlags(slot.particles.GetFlags() | kw::misc::anim::kParticleEmissionStopped);
        slot.particles.Restart();
    }
    m_ScrollMode = 0;
    m_GapMode = kNoGap;
    m_HintTarget = -1;
    m_RemovedIndex = -1;
    m_Changed = false;
    m_LeftFrame = m_RightFrame = kDisabled;
}

// Eases out along a quarter sine wave: half of the span already gives about 0.71. The two tests
// before the division keep the result within 0 to 1 and mean that a zero span never divides.
// Callers take 1 as the sign that the animation is over.
float CInventory::Progress(int32_t start, int32_t span) const {
    int32_t elapsed = m_Now - start;
    if (elapsed >= span) return 1.0f;
    if (elapsed <= 0) return 0.0f;
    return std::min(float(std::sin(double(elapsed) * M_PI / 2.0 / double(span))), 1.0f);
}

CVector2 CInventory::GetFlyTarget() const {
    // Halfway between the left edges of the two buttons: 183 + (793 - 183) / 2 = 488, and 663 + 55
    // = 718.
    return {float(m_LeftRect.X + (m_RightRect.X - m_LeftRect.X) / 2), float(m_Origin.Y + 55)};
}

bool CInventory::AddItem(qe::CSceneObject* object, bool flyIn) {
    if (!object) return false;
    // The mark is set before the check for room, so a refused item also counts as a change.
    m_Changed = true;
    if (m_Count >= kCellCount) {
        kw::core::ShowMessageBox("Error", "No free cells left in inventory.");
        return false;
    }
    Cell& cell = m_Cells[size_t(m_Count)];
    cell.object = object;
    cell.picture = GetInventoryObject(object);
    // Draw leaves out a flying cell, so the item is not seen in the bar and in the air at once.
    // LandCell clears the flag on arrival.
    cell.flying = true;
    if (flyIn) {
        Slot& slot = m_Slots[size_t(m_NextSlot)];
        m_NextSlot = (m_NextSlot + 1) % kSlotCount;
        // Slots are reused in turn. If the oldest flight is still under way, its item lands now;
        // otherwise its cell would stay marked as flying and never be drawn.
        if (slot.object) LandCell(slot.object);
        slot.object = object;
        slot.picture = cell.picture;
        // The flag is CHeldItem::kHiddenFlag. Only an item that flies in loses it here; one added
        // without a flight keeps its flags.
        object->RemoveFlags(2);
        slot.particles.SetFlags(slot.particles.GetFlags() & ~kw::misc::anim::kParticleEmissionStopped);
        slot.particles.Restart();
        CVector2 start = ScenePosition(object);
        slot.position = m_Stack ? m_Stack->GetTopView().SceneToView(start) : start;
        slot.particles.MoveTo(slot.position);
        slot.particles.ForgetPreviousPosition();
    } else {
        cell.flying = false;
    }
    ++m_Count;
    return true;
}

// Searches only the first m_Count cells and does not stop at the first match, so an object held in
// several cells lands in each of them.
void CInventory::LandCell(qe::CSceneObject* object) {
    for (int i = 0; i < m_Count; ++i)
        if (m_Cells[size_t(i)].object == object) m_Cells[size_t(i)].flying = false;
}

// Returns false for null or an object that is not in a cell, with nothing changed. Otherwise the
// item leaves the cursor and its flight slot as well, so no pointer to it stays behind there.
bool CInventory::RemoveItem(qe::CSceneObject* object) {
    int at = -1;
    for (int i = 0; i < m_Count && at < 0; ++i)
        if (m_Cells[size_t(i)].object == object) at = i;
    if (!object || at < 0) return false;
    if (m_Held && m_Held->GetObject() == object) m_Held->Clear();
    // Only the contents move down. The x of a cell belongs to its place in the row and must not be
    // copied along.
    for (int i = at; i + 1 < m_Count; ++i) {
        m_Cells[size_t(i)].object = m_Cells[size_t(i + 1)].object;
        m_Cells[size_t(i)].picture = m_Cells[size_t(i + 1)].picture;
        m_Cells[size_t(i)].flying = m_Cells[size_t(i + 1)].flying;
    }
    Cell& last = m_Cells[size_t(m_Count - 1)];
    last.object = last.picture = nullptr;
    last.flying = false;
    --m_Count;
    for (Slot& slot : m_Slots)
        if (slot.object == object) slot.object = slot.picture = nullptr;
    // A gap still closing ends first, so a scroll back is not lost.
    if (m_GapMode == kScrollBack) {
        m_ScrollOffset = std::min(m_ScrollOffset + kCellPitch, 0);
        m_First = std::max(m_First - 1, 0);
    }
    m_Changed = true;
    m_RemovedIndex = at;
    // When the view would be left with an empty cell although enough items remain to fill it, the
    // row scrolls back by one; otherwise the items on the right close up. With kVisibleCells + 1
    // items and m_First at 1, one removal leaves kVisibleCells - 1 items in view, so it scrolls
    // back. Both conditions together imply that m_First is at least 1.
    m_GapMode = m_Count - m_First < kVisibleCells && m_Count >= kVisibleCells ? kScrollBack : kCloseGap;
    m_GapStart = m_Now;
    return true;
}

qe::CSceneObject* CInventory::GetItem(int index) const {
    return index >= 0 && index < m_Count ? m_Cells[size_t(index)].object : nullptr;
}

// Takes a point in design coordinates and gives the index of a visible cell, or -1. The index may
// lie beyond the last item, so callers pass it through GetItem, which returns null there. Edges
// are half open, so neighbouring cells never both match.
int CInventory::CellAt(CPoint point) const {
    float x = float(point.X - m_Origin.X), y = float(point.Y - m_Origin.Y);
    if (y < 30 || y >= 110 * m_Zoom || x < 0 || x >= 650 * m_Zoom + 20) return -1;
    for (int i = m_First; i < m_First + kVisibleCells && i < kCellCount; ++i) {
        float left = float(m_Cells[size_t(i)].x + m_ScrollOffset) * m_Zoom;
        if (left <= x && x < left + kCellPitch * m_Zoom) return i;
    }
    return -1;
}

qe::CSceneObject* CInventory::ItemAt(CPoint point) const { return GetItem(CellAt(point)); }

// Puts a held inventory item back first, then takes the one in the cell. A press on the held
// item's own cell therefore only returns it, a press on an empty cell does the same, and a press
// on another item swaps them. A held object that is not in the inventory is not cleared here, but
// Set may replace it.
void CInventory::PickCell(int index) {
    qe::CSceneObject* returned = nullptr;
    if (m_Held && !m_Held->IsEmpty()) {
        for (int i = 0; i < m_Count; ++i)
            if (m_Cells[size_t(i)].object == m_Held->GetObject()) returned = m_Held->GetObject();
        if (returned) m_Held->Clear();
    }
    qe::CSceneObject* object = GetItem(index);
    if (!m_Held || !object || object == returned) return;
    m_Held->Set(object, m_Cells[size_t(index)].picture, false);
}

// Reading clears the mark, so each change is reported to a single caller only.
bool CInventory::TakeChangedMark() {
    bool changed = m_Changed;
    m_Changed = false;
    return changed;
}

void CInventory::Show(bool forHint) {
    // Set even when the bar is already up, so a later Show(false) lifts the hold that keeps a
    // hint's bar from hiding.
    m_ShownForHint = forHint;
    if (m_Slide == kShown || m_Slide == kShowing) return;
    m_Slide = kShowing;
    // Starting from the present offset lets a bar caught while hiding rise from where it is.
    m_SlideFrom = m_BarOffset;
    m_SlideStart = m_Now;
}

void CInventory::Hide() {
    m_ShownForHint = false;
    // A locked bar stays up, whether the countdown or a caller asks. The hint hold is already
    // dropped by then.
    if (m_Slide == kHidden || m_Slide == kHiding || m_Locked) return;
    m_Slide = kHiding;
    m_SlideStart = m_Now;
}

CPoint CInventory::GetCellCenter(int index) const {
    if (index < m_First || index >= m_First + kVisibleCells || index < 0 || index >= kCellCount) return {-1, -1};
    const Cell& cell = m_Cells[size_t(index)];
    // Measured for the fully raised bar, even while it slides. The first cell, unscrolled, has its
    // centre at x 142 + 100 + 55 = 297.
    return {m_Origin.X + cell.x + 55 + m_ScrollOffset, m_Origin.Y + cell.y + 55 + kShownOffset};
}

// Starts the scroll that brings a cell into view and returns the centre it will have when the
// scroll ends, not its present one. An index outside the cells gives -1, -1 and starts nothing.
CPoint CInventory::ScrollToCell(int index) {
    // Earlier changes are forgotten, so that the next TakeChangedMark reports only what happens
    // after this call.
    m_Changed = false;
    if (index < 0 || index >= kCellCount) return {-1, -1};
    int target = m_First;
    if (index < m_First)
        target = 0;
    else if (index >= m_First + kVisibleCells)
        target = index - (kVisibleCells - 1);
    // A cell to the left scrolls the row to its start, one to the right becomes the last visible
    // cell, and one in view keeps m_First. Even then the timer runs, and OnClick refuses presses
    // until it ends.
    m_HintTarget = target;
    m_HintFrom = m_ScrollOffset;
    m_HintStart = m_Now;
    const Cell& cell = m_Cells[size_t(index)];
    return {m_Origin.X + cell.x + 55 - kCellPitch * target, m_Origin.Y + cell.y + 55 + kShownOffset};
}

void CInventory::StartScroll(int32_t to) {
    m_ScrollFrom = m_ScrollOffset;
    m_ScrollTo = to;
    m_ScrollStart = m_Now;
    m_ScrollMode = 1;
}

bool CInventory::OnClick(CPoint p) {
    // During these animations m_First and the offset do not yet describe the final row, so a press
    // could pick or scroll the wrong cell.
    if (m_GapMode != kNoGap || m_HintTarget >= 0 || m_Slide == kHidden) return false;
    // A press while the bar still scrolls pages on from where it is going.
    int32_t at = m_ScrollMode ? m_ScrollTo : m_ScrollOffset;
    if (m_LeftRect.Contains(p.X, p.Y)) {
        if (m_First == 0) return true;
        m_LeftFrame = kPressed;
        if (at < 0) {
            StartScroll(std::min(at + kCellPitch, 0));
            // The index moves at once while the offset follows over kScrollMs. Both must change by
            // one cell together, or hit tests and drawing would drift apart.
            --m_First;
        }
        return true;
    }
    if (m_RightRect.Contains(p.X, p.Y)) {
        if (m_Count - m_First <= kVisibleCells) return true;
        m_RightFrame = kPressed;
        if (at > kMinScroll) {
            StartScroll(std::max(at - kCellPitch, kMinScroll));
            ++m_First;
        }
        return true;
    }
    if (m_Slide == kShown && m_LockRect.Contains(p.X, p.Y)) {
        m_Locked = !m_Locked;
        kw::misc::anim::CClip& clip = m_Locked ? m_LockClip : m_UnlockClip;
        clip.Stop();
        clip.Play();
        return true;
    }
    int cell = CellAt(p);
    if (cell < 0) return false;
    PickCell(cell);
    return true;
}

CRect CInventory::BarArea() const {
    if (m_Slide == kShown || m_Slide == kHiding)
        return {m_LeftRect.X - 5, m_Origin.Y - 5, m_BackgroundSize.X + 10, 170};
    // At rest only a strip starting 70 pixels lower reacts, so the mouse has to come near the
    // bottom edge to raise the bar. While the bar rises there is no area at all, so mouse moves
    // then neither start nor cancel the countdown.
    if (m_Slide == kHidden) return {m_LeftRect.X - 5, m_Origin.Y + 65, m_BackgroundSize.X + 10, 100};
    return {};
}

// Recomputes both button frames from the item count, m_First and the mouse, which also ends a
// pressed frame. Update calls it with the last mouse position after a scroll that changes m_First,
// since the mouse may not move again.
void CInventory::UpdateFrames(CPoint p) {
    if (m_Count <= kVisibleCells) {
        m_LeftFrame = m_RightFrame = kDisabled;
        return;
    }
    auto& cursors = kw::gui::CCursorManager::Instance();
    if (m_First == 0) {
        m_LeftFrame = kDisabled;
    } else if (m_LeftRect.Contains(p.X, p.Y)) {
        m_LeftFrame = kHover;
        cursors.SetCursor(kw::gui::CCursorManager::kHand);
    } else {
        m_LeftFrame = kNormal;
    }
    if (m_Count - m_First <= kVisibleCells) {
        m_RightFrame = kDisabled;
    } else if (m_RightRect.Contains(p.X, p.Y)) {
        m_RightFrame = kHover;
        cursors.SetCursor(kw::gui::CCursorManager::kHand);
    } else {
        m_RightFrame = kNormal;
    }
}

bool CInventory::OnMouseMove(CPoint p) {
    m_Mouse = p;
    CRect area = BarArea();
    bool hovered = area.Width > 0 && area.Contains(p.X, p.Y);
    if (!m_Locked) {
        if (m_Slide == kShown && !hovered) {
            // The test for a running countdown keeps further moves outside the bar from starting
            // it afresh, which would hold the bar up for as long as the mouse moves.
            if (m_Countdown <= 0 && !m_ShownForHint) {
                if (m_Host) m_Host->SetTutorialInventoryFlag(false);
                m_Countdown = kAutoHideMs;
            }
        } else if (hovered && m_Slide == kShown) {
            m_Countdown = 0;
            if (m_Host) m_Host->SetTutorialInventoryFlag(true);
        } else if (hovered) {
            m_Countdown = 0;
            Show(false);
        }
    }
    if (m_Slide == kShown && m_LockRect.Contains(p.X, p.Y)) {
        kw::gui::CCursorManager::Instance().SetCursor(kw::gui::CCursorManager::kHand);
        return true;
    }
    UpdateFrames(p);
    return hovered;
}

void CInventory::Update(int32_t deltaMs) {
    if (deltaMs < 0) deltaMs = 0;
    // The clock moves first, because every Progress call below measures against it.
    m_Now += deltaMs;
    if (m_Countdown > 0) {
        m_Countdown -= deltaMs;
        if (m_Countdown <= 0) {
            m_Countdown = 0;
            Hide();
        }
    }
    if (m_ScrollMode) {
        float p = Progress(m_ScrollStart, kScrollMs);
        m_ScrollOffset = m_ScrollFrom + int32_t(std::lround(float(m_ScrollTo - m_ScrollFrom) * p));
        if (p >= 1.0f) {
            // The exact goal replaces the rounded value, so repeated scrolls add up to whole
            // cells.
            m_ScrollOffset = m_ScrollTo;
            m_ScrollMode = 0;
        }
    }
    if (m_GapMode != kNoGap && Progress(m_GapStart, kScrollMs) >= 1.0f) {
        if (m_GapMode == kScrollBack) {
            // Until now GetCellDrawX only drew the shift. The offset takes it over in the same
            // step that ends the gap, so the pictures do not jump.
            m_ScrollOffset = std::min(m_ScrollOffset + kCellPitch, 0);
            m_First = std::max(m_First - 1, 0);
        }
        m_GapMode = kNoGap;
        UpdateFrames(m_Mouse);
    }
    // Runs after the ordinary scroll and overwrites its offset, so the hint wins if both are
    // active.
    if (m_HintTarget >= 0) {
        float p = Progress(m_HintStart, kHintScrollMs);
        int32_t to = -kCellPitch * m_HintTarget;
        m_ScrollOffset = m_HintFrom + int32_t(std::lround(float(to - m_HintFrom) * p));
        if (p >= 1.0f) {
            m_ScrollOffset = to;
            m_First = m_HintTarget;
            m_HintTarget = -1;
            UpdateFrames(m_Mouse);
        }
    }
    if (m_Slide == kShowing) {
        float p = Progress(m_SlideStart, kSlideMs);
        m_BarOffset = int32_t(float(m_SlideFrom) - float(kSlideSpan - m_SlideFrom) * p);
        if (m_BarOffset <= kShownOffset) {
            m_BarOffset = kShownOffset;
            m_Slide = kShown;
        }
    } else if (m_Slide == kHiding) {
        float p = Progress(m_SlideStart, kSlideMs);
        m_BarOffset = int32_t(float(kHiddenOffset) - 70.0f * (1.0f - p));
        if (p >= 1.0f) {
            m_BarOffset = kHiddenOffset;
            m_Slide = kHidden;
        }
    }
    const CVector2 target = GetFlyTarget();
    const float step = float(deltaMs) / 1000.0f * kFlySpeed;
    for (Slot& slot : m_Slots) {
        if (slot.object) {
            CVector2 to = target - slot.position;
            float distance = std::sqrt(to.X * to.X + to.Y * to.Y);
            // An item closer than one step lands now instead of overshooting. With a zero delta
            // the step is 0 and a slot already at the target does not land, which is why the
            // branch below tests the distance before dividing by it.
            if (distance < step) {
                LandCell(slot.object);
                slot.object = slot.picture = nullptr;
                slot.particles.SetFlags(slot.particles.GetFlags() | kw::misc::anim::kParticleEmissionStopped);
                slot.position = target;
            } else if (distance > 0) {
                slot.position = slot.position + to * (step / distance);
            }
            slot.particles.MoveTo(slot.position);
        }
        // A trail outlives its flight: it is stepped until its last particle is gone.
        if (slot.object || slot.particles.GetParticleCount() > 0) slot.particles.Step(deltaMs);
    }
    CVector2 lock(float(m_LockRect.X) + float(m_LockRect.Width) / 2,
                  float(m_LockRect.Y) + float(m_LockRect.Height) / 2 + float(m_BarOffset));
    m_LockClip.SetPosition(lock);
    m_UnlockClip.SetPosition(lock);
    if (m_Locked) m_LockClip.Update();
    for (int i = 0; i < m_Count; ++i) m_Cells[size_t(i)].object->Update();
}

float CInventory::GetCellDrawX(int index) const {
    float x = float(m_Cells[size_t(index)].x + 55 + m_ScrollOffset);
    if (m_GapMode == kNoGap || m_RemovedIndex < 0) return x;
    float p = Progress(m_GapStart, kScrollMs);
    // The items from the removed index on have already moved one cell down, so they are drawn one
    // pitch to the right at first and slide into place as p goes from 0 to 1.
    if (m_GapMode == kCloseGap) return index >= m_RemovedIndex ? x + float(kCellPitch) * (1.0f - p) : x;
    // The items before the gap slide right by one pitch, while those after it stay one pitch to
    // the right, where they stood before the removal. At the end the whole row is one pitch to the
    // right, just what Update then adds to the offset.
    return index < m_RemovedIndex ? x + float(kCellPitch) * p : x + float(kCellPitch);
}

void CInventory::DrawPicture(kw::graphics::CRenderer& renderer, qe::CSceneObject* picture, CVector2 at,
                             const CColor& color) {
    if (!picture) return;
    if (picture->GetType() == qe::kind::kImage) {
        kw::graphics::CDrawableImage* image = static_cast<qe::CImageObject*>(picture)->GetImage();
        if (image)
            renderer.DrawImage(image, at.X - float(image->GetWidth()) / 2, at.Y - float(image->GetHeight()) / 2, 0,
                               color);
    } else if (picture->GetType() == qe::kind::kClip) {
        // The clip is the scene's own object, so its position is borrowed for the drawing and put
        // back. An image needs no such step, as it is drawn from its corner: 80 by 60 at 488, 718
        // starts at 448, 688.
        CVector2 was = picture->GetPos();
        picture->SetPos(at.X, at.Y);
        renderer.PushColor();
        renderer.SetColor(renderer.GetColor() * color);
        picture->Draw(renderer);
        renderer.PopColor();
        picture->SetPos(was.X, was.Y);
    }
}

void CInventory::Draw(kw::graphics::CRenderer& renderer) {
    if (m_Background)
        renderer.DrawImage(m_Background, float(kDesignWidth / 2 - m_Background->GetWidth() / 2),
                           float(m_Origin.Y + m_BarOffset - 20), 0, kWhite);
    for (Slot& slot : m_Slots) {
        if (slot.object || slot.particles.GetParticleCount() > 0) slot.particles.Draw(renderer);
        if (slot.object) DrawPicture(renderer, slot.picture, slot.position, kWhite);
    }
    renderer.PushState();
    renderer.MultiplyTransform(kw::core::Matrix3::MakeScale(m_Zoom, m_Zoom).Multiply(
        kw::core::Matrix3::MakeTranslation(float(m_Origin.X), float(m_Origin.Y))));
    // Relative to the origin this is 183 + 56 - 142 = 97, so the clip runs from the left button's
    // right edge to 650, which is 792 on screen, just short of the right button. Scrolled cells
    // thus vanish behind the buttons.
    float left = float(m_LeftRect.X + m_LeftRect.Width - m_Origin.X);
    renderer.IntersectClip(kw::core::CQuad::FromRect(left, 0, 650 - left, float(m_BarOffset + 110)));
    qe::CSceneObject* held = m_Held ? m_Held->GetObject() : nullptr;
    for (int i = 0; i < m_Count; ++i) {
        const Cell& cell = m_Cells[size_t(i)];
        if (cell.flying) continue;
        DrawPicture(renderer, cell.picture, {GetCellDrawX(i), float(cell.y + 55 + m_BarOffset)},
                    cell.object == held ? kHeldColor : kWhite);
    }
    renderer.PopState();
    auto button = [&](kw::graphics::CDrawableImage* image, const CRect& rect, int32_t frame) {
        if (!image) return;
        // The picture holds four frames of equal width side by side, and the frame value serves as
        // the index: a width of 224 gives parts of 56.
        int width = image->GetWidth() / 4;
        kw::graphics::SRect source;
        source.Set(width * frame, 0, width, image->GetHeight());
        renderer.DrawImagePart(image, float(rect.X), float(rect.Y + 2 + m_BarOffset + 2), source, kWhite);
    };
    button(m_LeftImage, m_LeftRect, m_LeftFrame);
    button(m_RightImage, m_RightRect, m_RightFrame);
    (m_Locked ? m_LockClip : m_UnlockClip).Draw(renderer);
}

void CInventory::SaveState(qe::CSaveWriter& writer) const {
    writer.WriteInt(m_Count);
    // AddItem and LoadState refuse null objects, so each of the first m_Count cells has one to
    // name. Names go out in cell order, which restores the row; scroll, lock and cursor are not
    // part of the record.
    for (int i = 0; i < m_Count; ++i) writer.WriteName(m_Cells[size_t(i)].object->GetFullName());
}

bool CInventory::LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world) {
    int32_t count = reader.ReadInt();
    if (!reader.Ok() || count < 0 || count > kCellCount) return false;
    // All names are resolved into a local array before Reset, so a short record or an unknown name
    // returns false with the present inventory untouched. The count was checked against kCellCount
    // above, which keeps the index inside the array.
    std::array<qe::CSceneObject*, kCellCount> objects{};
    for (int i = 0; i < count; ++i) {
        kw::core::CFixedString name;
        if (!reader.ReadName(name)) return false;
        objects[size_t(i)] = world.FindObject(name.c_str());
        if (!objects[size_t(i)]) return false;
    }
    Reset();
    for (int i = 0; i < count; ++i) {
        Cell& cell = m_Cells[size_t(i)];
        cell.object = objects[size_t(i)];
        cell.picture = GetInventoryObject(cell.object);
    }
    m_Count = count;
    // A loaded game starts with the bar hidden, at rest.
    m_Slide = kHidden;
    m_BarOffset = kHiddenOffset;
    m_Countdown = 0;
    // Has to follow the new m_Count, from which the button frames are worked out.
    UpdateFrames(m_Mouse);
    return true;
}

}  // namespace game
