/*
 * Drives script blocks from their inputs to their effects: guids signalled by other blocks fill
 * input sets, and a full set makes a block usable, starts it, or locks and releases it. A command
 * tree runs under a raised busy count and is polled right after creation and after later updates;
 * when it ends, the block drops the command, settles its flags, signals its outputs and only then
 * lowers the count. Signals are plain nested calls, so a whole chain can react before the first
 * SignalOutputs returns. Loading uses the same path with silent signals, which refill the input
 * sets and start nothing.
 */
#include "quest/Block.h"

#include "core/Log.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <algorithm>
#include <cstring>

namespace qe::scripts {

using namespace block_flags;

// ---------------------------------------------------------------- inputs

bool CInputSet::Add(Guid sender) {
    // An empty expected list counts as complete, yet this line makes Add return false for it, so
    // such a set never triggers anything by itself.
    if (!IsExpected(sender)) return false;
    // The received guids stay sorted and unique, so a sender that signals twice counts once. With
    // two guids expected, A, A, B returns false, false, true; a further A returns true again
    // unless the caller clears the set.
    auto it = std::lower_bound(m_Received.begin(), m_Received.end(), sender);
    if (it == m_Received.end() || *it != sender) m_Received.insert(it, sender);
    return IsComplete();
}

bool CInputSet::IsExpected(Guid guid) const {
    for (int i = 0; i < m_Expected.count; ++i)
        if (m_Expected.At(i) == guid) return true;
    return false;
}

namespace {
bool Lists(const GuidList& list, Guid guid) {
    for (int i = 0; i < list.count; ++i)
        if (list.At(i) == guid) return true;
    return false;
}

// A block and an unblock set fed one input: which of them completed (and
// started over). A silent input, from a load, is only recorded.
struct LockChange {
    bool locked = false, unlocked = false;
};

LockChange AddLockInput(CInputSet& blocks, CInputSet& unblocks, Guid sender, bool silent) {
    // Both sets are fed before either result is used, because one sender may be listed in both.
    const bool locks = blocks.Add(sender), unlocks = unblocks.Add(sender);
    LockChange change;
    if (silent) return change;
    // Emptying a completed set lets it trigger again, but only after every expected sender has
    // signalled anew: with two expected, the third signal counts as one of two.
    if (locks) blocks.Clear();
    if (unlocks) unblocks.Clear();
    change.locked = locks;
    change.unlocked = unlocks;
    return change;
}

bool ExpectsEither(const CInputSet& blocks, const CInputSet& unblocks, Guid guid) {
    return blocks.IsExpected(guid) || unblocks.IsExpected(guid);
}
}  // namespace

// ---------------------------------------------------------------- base

void CBlockBase::SignalOutputs(bool silent) {
    // Each output reacts inside this call and may signal further, even back to this block, so
    // callers settle their own state first.
    for (CBlockBase* output : m_Outputs) output->OnInput(*this, silent);
}

// Only this lookup tolerates a missing host; the busy calls below need one.
CScene* CBlockBase::GetScene() const { return m_Host ? m_Host->GetScene() : nullptr; }
void CBlockBase::BeginBusy() { m_Host->BeginBusy(); }
void CBlockBase::EndBusy() { m_Host->EndBusy(); }
// Leaves the busy count alone. The auto-action and scene blocks call it directly because they
// raise the count themselves for their whole run.
CommandPtr CBlockBase::Create(CommandView tree) const {
    if (!tree) return nullptr;
    CommandPtr c = CreateCommand(tree, GetScene(), m_GameWindow);
    return c;
}

CommandPtr CBlockBase::CreateBusy(CommandView tree) {
    // No tree means no reaction, so the count is not touched and the caller has nothing to end.
    if (!tree) return nullptr;
    BeginBusy();
    CommandPtr c = Create(tree);
    if (!c) m_Host->CancelBusy();
    return c;
}

// Replaces the whole byte, including flags set during construction. Input sets are not touched, so
// silent signals that arrived before this call are kept.
bool CBlockBase::LoadState(CSaveReader& reader) {
    m_Flags = reader.ReadByte();
    return true;
}

// ---------------------------------------------------------------- action

CActionBlock::CActionBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow),
      m_Layout(GetActionLayout(record)),
      m_Conditions(m_Layout.conditions),
      m_Unblocks(m_Layout.unblocks) {}

bool CActionBlock::IsIgnoredByHint() const { return m_Record.U16(308) & record_flags::kActionIgnoredByHint; }
// m_Completing stays true after the correct tree has ended, so a finished block is not idle until
// Reset, and its wrong-use and group trees stop answering as well.
bool CActionBlock::IsIdle() const { return m_Unblocks.IsComplete() && !m_Command && !m_Completing && !Has(kBlocked); }
bool CActionBlock::IsActive() const { return m_Conditions.IsComplete() && IsIdle() && !Has(kDone); }

CSceneObject* CActionBlock::GetObject() const {
    CScene* scene = GetScene();
    // The name is copied into a string because FindObject is given a C string and a string_view
    // need not end in a null.
    return scene ? scene->FindObject(std::string(GetObjectName()).c_str()) : nullptr;
}

bool CActionBlock::Matches(CSceneObject* object) const { return object && object->GetName().View() == GetObjectName(); }

void CActionBlock::Refresh() { m_Host->ReportActionBlock(this, IsActive()); }

// Forgets the inputs and the completion but leaves kBlocked, so a block held by a group stays held
// through a reset.
void CActionBlock::Reset() {
    m_Conditions.Clear();
    m_Unblocks.Clear();
    m_Completing = false;
    Clear(kDone);
    m_Host->ReportActionBlock(this, IsActive());
}

void CActionBlock::Run() {
    // Set before the tree is created, because creation can run other blocks, and those must find
    // this one no longer idle. It is taken back below if nothing was created.
    m_Completing = true;
    m_Command = CreateBusy(m_Layout.correct);
    if (!m_Command) {
        m_Completing = false;
        return;
    }
    // A tree that is already finished completes the block within this same call, without waiting
    // for an update.
    Poll();
}

// Runs a side reaction: m_Completing stays false, so Poll ends it without setting kDone or
// signalling outputs, and it can be repeated.
void CActionBlock::Start(CommandView tree) {
    m_Command = CreateBusy(tree);
    if (m_Command) Poll();
}

void CActionBlock::Poll() {
    if (!m_Command || !m_Command->IsFinished()) return;
    m_Command.reset();
    if (m_Completing) {
        // Set before signalling, so that if the chain leads back here the block no longer counts
        // as active.
        Set(kDone);
        SignalOutputs(false);
    }
    // Lowered after the signals: an output that starts its own tree has raised the count by then,
    // so it does not fall to zero between two linked reactions.
    EndBusy();
}

bool CActionBlock::HasInput(const CBlockBase& block) const {
    return m_Unblocks.IsExpected(block.GetGuid()) || m_Conditions.IsExpected(block.GetGuid());
}

void CActionBlock::OnInput(CBlockBase& sender, bool silent) {
    // The sender is offered to both sets, since it may be listed in either or both.
    m_Unblocks.Add(sender.GetGuid());
    m_Conditions.Add(sender.GetGuid());
    if (!silent && IsActive()) m_Host->ReportActionBlock(this, true);
}

void CActionBlock::Block() {
    // Reported before the flag is set, because IsActive turns false with it. A block that is
    // already blocked reports nothing more.
    if (IsActive()) m_Host->ReportActionBlock(this, false);
    Set(kBlocked);
}

void CActionBlock::Unblock() {
    // Here the flag goes first, since IsActive can only be true once it is down.
    Clear(kBlocked);
    if (IsActive()) m_Host->ReportActionBlock(this, true);
}

bool CActionBlock::LoadState(CSaveReader& reader) {
    CBlockBase::LoadState(reader);
    if (Has(kDone)) {
        // Restores what Run left behind, so that IsIdle answers as it did before the save.
        m_Completing = true;
        // Received inputs are not part of the saved byte; blocks that are done refill their
        // outputs' sets this way.
        SignalOutputs(true);
    }
    return true;
}

bool CActionBlock::OnUse(CSceneObject* object, std::string_view held) {
    if (!Matches(object) || !m_Layout.correct || !IsActive() || GetActiveObject() != held) return false;
    // Withdrawn before running, while no tree has yet had a chance to trigger other blocks.
    m_Host->ReportActionBlock(this, false);
    Run();
    return true;
}

bool CActionBlock::OnWrongUse(CSceneObject* object, std::string_view held) {
    // Answers the right item used too early: the held name matches, but the conditions are not yet
    // complete. OnUse needs them complete and OnGroupUse needs a different item, so for one use in
    // one state at most one of the three accepts.
    if (!Matches(object) || m_Conditions.IsComplete() || !IsIdle() || !m_Layout.incorrect || GetActiveObject() != held)
        return false;
    Start(m_Layout.incorrect);
    return true;
}

bool CActionBlock::OnGroupUse(CSceneObject* object, std::string_view held) {
    // Conditions play no part here: an idle block answers other items whether or not its main
    // action is available.
    if (m_Layout.groupCount == 0 || !IsIdle() || !Matches(object) || held == GetActiveObject()) return false;
    GroupView group = m_Layout.firstGroup;
    for (int i = 0; i < m_Layout.groupCount; ++i, group = group.Next()) {
        // The first group whose name matches wins; later groups with the same name are not
        // reached.
        if (group.ActiveObject() != held) continue;
        Start(group.Tree());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- environment

CEnvironmentBlock::CEnvironmentBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow),
      m_Layout(GetEnvironmentLayout(record)),
      m_Blocks(m_Layout.blocks),
      m_Unblocks(m_Layout.unblocks) {
    // An empty unblock list is complete at 0 of 0, so the block starts open; with one or more
    // guids listed it starts locked.
    if (!m_Unblocks.IsComplete()) Set(kLocked);
}

bool CEnvironmentBlock::OnUse(CSceneObject* object, std::string_view held) {
    if (!object || object->GetName().View() != m_Record.Name(112) || m_Command || Has(kLocked | kBlocked)) return false;
    GroupView group = m_Layout.firstGroup;
    for (int i = 0; i < m_Layout.groupCount; ++i, group = group.Next()) {
        if (group.ActiveObject() != held) continue;
        m_Command = CreateBusy(group.Tree());
        if (m_Command) Poll();
        // The use counts as taken once a group matches, even if no command came of it.
        return true;
    }
    return false;
}

void CEnvironmentBlock::Poll() {
    if (!m_Command || !m_Command->IsFinished()) return;
    m_Command.reset();
    // No done flag is set, so the block can be used again and signals its outputs after each
    // finished tree.
    SignalOutputs(false);
    EndBusy();
}

bool CEnvironmentBlock::HasInput(const CBlockBase& block) const { return ExpectsEither(m_Blocks, m_Unblocks, block.GetGuid()); }

void CEnvironmentBlock::OnInput(CBlockBase& sender, bool silent) {
    const LockChange change = AddLockInput(m_Blocks, m_Unblocks, sender.GetGuid(), silent);
    if (change.locked) Set(kLocked);
    // Applied after the lock, so an input that completes both sets leaves the block open.
    if (change.unlocked) Clear(kLocked);
}

void CEnvironmentBlock::Reset() {
    m_Blocks.Clear();
    m_Unblocks.Clear();
    // Cleared first and then derived again, which gives the same lock state as after construction.
    Clear(kLocked);
    if (!m_Unblocks.IsComplete()) Set(kLocked);
}

// ---------------------------------------------------------------- auto-action

CAutoActionBlock::CAutoActionBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow), m_Layout(GetAutoActionLayout(record)), m_Unblocks(m_Layout.unblocks) {}

void CAutoActionBlock::TryRun() {
    // m_Running is tested rather than m_Command, because during creation the command is still null
    // although the run has begun.
    if (Has(kDone | kBlocked) || m_Running) return;
    if (m_Unblocks.IsComplete()) Run();
}

void CAutoActionBlock::Run() {
    // Without a tree the block completes at once (nothing to wait for).
    m_Running = true;
    // CreateBusy would take the count back when no command is made, but here that also counts as
    // completion and Poll lowers the count itself.
    BeginBusy();
    m_Command = Create(m_Layout.tree);
    Poll();
}

void CAutoActionBlock::Poll() {
    if (!m_Running || (m_Command && !m_Command->IsFinished())) return;
    m_Command.reset();
    // Cleared before signalling: an output such as a cycle may reset this block inside the call,
    // and TryRun must be able to start it again.
    m_Running = false;
    Set(kDone);
    SignalOutputs(false);
    EndBusy();
}

void CAutoActionBlock::Update() {
    if (!m_Running) return;
    if (m_Command) m_Command->Update();
    Poll();
}

void CAutoActionBlock::OnInput(CBlockBase& sender, bool silent) {
    m_Unblocks.Add(sender.GetGuid());
    // Silent inputs are only recorded; Refresh makes the attempt later.
    if (!silent) TryRun();
}

void CAutoActionBlock::Unblock() {
    Clear(kBlocked);
    // Inputs that completed the set while the block was held take effect now.
    TryRun();
}

void CAutoActionBlock::Reset() {
    m_Unblocks.Clear();
    Clear(kDone);
    // A block with an empty unblock list starts again at once. A tree still running goes on, since
    // TryRun returns while m_Running is set.
    TryRun();
}

bool CAutoActionBlock::LoadState(CSaveReader& reader) {
    CBlockBase::LoadState(reader);
    if (Has(kDone)) SignalOutputs(true);
    return true;
}

// ---------------------------------------------------------------- scene

CSceneBlock::CSceneBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow),
      m_Layout(GetSceneBlockLayout(record)),
      m_Blocks(m_Layout.blocks),
      m_Unblocks(m_Layout.unblocks) {
    // Idle is a stage bit of its own, not zero; OnClick refuses a block without it.
    m_Flags = kStageIdle;
    // The one-off leaf: keyword "open_scene", one argument scene = target.
    kw::core::CByteWriter w;
    w.WriteI32(int32_t(kLeafSize));
    w.WriteI32(kLeaf);
    w.WriteFixedString(CFixedString("open_scene"));
    w.WriteU32(1);
    w.WriteFixedString(CFixedString("scene"));
    w.WriteFixedString(CFixedString(GetTargetSceneName()));
    // The copy is limited to the array and to what was written; bytes after that stay zero from
    // the member's initializer.
    std::memcpy(m_OpenLeaf, w.Buffer().data(), std::min<size_t>(kLeafSize, w.Size()));
}

CSceneObject* CSceneBlock::GetObject() const {
    CScene* scene = GetScene();
    return scene ? scene->FindObject(std::string(m_Record.Name(112)).c_str()) : nullptr;
}

void CSceneBlock::Refresh() {
    // The constructor leaves kLocked down, so it is raised here when unblock inputs are still
    // owed, and before the report, which reads it through IsActive.
    if (!m_Unblocks.IsComplete()) Set(kLocked);
    m_Host->ReportSceneBlock(this, IsActive());
}

bool CSceneBlock::OnClick(CSceneObject* object) {
    // The stage is tested as well as the command, because while a command is being created the
    // pointer is still null but the stage has already moved on.
    if (!IsActive() || m_Command || GetStage() != kStageIdle || !object ||
        object->GetName().View() != m_Record.Name(112))
        return false;
    m_Host->ReportSceneBlock(this, false);
    Run();
    return true;
}

// The busy count stays raised from the click to the end of the whole
// transition, so no save is taken while a scene is half opened.
void CSceneBlock::Run() {
    // Raised once for all stages and lowered in EndTransition, which is why the stages use Create
    // and not CreateBusy.
    BeginBusy();
    if (m_Layout.preopen) {
        SetStage(kStagePreopen);
        m_Command = Create(m_Layout.preopen);
        Poll();
        // Covers a preopen tree that gave no command. If the tree finished at once, Poll has
        // already opened the scene and changed the stage, so the stage test prevents a second
        // opening.
        if (!m_Command && GetStage() == kStagePreopen) Open();
    } else {
        Open();
    }
}

void CSceneBlock::Open() {
    // The stage is set first: opening fires scene events at once, and other
    // blocks may react inside this call.
    SetStage(kStageOpening);
    m_Command = CreateCommand(CommandView{m_OpenLeaf}, GetScene(), m_GameWindow);
    // Without an open command the transition still ends in order: outputs are signalled, the count
    // is lowered and the postopen tree is skipped.
    if (!m_Command) {
        EndTransition();
        return;
    }
    Poll();
}

void CSceneBlock::EndTransition() {
    SetStage(kStageIdle);
    SignalOutputs(false);
    EndBusy();
    // IsActive is read again here because the signalled outputs may have locked or blocked this
    // block.
    if (IsActive()) m_Host->ReportSceneBlock(this, true);
}

void CSceneBlock::Poll() {
    if (!m_Command || !m_Command->IsFinished()) return;
    // Released before the switch, because the next stage stores its own command in the same
    // member. If each command finishes at once, preopen, opening and postopen all pass within one
    // click through these nested calls.
    m_Command.reset();
    switch (GetStage()) {
        case kStagePreopen: Open(); break;
        case kStageOpening:
            if (m_Layout.postopen) {
                SetStage(kStagePostopen);
                m_Command = Create(m_Layout.postopen);
                if (!m_Command) EndTransition();
                else Poll();
            } else {
                EndTransition();
            }
            break;
        case kStagePostopen: EndTransition(); break;
        default: break;
    }
}

bool CSceneBlock::HasInput(const CBlockBase& block) const { return ExpectsEither(m_Blocks, m_Unblocks, block.GetGuid()); }

void CSceneBlock::OnInput(CBlockBase& sender, bool silent) {
    const LockChange change = AddLockInput(m_Blocks, m_Unblocks, sender.GetGuid(), silent);
    if (change.locked) {
        // Loss of activity is reported before the flag goes up, and its return after the flag goes
        // down; otherwise IsActive would hide the change.
        if (IsActive()) m_Host->ReportSceneBlock(this, false);
        Set(kLocked);
    }
    if (change.unlocked) {
        Clear(kLocked);
        if (IsActive()) m_Host->ReportSceneBlock(this, true);
    }
}

void CSceneBlock::Block() {
    if (IsActive()) m_Host->ReportSceneBlock(this, false);
    Set(kBlocked);
}

void CSceneBlock::Unblock() {
    Clear(kBlocked);
    if (IsActive()) m_Host->ReportSceneBlock(this, true);
}

void CSceneBlock::Reset() {
    m_Blocks.Clear();
    m_Unblocks.Clear();
    Clear(kLocked);
    if (!m_Unblocks.IsComplete()) Set(kLocked);
    m_Host->ReportSceneBlock(this, IsActive());
}

bool CSceneBlock::LoadState(CSaveReader& reader) {
    // There is no done flag in this kind, so nothing is signalled silently to the outputs.
    CBlockBase::LoadState(reader);
    // No command survives a load: a stage other than idle would never end.
    SetStage(kStageIdle);
    return true;
}

// ---------------------------------------------------------------- scene event

CSceneEventBlock::CSceneEventBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CCommandBlock(record, host, gameWindow), m_Layout(GetSceneEventLayout(record)), m_Unblocks(m_Layout.unblocks) {}

void CSceneEventBlock::OnSceneEvent(bool opened) {
    if (Has(kDone | kBlocked) || m_Command || !m_Unblocks.IsComplete()) return;
    bool onOpen = m_Record.U16(210) & record_flags::kEventOnOpen;
    // With the flag set the block answers only opened = true, without it only opened = false.
    if (opened != onOpen) return;
    Run();
}

void CSceneEventBlock::Run() {
    if (!m_Layout.tree) {
        // A block without a tree passes the event on and does not set kDone, so it answers again
        // at the next matching event; one with a tree is done after its first finished run.
        SignalOutputs(false);
        return;
    }
    m_Command = CreateBusy(m_Layout.tree);
    if (m_Command) Poll();
}

void CSceneEventBlock::Poll() {
    if (!m_Command || !m_Command->IsFinished()) return;
    m_Command.reset();
    Set(kDone);
    SignalOutputs(false);
    EndBusy();
}

void CSceneEventBlock::Reset() {
    m_Unblocks.Clear();
    Clear(kDone);
}

bool CSceneEventBlock::LoadState(CSaveReader& reader) {
    CBlockBase::LoadState(reader);
    if (Has(kDone)) SignalOutputs(true);
    return true;
}

// ---------------------------------------------------------------- group and cycle

CGroupBlock::CGroupBlock(BlockView record, IBlockHost* host, void* gameWindow, bool cycle)
    : CBlockBase(record, host, gameWindow),
      m_Layout(GetGroupLayout(record, cycle)),
      m_Blocks(m_Layout.blocks),
      m_Unblocks(m_Layout.unblocks) {}

void CGroupBlock::SetMembers(std::vector<CBlockBase*> members) {
    m_Members = std::move(members);
    // The members are unknown during construction, so a group that starts closed blocks them here.
    if (!m_Unblocks.IsComplete()) BlockMembers();
}

void CGroupBlock::BlockMembers() {
    Set(kMembersBlocked);
    // Each member keeps kBlocked in its own saved byte, so a load restores the hold without
    // repeating this pass.
    for (CBlockBase* m : m_Members) m->Block();
}

void CGroupBlock::ReleaseMembers() {
    Clear(kMembersBlocked);
    // Unblock can start a member at once, while members later in the list are still blocked.
    for (CBlockBase* m : m_Members) m->Unblock();
}

bool CGroupBlock::HasInput(const CBlockBase& block) const { return ExpectsEither(m_Blocks, m_Unblocks, block.GetGuid()); }

void CGroupBlock::OnInput(CBlockBase& sender, bool silent) {
    const LockChange change = AddLockInput(m_Blocks, m_Unblocks, sender.GetGuid(), silent);
    // Blocking comes first, so an input that completes both sets leaves the members released.
    if (change.locked) BlockMembers();
    if (change.unlocked) ReleaseMembers();
}

CCycleBlock::CCycleBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CGroupBlock(record, host, gameWindow, true), m_Loops(m_Layout.loops) {}

bool CCycleBlock::HasInput(const CBlockBase& block) const {
    return CGroupBlock::HasInput(block) || m_Loops.IsExpected(block.GetGuid());
}

void CCycleBlock::OnInput(CBlockBase& sender, bool silent) {
    if (silent) {
        m_Blocks.Add(sender.GetGuid());
        m_Unblocks.Add(sender.GetGuid());
        m_Loops.Add(sender.GetGuid());
        return;
    }
    if (m_Blocks.Add(sender.GetGuid())) {
        BlockMembers();
        m_Blocks.Clear();
    }
    if (m_Unblocks.Add(sender.GetGuid())) {
        ReleaseMembers();
        m_Unblocks.Clear();
        // Signalled after the release, so an output that is also a member is free to react.
        SignalOutputs(false);
    }
    if (m_Loops.Add(sender.GetGuid())) {
        Reset();
        m_Loops.Clear();
    }
}

void CCycleBlock::Reset() {
    for (CBlockBase* m : m_Members) m->Reset();
    // Must follow the loop: a member's Reset forgets its received inputs, and a member that lists
    // this cycle as an input would lose the signal. While the members are blocked it is held back
    // until OnInput releases them.
    if (!Has(kMembersBlocked)) SignalOutputs(false);
}

void CCycleBlock::Refresh() {
    if (!Has(kMembersBlocked)) SignalOutputs(false);
}

// ---------------------------------------------------------------- or

COrBlock::COrBlock(BlockView record, IBlockHost* host, void* gameWindow)
    : CBlockBase(record, host, gameWindow), m_Inputs(GetOrInputs(record)) {}

bool COrBlock::HasInput(const CBlockBase& block) const { return Lists(m_Inputs, block.GetGuid()); }

void COrBlock::TryComplete() {
    if (!Has(kInputArrived) || Has(kDone | kBlocked)) return;
    // Set before signalling, so a chain that leads back here cannot complete the block twice.
    Set(kDone);
    SignalOutputs(false);
}

void COrBlock::OnInput(CBlockBase&, bool silent) {
    // One arrival is enough and is remembered while blocked: flags 2 become 6, Unblock leaves 4,
    // and completing makes 5.
    Set(kInputArrived);
    if (!silent) TryComplete();
}

void COrBlock::Unblock() {
    Clear(kBlocked);
    TryComplete();
}

bool COrBlock::LoadState(CSaveReader& reader) {
    CBlockBase::LoadState(reader);
    if (Has(kDone)) SignalOutputs(true);
    return true;
}

}  // namespace qe::scripts
