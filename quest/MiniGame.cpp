/*
 * Mini-games are created by name and tied to the block that hosts them. The block activates once
 * it is neither blocked nor done and its unblock inputs are complete; it then creates the game and
 * calls Init. Finishing takes two steps: the game's Finish marks the block and makes it busy, and
 * the block's next Update sets it done and signals its outputs. The command tree runs separately,
 * when the game asks for it.
 */
#include "quest/MiniGame.h"

#include "core/Log.h"
#include "quest/Scene.h"

namespace qe {

void CMinigameBase::Finish() {
    if (m_Finished) return;
    // Set before the block is told, so a nested call to Finish returns at the check above.
    m_Finished = true;
    if (m_Block) m_Block->NotifyFinished();
}

scripts::ArgumentView CMinigameBase::GetArguments() const {
    return {m_Block ? m_Block->GetLayout().arguments : nullptr};
}
int CMinigameBase::GetArgumentCount() const { return m_Block ? m_Block->GetLayout().argumentCount : 0; }
std::string_view CMinigameBase::GetMinigameName() const { return m_Block ? m_Block->GetRecord().Name(112) : ""; }
CScene* CMinigameBase::GetScene() const { return m_Block ? m_Block->GetScene() : nullptr; }
// Reads the block's done flag, so it is still false between Finish and the block's next Update,
// when IsFinished is already true.
bool CMinigameBase::IsSolved() const { return m_Block && m_Block->IsDone(); }
// Without a scene this is false as well, so false does not prove that the scene is a close-up.
bool CMinigameBase::IsOutsideCloseup() const {
    CScene* scene = GetScene();
    return scene && !scene->HasFlag(CScene::kCloseUp);
}
bool CMinigameBase::AreConditionsComplete() const { return m_Block && m_Block->AreConditionsComplete(); }
void CMinigameBase::RunCommands() {
    if (m_Block) m_Block->RunCommands();
}
// Without a block this is true, so a game waiting for its commands does not wait forever.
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
    // The block is set after the creator returns, so the game's constructor sees only the defaults
    // of the accessors above. The callback can already use them, but it runs before Init.
    minigame->SetBlock(block);
    if (m_Callback) m_Callback(name, minigame, m_User);
    return minigame;
}

MinigameRegistry& GetMinigameRegistry() {
    // Built on first use, so code that registers during static initialisation finds it ready.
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

namespace qe::scripts {

using namespace block_flags;

// ---------------------------------------------------------------- mini-game

CMinigameBlock::CMinigameBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow),
      m_Layout(GetMinigameLayout(record)),
      m_Conditions(m_Layout.conditions),
      m_Unblocks(m_Layout.unblocks) {}

bool CMinigameBlock::IsIgnoredByHint() const { return m_Record.I32(216) & record_flags::kMinigameIgnoredByHint; }
// The conditions play no part here; the game asks for them through AreConditionsComplete.
bool CMinigameBlock::CanActivate() const { return !Has(kBlocked | kDone) && m_Unblocks.IsComplete(); }

void CMinigameBlock::Activate() {
    m_Host->ReportMinigameBlock(this, true);
    // A block that already hosts its mini-game keeps it.
    if (m_Minigame) return;
    m_Minigame = CreateMinigame(this, m_Record.Name(112));
    if (!m_Minigame) return;
    // m_Minigame is already set, so hint and target queries made during Init reach the game. Init
    // may also call Finish, hence the second look at the flags below.
    m_Minigame->Init();
    // The report above came before the game could name its target.
    if (CanActivate() && !Has(kFinishReported)) m_Host->ReportMinigameTarget(this);
}

void CMinigameBlock::Refresh() {
    if (Has(kDone)) return;
    if (CanActivate()) Activate();
    else m_Host->ReportMinigameBlock(this, false);
}

bool CMinigameBlock::HasInput(const CBlockBase& block) const {
    return m_Unblocks.IsExpected(block.GetGuid()) || m_Conditions.IsExpected(block.GetGuid());
}

void CMinigameBlock::OnInput(CBlockBase& sender, bool silent) {
    bool unblocked = m_Unblocks.Add(sender.GetGuid());
    m_Conditions.Add(sender.GetGuid());
    // An input that counts only towards the conditions starts nothing, and a silent one is
    // recorded without activating the block.
    if (!silent && unblocked && CanActivate()) Activate();
}

void CMinigameBlock::Block() {
    // Must come before the flag is set, as CanActivate is false afterwards. The game is kept, so
    // Unblock carries on with the same one.
    if (CanActivate()) m_Host->ReportMinigameBlock(this, false);
    Set(kBlocked);
}

void CMinigameBlock::Unblock() {
    Clear(kBlocked);
    if (CanActivate()) Activate();
}

void CMinigameBlock::NotifyFinished() {
    // Lets a completion through once, so the one BeginBusy here is matched by the one EndBusy in
    // Update.
    if (Has(kFinishReported | kDone)) return;
    Set(kFinishReported);
    BeginBusy();
}

void CMinigameBlock::Update() {
    if (Has(kFinishReported) && !Has(kDone)) {
        // Done is set before the outputs are signalled, so a receiver that asks already sees it,
        // and the block stays busy until they have been told.
        Set(kDone);
        SignalOutputs(false);
        EndBusy();
        m_Minigame = nullptr;
        m_Host->ReportMinigameBlock(this, false);
    }
    // Does not depend on kDone, so commands the game started run on after it is solved.
    if (m_Command) {
        m_Command->Update();
        Poll();
    }
}

void CMinigameBlock::Poll() {
    if (!m_Command || !m_Command->IsFinished()) return;
    // Clearing the command first means a later poll returns at the check above, so EndBusy is
    // called once per command.
    m_Command.reset();
    EndBusy();
}

void CMinigameBlock::RunCommands() {
    // A call during a running tree is ignored; after it has finished, the tree can be run again
    // from the start.
    if (m_Command || !m_Layout.tree) return;
    m_Command = CreateBusy(m_Layout.tree);
    // A command may finish in its constructor, so it is polled at once.
    if (m_Command) Poll();
}

void CMinigameBlock::Run() {
    if (m_Minigame) m_Minigame->Skip();
    // Skip may already have reported through Finish, and then this call does nothing. It also
    // completes a block whose game was never created.
    NotifyFinished();
}

CSceneObject* CMinigameBlock::GetHintObject(std::string_view item) const {
    return m_Minigame ? m_Minigame->GetHintObject(item) : nullptr;
}
CSceneObject* CMinigameBlock::GetTargetObject() const { return m_Minigame ? m_Minigame->GetTargetObject() : nullptr; }

bool CMinigameBlock::LoadState(CSaveReader& reader) {
    CBlockBase::LoadState(reader);
    // A finish that was reported but not yet completed held the busy count,
    // which a load does not restore: it is reported again by the mini-game.
    if (!Has(kDone)) Clear(kFinishReported);
    // The base class has restored the flags by now. A block loaded as done signals its outputs
    // again, passing true where Update passes false.
    if (Has(kDone)) SignalOutputs(true);
    return true;
}

}  // namespace qe::scripts
