/*
 * Turns a cursor id into something visible on screen. A pointer move first resets the id through
 * OnMouseMoved, SetCursor may then store another one, and ApplyCursor looks the id up and either
 * passes the entry's system cursor to the platform or picks an image for Draw to paint. m_Drawn
 * and m_Icon point into m_Table, so changes to the table end in LoadCursors, which clears both
 * until the next ApplyCursor. Image lookups that came too early are repeated by later calls while
 * m_Loaded is false.
 */
#include "gui/CursorManager.h"

#include "core/Application.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"

namespace kw::gui {

using kw::core::CFixedString;
using kw::core::CPoint;

bool CCursorSet::Add(const CCursorEntry& entry) {
    // m_Last is the index of the last used slot, so with 32 entries it is 31 and the next Add is
    // refused.
    if (m_Last + 1 >= kCapacity) {
        kw::core::CLog::Instance().Print("gui", kw::core::kLogWarning,
                                         "cursor %d not added: the cursor table holds %d entries", entry.id, kCapacity);
        return false;
    }
    m_Entries[++m_Last] = entry;
    return true;
}

CCursorManager& CCursorManager::Instance() {
    static CCursorManager* manager = new CCursorManager();
    return *manager;
}

CCursorManager::CCursorManager() {
    AddDefaultCursors();
    LoadCursors();
}

void CCursorManager::AddDefaultCursors() {
    struct Default {
        int32_t id;
        const char* image;
        uint32_t system;
    };
    static const Default kDefaults[] = {{kPointer, "gui_cursors_pointer", kw::platform::IDC_ARROW},
                                        {kHand, "gui_cursors_hand", kw::platform::IDC_HAND},
                                        {kText, "gui_cursors_text", kw::platform::IDC_IBEAM},
                                        {kHourglass, "gui_cursors_hourglass", kw::platform::IDC_WAIT}};
    for (const Default& d : kDefaults) {
        CCursorEntry e;
        e.id = d.id;
        e.imageName = d.image;
        e.systemCursor.id = d.system;
        m_Table.Add(e);
    }
}

void CCursorManager::LoadEntry(CCursorEntry& entry) {
    auto& textures = kw::graphics::CTextureManager::Instance();
    if (kw::graphics::CDrawableImage* image = textures.GetImage(entry.imageName)) {
        entry.image = kw::graphics::CImageInstance(image);
        entry.image.SetRect(0, 0, 0, 0);
        const CPoint size = entry.image.GetSize();
        // Shifts the image by half its size, so that drawing it at the pointer puts its middle
        // there: a 32 by 32 image moves by -16, -16.
        entry.image.SetTransform(kw::core::Matrix3::MakeTranslation(-size.X / 2.0f, -size.Y / 2.0f));
    }
    entry.icon = kw::graphics::CImageInstance(textures.GetImage(entry.iconName));
    entry.icon.SetRect(0, 0, 0, 0);
    entry.deviceImage = textures.GetImage(entry.GetDeviceTextureName());
    // Looked up before the images were declared: try again later.
    entry.loaded = textures.IsInfoCreated();
}

void CCursorManager::LoadCursors() {
    if (m_Table.IsEmpty()) AddDefaultCursors();
    m_Loaded = true;
    for (int i = 0; i < m_Table.GetCount(); ++i) {
        CCursorEntry& entry = m_Table.Get(i);
        if (!entry.loaded) LoadEntry(entry);
        // One entry that is still not loaded keeps m_Loaded false, which makes the next SetCursor
        // or ApplyCursor come back here.
        m_Loaded = m_Loaded && entry.loaded;
    }
    m_Drawn = m_Icon = nullptr;
}

void CCursorManager::AddCursors(const CCursorSet& set) {
    // The defaults go in first, and FindEntry returns the first match, so an added entry that
    // reuses a default id is not the one found.
    if (m_Table.IsEmpty()) AddDefaultCursors();
    for (int i = 0; i < set.GetCount(); ++i) m_Table.Add(set.Get(i));
    LoadCursors();
}

void CCursorManager::SetCursors(const CCursorSet& set) {
    m_Table = set;
    // The copied entries may carry a loaded flag from elsewhere; clearing it forces a lookup for
    // the whole new table. An empty set ends up as the defaults, because LoadCursors fills an
    // empty table.
    for (int i = 0; i < m_Table.GetCount(); ++i) m_Table.Get(i).loaded = false;
    LoadCursors();
}

const CCursorEntry* CCursorManager::FindEntry(int32_t id) const {
    for (int i = 0; i < m_Table.GetCount(); ++i)
        if (m_Table.Get(i).id == id) return &m_Table.Get(i);
    return nullptr;
}

void CCursorManager::SetCursor(int32_t id) {
    if (!m_Loaded) LoadCursors();
    m_CurrentId = id;
}

void CCursorManager::SetCustomCursors(bool on) {
    m_Custom = on;
    if (!m_Loaded) LoadCursors();
    SetCursor(m_CurrentId);
}

void CCursorManager::OnMouseMoved(const kw::core::CPoint& point) {
    // Falls back to the arrow on a move, so a widget that wants another cursor has to set it again
    // on each move. The hourglass stays until SetCursor replaces it.
    if (!m_Hidden && m_CurrentId != kHourglass) m_CurrentId = kPointer;
    m_Position = point;
}

void CCursorManager::ApplyCursor() {
    if (m_Suspended) return;
    if (!m_Loaded) LoadCursors();
    const CCursorEntry* entry = FindEntry(m_CurrentId);
    if (!entry) return;
    kw::core::CSystemIntegration* system =
        kw::core::TheApplication ? kw::core::TheApplication->GetSystemIntegration() : nullptr;
    if (!m_Custom) {
        if (system) {
            if (m_Hidden) system->ShowSystemCursor(false);
            else system->SetCursorDescriptor(entry->systemCursor, true);
        }
        m_Icon = &entry->icon;
        return;
    }
    // While the application is inactive the system cursor is left alone and m_Drawn keeps its
    // former value.
    if (kw::core::TheApplication && !kw::core::TheApplication->IsActive()) return;
    if (system) system->ShowSystemCursor(false);
    m_Drawn = &entry->image;
}

void CCursorManager::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Custom) {
        if (m_Icon && m_Icon->GetDrawableImage()) {
            const CPoint s = m_Icon->GetSize();
            const_cast<kw::graphics::CImageInstance*>(m_Icon)->RenderInRect(
                renderer, kw::core::CRectF(m_Position.X + 9, m_Position.Y + 9, s.X, s.Y));
        }
        return;
    }
    if (!m_Drawn || !m_Drawn->GetDrawableImage() || m_Suspended || m_Hidden) return;
    kw::core::CStandaloneApplicationWindows* windows =
        kw::core::TheApplication ? kw::core::TheApplication->GetStandaloneWindows() : nullptr;
    CPoint p = m_Position;
    if (windows) {
        windows->GetCursorPosition(p);
        windows->ScreenToClient(p);
        const kw::core::CRectF vp = renderer.GetViewportRect();
        const float x = static_cast<float>(p.X), y = static_cast<float>(p.Y);
        const bool inside = x >= vp.X && x <= vp.X + vp.Width && y >= vp.Y && y <= vp.Y + vp.Height;
        // In a window the image is dropped once the pointer leaves the viewport; in fullscreen the
        // clamps below hold it at the edge instead.
        if (!renderer.IsFullscreen() && !inside) return;
        const kw::core::CVector2 k = renderer.GetAspectK();
        const float cx = kw::core::Clamp(x, vp.X, vp.X + vp.Width) - vp.X;
        const float cy = kw::core::Clamp(y, vp.Y, vp.Y + vp.Height) - vp.Y;
        // Converts viewport pixels to design units: with the viewport starting at 100, x at 500
        // and a factor of 2, cx is 400 and the result 200. A zero factor skips the division.
        p = CPoint(kw::core::TruncateToInt(k.X != 0 ? cx / k.X : cx), kw::core::TruncateToInt(k.Y != 0 ? cy / k.Y : cy));
    }
    const CPoint s = m_Drawn->GetSize();
    const_cast<kw::graphics::CImageInstance*>(m_Drawn)->RenderInRect(
        renderer, kw::core::CRectF(static_cast<float>(p.X), static_cast<float>(p.Y), s.X, s.Y));
}

}  // namespace kw::gui
