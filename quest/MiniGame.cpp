#include "quest/MiniGame.h"

#include "core/Log.h"
#include "quest/QuestScript.h"
#include "quest/Scene.h"

namespace qe {

void CMinigameBase::Finish() {
    if (m_Finished) return;
    m_Finished = true;
    if (m_Block) m_Block->NotifyFinished();
}

scripts::ArgumentView CMinigameBase::GetArguments() const {
    return {m_Block ? m_Block->GetLayout().arguments : nullptr};
}
int CMinigameBase::GetArgumentCount() const { return m_Block ? m_Block->GetLayout().argumentCount : 0; }
std::string_view CMinigameBase::GetMinigameName() const { return m_Block ? m_Block->GetRecord().Name(112) : ""; }
CScene* CMinigameBase::GetScene() const { return m_Block ? m_Block->GetScene() : nullptr; }
bool CMinigameBase::IsSolved() const { return m_Block && m_Block->IsDone(); }
bool CMinigameBase::IsOutsideCloseup() const {
    CScene* scene = GetScene();
    return scene && !scene->HasFlag(CScene::kCloseUp);
}
bool CMinigameBase::AreConditionsComplete() const { return m_Block && m_Block->AreConditionsComplete(); }
void CMinigameBase::RunCommands() {
    if (m_Block) m_Block->RunCommands();
}
bool CMinigameBase::IsCommandFinished() const { return !m_Block || m_Block->IsCommandFinished(); }
Guid CMinigameBase::GetGuid() const { return m_Block ? m_Block->GetGuid() : 0; }

CMinigameBase* MinigameRegistry::Create(scripts::CMinigameBlock* block, std::string_view name) const {
    auto it = m_Creators.find(name);
    if (it == m_Creators.end() || !it->second) {
        kw::core::ShowMessageBoxF("Error", "Minigame is not registered: '%s'", std::string(name).c_str());
        return nullptr;
    }
    CMinigameBase* minigame = it->second(name);
    if (!minigame) return nullptr;
    minigame->SetBlock(block);
    if (m_Callback) m_Callback(name, minigame, m_User);
    return minigame;
}

MinigameRegistry& GetMinigameRegistry() {
    static MinigameRegistry registry;
    return registry;
}

void RegisterMinigame(std::string name, MinigameCreator creator) {
    GetMinigameRegistry().Register(std::move(name), std::move(creator));
}

CMinigameBase* CreateMinigame(scripts::CMinigameBlock* block, std::string_view name) {
    return GetMinigameRegistry().Create(block, name);
}

}  // namespace qe
