/*
 * Block state reports are turned into two lists of markers, one for active blocks and one for
 * inactive ones, and drawing, hovering and clicking all work on those lists. A report moves a
 * block's marker between the lists whether or not the markers are visible, so switching them on
 * shows the current state at once. Mini-game targets share the inactive list, which is why they
 * come out red. OnMouseMove leaves the hover flag and label position in the marker, and the next
 * Draw reads them.
 */
#include "quest/CheatMarkers.h"

#include "core/Log.h"
#include "core/TextConvert.h"
#include "graphics/FontManager.h"
#include "graphics/TextFlags.h"
#include "graphics/TextRender.h"
#include "quest/SceneObject.h"

#include <algorithm>

namespace qe::scripts {

using kw::core::CColor;
using kw::core::CPoint;
using kw::core::CRect;

namespace {

// "cheatfont", looked up on first use; the warning of its absence once.
const kw::graphics::CFont* CheatFont() {
    static bool looked = false;
    static const kw::graphics::CFont* font = nullptr;
    if (!looked) {
        looked = true;
        font = kw::core::CFontManager::Instance().FindFont("cheatfont");
        if (!font) kw::core::ShowMessageBox("Warning", "Font 'cheatfont' is not found. Cheat's tooltips are disabled.");
    }
    return font;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: at X 100 and
// width 25 it takes 100 to 124.
bool Contains(const CRect& r, const CPoint& p) { return p.X >= r.X && p.Y >= r.Y && p.X < r.X + r.Width && p.Y < r.Y + r.Height; }

}  // namespace

// Works out the square from the object's position and from how many markers already stand on that
// object. The new marker must not be in a list yet, or it would count itself.
std::unique_ptr<CCheat> CCheatMarkers::Make(ICheatBlock* block, qe::CSceneObject* object, bool active) const {
    auto cheat = std::make_unique<CCheat>();
    cheat->block = block;
    cheat->object = object;
    cheat->active = active;
    // Without an object the marker is still returned, with its default square at 0,0, so the block
    // stays listed and can be clicked. Returning here also keeps the null pointer from matching
    // other markers without an object in the count below.
    if (!object) {
        kw::core::ShowMessageBoxF("CCheat ctr", "Can't find scene object in block '%s'!", block->GetBlockName());
        return cheat;
    }
    int n = 0;
    for (const List* list : {&m_Active, &m_Inactive})
        for (const auto& c : *list) n += c->object == object;
    int kind = object->GetType();
    // Subtracting 12, half of 25 rounded down, centres the square on the position. Objects of
    // other kinds keep the origin 0,0 and get only the shift below.
    if (kind == qe::kind::kArea || kind == qe::kind::kImage || kind == qe::kind::kClip) {
        kw::core::CVector2 p = object->GetPos();
        cheat->rect.X = int(p.X - 12.0f);
        cheat->rect.Y = int(p.Y - 12.0f);
    }
    // Markers on one object spread out in a cross. With the object at 200,100 the first square
    // starts at 188,88, the second at X 161, the third at X 215, the fourth at Y 61 and the fifth
    // at Y 115; from the sixth on they are back at 188,88.
    switch (n) {
    case 1: cheat->rect.X -= kStep; break;
    case 2: cheat->rect.X += kStep; break;
    case 3: cheat->rect.Y -= kStep; break;
    case 4: cheat->rect.Y += kStep; break;
    default: break;
    }
    return cheat;
}

// Kept in block-index order.
void CCheatMarkers::Add(List& list, std::unique_ptr<CCheat> cheat) {
    int index = cheat->block->GetBlockIndex();
    // Stopping at the first higher index puts a marker with an equal index after those already
    // there.
    auto at = std::find_if(list.begin(), list.end(), [index](const auto& c) { return c->block->GetBlockIndex() > index; });
    list.insert(at, std::move(cheat));
}

bool CCheatMarkers::Has(const List& list, const ICheatBlock* block) {
    return std::any_of(list.begin(), list.end(), [block](const auto& c) { return c->block == block; });
}

void CCheatMarkers::Remove(List& list, const ICheatBlock* block) {
    list.erase(std::remove_if(list.begin(), list.end(), [block](const auto& c) { return c->block == block; }), list.end());
}

void CCheatMarkers::ReportBlock(ICheatBlock* block, qe::CSceneObject* object, bool active) {
    if (!block) return;
    if (active) {
        // The old marker goes before Make runs, so it does not count as a neighbour on the same
        // object. A repeated report of the same state keeps the existing marker and ignores the
        // object passed.
        Remove(m_Inactive, block);
        if (!Has(m_Active, block)) Add(m_Active, Make(block, object, true));
    } else {
        Remove(m_Active, block);
        if (!Has(m_Inactive, block)) Add(m_Inactive, Make(block, object, false));
    }
}

void CCheatMarkers::ReportMinigameBlock(ICheatBlock* block, qe::CSceneObject* target, bool active) {
    if (!block) return;
    if (active && target) {
        if (!Has(m_Inactive, block)) Add(m_Inactive, Make(block, target, false));
    } else {
        Remove(m_Inactive, block);
    }
}

void CCheatMarkers::DrawList(kw::graphics::CRenderer& renderer, const List& list) const {
    for (const auto& c : list) {
        kw::core::CRectF r(float(c->rect.X), float(c->rect.Y), float(c->rect.Width), float(c->rect.Height));
        CColor fill = c->active ? CColor::FromRgba(255, 255, 255, 255) : CColor::FromRgba(200, 0, 0, 255);
        renderer.FillQuad(kw::core::CQuad(r), fill);
        renderer.DrawRectOutline(r, CColor::FromRgba(0, 0, 0, 255));
    }
    // Labels take a second pass so that no square of this list covers them. The font is asked for
    // only once a hovered marker turns up.
    const kw::graphics::CFont* font = nullptr;
    for (const auto& c : list) {
        if (!c->hovered) continue;
        if (!font && !(font = CheatFont())) return;
        std::u16string name = kw::core::AnsiToWide(c->block->GetBlockName());
        CColor white = CColor::FromRgba(255, 255, 255, 255), black = CColor::FromRgba(0, 0, 0, 255);
        renderer.DrawText(font, name, CRect(c->labelPos.X, c->labelPos.Y, 100000, 100000), kw::graphics::kTextNoClip, 0,
                          &white, &black, nullptr, nullptr, -1, -1);
    }
}

void CCheatMarkers::Draw(kw::graphics::CRenderer& renderer) {
    if (!m_Visible) return;
    // Inactive markers go first, so active ones lie on top where they overlap.
    DrawList(renderer, m_Inactive);
    DrawList(renderer, m_Active);
}

bool CCheatMarkers::OnMouseMove(const CPoint& point) {
    if (!m_Visible) return false;
    const kw::graphics::CFont* font = CheatFont();
    if (!font) return false;
    for (List* list : {&m_Inactive, &m_Active})
        for (auto& c : *list) {
            c->hovered = Contains(c->rect, point);
            if (!c->hovered) continue;
            c->labelPos = point;
            std::u16string name = kw::core::AnsiToWide(c->block->GetBlockName());
            kw::graphics::CTextRender measure;
            CPoint size;
            measure.GetTextSize(font, name.c_str(), CRect(0, 0, 1000, 100), 0, 0, size);
            // The label sits up and left of the pointer, unless that would bring the axis to 0 or
            // below. With the pointer at 300,40 and a text of 80 by 20 it starts at 220,20; with
            // the pointer at Y 15 it stays at Y 15.
            if (point.Y - size.Y > 0) c->labelPos.Y = point.Y - size.Y;
            if (point.X - size.X > 0) c->labelPos.X = point.X - size.X;
            return true;
        }
    return false;
}

bool CCheatMarkers::Click(const CPoint& point) {
    if (!m_Visible) return false;
    for (List* list : {&m_Inactive, &m_Active})
        for (auto& c : *list)
            if (Contains(c->rect, point)) {
                // Leaving right after Run matters: the block may report a new state meanwhile, and
                // that can change the list being walked.
                c->block->Run();
                return true;
            }
    return false;
}

}  // namespace qe::scripts
