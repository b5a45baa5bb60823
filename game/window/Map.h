#pragma once
// The travel map's world: 18 locations, 7 portals and the tunnel, their
// locked, seen and new states, hover and clicks that travel, and the
// 336-byte saved record. The pictures are drawn by the map screen.

#include "core/Geometry.h"
#include "quest/SaveStream.h"

#include <array>
#include <cstdint>
#include <string>

namespace game {

class CMapHost {
public:
    virtual ~CMapHost() = default;
    virtual void PopMode() = 0;
    virtual void OpenScene(const char* name) = 0;
};

class CMap {
public:
    static constexpr int kLocationCount = 18;
    static constexpr int kPortalCount = 7;
    static constexpr int kTunnel = 100;
    static constexpr int32_t kRecordSize = 336;
    enum State : int32_t { kLocked = 0, kSeen = 1, kNew = 2, kHovered = 3 };

    struct Location {
        int32_t state = kLocked;
        bool opened = false;
        bool newMark = false;
        std::string scene;
        kw::core::CPoint point;
    };
    struct Portal {
        bool isNew = false;
        int32_t state = kLocked;
        bool captured = false;
        bool opened = false;
        std::string target;
        kw::core::CPoint point;
    };
    struct Tunnel {
        int32_t state = kLocked;
        bool newMark = false;
    };

    explicit CMap(CMapHost& host);

    // The sizes of the location button and portal pictures (their hit boxes).
    void SetPictureSizes(kw::core::CPoint button, kw::core::CPoint portal, kw::core::CPoint closeButton);

    void Open();
    void Close();
    bool IsShown() const { return m_Shown; }
    bool OnMouseMove(kw::core::CPoint point);
    bool OnClick(kw::core::CPoint point);

    bool UnlockEntry(const char* scene);
    void ClearNewMarks(bool clear);
    void UnlockAll();
    // An index outside 0..6 is ignored with a log line.
    void CapturePortal(int index);
    void SetWorkshopScene(const char* scene);

    void Save(qe::CSaveWriter& writer) const;
    bool Load(qe::CSaveReader& reader);

    const Location& GetLocation(int i) const { return m_Locations[size_t(i)]; }
    const Portal& GetPortal(int i) const { return m_Portals[size_t(i)]; }
    const Tunnel& GetTunnel() const { return m_Tunnel; }
    int GetHoveredLocation() const { return m_HoveredLocation; }
    int GetHoveredPortal() const { return m_HoveredPortal; }

private:
    kw::core::CRect LocationRect(int i) const;
    kw::core::CRect PortalRect(int i) const;
    kw::core::CRect CloseRect() const;
    void Travel(const std::string& scene);

    CMapHost& m_Host;
    int m_HoveredLocation = -1;
    int m_HoveredPortal = -1;
    bool m_Shown = false;
    int32_t m_CloseFrame = 0;
    std::array<Location, kLocationCount> m_Locations;
    std::array<Portal, kPortalCount> m_Portals;
    Tunnel m_Tunnel;
    kw::core::CPoint m_ButtonSize, m_PortalSize, m_CloseSize;
};

}  // namespace game
