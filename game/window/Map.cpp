#include "game/window/Map.h"

#include "core/Log.h"

namespace game {

namespace {

struct LocationRow {
    const char* scene;
    int x, y;
};

const LocationRow kLocations[CMap::kLocationCount] = {
    {"Bedroom", 280, 368},      {"Alchlaboratory", 332, 513}, {"Gallery", 403, 338},   {"Garem", 280, 550},
    {"Guestroom", 340, 380},    {"Hall", 495, 257},           {"Secretcorridor", 355, 448},
    {"Wintergarden", 560, 183}, {"Workshop", 405, 530},       {"Tortoreroom", 450, 465}, {"Dvor", 460, 150},
    {"Teplica", 420, 80},       {"Kuhnya", 550, 100},         {"Koridor", 610, 245},   {"Garderob", 700, 300},
    {"Kunstkamera", 590, 350},  {"Liblary", 530, 400},        {"Podvalcheg", 610, 420},
};

const char* const kPortalTargets[CMap::kPortalCount] = {"Desertboudoir", "Rockgarden", "Kabare", "Forest",
                                                        "Rinok",         "Palata",     "PhotoStudy"};

const kw::core::CRect kTunnelRect{515, 515, 65, 67};
const char* const kTunnelScene = "Tonnel_To_Atanor";

bool Holds(const kw::core::CRect& r, kw::core::CPoint p) { return r.Contains(p.X, p.Y); }

}  // namespace

CMap::CMap(CMapHost& host) : m_Host(host) {
    for (int i = 0; i < kPortalCount; ++i) {
        m_Portals[size_t(i)].target = kPortalTargets[i];
        m_Portals[size_t(i)].point = {176 + 100 * i, 620};
    }
    for (int i = 0; i < kLocationCount; ++i) {
        m_Locations[size_t(i)].scene = kLocations[i].scene;
        m_Locations[size_t(i)].point = {kLocations[i].x, kLocations[i].y};
    }
    m_Locations[0].state = kNew;
}

void CMap::SetPictureSizes(kw::core::CPoint button, kw::core::CPoint portal, kw::core::CPoint closeButton) {
    m_ButtonSize = button;
    m_PortalSize = portal;
    m_CloseSize = closeButton;
}

kw::core::CRect CMap::LocationRect(int i) const {
    const kw::core::CPoint& p = m_Locations[size_t(i)].point;
    return {p.X, p.Y, m_ButtonSize.X, m_ButtonSize.Y};
}

kw::core::CRect CMap::PortalRect(int i) const {
    const kw::core::CPoint& p = m_Portals[size_t(i)].point;
    return {p.X, p.Y, m_PortalSize.X, m_PortalSize.Y};
}

kw::core::CRect CMap::CloseRect() const { return {880, 15, m_CloseSize.X, m_CloseSize.Y}; }

void CMap::Open() {
    m_CloseFrame = 0;
    m_Shown = true;
}

void CMap::Close() {
    m_Host.PopMode();
    m_Shown = false;
}

bool CMap::OnMouseMove(kw::core::CPoint p) {
    if (!m_Shown) return false;
    for (int i = 0; i < kLocationCount; ++i)
        if (m_Locations[size_t(i)].state != kLocked && Holds(LocationRect(i), p) && m_HoveredLocation < 0)
            m_HoveredLocation = i;
    if (m_Tunnel.state != kLocked && Holds(kTunnelRect, p) && m_HoveredLocation < 0) m_HoveredLocation = kTunnel;
    for (int i = 0; i < kPortalCount; ++i) {
        if (!Holds(PortalRect(i), p) || m_HoveredPortal >= 0) continue;
        m_HoveredPortal = i;
        if (m_Portals[size_t(i)].state != kLocked) m_Portals[size_t(i)].state = kHovered;
    }
    if (m_HoveredLocation >= 0) {
        kw::core::CRect r = m_HoveredLocation == kTunnel ? kTunnelRect : LocationRect(m_HoveredLocation);
        if (!Holds(r, p)) m_HoveredLocation = -1;
    }
    if (m_HoveredPortal >= 0 && !Holds(PortalRect(m_HoveredPortal), p)) {
        Portal& portal = m_Portals[size_t(m_HoveredPortal)];
        if (portal.state != kLocked) portal.state = portal.isNew ? kNew : kSeen;
        m_HoveredPortal = -1;
    }
    m_CloseFrame = Holds(CloseRect(), p) ? 1 : 0;
    return true;
}

void CMap::Travel(const std::string& scene) {
    Close();
    m_Host.PopMode();  // the journal under the map
    m_Host.OpenScene(scene.c_str());
}

bool CMap::OnClick(kw::core::CPoint p) {
    if (!m_Shown) return false;
    if (Holds(CloseRect(), p)) {
        Close();
        return true;
    }
    // One click travels once: a hovered location wins over a hovered portal.
    if (m_HoveredLocation >= 0) {
        bool tunnel = m_HoveredLocation == kTunnel;
        std::string scene = tunnel ? kTunnelScene : m_Locations[size_t(m_HoveredLocation)].scene;
        ClearNewMarks(true);
        if (tunnel)
            m_Tunnel.state = kNew;
        else
            m_Locations[size_t(m_HoveredLocation)].state = kNew;
        m_HoveredLocation = -1;
        Travel(scene);
        return true;
    }
    if (m_HoveredPortal >= 0 && m_Portals[size_t(m_HoveredPortal)].state != kLocked) {
        Portal& portal = m_Portals[size_t(m_HoveredPortal)];
        if (portal.captured) return true;
        std::string target = portal.target;
        ClearNewMarks(true);
        UnlockEntry(target.c_str());
        m_HoveredPortal = -1;
        Travel(target);
    }
    return true;
}

bool CMap::UnlockEntry(const char* scene) {
    if (!scene) return false;
    for (Portal& portal : m_Portals)
        if (portal.target == scene) {
            portal.state = kNew;
            portal.isNew = true;
            portal.opened = true;
            return true;
        }
    for (Location& location : m_Locations)
        if (location.scene == scene) {
            location.state = kNew;
            location.newMark = true;
            location.opened = true;
            return true;
        }
    return false;
}

void CMap::ClearNewMarks(bool clear) {
    if (!clear) return;
    for (Portal& portal : m_Portals)
        if (portal.state != kLocked) {
            portal.state = kSeen;
            portal.isNew = false;
        }
    for (Location& location : m_Locations)
        if (location.state != kLocked) {
            location.state = kSeen;
            location.newMark = false;
        }
    if (m_Tunnel.state != kLocked) {
        m_Tunnel.state = kSeen;
        m_Tunnel.newMark = false;
    }
}

void CMap::UnlockAll() {
    for (Portal& portal : m_Portals)
        if (portal.state == kLocked) {
            portal.state = kSeen;
            portal.isNew = false;
        }
    for (Location& location : m_Locations)
        if (location.state == kLocked) location.state = kSeen;
    m_Tunnel.state = kSeen;
}

void CMap::CapturePortal(int index) {
    if (index < 0 || index >= kPortalCount) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                         "map portal %d does not exist; capture ignored", index);
        return;
    }
    m_Portals[size_t(index)].captured = true;
}

void CMap::SetWorkshopScene(const char* scene) {
    if (scene) m_Locations[8].scene = scene;
}

void CMap::Save(qe::CSaveWriter& w) const {
    for (const Location& location : m_Locations) {
        w.WriteBool(location.opened);
        w.WriteBool(location.newMark);
        w.WriteInt(location.state);
    }
    for (const Portal& portal : m_Portals) {
        w.WriteBool(portal.opened);
        w.WriteBool(portal.isNew);
        w.WriteBool(portal.captured);
        w.WriteInt(portal.state);
    }
    w.WriteBool(m_Tunnel.newMark);
    w.WriteInt(m_Tunnel.state);
}

bool CMap::Load(qe::CSaveReader& r) {
    for (Location& location : m_Locations) {
        location.opened = r.ReadBool();
        location.newMark = r.ReadBool();
        int32_t state = r.ReadInt();
        if (state >= kLocked && state <= kNew) location.state = state;
    }
    for (Portal& portal : m_Portals) {
        portal.opened = r.ReadBool();
        portal.isNew = r.ReadBool();
        portal.captured = r.ReadBool();
        int32_t state = r.ReadInt();
        if (state >= kLocked && state <= kHovered) portal.state = state;
    }
    m_Tunnel.newMark = r.ReadBool();
    int32_t state = r.ReadInt();
    if (state >= kLocked && state <= kNew) m_Tunnel.state = state;
    return r.Ok();
}

}  // namespace game
