/*
 * Runs the map screen: fixed tables of locations, portals and one tunnel are turned into pictures,
 * clips, hit rectangles and dotted paths. Each entry has a state (locked, seen, new, and hovered
 * for portals) that decides what is drawn and what can be clicked. OnMouseMove records what lies
 * under the pointer, and OnClick travels to that recorded entry, so moves have to come before
 * clicks. Travelling resets the marks, closes the map and the journal beneath it, then asks the
 * host to open the scene. Save and Load go through the entries in table order, without names.
 */
#include "game/window/Map.h"

#include "core/Log.h"
#include "core/StringTable.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextFlags.h"
#include "graphics/TextureManager.h"

namespace game {

namespace {

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CRect;
using kw::core::CVector2;
using kw::graphics::CDrawableImage;

// One location as designed: the button's top left corner, then the two ends of its dotted path.
// The steps are sizes without sign; direction supplies the sign, and -1 means no path.
struct LocationRow {
    const char* scene;
    int32_t text;
    int x, y;
    double x1, y1, x2, y2;
    int32_t direction;
    double stepX, stepY;
};

// The row number is more than a position: it forms the picture name, selects the label corrections
// in BuildLocations and fixes the place in the save record. Inserting or reordering rows shifts
// all three.
const LocationRow kLocations[CMap::kLocationCount] = {
    {"Bedroom", 292, 280, 368, 280, 368, 280, 368, -1, 0, 0},
    {"Alchlaboratory", 296, 332, 513, 332, 513, 355, 448, 3, 3.2, 8},
    {"Gallery", 293, 403, 338, 403, 338, 340, 380, 2, 7.3, 4.6},
    {"Garem", 297, 280, 550, 280, 550, 332, 513, 3, 7, 5},
    {"Guestroom", 236, 340, 380, 340, 380, 280, 368, 4, 7.5, 1.2},
    {"Hall", 294, 495, 257, 495, 257, 403, 338, 2, 6.8, 6.2},
    {"Secretcorridor", 295, 355, 448, 355, 448, 350, 380, 4, 1.8, 8},
    {"Wintergarden", 302, 560, 183, 560, 183, 495, 257, 2, 6, 7},
    {"Workshop", 305, 405, 530, 405, 530, 360, 448, 4, 5, 8},
    {"Tortoreroom", 374, 450, 465, 450, 365, 360, 448, 4, 9, 2},
    {"Dvor", 547, 460, 150, 460, 150, 495, 257, 1, 2.5, 7.6},
    {"Teplica", 545, 420, 80, 420, 70, 460, 150, 1, 3.6, 7},
    {"Kuhnya", 546, 550, 100, 550, 100, 460, 150, 2, 7, 4},
    {"Koridor", 377, 610, 245, 610, 245, 495, 257, 2, 8, 1},
    {"Garderob", 380, 700, 300, 700, 300, 610, 245, 4, 7.5, 4.2},
    {"Kunstkamera", 379, 590, 350, 590, 350, 610, 245, 3, 1.6, 8},
    {"Liblary", 548, 530, 400, 530, 400, 590, 350, 3, 6, 5},
    {"Podvalcheg", 549, 610, 420, 610, 420, 530, 400, 4, 8, 2},
};

// The index also gives the picture names, the place on the strip and the number CapturePortal
// expects.
const char* const kPortalTargets[CMap::kPortalCount] = {"Desertboudoir", "Rockgarden", "Kabare", "Forest",
                                                        "Rinok",         "Palata",     "PhotoStudy"};

const CRect kTunnelRect{515, 515, 65, 67};
const char* const kTunnelScene = "Tonnel_To_Atanor";
const int32_t kTunnelText = 550;
const CPoint kTunnelLabel{385, 370};
// The middle of kTunnelRect: 515 + 65 / 2 = 547.5 and 515 + 67 / 2 = 548.5.
const CVector2 kTunnelClip{547.5f, 548.5f};
const CPoint kClosePosition{880, 15};
// A path never has more dots than this, whatever its steps.
const int kMaxDots = 400;

const CColor kWhite = CColor::FromRgba(255, 255, 255, 255);

bool Holds(const CRect& r, CPoint p) { return r.Contains(p.X, p.Y); }

CPoint SizeOf(const CDrawableImage* image) { return image ? CPoint(image->GetWidth(), image->GetHeight()) : CPoint(); }

CDrawableImage* Image(const std::string& name) { return kw::graphics::CTextureManager::Instance().GetImage(name.c_str()); }

// Reports a missing picture but still returns null, so construction goes on and DrawAt later skips
// that picture.
CDrawableImage* NeededImage(const char* name) {
    CDrawableImage* image = Image(name);
    if (!image) kw::core::ShowMessageBoxF("Error", "Can't load texture '%s'.", name);
    return image;
}

void DrawAt(kw::graphics::CRenderer& renderer, const CDrawableImage* image, float x, float y) {
    if (image) renderer.DrawImage(image, x, y, 0, kWhite);
}

// With play false the clip is only loaded and placed; the capture clips wait like this until
// CapturePortal or Load starts them.
void StartClip(kw::misc::anim::CClip& clip, const char* name, CVector2 at, bool play) {
    clip.Load(name);
    clip.SetPosition(at);
    if (play) clip.Play();
}

}  // namespace

CMap::CMap(CMapHost& host) : m_Host(host) {
    m_Font = kw::core::CFontManager::Instance().FindFont("font_14");
    if (!m_Font) kw::core::ShowMessageBoxF("Error", "Can't load font '%s'.", "font_14");
    m_Back = NeededImage("gui_map_back");
    BuildPictures();
    BuildLocations();
    BuildTunnel();
    m_Close = NeededImage("gui_map_map_close");
    m_Plita = Image("gui_gui_plita");
    if (!m_Plita) kw::core::ShowMessageBox("Error", "Can't load texture 'gui_gui_plita'.");
    m_JournalOpen = Image("gui_gui_journal_open");
    if (!m_JournalOpen) kw::core::ShowMessageBox("Error", "Can't load texture 'gui_gui_journal_open'.");
    // The close picture holds four frames side by side, so its clickable width is a quarter: a
    // picture 160 wide gives a button 40 wide.
    m_CloseSize = m_Close ? CPoint(m_Close->GetWidth() / 4, m_Close->GetHeight()) : CPoint();
}

void CMap::BuildPictures() {
    m_HoveredPortal = -1;
    for (int i = 0; i < kPortalCount; ++i) {
        Portal& portal = m_Portals[size_t(i)];
        std::string base = "gui_map_" + std::to_string(i);
        portal.off = Image(base + "_off");
        portal.on = Image(base + "_on");
        portal.up = Image(base + "_up");
        portal.win = Image(base + "_win");
        portal.captured = false;
        // The portals stand in a row 100 pixels apart: portal 3 gets x 176 + 300 = 476.
        portal.point = {176 + 100 * i, 620};
        portal.state = kLocked;
        portal.isNew = false;
        CVector2 p(float(portal.point.X), float(portal.point.Y));
        StartClip(portal.onClip, "map_picture_on", p + CVector2(42, 55), true);
        StartClip(portal.selectClip, "map_picture_select", p + CVector2(42, 55), true);
        StartClip(portal.captureClip, (std::to_string(i) + "_win").c_str(), p + CVector2(42, 35), false);
        portal.opened = false;
        portal.target = kPortalTargets[i];
        m_PortalSizes[size_t(i)] = SizeOf(portal.off);
    }
}

// Works in two passes: the first copies the table, the second loads pictures and adjusts the path
// ends. Because the first pass overwrites the coordinates, the additions in the second always
// start from the table's values.
void CMap::BuildLocations() {
    m_HoveredLocation = -1;
    for (int i = 0; i < kLocationCount; ++i) {
        const LocationRow& row = kLocations[i];
        Location& location = m_Locations[size_t(i)];
        location.scene = row.scene;
        location.point = {row.x, row.y};
        location.label = {row.x - 130, row.y - 90};
        location.dot = {float(row.x) + 22.5f, float(row.y) + 22.5f};
        location.x1 = row.x1;
        location.y1 = row.y1;
        location.x2 = row.x2;
        location.y2 = row.y2;
        location.direction = row.direction;
        location.stepX = row.stepX;
        location.stepY = row.stepY;
        location.text = row.text;
    }
    m_Button = Image("gui_map_button_green");
    m_Frame = Image("gui_map_frame_front");
    m_Dot = Image("gui_map_dot");
    m_ButtonSize = SizeOf(m_Button);
    for (int i = 0; i < kLocationCount; ++i) {
        Location& location = m_Locations[size_t(i)];
        location.picture = Image("gui_map_" + std::to_string(i));
        StartClip(location.clip, "map_dot_anim", location.dot, true);
        location.state = kLocked;
        location.opened = false;
        location.newMark = false;
        // Moves the path ends from the buttons' corners towards their middles. Row 1 runs from
        // (332, 513) to (355, 448) in the table and from (351, 532) to (365, 465) after this.
        location.x1 += 19;
        location.x2 += 10;
        location.y1 += 19;
        location.y2 += 17;
    }
    // The first location is open from the start; the others wait for an unlock, a mark or a loaded
    // state.
    m_Locations[0].state = kNew;
    // Corrects labels that the general offset of -90 puts too low or too high. Rows 1, 3, 8 and 9
    // all end at y 370, the height of the tunnel's label: for row 3, 550 - 90 - 90 = 370. Row 11
    // would start at -10 and is brought down to 9.
    m_Locations[3].label.Y -= 90;
    m_Locations[1].label.Y -= 53;
    m_Locations[8].label.Y -= 70;
    m_Locations[9].label.Y -= 5;
    m_Locations[11].label.Y += 19;
}

void CMap::BuildTunnel() {
    m_TunnelPicture = Image("gui_map_tonnel");
    StartClip(m_Tunnel.clip, "map_portal", kTunnelClip, true);
    StartClip(m_Tunnel.activeClip, "map_portal_active", kTunnelClip, true);
    m_Tunnel.state = kLocked;
    m_Tunnel.newMark = false;
}

// These sizes feed only the hit rectangles; pictures are still drawn in their own size. All
// portals get the same size.
void CMap::SetPictureSizes(CPoint button, CPoint portal, CPoint closeButton) {
    m_ButtonSize = button;
    m_PortalSizes.fill(portal);
    m_CloseSize = closeButton;
}

CRect CMap::LocationRect(int i) const {
    const CPoint& p = m_Locations[size_t(i)].point;
    return {p.X, p.Y, m_ButtonSize.X, m_ButtonSize.Y};
}

CRect CMap::PortalRect(int i) const {
    const CPoint& p = m_Portals[size_t(i)].point;
    return {p.X, p.Y, m_PortalSizes[size_t(i)].X, m_PortalSizes[size_t(i)].Y};
}

CRect CMap::CloseRect() const { return {kClosePosition.X, kClosePosition.Y, m_CloseSize.X, m_CloseSize.Y}; }

// Pushes no mode itself although Close pops one, so the matching push has to come from the caller.
void CMap::Open() {
    m_CloseFrame = 0;
    m_Shown = true;
}

void CMap::Close() {
    m_Host.PopMode();
    m_Shown = false;
}

// Clips advance even while the map is hidden. A capture clip moves only once its portal is
// captured.
void CMap::Update() {
    for (Location& location : m_Locations) location.clip.Update();
    for (Portal& portal : m_Portals) {
        portal.selectClip.Update();
        portal.onClip.Update();
        if (portal.captured) portal.captureClip.Update();
    }
    m_Tunnel.clip.Update();
    m_Tunnel.activeClip.Update();
}

// Walks from one path end to the other in fixed steps and returns the points; a locked entry or
// unknown index gives none. The loop runs until both axes have arrived, so the shorter one may
// overshoot a little. Row 2 goes from (422, 357) towards (350, 397) by -7.3 and +4.6: ten dots,
// the last near (356.3, 398.4).
std::vector<CVector2> CMap::GetPathDots(int i) const {
    std::vector<CVector2> dots;
    auto add = [&](double x, double y) { dots.emplace_back(float(x), float(y)); };
    if (i == kTunnel) {
        if (m_Tunnel.state == kLocked) return dots;
        double x = 547, y = 545;
        // Here y begins at its limit and only grows, so x alone ends the loop. The starting point
        // is skipped, leaving 15 dots from x 538 down to 412.
        for (int n = 0; (x > 405 || y < 545) && n < kMaxDots; ++n) {
            if (x != 547) add(x, y);
            x -= 9;
            y += 0.3;
        }
        return dots;
    }
    if (i < 0 || i >= kLocationCount) return dots;
    const Location& l = m_Locations[size_t(i)];
    if (l.state == kLocked) return dots;
    // Direction 4 is walked backwards, from the second end to the first, so that both coordinates
    // grow as in direction 1. Direction 2 goes left and down, direction 3 right and up.
    double x = l.direction == 4 ? l.x2 : l.x1, y = l.direction == 4 ? l.y2 : l.y1;
    for (int n = 0; n < kMaxDots; ++n) {
        bool more = false;
        switch (l.direction) {
            case 1: more = x < l.x2 || y < l.y2; break;
            case 2: more = x > l.x2 || y < l.y2; break;
            case 3: more = x < l.x2 || y > l.y2; break;
            case 4: more = x < l.x1 || y < l.y1; break;
            default: break;
        }
        if (!more) break;
        add(x, y);
        x += l.direction == 2 ? -l.stepX : l.stepX;
        y += l.direction == 3 ? -l.stepY : l.stepY;
    }
    return dots;
}

// Draws in layers from the bottom up. Hovering replaces the state kNew, so the "new" clip pauses
// under the pointer; a captured portal shows its win picture and no hover picture.
void CMap::DrawPortal(kw::graphics::CRenderer& renderer, Portal& portal) {
    float x = float(portal.point.X), y = float(portal.point.Y);
    if (portal.state == kLocked) {
        DrawAt(renderer, portal.off, x, y);
        return;
    }
    DrawAt(renderer, portal.on, x, y);
    if (portal.captured) {
        DrawAt(renderer, portal.win, x, y);
        portal.captureClip.Draw(renderer);
    }
    if (portal.state == kNew) portal.onClip.Draw(renderer);
    if (portal.state == kHovered && !portal.captured) {
        DrawAt(renderer, portal.up, x, y);
        portal.selectClip.Draw(renderer);
    }
}

// An index that is neither the tunnel nor a table row draws nothing. Without the font the picture
// and frame still appear, only the name is left out.
void CMap::DrawHighlight(kw::graphics::CRenderer& renderer) {
    if (m_HoveredLocation < 0) return;
    bool tunnel = m_HoveredLocation == kTunnel;
    if (!tunnel && m_HoveredLocation >= kLocationCount) return;
    CPoint label = tunnel ? kTunnelLabel : m_Locations[size_t(m_HoveredLocation)].label;
    DrawAt(renderer, tunnel ? m_TunnelPicture : m_Locations[size_t(m_HoveredLocation)].picture, float(label.X),
           float(label.Y));
    DrawAt(renderer, m_Frame, float(label.X - 12), float(label.Y - 27));
    kw::graphics::CFont* font = kw::core::CFontManager::Instance().FindFont("font_20");
    if (!font) return;
    int32_t text = tunnel ? kTunnelText : m_Locations[size_t(m_HoveredLocation)].text;
    const char16_t* name = kw::core::StringTable::Instance().Get(text);
    renderer.DrawTextRaw(font, name, CRect(label.X + 20, label.Y + 7, 280, 100),
                         kw::graphics::kTextCenter | kw::graphics::kTextWordWrap, 0, &kWhite, nullptr, nullptr, nullptr,
                         -1, -1);
}

void CMap::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Shown) return;
    DrawAt(renderer, m_Back, 0, 0);
    if (m_Close) {
        int quarter = m_Close->GetWidth() / 4;
        kw::graphics::SRect source;
        // Frame 0 is the normal button and frame 1 the hovered one, each a quarter of the picture
        // wide.
        source.Set(m_CloseFrame * quarter, 0, quarter, m_Close->GetHeight());
        renderer.DrawImagePart(m_Close, float(kClosePosition.X), float(kClosePosition.Y), source, kWhite);
    }
    // Dots go first so that the buttons cover the path ends. Locked locations need no check, as
    // GetPathDots returns nothing for them.
    for (int i = 0; i < kLocationCount; ++i)
        for (const CVector2& dot : GetPathDots(i)) DrawAt(renderer, m_Dot, dot.X, dot.Y);
    for (const CVector2& dot : GetPathDots(kTunnel)) DrawAt(renderer, m_Dot, dot.X, dot.Y);
    for (Location& location : m_Locations) {
        if (location.state == kLocked) continue;
        DrawAt(renderer, m_Button, float(location.point.X), float(location.point.Y));
        if (location.state == kNew) location.clip.Draw(renderer);
    }
    if (m_Tunnel.state != kLocked) (m_Tunnel.state == kNew ? m_Tunnel.activeClip : m_Tunnel.clip).Draw(renderer);
    DrawHighlight(renderer);
    DrawAt(renderer, m_Plita, 0, 610);
    DrawAt(renderer, m_JournalOpen, 0, 610);
    // The portals lie on the strip: the play screen's plate is opaque.
    for (Portal& portal : m_Portals) DrawPortal(renderer, portal);
}

// A hovered entry keeps the hover until the pointer leaves its rectangle, so where rectangles
// overlap the first one found stays. While the map is shown every move is claimed, even over empty
// ground.
bool CMap::OnMouseMove(CPoint p) {
    if (!m_Shown) return false;
    for (int i = 0; i < kLocationCount; ++i)
        if (m_Locations[size_t(i)].state != kLocked && Holds(LocationRect(i), p) && m_HoveredLocation < 0)
            m_HoveredLocation = i;
    if (m_Tunnel.state != kLocked && Holds(kTunnelRect, p) && m_HoveredLocation < 0) m_HoveredLocation = kTunnel;
    for (int i = 0; i < kPortalCount; ++i) {
        if (!Holds(PortalRect(i), p) || m_HoveredPortal >= 0) continue;
        m_HoveredPortal = i;
        // A locked portal is remembered as hovered but keeps its state, which is what OnClick
        // checks before travelling.
        if (m_Portals[size_t(i)].state != kLocked) m_Portals[size_t(i)].state = kHovered;
    }
    if (m_HoveredLocation >= 0) {
        CRect r = m_HoveredLocation == kTunnel ? kTunnelRect : LocationRect(m_HoveredLocation);
        if (!Holds(r, p)) m_HoveredLocation = -1;
    }
    if (m_HoveredPortal >= 0 && !Holds(PortalRect(m_HoveredPortal), p)) {
        Portal& portal = m_Portals[size_t(m_HoveredPortal)];
        // kHovered has overwritten the earlier state, so isNew tells which one to restore.
        if (portal.state != kLocked) portal.state = portal.isNew ? kNew : kSeen;
        m_HoveredPortal = -1;
    }
    m_CloseFrame = Holds(CloseRect(), p) ? 1 : 0;
    return true;
}

// The modes are popped before the scene is opened, the map's first because it lies on top.
void CMap::Travel(const std::string& scene) {
    Close();
    m_Host.PopMode();  // the journal under the map
    m_Host.OpenScene(scene.c_str());
}

// Only the close button is tested against p; locations and portals come from the hover left by
// OnMouseMove. Every click is claimed while the map is shown, including those that do nothing.
bool CMap::OnClick(CPoint p) {
    if (!m_Shown) return false;
    if (Holds(CloseRect(), p)) {
        Close();
        return true;
    }
    // One click travels once: a hovered location wins over a hovered portal.
    if (m_HoveredLocation >= 0) {
        bool tunnel = m_HoveredLocation == kTunnel;
        std::string scene = tunnel ? kTunnelScene : m_Locations[size_t(m_HoveredLocation)].scene;
        // All marks are cleared first, then the destination alone is set to kNew, so it is the one
        // entry that stands out next time.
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
        // A captured portal takes the click but leads nowhere.
        if (portal.captured) return true;
        std::string target = portal.target;
        ClearNewMarks(true);
        UnlockEntry(target.c_str());
        m_HoveredPortal = -1;
        Travel(target);
    }
    return true;
}

// The first call finds out whether the scene is on the map, and only then are the old marks
// cleared. That also clears the scene's own mark, so the second call sets it again. An unknown
// name changes nothing.
void CMap::UnlockAsOpened(const char* scene) {
    ClearNewMarks(UnlockEntry(scene));
    UnlockEntry(scene);
}

// Portals are searched before locations and the first match ends the search. False means null or a
// name in neither table.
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

// Takes the condition as a parameter so that UnlockAsOpened can pass a search result straight in.
// Locked entries stay locked.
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

// Only locked portals and locations change, so those already new keep their mark; the tunnel
// becomes seen whatever it was.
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

// The clip starts on the first capture only, so a repeated call does not restart it. Capturing
// does not unlock: DrawPortal shows the win picture only once the portal is no longer locked.
void CMap::CapturePortal(int index) {
    if (index < 0 || index >= kPortalCount) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                         "map portal %d does not exist; capture ignored", index);
        return;
    }
    Portal& portal = m_Portals[size_t(index)];
    if (!portal.captured) portal.captureClip.Play();
    portal.captured = true;
}

// Travel and later lookups by name use the new scene. Save does not write it.
void CMap::SetWorkshopScene(const char* scene) {
    if (scene) m_Locations[kWorkshop].scene = scene;
}

// Sets the state to seen whatever it was, which also unlocks a locked entry. The tunnel has no
// table row and is compared separately.
void CMap::MarkLocationByScene(const char* scene) {
    if (!scene) return;
    for (Location& location : m_Locations)
        if (location.scene == scene) {
            location.state = kSeen;
            break;
        }
    if (std::string(kTunnelScene) == scene) m_Tunnel.state = kSeen;
}

void CMap::MarkPortalByScene(const char* scene) {
    if (!scene) return;
    for (Portal& portal : m_Portals)
        if (portal.target == scene) {
            portal.state = kSeen;
            return;
        }
}

// Load must read exactly this order and these types. No names or counts are written, so a change
// to either table's length changes the record.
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

// Values are applied as they are read, and the result tells whether the reader is still in order.
// A state out of range is skipped and the present one kept, but it is still read, so the following
// fields stay aligned. Only portals accept kHovered.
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
        bool captured = r.ReadBool();
        // Starts the clip only when the portal was not captured before, so loading over a captured
        // one lets it run on.
        if (captured && !portal.captured) portal.captureClip.Play();
        portal.captured = captured;
        int32_t state = r.ReadInt();
        if (state >= kLocked && state <= kHovered) portal.state = state;
    }
    m_Tunnel.newMark = r.ReadBool();
    int32_t state = r.ReadInt();
    if (state >= kLocked && state <= kNew) m_Tunnel.state = state;
    // The recorded hover belongs to the time before loading; the next mouse move finds it anew.
    m_HoveredLocation = m_HoveredPortal = -1;
    return r.Ok();
}

}  // namespace game
