/*
 * Defines the common block interface, the input sets behind it and the concrete kinds, which
 * differ in what a full set does: permit a use, start a tree, or lock and release. Command blocks
 * share one update loop and supply their own Poll to end a reaction, while group, cycle and or
 * blocks only pass control on. Outputs and members are handed over after construction and must be
 * in place before inputs, loads or Refresh, because these act through them. The host supplies the
 * scene, counts busy reactions and is told which blocks are active.
 */
#pragma once
// Script blocks: the nine kinds over their records in the script image,
// wired by guids (the mini-game block is declared with the mini-games). A
// block that completes or reacts signals every block that lists it as an
// input; each block's saved state is one flags byte.

#include "quest/Command.h"
#include "quest/SaveStream.h"
#include "quest/ScriptData.h"

#include <vector>

namespace qe {
class CScene;
class CSceneObject;
}  // namespace qe

namespace qe::scripts {

class CActionBlock;
class CMinigameBlock;
class CSceneBlock;

// What a block asks of the scene script that owns it.
class IBlockHost {
public:
    virtual ~IBlockHost() = default;
    virtual CScene* GetScene() const = 0;
    // Each BeginBusy is paired with one EndBusy when the reaction ends, or with CancelBusy when
    // CreateBusy got no command.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual void CancelBusy() = 0;
    // May repeat a value already given, since Refresh and Reset report the current state without
    // comparing it.
    virtual void ReportActionBlock(CActionBlock* block, bool active) = 0;
    virtual void ReportSceneBlock(CSceneBlock* block, bool active) = 0;
    virtual void ReportMinigameBlock(CMinigameBlock* block, bool active) = 0;
    virtual void ReportMinigameTarget(CMinigameBlock* block) = 0;
};

// The flags byte, named per kind (bit 0 means done, locked or members
// blocked depending on the kind).
namespace block_flags {
constexpr uint8_t kDone = 1, kBlocked = 2;
constexpr uint8_t kLocked = 1;
constexpr uint8_t kMembersBlocked = 1;
constexpr uint8_t kFinishReported = 4;  // mini-game
constexpr uint8_t kInputArrived = 4;    // or
// Scene block stages (bits 2 to 5).
constexpr uint8_t kStageIdle = 4, kStagePreopen = 8, kStageOpening = 16, kStagePostopen = 32, kStageMask = 0x3C;
}  // namespace block_flags

// Collects which of a fixed list of senders have signalled. An empty list is complete from the
// start, which is how a block without unblock inputs is open at once.
class CInputSet {
public:
    CInputSet() = default;
    explicit CInputSet(GuidList expected) : m_Expected(expected) {}
    // False (nothing recorded) for a sender not expected; else whether the
    // set is complete.
    bool Add(Guid sender);
    bool IsExpected(Guid guid) const;
    GuidList GetExpected() const { return m_Expected; }
    // Comparing counts is enough because Add stores only expected guids, each once: 2 of 3 is
    // incomplete, 0 of 0 complete. The expected list must therefore name each guid once.
    bool IsComplete() const { return int(m_Received.size()) == m_Expected.count; }
    void Clear() { m_Received.clear(); }
    int GetReceivedCount() const { return int(m_Received.size()); }

private:
    GuidList m_Expected;
    // Sorted and free of duplicates; Add's binary search depends on it.
    std::vector<Guid> m_Received;
};

class CBlockBase {
public:
    CBlockBase(BlockView record, IBlockHost* host, void* gameWindow)
        : m_Host(host), m_GameWindow(gameWindow), m_Record(record) {}
    virtual ~CBlockBase() = default;
    CBlockBase(const CBlockBase&) = delete;
    CBlockBase& operator=(const CBlockBase&) = delete;

    virtual void Update() = 0;
    // Acts on or reports the present state, including what silent inputs left behind.
    virtual void Refresh() = 0;
    // The overrides in this header leave kBlocked alone, so resetting a held block does not free
    // it.
    virtual void Reset() = 0;
    // Starts the reaction without asking whether the block may react; the callers make that check.
    virtual void Run() = 0;
    virtual bool HasInput(const CBlockBase& block) const = 0;
    // The guid lists HasInput looks in (the level wires outputs from them).
    virtual std::vector<GuidList> GetInputLists() const = 0;
    // With silent set, the input is recorded and nothing starts, reports or signals.
    virtual void OnInput(CBlockBase& sender, bool silent) = 0;
    // Blocking is a flag, not a count: one Unblock undoes any number of Block calls, also when
    // they came from different groups.
    virtual void Block() = 0;
    virtual void Unblock() = 0;
    // Received inputs and running commands are not written; a load rebuilds the inputs from silent
    // signals.
    virtual void SaveState(CSaveWriter& writer) const { writer.WriteByte(m_Flags); }
    // Outputs must be set before this call, because blocks that load as done signal them from
    // here.
    virtual bool LoadState(CSaveReader& reader);
    virtual BlockKind GetKind() const = 0;

    // The pointers are not owned, so the blocks must outlive their use as outputs.
    void SetOutputs(std::vector<CBlockBase*> outputs) { m_Outputs = std::move(outputs); }
    const std::vector<CBlockBase*>& GetOutputs() const { return m_Outputs; }
    void SignalOutputs(bool silent);

    Guid GetGuid() const { return m_Record.GetGuid(); }
    BlockView GetRecord() const { return m_Record; }
    IBlockHost* GetHost() const { return m_Host; }
    CScene* GetScene() const;
    void* GetGameWindow() const { return m_GameWindow; }
    uint8_t GetFlags() const { return m_Flags; }

protected:
    // True if any bit of the mask is set: with flags 2, asking for kLocked and kBlocked together
    // (3) gives true.
    bool Has(uint8_t mask) const { return (m_Flags & mask) != 0; }
    void Set(uint8_t mask) { m_Flags = uint8_t(m_Flags | mask); }
    // Clears only the bits given: flags 7 without mask 1 leaves 6.
    void Clear(uint8_t mask) { m_Flags = uint8_t(m_Flags & ~mask); }
    void BeginBusy();
    void EndBusy();
    CommandPtr Create(CommandView tree) const;
    // Raises the busy count, then creates the tree: commands that open a
    // scene run other blocks inside their creation, which must see this
    // reaction as running. The count is taken back when nothing was made.
    CommandPtr CreateBusy(CommandView tree);

    std::vector<CBlockBase*> m_Outputs;
    IBlockHost* m_Host;
    void* m_GameWindow;
    BlockView m_Record;
    uint8_t m_Flags = 0;
};

// A block that runs one command tree at a time: each update steps the tree,
// then the block sees whether it finished.
class CCommandBlock : public CBlockBase {
public:
    using CBlockBase::CBlockBase;
    void Update() override {
        if (!m_Command) return;
        m_Command->Update();
        // Comes last because it may release or replace the command that was just updated.
        Poll();
    }

protected:
    // Ends the block's reaction once its tree finished.
    virtual void Poll() = 0;

    // Not null while a tree is held; Poll empties it before signalling, so outputs do not find a
    // finished tree here.
    CommandPtr m_Command;
};

// Does its main action once: it waits for both input sets, runs the correct tree on a matching
// use, then stays done until Reset. Wrong-use and group trees are side reactions that leave it
// available.
class CActionBlock : public CCommandBlock {
public:
    CActionBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Action; }
    void Refresh() override;
    void Reset() override;
    void Run() override;
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Unblocks.GetExpected(), m_Conditions.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override;
    void Unblock() override;
    bool LoadState(CSaveReader& reader) override;

    bool OnUse(CSceneObject* object, std::string_view held);
    bool OnWrongUse(CSceneObject* object, std::string_view held);
    bool OnGroupUse(CSceneObject* object, std::string_view held);
    CSceneObject* GetObject() const;
    std::string_view GetObjectName() const { return m_Record.Name(112); }
    std::string_view GetActiveObject() const { return m_Record.Name(208); }
    bool IsIgnoredByHint() const;
    bool IsActive() const;
    bool IsIdle() const;
    bool IsDone() const { return Has(block_flags::kDone); }

private:
    bool Matches(CSceneObject* object) const;
    void Start(CommandView tree);
    void Poll() override;

    // Declared before the sets, which are built from its guid lists; members are initialised in
    // declaration order.
    ActionLayout m_Layout;
    CInputSet m_Conditions, m_Unblocks;
    // Tells the correct tree from a side reaction while one runs, and keeps a finished block from
    // being idle.
    bool m_Completing = false;
};

// Answers the items listed in its groups as often as they are used, as long as it is neither
// locked, blocked nor busy with a tree.
class CEnvironmentBlock : public CCommandBlock {
public:
    CEnvironmentBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Environment; }
    // Nothing to do: the constructor already set the lock, and this kind reports nothing to the
    // host.
    void Refresh() override {}
    void Reset() override;
    void Run() override {}
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Blocks.GetExpected(), m_Unblocks.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override { Set(block_flags::kBlocked); }
    void Unblock() override { Clear(block_flags::kBlocked); }
    bool OnUse(CSceneObject* object, std::string_view held);

private:
    void Poll() override;
    EnvironmentLayout m_Layout;
    CInputSet m_Blocks, m_Unblocks;
};

// Starts itself, without a use or click, as soon as its unblock set is full, and runs once until
// Reset.
class CAutoActionBlock : public CCommandBlock {
public:
    CAutoActionBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::AutoAction; }
    // Works from m_Running instead of the command alone, because a run may have no command.
    void Update() override;
    void Refresh() override { TryRun(); }
    void Reset() override;
    void Run() override;
    bool HasInput(const CBlockBase& block) const override { return m_Unblocks.IsExpected(block.GetGuid()); }
    std::vector<GuidList> GetInputLists() const override { return {m_Unblocks.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    // Holds back a new start only; a tree already running goes on and completes.
    void Block() override { Set(block_flags::kBlocked); }
    void Unblock() override;
    bool LoadState(CSaveReader& reader) override;

private:
    void TryRun();
    void Poll() override;
    AutoActionLayout m_Layout;
    CInputSet m_Unblocks;
    // True from the start of a run, before its command exists, until Poll ends it.
    bool m_Running = false;
};

// Leads from one click through preopen, opening and postopen back to idle, and can be clicked
// again afterwards. The stage shares the flags byte with the lock and block bits.
class CSceneBlock : public CCommandBlock {
public:
    CSceneBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Scene; }
    void Refresh() override;
    void Reset() override;
    void Run() override;
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Blocks.GetExpected(), m_Unblocks.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override;
    void Unblock() override;
    bool LoadState(CSaveReader& reader) override;

    bool OnClick(CSceneObject* object);
    CSceneObject* GetObject() const;
    std::string_view GetTargetSceneName() const { return m_Record.Name(208); }
    // Index of the target scene's script in the level, -1 when none (set
    // once at level build).
    int GetTargetScriptIndex() const { return m_TargetScript; }
    void SetTargetScriptIndex(int index) { m_TargetScript = index; }
    // Leaves the stage out, so a block in mid-transition can still count as active; OnClick checks
    // the stage itself.
    bool IsActive() const { return !Has(block_flags::kLocked | block_flags::kBlocked); }
    uint8_t GetStage() const { return m_Flags & block_flags::kStageMask; }

private:
    // Replaces the stage bits and keeps the lower two: idle and blocked (6) set to preopen becomes
    // 10, which is 2 plus 8.
    void SetStage(uint8_t stage) { m_Flags = uint8_t((m_Flags & ~block_flags::kStageMask) | stage); }
    void Open();
    void Poll() override;
    void EndTransition();

    SceneBlockLayout m_Layout;
    CInputSet m_Blocks, m_Unblocks;
    // The one-off "open_scene" leaf, in the block's own storage.
    uint8_t m_OpenLeaf[kLeafSize] = {};
    int m_TargetScript = -1;
};

// Waits for a scene event of the right direction; a full unblock set only permits the reaction and
// does not start it.
class CSceneEventBlock : public CCommandBlock {
public:
    CSceneEventBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::SceneEvent; }
    void Refresh() override {}
    void Reset() override;
    void Run() override;
    bool HasInput(const CBlockBase& block) const override { return m_Unblocks.IsExpected(block.GetGuid()); }
    std::vector<GuidList> GetInputLists() const override { return {m_Unblocks.GetExpected()}; }
    // Silent or not makes no difference, as the input is only recorded either way.
    void OnInput(CBlockBase& sender, bool) override { m_Unblocks.Add(sender.GetGuid()); }
    void Block() override { Set(block_flags::kBlocked); }
    void Unblock() override { Clear(block_flags::kBlocked); }
    bool LoadState(CSaveReader& reader) override;
    void OnSceneEvent(bool opened);

private:
    void Poll() override;
    SceneEventLayout m_Layout;
    CInputSet m_Unblocks;
};

// Holds its members back or frees them as a whole. Its own Block and Unblock do nothing, so a
// group inside another group does not pass the hold on to its members.
class CGroupBlock : public CBlockBase {
public:
    CGroupBlock(BlockView record, IBlockHost* host, void* gameWindow, bool cycle = false);
    BlockKind GetKind() const override { return BlockKind::Group; }
    void Update() override {}
    void Refresh() override {}
    void Reset() override {}
    void Run() override {}
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Blocks.GetExpected(), m_Unblocks.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override {}
    void Unblock() override {}
    // Members are the blocks listed as members, in the level's block order.
    GuidList GetMemberList() const { return m_Layout.members; }
    // May call Block on the members at once, so they must be fully built.
    void SetMembers(std::vector<CBlockBase*> members);
    const std::vector<CBlockBase*>& GetMembers() const { return m_Members; }

protected:
    void BlockMembers();
    void ReleaseMembers();
    GroupLayout m_Layout;
    CInputSet m_Blocks, m_Unblocks;
    std::vector<CBlockBase*> m_Members;
};

// A group that also signals its outputs when it opens, and again each time a full loop set resets
// its members for another round.
class CCycleBlock : public CGroupBlock {
public:
    CCycleBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Cycle; }
    void Refresh() override;
    void Reset() override;
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Blocks.GetExpected(), m_Unblocks.GetExpected(), m_Loops.GetExpected()}; }
    void OnInput(CBlockBase& sender, bool silent) override;

private:
    // Filled by the blocks that end a round; when complete, it resets the members and starts over.
    CInputSet m_Loops;
};

// Completes on the first input from any listed block, once until Reset.
class COrBlock : public CBlockBase {
public:
    COrBlock(BlockView record, IBlockHost* host, void* gameWindow);
    BlockKind GetKind() const override { return BlockKind::Or; }
    void Update() override {}
    void Refresh() override { TryComplete(); }
    // Forgets the arrival along with the completion, so a fresh input is needed before it signals
    // again.
    void Reset() override { Clear(block_flags::kDone | block_flags::kInputArrived); }
    void Run() override {}
    bool HasInput(const CBlockBase& block) const override;
    std::vector<GuidList> GetInputLists() const override { return {m_Inputs}; }
    void OnInput(CBlockBase& sender, bool silent) override;
    void Block() override { Set(block_flags::kBlocked); }
    void Unblock() override;
    bool LoadState(CSaveReader& reader) override;

private:
    void TryComplete();
    // A plain list, not an input set: a single arrival is enough, and it is kept as a flag that is
    // saved with the byte.
    GuidList m_Inputs;
};

}  // namespace qe::scripts
