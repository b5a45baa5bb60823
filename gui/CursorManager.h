#pragma once
// The look of the mouse pointer: a table of cursors by id (at most 32), the
// current id that widgets set while the pointer moves over them, and two
// ways of showing it: the system cursor (with an optional icon drawn beside
// it) or custom cursors, an image drawn centred on the pointer. It keeps the
// last pointer position in design coordinates and can hide the pointer and
// block mouse input for the GUI. Main thread only.

#include <cstdint>

#include "core/FixedString.h"
#include "core/SystemIntegration.h"
#include "graphics/ImageInstance.h"

namespace kw::graphics {
class CRenderer;
}

namespace kw::gui {

struct CCursorEntry {
    int32_t id = -1;
    kw::core::CFixedString imageName;
    kw::core::CFixedString iconName;
    kw::core::CSystemCursorRef systemCursor;
    bool loaded = false;
    kw::graphics::CImageInstance image;
    kw::graphics::CImageInstance icon;
    kw::graphics::CDrawableImage* deviceImage = nullptr;

    kw::core::CFixedString GetDeviceTextureName() const { return imageName + "_acc"; }
};

class CCursorSet {
public:
    static constexpr int kCapacity = 32;
    // False, with a log line, when all 32 slots are used.
    bool Add(const CCursorEntry& entry);
    const CCursorEntry& Get(int index) const { return m_Entries[index]; }
    CCursorEntry& Get(int index) { return m_Entries[index]; }
    int GetCount() const { return m_Last + 1; }
    bool IsEmpty() const { return m_Last < 0; }
    void Clear() { m_Last = -1; }

private:
    CCursorEntry m_Entries[kCapacity];
    int m_Last = -1;
};

class CCursorManager {
public:
    static constexpr int32_t kPointer = 100;
    static constexpr int32_t kHand = 101;
    static constexpr int32_t kText = 102;
    static constexpr int32_t kHourglass = 103;

    // Created on first use, never destroyed.
    static CCursorManager& Instance();

    void AddCursors(const CCursorSet& set);
    void SetCursors(const CCursorSet& set);
    // Nothing is shown until the next ApplyCursor.
    void SetCursor(int32_t id);
    int32_t GetCursor() const { return m_CurrentId; }
    void SetCustomCursors(bool on);
    bool GetCustomCursors() const { return m_Custom; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    void SetInputBlocked(bool blocked) { m_InputBlocked = blocked; }
    bool IsInputBlocked() const { return m_InputBlocked; }
    void SetSuspended(bool suspended) { m_Suspended = suspended; }
    void SetDeviceCursor(bool on) { m_DeviceCursor = on; }
    const kw::core::CPoint& GetCursorPosition() const { return m_Position; }
    const CCursorSet& GetTable() const { return m_Table; }
    const CCursorEntry* FindEntry(int32_t id) const;
    // The image the custom mode draws, null when none.
    const kw::graphics::CImageInstance* GetDrawnImage() const { return m_Drawn; }

    // Pointer moved (design coordinates), before the widgets see the move.
    void OnMouseMoved(const kw::core::CPoint& point);
    void OnSetCursor() { ApplyCursor(); }
    void ApplyCursor();
    void Draw(kw::graphics::CRenderer& renderer);
    // Looks up the images of the entries not loaded yet; an entry looked up
    // before the textures were declared is looked up again by the next
    // SetCursor or ApplyCursor.
    void LoadCursors();

private:
    CCursorManager();
    void AddDefaultCursors();
    void LoadEntry(CCursorEntry& entry);

    bool m_Loaded = false;
    CCursorSet m_Table;
    int32_t m_CurrentId = kPointer;
    const kw::graphics::CImageInstance* m_Drawn = nullptr;
    const kw::graphics::CImageInstance* m_Icon = nullptr;
    bool m_Hidden = false;
    bool m_InputBlocked = false;
    bool m_Suspended = false;
    bool m_Custom = false;
    bool m_DeviceCursor = false;
    kw::core::CPoint m_Position;
};

}  // namespace kw::gui
