#pragma once
// Mini-games: puzzles of the game created by name when their block becomes
// active, answering hints and reporting back to the block when solved, and
// the block kind that hosts them.

#include "quest/Block.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qe {
class CScene;
class CSceneObject;

class CMinigameBase {
public:
    CMinigameBase() = default;
    virtual ~CMinigameBase() = default;
    CMinigameBase(const CMinigameBase&) = delete;
    CMinigameBase& operator=(const CMinigameBase&) = delete;

    virtual void Init() = 0;
    // Solved or skipped: the block completes at its next update. Only the
    // first call reports; later ones do nothing.
    virtual void Finish();
    bool IsFinished() const { return m_Finished; }
    virtual CSceneObject* GetHintObject(std::string_view item) = 0;
    virtual void Skip() = 0;
    virtual CSceneObject* GetTargetObject() { return nullptr; }

    scripts::ArgumentView GetArguments() const;
    int GetArgumentCount() const;
    std::string_view GetMinigameName() const;
    CScene* GetScene() const;
    bool IsSolved() const;
    bool IsOutsideCloseup() const;
    bool AreConditionsComplete() const;
    void RunCommands();
    bool IsCommandFinished() const;
    Guid GetGuid() const;
    void SetBlock(scripts::CMinigameBlock* block) { m_Block = block; }
    scripts::CMinigameBlock* GetBlock() const { return m_Block; }

private:
    scripts::CMinigameBlock* m_Block = nullptr;
    bool m_Finished = false;
};

using MinigameCreator = std::function<CMinigameBase*(std::string_view name)>;
using MinigameCreatedCallback = void (*)(std::string_view name, CMinigameBase* minigame, void* user);

class MinigameRegistry {
public:
    void Register(std::string name, MinigameCreator creator) { m_Creators[std::move(name)] = std::move(creator); }
    void SetCreatedCallback(MinigameCreatedCallback callback, void* user) {
        m_Callback = callback;
        m_User = user;
    }
    MinigameCreatedCallback GetCreatedCallback() const { return m_Callback; }
    void* GetCreatedCallbackUser() const { return m_User; }
    CMinigameBase* Create(scripts::CMinigameBlock* block, std::string_view name) const;

private:
    std::map<std::string, MinigameCreator, std::less<>> m_Creators;
    MinigameCreatedCallback m_Callback = nullptr;
    void* m_User = nullptr;
};

MinigameRegistry& GetMinigameRegistry();
void RegisterMinigame(std::string name, MinigameCreator creator);
// None with a message box for a name without creator. The quest engine
// never deletes a mini-game: its host (or whoever the callback hands it to)
// owns it.
CMinigameBase* CreateMinigame(scripts::CMinigameBlock* block, std::string_view name);

}  // namespace qe

namespace qe::scripts {

class CMinigameBlock : public CCommandBlock {
public:
    CMinigameBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Minigame; }
    void Update() override;
    void Refresh() override;
    void Reset() override {}
    void Run() override;
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Unblocks.GetExpected(), m_Conditions.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override;
    void Unblock() override;
    bool LoadState(CSaveReader& reader) override;

    // From the mini-game's Finish; once per completion.
    void NotifyFinished();
    CSceneObject* GetHintObject(std::string_view item) const;
    CSceneObject* GetTargetObject() const;
    CMinigameBase* GetMinigame() const { return m_Minigame; }
    bool IsIgnoredByHint() const;
    bool IsDone() const { return Has(block_flags::kDone); }
    bool AreConditionsComplete() const { return m_Conditions.IsComplete(); }
    const MinigameLayout& GetLayout() const { return m_Layout; }
    void RunCommands();
    bool IsCommandFinished() const { return !m_Command; }

private:
    bool CanActivate() const;
    void Activate();
    void Poll() override;
    MinigameLayout m_Layout;
    CInputSet m_Conditions, m_Unblocks;
    CMinigameBase* m_Minigame = nullptr;
};

}  // namespace qe::scripts
