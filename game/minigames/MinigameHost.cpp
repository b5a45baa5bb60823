/*
 * Keeps the level's mini-games and drives those of the scene on show. Games arrive through the
 * registry's callback in the created list, or in the overflow once that is full, and both lists
 * own what they hold. A scene change fills the active list with borrowed pointers from the created
 * one. Updates and mouse input first run over the active list and only then call RemoveFinished,
 * so the host deletes no game while still looping over it.
 */
#include "game/minigames/MinigameHost.h"

#include "core/Log.h"
#include "game/minigames/Minigame.h"
#include "quest/SaveStream.h"
#include "quest/SceneView.h"

namespace game {

CMinigameHost::CMinigameHost() { qe::GetMinigameRegistry().SetCreatedCallback(&CMinigameHost::OnMinigameCreated, this); }

CMinigameHost::~CMinigameHost() {
    qe::MinigameRegistry& registry = qe::GetMinigameRegistry();
    // A newer host may have taken the callback over. Both the function and the user pointer are
    // compared, since clearing it blindly would cut that host off from later creations.
    if (registry.GetCreatedCallback() == &CMinigameHost::OnMinigameCreated && registry.GetCreatedCallbackUser() == this)
        registry.SetCreatedCallback(nullptr, nullptr);
    DestroyAll();
}

// The user pointer is the host passed at registration. A game that is not a CMinigame is only
// logged: the host neither lists nor deletes it.
void CMinigameHost::OnMinigameCreated(std::string_view name, qe::CMinigameBase* game, void* user) {
    auto* host = static_cast<CMinigameHost*>(user);
    auto* minigame = dynamic_cast<CMinigame*>(game);
    if (!host) return;
    if (!minigame) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "minigame '%s' is not a game puzzle, not hosted",
                                         std::string(name).c_str());
        return;
    }
    host->AddCreated(minigame);
}

void CMinigameHost::AddCreated(CMinigame* game) {
    if (!game) return;
    if (m_CreatedCount < kMaxCreated) {
        m_Created[size_t(m_CreatedCount++)] = game;
        return;
    }
    kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "more than %d minigames: '%s' is not run",
                                     kMaxCreated, std::string(game->GetMinigameName()).c_str());
    m_Overflow.push_back(game);
}

void CMinigameHost::Activate(CMinigame* game, qe::CSceneView* view) {
    if (m_ActiveCount >= kMaxActive) return;
    game->Start(view);
    game->Layout();
    m_Active[size_t(m_ActiveCount++)] = game;
}

void CMinigameHost::OnSceneChanged(qe::CSceneView* view) {
    // Games are stopped even when the new view shows the same scene again; they are then started
    // afresh below.
    for (int i = 0; i < m_ActiveCount; ++i) m_Active[size_t(i)]->Stop();
    m_Active.fill(nullptr);
    m_ActiveCount = 0;
    qe::CScene* scene = view ? view->GetScene() : nullptr;
    if (!scene) return;
    for (int i = 0; i < m_CreatedCount; ++i)
        if (m_Created[size_t(i)]->GetScene() == scene) Activate(m_Created[size_t(i)], view);
}

void CMinigameHost::Update() {
    for (int i = 0; i < m_ActiveCount; ++i) m_Active[size_t(i)]->Update();
    RemoveFinished();
}

void CMinigameHost::Render(kw::graphics::CRenderer& renderer) {
    for (int i = 0; i < m_ActiveCount; ++i) m_Active[size_t(i)]->Draw(renderer);
}

bool CMinigameHost::OnClick(const kw::core::CVector2& point) {
    bool taken = false;
    for (int i = 0; i < m_ActiveCount && !taken; ++i) {
        CMinigame* game = m_Active[size_t(i)];
        // Written before each game is asked, so it names the last game tried, even if that one
        // declined the click.
        m_LastClickedName = std::string(game->GetMinigameName());
        taken = game->Click(point);
    }
    // A click may have solved its game, which is then deleted here; no pointer taken from m_Active
    // before this call may be used after it.
    RemoveFinished();
    return taken;
}

bool CMinigameHost::OnMouseMove(const kw::core::CVector2& point) {
    bool taken = false;
    for (int i = 0; i < m_ActiveCount && !taken; ++i) taken = m_Active[size_t(i)]->MouseMove(point);
    RemoveFinished();
    return taken;
}

bool CMinigameHost::HasActiveInScene(const qe::CScene* scene) const {
    for (int i = 0; i < m_ActiveCount; ++i)
        if (m_Active[size_t(i)]->GetScene() == scene) return true;
    return false;
}

void CMinigameHost::LayoutActive() {
    for (int i = 0; i < m_ActiveCount; ++i) m_Active[size_t(i)]->Layout();
}

bool CMinigameHost::HasActiveOutsideCloseup() const {
    for (int i = 0; i < m_ActiveCount; ++i)
        if (m_Active[size_t(i)]->IsOutsideCloseup()) return true;
    return false;
}

// Shifts the later games down instead of swapping in the last, which keeps the order in which
// clicks are offered: removing B from A, B, C leaves A, C. A game that is not active changes
// nothing.
void CMinigameHost::RemoveActive(CMinigame* game) {
    for (int i = 0; i < m_ActiveCount; ++i) {
        if (m_Active[size_t(i)] != game) continue;
        for (int j = i + 1; j < m_ActiveCount; ++j) m_Active[size_t(j - 1)] = m_Active[size_t(j)];
        m_Active[size_t(--m_ActiveCount)] = nullptr;
        return;
    }
}

void CMinigameHost::RemoveFinished() {
    // The index moves on only past a game that stays, because a removal shifts the next one into
    // the same place. With A and B of A, B, C solved, i stays 0 for both deletions and then passes
    // C.
    for (int i = 0; i < m_CreatedCount;) {
        CMinigame* game = m_Created[size_t(i)];
        if (!game->IsSolved()) {
            ++i;
            continue;
        }
        // Must come before the delete, or the active list would keep a dangling pointer for the
        // next Update or Render.
        RemoveActive(game);
        delete game;
        for (int j = i + 1; j < m_CreatedCount; ++j) m_Created[size_t(j - 1)] = m_Created[size_t(j)];
        m_Created[size_t(--m_CreatedCount)] = nullptr;
    }
    for (size_t i = 0; i < m_Overflow.size();) {
        if (!m_Overflow[i]->IsSolved()) {
            ++i;
            continue;
        }
        delete m_Overflow[i];
        m_Overflow.erase(m_Overflow.begin() + std::ptrdiff_t(i));
    }
}

// The host puts only the count in front of the records, so LoadState depends on the games having
// been created in the same order as when they were saved.
void CMinigameHost::SaveState(qe::CSaveWriter& writer) {
    writer.WriteInt(m_CreatedCount);
    for (int i = 0; i < m_CreatedCount; ++i) m_Created[size_t(i)]->Save(writer);
}

bool CMinigameHost::LoadState(qe::CSaveReader& reader) {
    const int32_t count = reader.ReadInt();
    if (!reader.Ok() || count != m_CreatedCount) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning,
                                         "saved minigame count %d does not match the %d running", count, m_CreatedCount);
        return false;
    }
    // Games ahead of a failing record keep what they have read; the host does not roll them back.
    for (int i = 0; i < m_CreatedCount; ++i)
        if (!m_Created[size_t(i)]->Load(reader) || !reader.Ok()) return false;
    return true;
}

void CMinigameHost::DestroyAll() {
    for (int i = 0; i < m_CreatedCount; ++i) delete m_Created[size_t(i)];
    for (CMinigame* game : m_Overflow) delete game;
    m_Overflow.clear();
    m_Created.fill(nullptr);
    m_CreatedCount = 0;
    // Active entries point to games already deleted through m_Created, so they are only cleared.
    // With both counts at 0 a second call finds nothing to delete.
    m_Active.fill(nullptr);
    m_ActiveCount = 0;
}

}  // namespace game
