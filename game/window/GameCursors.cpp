/*
 * Turns what lies under the mouse into a cursor id and sets it in the cursor manager. The four
 * game cursors are registered on first construction, so that UpdateCursor can select them by id;
 * the choice itself is a plain function without state.
 */
#include "game/window/GameCursors.h"

#include "gui/CursorManager.h"
#include "quest/SceneObject.h"

#include <cstring>

namespace game {

using kw::gui::CCursorManager;

int32_t ChooseGameCursor(const HoverInfo& hover, bool activeMinigameThere, int32_t current) {
    switch (hover.kind) {
    case kHoverNothing: return CCursorManager::kPointer;
    case kHoverWantsItem: return CGameCursors::kMagnifier;
    case kHoverTakesItem: return CGameCursors::kGear;
    case kHoverUse: return CCursorManager::kHand;
    case kHoverPassage: {
        const char* name = hover.object ? hover.object->GetName().c_str() : "";
        // These three passages get the magnifier by object name, so renaming one in the scene data
        // gives it the common passage cursor.
        bool magnified = !std::strcmp(name, "area_HOG") || !std::strcmp(name, "Kotel_area") || !std::strcmp(name, "polka_area");
        return magnified ? CGameCursors::kMagnifier : CGameCursors::kItem;
    }
    case kHoverCloseUp: return activeMinigameThere ? CGameCursors::kPuzzle : CGameCursors::kMagnifier;
    // An unknown kind returns the present cursor, so setting it again changes nothing.
    default: return current;
    }
}

CGameCursors::CGameCursors() { RegisterCursors(); }

void CGameCursors::RegisterCursors() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The row number becomes the cursor id, so the rows must keep the order of the enum: row 2 is
    // kMagnifier.
    static const char* const kNames[4][2] = {
        {"gui_cursors_pointer_item", "gui_cursors_icon_gear"},
        {"gui_cursors_pointer_gear", "gui_cursors_icon_gear_anim"},
        {"gui_cursors_magnifier", "gui_cursors_icon_magnifier"},
        {"gui_cursors_magnifier_puzzle", "gui_cursors_icon_puzzle"},
    };
    kw::gui::CCursorSet set;
    for (int32_t id = 0; id < 4; ++id) {
        kw::gui::CCursorEntry entry;
        entry.id = id;
        entry.imageName.Assign(kNames[id][0]);
        entry.iconName.Assign(kNames[id][1]);
        set.Add(entry);
    }
    CCursorManager::Instance().AddCursors(set);
}

void CGameCursors::UpdateCursor(const HoverInfo& hover) {
    CCursorManager& manager = CCursorManager::Instance();
    // The host is asked only for a close-up with a scene to open. Testing m_Host first matters, as
    // calling an empty std::function throws.
    bool active = hover.kind == kHoverCloseUp && m_Host && hover.opens && m_Host(hover.opens);
    manager.SetCursor(ChooseGameCursor(hover, active, manager.GetCursor()));
}

}  // namespace game
