/*
 * Runs a hidden-object scene: twelve objects to find, a list of their names, and optional carried
 * items that go to the inventory at the end. CHog reads the scene's arguments, passes input,
 * updates and drawing to its CHogItemList, and handles the mode and the way back to the previous
 * scene. A find starts a timed flight to the list; the twelfth opens a menu whose button sends the
 * carried items off, after which the scene finishes and leaves. Time and calls into the game go
 * through a replaceable clock and host.
 */
#include "game/minigames/Hog.h"

#include "core/IntegerText.h"
#include "core/Log.h"
#include "core/StringTable.h"
#include "core/TimeManager.h"
#include "game/GameWindow.h"
#include "game/minigames/MinigameArguments.h"
#include "game/minigames/MinigameAudio.h"
#include "graphics/DrawableImage.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Renderer.h"
#include "graphics/TextureManager.h"
#include "gui/CursorManager.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"
#include "quest/SaveStream.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace game {

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CRect;
using kw::core::CRectF;
using kw::core::CVector2;

namespace {

constexpr float kPi = 3.1415925f;
const char* const kRecordName = "Hog";

CHogHost g_GameHost;
// Null selects g_GameHost, the host that talks to the real game window.
CHogHost* g_Host = nullptr;
int32_t GameTime() { return kw::core::CTimeManager::Instance().GetTime(); }
int32_t (*g_Time)() = &GameTime;

void PlaySound(const char* name) { GetMinigameAudio().PlayInGroup(name, "sound"); }

CColor Argb(int a, int r, int g, int b) { return CColor().Set(int16_t(a), int16_t(r), int16_t(g), int16_t(b)); }

int TextWidth(const kw::graphics::CFont* font, const std::u16string& text) {
    return font ? font->GetTextWidth(text) : 0;
}
int FontHeight(const kw::graphics::CFont* font) { return font ? font->GetPixHeight() : 0; }

// A group's "object" child stands for the group in finds and flights.
qe::CSceneObject* Target(qe::CSceneObject* object) {
    // A group without an "object" child stands for itself.
    if (object && object->GetType() == qe::kind::kGroup)
        if (qe::CSceneObject* child = static_cast<qe::CGroupObject*>(object)->FindChild("object")) return child;
    return object;
}

// The factor is not clamped and the result is cut to whole pixels: from 100 to 200 at 0.25 gives
// 125.
CPoint Lerp(CPoint a, CPoint b, float t) {
    return {int(float(a.X) + float(b.X - a.X) * t), int(float(a.Y) + float(b.Y - a.Y) * t)};
}

}  // namespace

// ---------------------------------------------------------------- host

void CHogHost::PushMode(int32_t mode) {
    // Without a game window the host's calls do nothing, and AddToInventory reports false, so a
    // carried item then stays in the scene.
    if (CGameWindow* w = GetGameWindow()) w->GetGameScreen().PushMode(mode);
}
void CHogHost::PopMode() {
    if (CGameWindow* w = GetGameWindow()) w->GetGameScreen().PopMode();
}
void CHogHost::SetHintBlocked(bool blocked) {
    if (CGameWindow* w = GetGameWindow()) w->GetGameScreen().SetHintBlocked(blocked);
}
void CHogHost::OpenScene(const char* name) {
    if (CGameWindow* w = GetGameWindow()) w->GetSceneStack().OpenScene(name);
}
bool CHogHost::AddToInventory(qe::CSceneObject* object) {
    CGameWindow* w = GetGameWindow();
    return w && w->GetGameScreen().GetInventory().AddItem(object, false);
}

// ---------------------------------------------------------------- item list

CPoint CHogItemList::Slot(int i) {
    // Four columns by three rows, filled row by row: item 5 is at (360, 715). X is the middle of
    // the text, Y its top.
    static constexpr int kX[4] = {250, 360, 550, 740};
    static constexpr int kY[3] = {685, 715, 745};
    return {kX[i % 4], kY[(i / 4) % 3]};
}

// An object's hint is the number of its text in the string table. A missing hint or number 0 gives
// the placeholder, an unknown number an empty text.
std::u16string CHogItemList::HintText(const qe::CSceneObject* object) {
    const char* hint = object ? object->GetHint() : nullptr;
    int32_t id = hint ? kw::core::ReadSaturatedInt32(hint) : 0;
    if (id == 0) return u"<empty_label>";
    const char16_t* text = kw::core::StringTable::Instance().Get(id);
    return text ? std::u16string(text) : std::u16string();
}

bool CHogItemList::IsFinished() const { return m_Owner.IsFinished(); }

// Must run before the scene's arguments are read, because it empties the carried list that they
// fill.
void CHogItemList::Init() {
    m_AllFound = false;
    m_EffectVisible = false;
    for (Item& item : m_Items) {
        item.found = false;
        item.text.clear();
        item.object = nullptr;
    }
    m_ItemCount = 0;
    m_FoundCount = 0;
    m_Flight = Flight();
    m_CarriedStart = -1;
    m_Carried = {};
    m_CarriedCount = 0;
    m_Effect.Load("02_05_lamp_explosion_smoke copy");
    // The effect is loaded silent; a find clears the flag and restarts it.
    m_Effect.SetFlags(m_Effect.GetFlags() | kEmissionOff);
    m_Punishment.Load("hog_punishment");
    m_Arrow.Load("guifx_screens_game_arrow", true);
    m_Arrow.SetPosition({509.5f, 620.0f});
    m_Arrow.Play();
    m_ArrowShown = false;
}

// Returns false only when a named item is not in the scene. Keys that name no item, and items
// beyond the limit, are passed over with true.
bool CHogItemList::AddCarriedItem(std::string_view key, std::string_view value, qe::CScene& scene) {
    for (int k = 1; k <= kMaxCarried; ++k) {
        if (!KeyHas(key, "item" + std::to_string(k))) continue;
        if (m_CarriedCount >= kMaxCarried) return true;
        // A string_view need not end in a zero, so the name is copied before it is used as a C
        // string.
        std::string name(value);
        qe::CSceneObject* object = scene.FindObject(name.c_str());
        if (!object) {
            kw::core::ShowMessageBoxF("Error", "Hidden-object scene: carried item '%s' is missing in scene '%s'.",
                                      name.c_str(), scene.GetName().c_str());
            return false;
        }
        Carried& carried = m_Carried[size_t(m_CarriedCount++)];
        carried.object = object;
        carried.image = nullptr;
        // The picture comes from the group's "__inv" child, if that is an image. Otherwise the
        // item has no picture and the menu shows only its text.
        if (object->GetType() == qe::kind::kGroup)
            if (qe::CSceneObject* picture = static_cast<qe::CGroupObject*>(object)->FindChild("__inv"))
                if (picture->GetType() == qe::kind::kImage) carried.image = static_cast<qe::CImageObject*>(picture)->GetImage();
        return true;
    }
    return true;
}

// Collects the objects whose names contain, for number 3, "hog3_". Names with a '*' are left out,
// as they denote the click areas that HitItem looks up.
bool CHogItemList::BuildItems(int number, qe::CScene& scene, const kw::graphics::CFont* font) {
    std::string pattern = "hog" + std::to_string(number) + "_";
    int count = 0;
    for (int i = 0; i < scene.GetObjectCount(); ++i) {
        qe::CSceneObject* object = scene.GetObject(i);
        if (!object) continue;
        std::string_view name = object->GetName().c_str();
        if (name.find(pattern) == std::string_view::npos || name.find('*') != std::string_view::npos) continue;
        // Objects past the twelfth are still counted, so that the message below can give the true
        // number, but they are not stored.
        if (count++ >= kItemCount) continue;
        Item& item = m_Items[size_t(count - 1)];
        item.object = object;
        item.text = HintText(object);
        item.found = object->HasFlags(qe::CSceneObject::kFound);
        item.strike.Load("hog_strikethrough", true);
        CPoint slot = Slot(count - 1);
        // The strike line lies at half the text's height and is stretched to its width, keeping
        // its own height.
        item.strike.SetPosition(CVector2(float(slot.X), float(slot.Y + FontHeight(font) / 2)));
        item.strike.SetSize(CVector2(float(TextWidth(font, item.text)), item.strike.GetSize().Y));
        item.strike.Stop();
    }
    // Too many objects are refused just like too few. An item count of 0 then keeps drawing,
    // clicks and hints away from the partly filled list.
    if (count != kItemCount) {
        kw::core::ShowMessageBoxF("Error", "Hidden-object scene: %d objects named '%s' in scene '%s', 12 are needed.",
                                  count, pattern.c_str(), scene.GetName().c_str());
        m_ItemCount = 0;
        return false;
    }
    m_ItemCount = kItemCount;
    // Objects that already carry the found flag count from the start.
    m_FoundCount = 0;
    for (const Item& item : m_Items) m_FoundCount += item.found;
    kw::graphics::CTextureManager& textures = kw::graphics::CTextureManager::Instance();
    SetMenuImages(textures.GetImage("screens_hog_backgound"), textures.GetImage("screens_hog_button_hog"));
    return true;
}

// Needs the final number of carried items, so the arguments have to be read first. A 600 x 400
// background is placed at (212, 122); two carried items then start 110 and 210 pixels from its
// left edge. Missing images count as size 0.
void CHogItemList::SetMenuImages(kw::graphics::CDrawableImage* background, kw::graphics::CDrawableImage* button) {
    m_MenuBackground = background;
    m_MenuButton = button;
    int bw = m_MenuBackground ? m_MenuBackground->GetWidth() : 0;
    int bh = m_MenuBackground ? m_MenuBackground->GetHeight() : 0;
    m_MenuPosition = {(1024 - bw) / 2, (768 - bh) / 3};
    for (int j = 0; j < m_CarriedCount; ++j) {
        Carried& c = m_Carried[size_t(j)];
        c.start = {m_MenuPosition.X + 10 + (j + 1) * 300 / (m_CarriedCount + 1), m_MenuPosition.Y + 150};
        c.current = c.start;
    }
}

// The button's right edge stays 280 pixels from the menu's left edge, whatever the frame width.
// Drawing and hovering both use this rectangle.
CRect CHogItemList::GetButtonRect() const {
    int frame = m_MenuButton ? m_MenuButton->GetWidth() / 4 : 0;
    int height = m_MenuButton ? m_MenuButton->GetHeight() : 0;
    return {m_MenuPosition.X + 280 - frame, m_MenuPosition.Y + 27, frame, height};
}

// For images and videos the position itself is used, for clips half the size is added, and for
// groups the "object" child gives the point. Other types give the default point.
CPoint CHogItemList::ItemCentre(const qe::CSceneObject* object) const {
    if (!object) return {};
    switch (object->GetType()) {
    case qe::kind::kImage:
    case qe::kind::kVideo: return CPoint(object->GetPos());
    case qe::kind::kGroup: {
        const qe::CSceneObject* child = static_cast<const qe::CGroupObject*>(object)->FindChild("object");
        return child ? CPoint(child->GetPos()) : CPoint();
    }
    case qe::kind::kClip: return CPoint(object->GetPos() + object->GetSize() * 0.5f);
    default: return {};
    }
}

// An area named like the object plus "*" replaces the object's own shape: when it exists, a click
// outside it misses even if it is on the picture.
bool CHogItemList::HitItem(qe::CSceneObject* object, CPoint point) const {
    qe::CScene* scene = object->GetScene();
    if (scene) {
        std::string areaName = std::string(object->GetName().c_str()) + "*";
        auto [found, area] = scene->TryGetArea(areaName.c_str());
        if (found && area) return area->HitTest(point);
    }
    qe::CSceneObject* target = Target(object);
    return target && target->HitTest(point);
}

// An image, alone or inside a group, flies as a picture drawn by Draw. Anything else is moved
// itself through the scene by Update. A start time of 0 or more marks a flight under way.
void CHogItemList::StartFlight(int i, CPoint from) {
    qe::CSceneObject* object = m_Items[size_t(i)].object;
    qe::CSceneObject* target = Target(object);
    m_Flight = Flight();
    if (target && target->GetType() == qe::kind::kImage &&
        (object->GetType() == qe::kind::kImage || object->GetType() == qe::kind::kGroup))
        m_Flight.image = static_cast<qe::CImageObject*>(target)->GetImage();
    else
        m_Flight.object = object;
    m_Flight.item = i;
    m_Flight.from = from;
    m_Flight.to = Slot(i);
    m_Flight.current = from;
    m_Flight.start = CHog::Now();
    m_Flight.t = 0.0f;
}

// Lands the current flight, whether its time is up or a new find cuts it short; without one it
// does nothing.
void CHogItemList::CompleteFlight() {
    if (m_Flight.start < 0) return;
    m_Flight.t = 1.0f;
    m_Flight.current = m_Flight.to;
    m_Flight.start = -1;
    if (m_Flight.item >= 0) {
        qe::CSceneObject* object = m_Items[size_t(m_Flight.item)].object;
        // Clips and videos get here without the found flag, since they had to stay visible while
        // flying. Images and groups were flagged at the click.
        if (object && !object->HasFlags(qe::CSceneObject::kFound))
            object->AddFlags(qe::CSceneObject::kHidden | qe::CSceneObject::kFound);
    }
    // Does not bring the menu back once the carried items have left or the scene is finished.
    if (m_FoundCount >= kItemCount && m_CarriedStart < 0 && !IsFinished()) m_AllFound = true;
}

void CHogItemList::Update() {
    int32_t now = CHog::Now();
    // 1. The found flight.
    if (m_Flight.start >= 0) {
        m_Flight.current = Lerp(m_Flight.from, m_Flight.to, m_Flight.t);
        int32_t elapsed = now - m_Flight.start;
        if (elapsed < kFlightMs)
            m_Flight.t = float(elapsed) / 1000.0f;
        else
            CompleteFlight();
        // Also runs right after a landing, when t is 1: the object then stands at its slot and is
        // fully transparent.
        if (qe::CSceneObject* flying = m_Flight.object) {
            int type = flying->GetType();
            if (type == qe::kind::kClip || type == qe::kind::kVideo) {
                flying->SetPos(float(m_Flight.current.X), float(m_Flight.current.Y));
                // Fades as it flies: at t = 0.25 the alpha is 191.
                CColor colour = Argb(int((1.0f - m_Flight.t) * 255.0f), 255, 255, 255);
                if (type == qe::kind::kClip) {
                    static_cast<qe::CClipObject*>(flying)->SetColor(colour);
                    flying->SetAngle(m_Flight.t * kPi);
                } else {
                    static_cast<qe::CVideoObject*>(flying)->SetColor(colour);
                }
            }
        }
    }
    // 2. The carried flight.
    if (m_CarriedStart < 0) {
        // Everything is found but no menu is waiting, as after loading a record saved while the
        // carried items were flying. The scene then ends at once; the IsFinished() test keeps it
        // from leaving again on later updates.
        if (m_ItemCount == kItemCount && m_FoundCount >= kItemCount && !m_AllFound && !IsFinished()) {
            m_Owner.Finish();
            m_Owner.Leave(true);
        }
    } else {
        int32_t elapsed = now - m_CarriedStart;
        float t = float(elapsed) / 1000.0f;
        if (elapsed > kFlightMs) {
            m_CarriedStart = -1;
            m_Owner.Finish();
            m_Owner.Leave(true);
        } else {
            CPoint screen = m_Owner.GetScreenSize();
            // The carried items gather below the middle of the screen's bottom edge, 50 pixels out
            // of view.
            CPoint end{screen.X / 2, screen.Y + 50};
            for (int j = 0; j < m_CarriedCount; ++j) {
                Carried& c = m_Carried[size_t(j)];
                c.current = Lerp(c.start, end, t);
            }
        }
    }
    // 3.-6.
    for (Item& item : m_Items)
        if (item.found) item.strike.Update();
    if (IsFinished()) {
        m_EffectVisible = false;
    } else {
        m_Effect.Update();
        m_EffectVisible = true;
    }
    if (m_Punishing && now - m_PunishmentStart > kPunishmentMs) EndPunishment();
    // The effect outlives the punishment: with emission off it is still updated until it has run
    // out.
    if (m_PunishmentVisible) {
        m_Punishment.Update();
        if (!m_Punishing && m_Punishment.IsFinished()) m_PunishmentVisible = false;
    }
    m_Arrow.Update();
}

void CHogItemList::DrawMenu(kw::graphics::CRenderer& renderer, int alpha) {
    // The dark layer fades with the menu but is never opaque: alpha 255 gives 180, alpha 127 gives
    // 89.
    renderer.FillQuad(kw::core::CQuad::FromRect(0, 0, 1024, 768), Argb(alpha * 180 / 255, 0, 0, 0));
    CColor white = Argb(alpha, 255, 255, 255);
    if (m_MenuBackground)
        renderer.DrawImage(m_MenuBackground, float(m_MenuPosition.X), float(m_MenuPosition.Y), 0, white);
    const char16_t* text = kw::core::StringTable::Instance().Get(2002);
    if (text && m_Owner.GetLargeFont())
        renderer.DrawTextRaw(m_Owner.GetLargeFont(), text, CRect(m_MenuPosition.X + 45, m_MenuPosition.Y + 140, 300, 100),
                             72, 0, &white, nullptr, nullptr, nullptr, -1, -1);
    if (m_MenuButton) {
        CRect button = GetButtonRect();
        // One of the strip's four frames, a quarter of its width.
        kw::graphics::SRect source;
        // Frame 1 of the strip is the hovered button, frame 0 the normal one.
        source.Set((m_ButtonHovered ? 1 : 0) * button.Width, 0, button.Width, button.Height);
        renderer.DrawImagePart(m_MenuButton, float(button.X), float(button.Y), source, white);
    }
}

void CHogItemList::Draw(kw::graphics::CRenderer& renderer) {
    const kw::graphics::CFont* small = m_Owner.GetSmallFont();
    for (int i = 0; i < m_ItemCount; ++i) {
        const Item& item = m_Items[size_t(i)];
        CColor colour = Argb(255, 205, 200, 170);
        if (item.found)
            colour = Argb(255, 180, 145, 140);
        else if (item.object && item.object->HasFlags(qe::CSceneObject::kInactive))
            colour = Argb(255, 230, 115, 65);
        if (!small) continue;
        int width = TextWidth(small, item.text);
        CPoint slot = Slot(i);
        renderer.DrawTextRaw(small, item.text.c_str(), CRect(slot.X - width / 2, slot.Y, width, FontHeight(small)), 0, 0,
                             &colour, nullptr, nullptr, nullptr, -1, -1);
    }
    for (Item& item : m_Items)
        if (item.found) item.strike.Draw(renderer);
    if (m_EffectVisible) m_Effect.Draw(renderer);
    if (m_PunishmentVisible) m_Punishment.Draw(renderer);
    // Clicking the button clears m_AllFound, so the start time of the carried flight keeps the
    // menu on screen while it fades: after 500 ms alpha is 127.
    if (m_AllFound || m_CarriedStart >= 0) {
        int alpha = 255;
        if (m_CarriedStart >= 0) {
            float t = float(CHog::Now() - m_CarriedStart) / 1000.0f;
            alpha = int((1.0f - std::min(t, 1.0f)) * 255.0f);
        }
        DrawMenu(renderer, alpha);
        CColor white = Argb(alpha, 255, 255, 255);
        for (int j = 0; j < m_CarriedCount; ++j) {
            const Carried& c = m_Carried[size_t(j)];
            // One that did not fit the inventory does not fly off.
            if (m_CarriedStart >= 0 && !c.taken) continue;
            int imageWidth = c.image ? c.image->GetWidth() : 0;
            std::u16string text = HintText(c.object);
            // The caption is placed from the start position, so it fades where it stands while the
            // picture flies off.
            if (m_Owner.GetLargeFont())
                renderer.DrawTextRaw(m_Owner.GetLargeFont(), text.c_str(),
                                     CRect(c.start.X + (imageWidth - 100) / 2 - 5, c.start.Y + 100, 100, 1), 72, 0,
                                     &white, nullptr, nullptr, nullptr, -1, -1);
            if (c.image) renderer.DrawImage(c.image, float(c.current.X), float(c.current.Y + 30), 0, CColor());
        }
    } else if (m_ArrowShown) {
        m_Arrow.Draw(renderer);
    }
    if (m_Flight.image && m_Flight.start >= 0) {
        CPoint at = Lerp(m_Flight.from, m_Flight.to, m_Flight.t);
        float angle = m_Flight.t * kPi;
        float hw = float(m_Flight.image->GetWidth()) / 2.0f, hh = float(m_Flight.image->GetHeight()) / 2.0f;
        float c = std::cos(angle), s = std::sin(angle);
        // Turns a corner about the flight's current point. Halfway, at about 90 degrees, the
        // corner (-hw, -hh) has moved to (hh, -hw).
        auto corner = [&](float x, float y) { return CVector2(float(at.X) + x * c - y * s, float(at.Y) + x * s + y * c); };
        kw::core::CQuad quad(corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh));
        renderer.DrawImageQuad(m_Flight.image, quad, 0, Argb(int((1.0f - m_Flight.t) * 255.0f), 255, 255, 255));
    }
}

// Returns true for a find or for leaving by the strip; CHog::Click then notifies the world's
// script. Misses and clicks in the menu return false. While a punishment runs or the carried items
// fly, clicks have no effect.
bool CHogItemList::OnClick(CPoint point) {
    if (m_CarriedStart >= 0 || m_Punishing) return false;
    if (m_AllFound) {
        // The hover state comes from the last mouse move, not from this click's point.
        if (m_ButtonHovered) {
            for (int j = 0; j < m_CarriedCount; ++j) {
                Carried& c = m_Carried[size_t(j)];
                PlaySound("button_press");
                // A full inventory leaves the item where it is, in view.
                c.taken = CHog::Host().AddToInventory(c.object);
                if (c.taken) c.object->AddFlags(qe::CSceneObject::kHidden);
            }
            // Starting the clock and clearing m_AllFound hands over to Update, which finishes the
            // scene when the flight is over.
            m_CarriedStart = CHog::Now();
            m_AllFound = false;
            EndPunishment();
        }
        return false;
    }
    if (m_Owner.GetStripRect().Contains(point.X, point.Y)) {
        // Leaves without finishing, so the finds made so far stay as they are.
        m_Owner.Leave(true);
        EndPunishment();
        return true;
    }
    int find = -1;
    for (int i = 0; i < m_ItemCount && find < 0; ++i) {
        Item& item = m_Items[size_t(i)];
        // The first match in list order wins. Inactive items are passed over, so a click on one
        // counts as a miss unless another item is hit.
        if (item.object && !item.object->HasFlags(qe::CSceneObject::kInactive) && !item.found &&
            HitItem(item.object, point))
            find = i;
    }
    if (find < 0) {
        PlaySound("ispy_wrong");
        OnMiss(point);
        return false;
    }
    // A flight still under way lands first: its object must not stay
    // half-flown in the scene.
    CompleteFlight();
    Item& item = m_Items[size_t(find)];
    qe::CSceneObject* object = item.object;
    CPoint from = ItemCentre(object);
    if (object->GetType() == qe::kind::kImage || object->GetType() == qe::kind::kGroup)
        object->AddFlags(qe::CSceneObject::kFound);
    item.found = true;
    // Rewound before playing, so that the line is drawn from its beginning.
    item.strike.Stop();
    item.strike.JumpTo(0);
    item.strike.Play();
    // The count does not yet include this find: 11 found before it means this is the twelfth,
    // which gets the other sound.
    PlaySound(m_FoundCount > 10 ? "win" : "ispy");
    StartFlight(find, from);
    ++m_FoundCount;
    m_Effect.SetFlags(m_Effect.GetFlags() & ~kEmissionOff);
    m_Effect.Restart();
    m_Effect.MoveTo(float(point.X), float(point.Y));
    m_EffectVisible = true;
    EndPunishment();
    if (m_FoundCount >= kItemCount) m_AllFound = true;
    return true;
}

void CHogItemList::OnMouseMove(CPoint point) {
    // The effect follows the mouse while the cursor itself is hidden.
    if (m_Punishing) m_Punishment.MoveTo(float(point.X), float(point.Y));
    m_ArrowShown = m_Owner.GetStripRect().Contains(point.X, point.Y);
    m_ButtonHovered = m_AllFound && GetButtonRect().Contains(point.X, point.Y);
}

// Counts misses that follow each other quickly. The window runs from the previous miss, not from
// the first of the series, and a longer gap starts again at 1.
void CHogItemList::OnMiss(CPoint point) {
    int32_t now = CHog::Now();
    if (m_MissCount != 0 && now - m_LastMiss < kMissWindowMs) {
        if (++m_MissCount == kMissesToPunish) {
            kw::gui::CCursorManager& cursors = kw::gui::CCursorManager::Instance();
            cursors.SetHidden(true);
            cursors.SetInputBlocked(true);
            m_Punishing = true;
            m_PunishmentStart = now;
            CHog::Host().SetHintBlocked(true);
            m_Punishment.SetFlags(m_Punishment.GetFlags() & ~kEmissionOff);
            m_Punishment.Restart();
            m_Punishment.MoveTo(float(point.X), float(point.Y));
            m_PunishmentVisible = true;
            PlaySound("ispy_crash");
            // The cursor manager only: the profile's option is never
            // touched, so a save within the punishment keeps it.
            if (!cursors.GetCustomCursors()) {
                cursors.SetCustomCursors(true);
                // Remembers that custom cursors were switched on here, so that EndPunishment
                // switches off only its own change.
                m_ForcedCursors = true;
            }
        }
    } else {
        m_MissCount = 1;
    }
    m_LastMiss = now;
}

// Clears the miss count in any case, so a find also ends a series of misses. The rest runs only
// during a punishment, which makes repeated calls harmless.
void CHogItemList::EndPunishment() {
    m_MissCount = 0;
    if (!m_Punishing) return;
    kw::gui::CCursorManager& cursors = kw::gui::CCursorManager::Instance();
    cursors.SetInputBlocked(false);
    cursors.SetHidden(false);
    if (m_ForcedCursors) cursors.SetCustomCursors(false);
    m_ForcedCursors = false;
    m_Punishing = false;
    m_Punishment.SetFlags(m_Punishment.GetFlags() | kEmissionOff);
    CHog::Host().SetHintBlocked(false);
}

// Adds to the found count, so the caller has to reset it first. The object is hidden at once,
// without a flight.
void CHogItemList::MarkFoundByLoad(int i) {
    Item& item = m_Items[size_t(i)];
    item.found = true;
    item.strike.Play();
    ++m_FoundCount;
    if (item.object) item.object->AddFlags(qe::CSceneObject::kHidden);
}

// ---------------------------------------------------------------- the scene

CHog::CHog() = default;

CHog::~CHog() {
    // A punishment cut short gives the cursor back.
    m_Items.EndPunishment();
}

// The host is not owned and has to outlive its use; null brings back the default one.
void CHog::SetHost(CHogHost* host) { g_Host = host; }
CHogHost& CHog::Host() { return g_Host ? *g_Host : g_GameHost; }
// Null restores the game's own clock.
void CHog::SetTimeSource(int32_t (*source)()) { g_Time = source ? source : &GameTime; }
int32_t CHog::Now() { return g_Time(); }

// Goes on after an error, so that one run reports further problems too. The scene becomes ready
// only if its carried items and its twelve objects were found and the previous scene exists, since
// otherwise there would be nowhere to return to.
void CHog::Init() {
    m_Ready = false;
    m_Items.Init();
    qe::CScene* scene = GetScene();
    if (!scene) return;
    bool ok = true;
    bool hasPrevious = false;
    ForEachArgument(*this, [&](std::string_view key, std::string_view value) {
        std::string text(value);
        if (KeyHas(key, "leave_area")) {
            m_LeaveArea = scene->FindObject(text.c_str());
        } else if (KeyHas(key, "index")) {
            m_Number = ParseInt(value);
        } else if (!KeyHas(key, "prev_scene")) {
            // The call stands before "&& ok" so that it is made even after an earlier item has
            // failed.
            ok = m_Items.AddCarriedItem(key, value, *scene) && ok;
        } else {
            hasPrevious = true;
            m_PreviousScene = scene->GetWorld() ? scene->GetWorld()->FindScene(text.c_str()) : nullptr;
            if (!m_PreviousScene)
                kw::core::ShowMessageBoxF("Error", "Hidden-object scene: previous scene '%s' not found.", text.c_str());
        }
    });
    if (!hasPrevious)
        kw::core::ShowMessageBoxF("Error", "Hidden-object scene '%s': no \"prev_scene\" argument.",
                                  scene->GetName().c_str());
    kw::core::CFontManager& fonts = kw::core::CFontManager::Instance();
    m_SmallFont = fonts.FindFont("font_14");
    m_LargeFont = fonts.FindFont("font_20");
    // Comes after the arguments, which supply the number and the carried items, and after the
    // fonts, which give the strike lines their width.
    ok = m_Items.BuildItems(m_Number, *scene, m_SmallFont) && ok;
    m_Panel = kw::graphics::CTextureManager::Instance().GetImage("screens_hog_menu_hog");
    m_Ready = ok && m_PreviousScene;
}

// Picks a random item among those not found, and the leave area once none is left. That area is
// null if the arguments did not name one.
qe::CSceneObject* CHog::GetHintObject(std::string_view) {
    if (!m_Ready) return nullptr;
    int unfound[CHogItemList::kItemCount];
    int n = 0;
    for (int i = 0; i < m_Items.GetItemCount(); ++i)
        if (!m_Items.GetItem(i).found) unfound[n++] = i;
    if (n == 0) return m_LeaveArea;
    return Target(m_Items.GetItem(unfound[std::rand() % n]).object);
}

void CHog::Start(qe::CSceneView* view) {
    m_View = view;
    // Paired with the PopMode() in Leave(true).
    Host().PushMode(3);
}

void CHog::SetScreenSize(CPoint size) {
    m_ScreenSize = size;
    int panelHeight = m_Panel ? m_Panel->GetHeight() : 0;
    // The strip for leaving spans the screen's width, 5 pixels below the panel's top edge: with a
    // height of 768 and a panel of 100 it covers y from 673 to 708.
    m_Strip = CRect(0, size.Y - panelHeight + 5, size.X, 35);
}

void CHog::Layout() { SetScreenSize(m_ScreenSize); }

void CHog::Update() {
    if (m_Ready) m_Items.Update();
}

void CHog::DrawPanel(kw::graphics::CRenderer& renderer) {
    if (!m_Panel) return;
    float height = float(m_Panel->GetHeight());
    renderer.DrawImageRect(m_Panel, CRectF(0.0f, float(m_ScreenSize.Y) - height, float(m_ScreenSize.X), height), -1,
                           CColor());
}

void CHog::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Ready || m_Items.IsFinished()) return;
    CPoint source = renderer.GetSourceSize();
    // The renderer's size is followed here, so the strip moves with it when it changes; an empty
    // size is ignored.
    if (source.X > 0 && source.Y > 0 && (source.X != m_ScreenSize.X || source.Y != m_ScreenSize.Y))
        SetScreenSize(source);
    DrawPanel(renderer);
    m_Items.Draw(renderer);
}

bool CHog::Click(const CVector2& point) {
    if (!m_Ready || m_Items.IsFinished() || !m_Items.OnClick(CPoint(point))) return false;
    if (qe::CScene* scene = GetScene())
        if (scene->GetWorld()) scene->GetWorld()->NotifyScriptIdle();
    return true;
}

bool CHog::MouseMove(const CVector2& point) {
    if (m_Ready && !m_Items.IsFinished()) m_Items.OnMouseMove(CPoint(point));
    return false;
}

// Opens the previous scene only after the mode has been popped, so that this scene's mode is gone
// by then.
void CHog::Leave(bool popMode) {
    if (popMode) Host().PopMode();
    if (m_PreviousScene) Host().OpenScene(m_PreviousScene->GetName().c_str());
}

// Writes all twelve flags whatever the item count is, so the record always has the length that
// Load reads.
void CHog::Save(qe::CSaveWriter& writer) {
    writer.WriteName(kw::core::CFixedString(kRecordName));
    writer.WriteInt(kRecordVersion);
    writer.WriteBool(m_Items.IsAllFound());
    for (int i = 0; i < CHogItemList::kItemCount; ++i) writer.WriteBool(m_Items.GetItem(i).found);
}

bool CHog::Load(qe::CSaveReader& reader) {
    kw::core::CFixedString name;
    if (!reader.ReadName(name) || std::string_view(name.c_str()) != kRecordName) return false;
    if (reader.ReadInt() != kRecordVersion || !reader.Ok()) return false;
    // The record is read to its end before anything is applied, so one that breaks off changes
    // nothing.
    bool allFound = reader.ReadBool();
    bool found[CHogItemList::kItemCount];
    for (bool& f : found) f = reader.ReadBool();
    if (!reader.Ok()) return false;
    m_Items.SetAllFound(allFound);
    // BuildItems may already have counted finds, and MarkFoundByLoad counts up from here.
    m_Items.ResetFoundCount();
    for (int i = 0; i < m_Items.GetItemCount(); ++i)
        if (found[i]) m_Items.MarkFoundByLoad(i);
    return true;
}

}  // namespace game
