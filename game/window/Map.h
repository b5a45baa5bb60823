#pragma once
// The travel map: 18 locations, 7 portals and the tunnel over a picture of
// the house and grounds, their locked, seen and new states, hover and
// clicks that travel, the pictures and clips that show them, and the
// 336-byte saved record.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "quest/SaveStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kw::graphics {
class CDrawableImage;
class CFont;
class CRenderer;
}  // namespace kw::graphics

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
    static constexpr int kWorkshop = 8;
    static constexpr int32_t kRecordSize = 336;
    enum State : int32_t { kLocked = 0, kSeen = 1, kNew = 2, kHovered = 3 };

    struct Location {
        int32_t state = kLocked;
        bool opened = false;
        bool newMark = false;
        std::string scene;
        kw::core::CPoint point;
        kw::core::CPoint label;
        kw::core::CVector2 dot;
        // The dotted path toward the neighbour it opens from.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, stepX = 0, stepY = 0;
        int32_t direction = -1;
        int32_t text = 0;
        kw::graphics::CDrawableImage* picture = nullptr;
        kw::misc::anim::CClip clip;
    };
    struct Portal {
        bool isNew = false;
        int32_t state = kLocked;
        bool captured = false;
        bool opened = false;
        std::string target;
        kw::core::CPoint point;
        kw::graphics::CDrawableImage* off = nullptr;
        kw::graphics::CDrawableImage* on = nullptr;
        kw::graphics::CDrawableImage* up = nullptr;
        kw::graphics::CDrawableImage* win = nullptr;
        kw::misc::anim::CClip onClip, selectClip, captureClip;
    };
    struct Tunnel {
        int32_t state = kLocked;
        bool newMark = false;
        kw::misc::anim::CClip clip, activeClip;
    };

    // Looks up the pictures, the font and the clips; an "Error" box for each
    // of the background, the close button, the strip and the font missing.
    explicit CMap(CMapHost& host);

    // Overrides the hit boxes taken from the pictures: the location button,
    // every portal picture and the close button's frame.
    void SetPictureSizes(kw::core::CPoint button, kw::core::CPoint portal, kw::core::CPoint closeButton);

    void Open();
    void Close();
    bool IsShown() const { return m_Shown; }
    void Update();
    void Draw(kw::graphics::CRenderer& renderer);
    bool OnMouseMove(kw::core::CPoint point);
    // One click travels at most once: a hovered location is taken before a
    // hovered portal.
    bool OnClick(kw::core::CPoint point);

    bool UnlockEntry(const char* scene);
    void ClearNewMarks(bool clear);
    // A scene the story opens: when it is an entry, every other entry's new
    // mark is cleared and it alone is unlocked and new.
    void UnlockAsOpened(const char* scene);
    void UnlockAll();
    // An index outside 0..6 is ignored with a log line.
    void CapturePortal(int index);
    void SetWorkshopScene(const char* scene);
    void MarkLocationByScene(const char* scene);
    void MarkPortalByScene(const char* scene);

    void Save(qe::CSaveWriter& writer) const;
    bool Load(qe::CSaveReader& reader);

    const Location& GetLocation(int i) const { return m_Locations[size_t(i)]; }
    const Portal& GetPortal(int i) const { return m_Portals[size_t(i)]; }
    const Tunnel& GetTunnel() const { return m_Tunnel; }
    int GetHoveredLocation() const { return m_HoveredLocation; }
    int GetHoveredPortal() const { return m_HoveredPortal; }
    int32_t GetCloseFrame() const { return m_CloseFrame; }
    // The dots of a location's path (or the tunnel's, kTunnel) as Draw puts
    // them; none while it is locked.
    std::vector<kw::core::CVector2> GetPathDots(int location) const;

private:
    kw::core::CRect LocationRect(int i) const;
    kw::core::CRect PortalRect(int i) const;
    kw::core::CRect CloseRect() const;
    void Travel(const std::string& scene);
    void BuildPictures();
    void BuildLocations();
    void BuildTunnel();
    void DrawPortal(kw::graphics::CRenderer& renderer, Portal& portal);
    void DrawHighlight(kw::graphics::CRenderer& renderer);

    CMapHost& m_Host;
    kw::graphics::CDrawableImage* m_Back = nullptr;
    kw::graphics::CFont* m_Font = nullptr;
    int m_HoveredLocation = -1;
    int m_HoveredPortal = -1;
    bool m_Shown = false;
    std::array<Location, kLocationCount> m_Locations;
    std::array<Portal, kPortalCount> m_Portals;
    Tunnel m_Tunnel;
    kw::graphics::CDrawableImage* m_Plita = nullptr;
    kw::graphics::CDrawableImage* m_JournalOpen = nullptr;
    int32_t m_CloseFrame = 0;
    kw::graphics::CDrawableImage* m_Close = nullptr;
    kw::graphics::CDrawableImage* m_Button = nullptr;
    kw::graphics::CDrawableImage* m_Frame = nullptr;
    kw::graphics::CDrawableImage* m_Dot = nullptr;
    kw::graphics::CDrawableImage* m_TunnelPicture = nullptr;
    kw::core::CPoint m_ButtonSize, m_CloseSize;
    std::array<kw::core::CPoint, kPortalCount> m_PortalSizes{};
};

}  // namespace game
