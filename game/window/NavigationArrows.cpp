/*
 * Fades in direction arrows over the play screen, one while the pointer is on its passage or all
 * of a scene's arrows in compass mode. Loading a level fills a list of scene entries from XML, and
 * a scene change picks the entry that the mouse, update and draw steps then work on. Mouse moves
 * choose the highlighted arrow, Update turns that choice into alpha, and Draw paints the arrows
 * whose alpha is above zero. The current entry points into the list, so a reload drops it first
 * and OnSceneChanged must run again before arrows appear.
 */
#include "game/window/NavigationArrows.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "core/TimeManager.h"
#include "game/GameWindow.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"

#include <cstring>

namespace game {

namespace {

const kw::core::CFixedString kLevel("level");
constexpr const char* kArrow = "arrow";
const kw::core::CFixedString kId("id");
const kw::core::CFixedString kCrossScene("crossscene_id");
const kw::core::CFixedString kPos("pos");
const kw::core::CFixedString kAngle("angle");

// A missing scene is reported and comes back as null, and ParseDocument stores that null.
// OnSceneChanged and OnMouseMove both stop on a null scene, so such an entry or target is not
// matched.
qe::CScene* FindScene(qe::CQuestWorld& world, const std::string& name) {
    qe::CScene* scene = world.FindScene(name.c_str());
    if (!scene)
        kw::core::ShowMessageBoxF("Error", "Navigation arrows: can't find scene '%s' in level '%s'.", name.c_str(),
                                  world.GetName().c_str());
    return scene;
}

}  // namespace

// Integer division truncates, so 90 becomes 22950 / 359 = 63, and -90, first turned into 270,
// becomes 191. Dividing by 359 puts the largest degree exactly on 255 and keeps the result inside
// a byte.
uint8_t CNavigationArrows::EncodeAngle(int degrees) {
    int normal = degrees % 360;
    if (normal < 0) normal += 360;
    return static_cast<uint8_t>(normal * 255 / 359);
}

// Takes 128 steps as half a turn, so the round trip is approximate: 90 degrees is stored as 63 and
// comes back as about 1.546 radians, where a quarter turn is 1.571.
float CNavigationArrows::DecodeAngle(uint8_t angle) { return static_cast<float>(angle) / 128.0f * 3.1415f; }

void CNavigationArrows::LoadClip() {
    if (!m_Clip.Load(kClipName, true)) kw::core::ShowMessageBoxF("Error", "Can't load clip '%s'.", kClipName);
}

void CNavigationArrows::LoadLevel(qe::CQuestWorld* world) {
    if (world)
        Parse(*world);
    else
        Clear();
}

void CNavigationArrows::Clear() {
    m_Entries.clear();
    m_Current = nullptr;
    m_Highlighted = -1;
}

void CNavigationArrows::Parse(qe::CQuestWorld& world) {
    // Clearing before the load means that a file that fails to open leaves no arrows with scene
    // pointers from the previous level.
    Clear();
    kw::core::CSettings document;
    if (!document.LoadXml(kFileName)) {
        kw::core::ShowMessageBox("Error", "Can't load 'properties/navigation_arrows.xml'");
        return;
    }
    ParseDocument(world, document);
}

void CNavigationArrows::ParseDocument(qe::CQuestWorld& world, const kw::core::CSettingsGroup& document) {
    Clear();
    const kw::core::CSettingsGroup* root = document.GetFirstChildOrEmpty();
    const kw::core::CSettingsGroup* level =
        root->FindChildByAttribute(kLevel, kId, world.GetName().c_str(), false);
    if (!level) {
        kw::core::ShowMessageBoxF("Error", "Naviagtion arrows: can't find level '%s' in properties/navigation_arrows.xml",
                                  world.GetName().c_str());
        return;
    }
    m_Entries.reserve(level->GetChildren().size());
    for (const kw::core::CSettingsGroupPtr& sceneElement : level->GetChildren()) {
        Entry entry;
        // Only "arrow" children are arrows, and a scene holds at most 255.
        for (const kw::core::CSettingsGroupPtr& a : sceneElement->GetChildren()) {
            if (a->GetName() != kArrow) {
                kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                                 "navigation arrows: '%s' under scene '%s' is not an arrow",
                                                 a->GetName().c_str(), sceneElement->GetAttribute(kId).c_str());
                continue;
            }
            if (entry.arrows.size() == kMaxArrows) {
                kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                                 "navigation arrows: scene '%s' has more than %d arrows",
                                                 sceneElement->GetAttribute(kId).c_str(), kMaxArrows);
                break;
            }
            Arrow arrow;
            try {
                arrow.angle = EncodeAngle(a->GetInt(kAngle));
            } catch (const kw::core::SettingsConversionError&) {
                kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                                 "navigation arrows: angle '%s' in scene '%s' is not a number",
                                                 a->GetAttribute(kAngle).c_str(), sceneElement->GetAttribute(kId).c_str());
                continue;
            }
            arrow.target = FindScene(world, a->GetAttribute(kCrossScene));
            arrow.position = a->GetPointF(kPos);
            entry.arrows.push_back(arrow);
        }
        entry.scene = FindScene(world, sceneElement->GetAttribute(kId));
        m_Entries.push_back(std::move(entry));
    }
}

void CNavigationArrows::OnSceneChanged(const qe::CSceneView& top) {
    if (m_Entries.empty()) return;
    m_Highlighted = -1;
    m_Current = nullptr;
    qe::CScene* scene = top.GetScene();
    if (!scene) return;
    for (Entry& entry : m_Entries)
        if (entry.scene == scene) {
            // Points into m_Entries, which is not resized after parsing except through Clear, and
            // Clear nulls this pointer. When two entries name the same scene, the first wins.
            m_Current = &entry;
            break;
        }
    // Alpha stays in the entry after a scene is left, so it is zeroed to make the arrows fade in
    // afresh on return.
    if (m_Current)
        for (Arrow& arrow : m_Current->arrows) arrow.alpha = 0;
}

qe::CScene* CNavigationArrows::TopScene() const {
    if (m_TopScene) return m_TopScene();
    CGameWindow* window = GetGameWindow();
    return window ? window->GetSceneStack().GetTopView().GetScene() : nullptr;
}

bool CNavigationArrows::OnMouseMove(kw::core::CPoint) {
    if (!HasArrows()) return false;
    m_Highlighted = -1;
    qe::CScene* scene = TopScene();
    if (!scene) return false;
    qe::CSceneObject* object = nullptr;
    if (scene->GetHoverInfo(object) != qe::scripts::kHoverDoor) return false;
    qe::CScene* target = scene->GetHoverScene();
    if (!target) return false;
    for (size_t i = 0; i < m_Current->arrows.size(); ++i)
        if (m_Current->arrows[i].target == target) {
            m_Highlighted = static_cast<int32_t>(i);
            break;
        }
    return false;
}

void CNavigationArrows::Update() { Update(kw::core::CTimeManager::Instance().GetFrameDelta()); }

void CNavigationArrows::Update(int32_t frameDeltaMs) {
    if (!HasArrows()) return;
    // The fraction is dropped: a 16 ms frame gives 13.6, so 13, and a full fade takes 20 such
    // frames. A 1 ms frame gives a step of 0.
    int step = static_cast<int>(static_cast<float>(frameDeltaMs) * 0.85f);
    for (size_t i = 0; i < m_Current->arrows.size(); ++i) {
        Arrow& arrow = m_Current->arrows[i];
        bool up = m_Compass || static_cast<int32_t>(i) == m_Highlighted;
        // Worked out in int and clamped before narrowing, because 250 + 13 = 263 would wrap to 7
        // in a byte.
        int alpha = arrow.alpha + (up ? step : -step);
        arrow.alpha = static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    }
    m_Clip.Update();
}

void CNavigationArrows::Draw(kw::graphics::CRenderer& renderer) {
    if (!HasArrows()) return;
    for (const Arrow& arrow : m_Current->arrows) {
        if (arrow.alpha == 0) continue;
        // One clip is drawn once per visible arrow, so they share the same animation frame. The
        // saved state keeps one arrow's colour and transform from carrying over to the next.
        renderer.PushState();
        renderer.SetColor(kw::core::CColor::FromRgba(255, 255, 255, arrow.alpha));
        kw::core::Matrix3 rotation = kw::core::Matrix3::MakeRotation(DecodeAngle(arrow.angle));
        renderer.MultiplyTransform(
            rotation.Multiply(kw::core::Matrix3::MakeTranslation(arrow.position.X, arrow.position.Y)));
        m_Clip.Draw(renderer);
        renderer.PopState();
    }
}

}  // namespace game
