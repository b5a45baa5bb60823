/*
 * Builds a level's blocks from its records, links them across scenes, and answers clicks, mouse
 * moves, hints and saves from them. The quest script creates the scene scripts one by one, then
 * wires inputs, outputs and group members once the blocks exist. From then on blocks report
 * themselves active or inactive, and those lists feed the hover, the collectors and the hint
 * search. A busy count shared by the scenes holds back clicks and object hints while it is above
 * zero. Saving and loading walk scenes and blocks in construction order.
 */
#include "quest/QuestScript.h"

#include "core/Log.h"
#include "quest/MiniGame.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace qe::scripts {

// Larger than the distance of a reachable scene, so a plain less-than test does not pick a door
// that leads nowhere.
constexpr int32_t kUnreachable = std::numeric_limits<int32_t>::max();

// ---------------------------------------------------------------- active lists

void CActiveBlocks::Reserve(int actions, int scenes, int minigames) {
    m_Actions.reserve(size_t(actions));
    m_Scenes.reserve(size_t(scenes));
    m_Minigames.reserve(size_t(minigames));
}

// A repeated report changes nothing. The list stays sorted by active object, which puts blocks
// that need no item, with an empty key, at the front; OnMouseMove relies on that order.
void CActiveBlocks::Report(CActionBlock* block, bool active) {
    auto it = std::find(m_Actions.begin(), m_Actions.end(), block);
    if (!active) {
        if (it != m_Actions.end()) m_Actions.erase(it);
        return;
    }
    if (it != m_Actions.end()) return;
    // At the end of the run of blocks with the same active_object.
    std::string_view key = block->GetActiveObject();
    // With keys "", "key", "key", "rope", a new "key" block goes in at index 3. The binary search
    // holds only while a listed block's active object does not change.
    auto at = std::upper_bound(m_Actions.begin(), m_Actions.end(), key,
                               [](std::string_view k, const CActionBlock* b) { return k < b->GetActiveObject(); });
    m_Actions.insert(at, block);
}

namespace {
// Appends in order of activation, so the front entry is the one that has been active longest.
template <class T>
void ReportTo(std::vector<T*>& list, T* block, bool active) {
    auto it = std::find(list.begin(), list.end(), block);
    if (active && it == list.end()) list.push_back(block);
    else if (!active && it != list.end()) list.erase(it);
}
}  // namespace

void CActiveBlocks::Report(CSceneBlock* block, bool active) { ReportTo(m_Scenes, block, active); }
void CActiveBlocks::Report(CMinigameBlock* block, bool active) { ReportTo(m_Minigames, block, active); }

// ---------------------------------------------------------------- scene script

CSceneScript::CSceneScript(CQuestScript* questScript, SceneRecordView record, CScene* scene, void* gameWindow)
    : m_Scene(scene), m_QuestScript(questScript), m_Guid(record.GetGuid()) {
    // Blocks of one kind sit side by side in m_Blocks. With 2 blocks of the first kind and 3 of
    // the second, the first three starts are 0, 2 and 5. Kind() casts without a check, so each
    // case must create the class its callers ask for.
    for (int kind = 0; kind < kBlockKindCount; ++kind) {
        m_Start[kind] = int(m_Blocks.size());
        m_Count[kind] = record.Count(kind);
        BlockView b = record.First(kind);
        for (int i = 0; i < m_Count[kind]; ++i, b = b.Next()) {
            std::unique_ptr<CBlockBase> block;
            switch (BlockKind(kind)) {
                case BlockKind::Action: block = std::make_unique<CActionBlock>(b, this, gameWindow); break;
                case BlockKind::Environment: block = std::make_unique<CEnvironmentBlock>(b, this, gameWindow); break;
                case BlockKind::AutoAction: block = std::make_unique<CAutoActionBlock>(b, this, gameWindow); break;
                case BlockKind::Scene: block = std::make_unique<CSceneBlock>(b, this, gameWindow); break;
                case BlockKind::Minigame: block = std::make_unique<CMinigameBlock>(b, this, gameWindow); break;
                case BlockKind::SceneEvent: block = std::make_unique<CSceneEventBlock>(b, this, gameWindow); break;
                case BlockKind::Group: block = std::make_unique<CGroupBlock>(b, this, gameWindow); break;
                case BlockKind::Cycle: block = std::make_unique<CCycleBlock>(b, this, gameWindow); break;
                case BlockKind::Or: block = std::make_unique<COrBlock>(b, this, gameWindow); break;
            }
            m_Blocks.push_back(std::move(block));
        }
    }
    m_Active.Reserve(m_Count[0], m_Count[3], m_Count[4]);
    // A cheat wrapper has the same index as its block. It holds a plain pointer, which stays valid
    // because m_Blocks owns the blocks and does not change after this constructor.
    for (size_t i = 0; i < m_Blocks.size(); ++i) {
        m_CheatBlocks.push_back(std::make_unique<CBlockCheat>(m_Blocks[i].get(), int(i)));
        m_CheatIndex.emplace(m_Blocks[i].get(), i);
    }
    if (m_Scene) m_Scene->SetScript(this);
}

CSceneScript::~CSceneScript() {
    // Detaches only when the scene still points here, so a script attached later is not cleared.
    if (m_Scene && m_Scene->GetScript() == this) m_Scene->SetScript(nullptr);
}

// Null for a block not in the index; the report methods then update the active list and skip the
// marker.
CSceneScript::CBlockCheat* CSceneScript::Cheat(const CBlockBase* block) const {
    auto it = m_CheatIndex.find(block);
    return it == m_CheatIndex.end() ? nullptr : m_CheatBlocks[it->second].get();
}

void CSceneScript::ReportActionBlock(CActionBlock* block, bool active) {
    m_Active.Report(block, active);
    if (CBlockCheat* cheat = Cheat(block)) m_Cheats.ReportBlock(cheat, block->GetObject(), active);
}
void CSceneScript::ReportSceneBlock(CSceneBlock* block, bool active) {
    m_Active.Report(block, active);
    if (CBlockCheat* cheat = Cheat(block)) m_Cheats.ReportBlock(cheat, block->GetObject(), active);
}
void CSceneScript::ReportMinigameBlock(CMinigameBlock* block, bool active) {
    m_Active.Report(block, active);
    if (CBlockCheat* cheat = Cheat(block)) m_Cheats.ReportMinigameBlock(cheat, block->GetTargetObject(), active);
}
void CSceneScript::ReportMinigameTarget(CMinigameBlock* block) {
    if (CBlockCheat* cheat = Cheat(block)) m_Cheats.ReportMinigameBlock(cheat, block->GetTargetObject(), true);
}

// The count lives in the quest script, so a reaction in one scene blocks clicks in the others too.
void CSceneScript::BeginBusy() { m_QuestScript->BeginBusy(); }
void CSceneScript::EndBusy() { m_QuestScript->EndBusy(); }
void CSceneScript::CancelBusy() { m_QuestScript->CancelBusy(); }

void CSceneScript::Update() {
    for (auto& b : m_Blocks) b->Update();
}
void CSceneScript::Refresh() {
    for (auto& b : m_Blocks) b->Refresh();
}

void CSceneScript::OnSceneEvent(bool opened) {
    for (int i = 0; i < m_Count[int(BlockKind::SceneEvent)]; ++i)
        Kind<CSceneEventBlock>(BlockKind::SceneEvent, i)->OnSceneEvent(opened);
}

// Each pass covers the action blocks in full before the next begins, so a later block that accepts
// OnUse wins over an earlier one that would accept OnWrongUse. Environment blocks and then doors
// get the click only when no action takes it. While busy, nothing is tried and the click counts as
// unhandled.
bool CSceneScript::OnClick(CSceneObject* object, const char* heldItem) {
    if (!m_QuestScript || m_QuestScript->IsBusy()) return false;
    std::string_view held = heldItem ? heldItem : "";
    const int actions = m_Count[int(BlockKind::Action)];
    for (int i = 0; i < actions; ++i)
        if (Kind<CActionBlock>(BlockKind::Action, i)->OnUse(object, held)) return true;
    for (int i = 0; i < actions; ++i)
        if (Kind<CActionBlock>(BlockKind::Action, i)->OnWrongUse(object, held)) return true;
    for (int i = 0; i < actions; ++i)
        if (Kind<CActionBlock>(BlockKind::Action, i)->OnGroupUse(object, held)) return true;
    for (int i = 0; i < m_Count[int(BlockKind::Environment)]; ++i)
        if (Kind<CEnvironmentBlock>(BlockKind::Environment, i)->OnUse(object, held)) return true;
    for (int i = 0; i < m_Count[int(BlockKind::Scene)]; ++i)
        if (Kind<CSceneBlock>(BlockKind::Scene, i)->OnClick(object)) return true;
    return false;
}

// True means only that a cheat marker took the move, and the last hover then stays as it was. An
// ordinary hover is stored in m_Active and the result is false.
bool CSceneScript::OnMouseMove(const kw::core::CPoint& point, const char* heldItem) {
    if (m_Cheats.OnMouseMove(point)) return true;
    std::string_view held = heldItem ? heldItem : "";
    m_Active.m_HoverObject = nullptr;
    m_Active.m_HoverKind = kHoverNone;
    m_Active.m_HoverScene = nullptr;
    // Several hit blocks can compete. If the player holds "rope" and blocks with keys "", "key"
    // and "rope" are hit, the kind goes from kHoverNoItem to kHoverWantsOther to kHoverWantsHeld,
    // where the loop stops. With empty hands the first hit block that needs no item ends the loop,
    // so an item block shows only when no such block is hit.
    for (CActionBlock* block : m_Active.GetActions()) {
        CSceneObject* object = block->GetObject();
        if (!object || !object->HitTest(point)) continue;
        std::string_view wants = block->GetActiveObject();
        if (!wants.empty()) {
            if (wants == held) {
                m_Active.m_HoverObject = object;
                m_Active.m_HoverKind = kHoverWantsHeld;
                break;
            }
            if (!held.empty() || !m_Active.m_HoverObject) {
                m_Active.m_HoverObject = object;
                m_Active.m_HoverKind = kHoverWantsOther;
            }
        } else {
            if (held.empty() || !m_Active.m_HoverObject) {
                m_Active.m_HoverObject = object;
                m_Active.m_HoverKind = kHoverNoItem;
            }
            if (held.empty()) break;
        }
    }
    if (m_Active.m_HoverKind == kHoverNone) {
        for (CSceneBlock* block : m_Active.GetScenes()) {
            CSceneObject* object = block->GetObject();
            if (!object || !object->HitTest(point)) continue;
            CScene* target = m_QuestScript->FindScene(block->GetTargetSceneName());
            m_Active.m_HoverObject = object;
            m_Active.m_HoverScene = target;
            // An unknown target scene still shows a door.
            m_Active.m_HoverKind = target && target->HasFlag(CScene::kCloseUp) ? kHoverCloseUp : kHoverDoor;
            break;
        }
    }
    return false;
}

CSceneBlock* CSceneScript::GetFirstActiveSceneBlock() const {
    return m_Active.GetScenes().empty() ? nullptr : m_Active.GetScenes().front();
}
CMinigameBlock* CSceneScript::GetFirstActiveMinigameBlock() const {
    return m_Active.GetMinigames().empty() ? nullptr : m_Active.GetMinigames().front();
}

// Capacity limits the doors looked at, not the matches. With capacity 2 and doors to two ordinary
// scenes followed by a close-up, asking for close-ups gives 0. After an unknown target the result
// is also 0, and entries already written to out do not count.
int CSceneScript::CollectTargetScenes(bool closeUps, CScene** out, int capacity) const {
    int n = std::min(capacity, GetActiveSceneBlockCount()), stored = 0;
    for (int i = 0; i < n; ++i) {
        CScene* target = m_QuestScript->FindScene(m_Active.GetScenes()[size_t(i)]->GetTargetSceneName());
        if (!target) return 0;
        if (target->HasFlag(CScene::kCloseUp) == closeUps) out[stored++] = target;
    }
    return stored;
}

// A door without an object is left out, so the result need not line up by index with that of
// CollectTargetScenes.
int CSceneScript::CollectDoorObjects(bool closeUps, CSceneObject** out, int capacity) const {
    int n = std::min(capacity, GetActiveSceneBlockCount()), stored = 0;
    for (int i = 0; i < n; ++i) {
        CSceneBlock* door = m_Active.GetScenes()[size_t(i)];
        CScene* target = m_QuestScript->FindScene(door->GetTargetSceneName());
        if (!target) return 0;
        if (target->HasFlag(CScene::kCloseUp) != closeUps) continue;
        if (CSceneObject* o = door->GetObject()) out[stored++] = o;
    }
    return stored;
}

int CSceneScript::CollectActionObjects(CSceneObject** out, int capacity) const {
    int n = std::min(capacity, int(m_Active.GetActions().size())), stored = 0;
    for (int i = 0; i < n; ++i)
        if (CSceneObject* o = m_Active.GetActions()[size_t(i)]->GetObject()) out[stored++] = o;
    return stored;
}

// The first action block that wants the item decides, even when its object is null, so null has
// two meanings here; HasHintObject tells them apart. Minigame blocks are asked only once their
// game exists.
CSceneObject* CSceneScript::FindInSceneTarget(std::string_view item) const {
    for (CActionBlock* block : m_Active.GetActions())
        if (!block->IsIgnoredByHint() && block->GetActiveObject() == item) return block->GetObject();
    for (CMinigameBlock* block : m_Active.GetMinigames()) {
        if (block->IsIgnoredByHint() || !block->GetMinigame()) continue;
        if (CSceneObject* o = block->GetHintObject(item)) return o;
    }
    return nullptr;
}

// Makes the same tests as FindInSceneTarget but also says true for an action block without an
// object. The two must change together, since the distance search uses this one and the hint
// itself uses both.
bool CSceneScript::HasHintObject(std::string_view item) const {
    for (CActionBlock* block : m_Active.GetActions())
        if (!block->IsIgnoredByHint() && block->GetActiveObject() == item) return true;
    for (CMinigameBlock* block : m_Active.GetMinigames()) {
        if (block->IsIgnoredByHint() || !block->GetMinigame()) continue;
        if (block->GetHintObject(item)) return true;
    }
    return false;
}

CSceneObject* CSceneScript::FindHintObject(std::string_view item, bool sceneOnly) {
    if (!m_QuestScript || m_QuestScript->IsBusy()) return nullptr;
    if (CSceneObject* o = FindInSceneTarget(item)) return o;
    if (HasHintObject(item)) return nullptr;  // an in-scene target without an object
    if (sceneOnly) return nullptr;
    CSceneObject* answer = nullptr;
    int32_t best = kUnreachable;
    // The strict comparison keeps the earliest activated door on a tie: with distances 3, 2, 2 the
    // second door is chosen. A distance of 1 ends the loop because the search counts from there
    // and nothing can be nearer.
    for (CSceneBlock* block : m_Active.GetScenes()) {
        int32_t d = m_QuestScript->GetSceneDistance(this, block->GetTargetSceneName(), item);
        if (d < best) {
            best = d;
            answer = block->GetObject();
            if (best == 1) break;
        }
    }
    return answer;
}

// Unlike FindHintObject, this neither checks the busy count nor looks for a target in the current
// scene. distance is set on each path and stays at kUnreachable when no door leads to the item.
CScene* CSceneScript::FindHintScene(std::string_view item, int32_t& distance) {
    CScene* answer = nullptr;
    distance = kUnreachable;
    if (!m_QuestScript) return nullptr;
    for (CSceneBlock* block : m_Active.GetScenes()) {
        int32_t d = m_QuestScript->GetSceneDistance(this, block->GetTargetSceneName(), item);
        if (d < distance) {
            distance = d;
            answer = m_QuestScript->FindScene(block->GetTargetSceneName());
            if (distance == 1) break;
        }
    }
    return answer;
}

// GetSaveSize allows 8 + 4 bytes for the guid and count and 9 per block, 8 of them for its guid
// and 1 for its own state, so 10 blocks take 102. A change to what is written here must be matched
// there.
void CSceneScript::SaveState(CSaveWriter& writer) const {
    writer.WriteInt64(int64_t(m_Guid));
    writer.WriteInt(GetBlockCount());
    for (const auto& b : m_Blocks) {
        writer.WriteInt64(int64_t(b->GetGuid()));
        b->SaveState(writer);
    }
}

// Stops at the first mismatch with what SaveState wrote. Blocks read before that point keep their
// loaded state, so false does not mean that nothing changed.
bool CSceneScript::LoadState(CSaveReader& reader) {
    if (Guid(reader.ReadInt64()) != m_Guid || !reader.Ok()) return false;
    if (reader.ReadInt() != GetBlockCount() || !reader.Ok()) return false;
    for (auto& b : m_Blocks) {
        if (Guid(reader.ReadInt64()) != b->GetGuid() || !reader.Ok()) return false;
        if (!b->LoadState(reader) || !reader.Ok()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- quest script

CQuestScript::CQuestScript(LevelRecordView level, CQuestWorld* world, void* gameWindow) : m_World(world) {
    m_BlockCount = level.BlockCount();
    std::vector<CBlockBase*> all;
    all.reserve(size_t(std::max(0, m_BlockCount)));
    SceneRecordView record = level.FirstScene();
    // The record moves on in the loop header, so a skipped scene does not stall the walk. Script
    // indexes count only scripts that were built: with the second of three scenes unknown, the
    // third gets index 1.
    for (int i = 0; i < level.SceneCount(); ++i, record = record.Next()) {
        CScene* scene = world ? world->FindSceneByGuid(record.GetGuid()) : nullptr;
        if (!scene) {
            kw::core::CLog::Instance().Print("quest", kw::core::kLogDetail, "script of an unknown scene skipped");
            continue;
        }
        auto script = std::make_unique<CSceneScript>(this, record, scene, gameWindow);
        for (int b = 0; b < script->GetBlockCount(); ++b) all.push_back(script->GetBlock(b));
        m_SceneScripts.push_back(std::move(script));
    }
    m_Visited.assign(m_SceneScripts.size(), 0);
    for (size_t i = 0; i < m_SceneScripts.size(); ++i) {
        m_ScriptIndex.emplace(m_SceneScripts[i].get(), int(i));
        if (CScene* scene = m_SceneScripts[i]->GetScene())
            m_ScriptsByName.emplace(std::string(scene->GetName().View()), int(i));  // the first of a name wins
    }
    // Wiring waits until the blocks of the whole level are collected, because an input or member
    // can name a block in another scene.
    WireBlocks(all);
    // Door targets become script indexes once, so the distance search needs no name lookup per
    // door; -1 marks a target without a script.
    for (CBlockBase* b : all)
        if (b->GetKind() == BlockKind::Scene) {
            auto* door = static_cast<CSceneBlock*>(b);
            auto it = m_ScriptsByName.find(door->GetTargetSceneName());
            door->SetTargetScriptIndex(it == m_ScriptsByName.end() ? -1 : it->second);
        }
}

// Outputs of a block are the blocks that list it as an input, members of a
// group the blocks it lists; both in level order. One pass over the lists
// through a guid index.
void CQuestScript::WireBlocks(const std::vector<CBlockBase*>& all) {
    // Holds a list of positions per guid because several blocks may carry the same one, and each
    // of them is then wired.
    std::unordered_map<Guid, std::vector<int>> byGuid;
    byGuid.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) byGuid[all[i]->GetGuid()].push_back(int(i));
    std::vector<std::vector<CBlockBase*>> outputs(all.size());
    for (size_t c = 0; c < all.size(); ++c)
        for (const GuidList& list : all[c]->GetInputLists())
            for (int k = 0; k < list.count; ++k) {
                auto it = byGuid.find(list.At(k));
                if (it == byGuid.end()) continue;
                for (int b : it->second) {
                    auto& out = outputs[size_t(b)];
                    // Checking the last entry is enough, since the outer loop adds everything for
                    // one consumer before the next. If block 5 lists block 2 twice, the outputs of
                    // block 2 hold block 5 once.
                    if (out.empty() || out.back() != all[c]) out.push_back(all[c]);
                }
            }
    for (size_t b = 0; b < all.size(); ++b)
        if (!outputs[b].empty()) all[b]->SetOutputs(std::move(outputs[b]));
    for (CBlockBase* b : all) {
        if (b->GetKind() != BlockKind::Group && b->GetKind() != BlockKind::Cycle) continue;
        // The cast covers cycles too, so CCycleBlock has to derive from CGroupBlock.
        auto* group = static_cast<CGroupBlock*>(b);
        GuidList list = group->GetMemberList();
        std::vector<int> at;
        for (int k = 0; k < list.count; ++k)
            if (auto it = byGuid.find(list.At(k)); it != byGuid.end()) at.insert(at.end(), it->second.begin(), it->second.end());
        // Positions 7, 3, 7 become 3, 7: members come out in level order without repeats, whatever
        // order the record lists them in.
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        std::vector<CBlockBase*> members;
        members.reserve(at.size());
        for (int i : at) members.push_back(all[size_t(i)]);
        group->SetMembers(std::move(members));
    }
}

CQuestScript::~CQuestScript() = default;

// The first call refreshes every scene script before any is updated, so a state loaded earlier is
// in place when the blocks refresh.
void CQuestScript::Update() {
    if (!m_Activated) Activate();
    for (auto& s : m_SceneScripts) s->Update();
}

void CQuestScript::Activate() {
    for (auto& s : m_SceneScripts) s->Refresh();
    m_Activated = true;
}

// Only the step from 1 to 0 notifies: with two overlapping reactions the first end is silent and
// the second tells the world. An extra call stops at the assert where asserts are enabled;
// otherwise it is logged and the count stays at zero.
void CQuestScript::EndBusy() {
    assert(m_Busy > 0 && "EndBusy without BeginBusy");
    if (m_Busy <= 0) {
        kw::core::CLog::Instance().Print("quest", kw::core::kLogDetail,
                                         "script busy count lowered below zero; kept at zero");
        m_Busy = 0;
        return;
    }
    if (--m_Busy == 0 && m_World) m_World->NotifyScriptIdle();
}

CScene* CQuestScript::FindScene(std::string_view name) const {
    if (CSceneScript* s = FindSceneScript(name)) return s->GetScene();
    return m_World ? m_World->FindScene(std::string(name).c_str()) : nullptr;
}

CSceneScript* CQuestScript::FindSceneScript(std::string_view sceneName) const {
    auto it = m_ScriptsByName.find(sceneName);
    return it == m_ScriptsByName.end() ? nullptr : m_SceneScripts[size_t(it->second)].get();
}

// Breadth first: the fewest transitions from the door's target to a scene
// with an in-scene target, never through the start scene.
int32_t CQuestScript::GetSceneDistance(const CSceneScript* from, std::string_view target, std::string_view item) {
    // The visited flags and both frontiers are members reused from call to call, which saves
    // allocations but means that two searches must not overlap.
    std::fill(m_Visited.begin(), m_Visited.end(), 0);
    m_BestDistance = kUnreachable;
    if (auto f = m_ScriptIndex.find(from); f != m_ScriptIndex.end()) m_Visited[size_t(f->second)] = 1;
    auto first = m_ScriptsByName.find(target);
    if (first == m_ScriptsByName.end() || m_Visited[size_t(first->second)]) return m_BestDistance;
    m_Visited[size_t(first->second)] = 1;
    std::vector<int>& frontier = m_Frontier;
    std::vector<int>& next = m_Next;
    frontier.assign(1, first->second);
    // Depth 1 is the door's target itself. If the door leads to B, B leads to C and only C has the
    // item's target, B is tested at depth 1 and C at depth 2, so the result is 2. Only doors
    // active now are followed.
    for (int32_t depth = 1; !frontier.empty(); ++depth) {
        for (int s : frontier)
            if (m_SceneScripts[size_t(s)]->HasHintObject(item)) return m_BestDistance = depth;
        next.clear();
        for (int s : frontier)
            for (CSceneBlock* door : m_SceneScripts[size_t(s)]->GetActiveBlocks().GetScenes()) {
                int t = door->GetTargetScriptIndex();
                if (t < 0 || m_Visited[size_t(t)]) continue;
                // Marked when queued rather than when tested, so two doors to one scene add it
                // once and loops of scenes end.
                m_Visited[size_t(t)] = 1;
                next.push_back(t);
            }
        frontier.swap(next);
    }
    return m_BestDistance;
}

// The 4 bytes are the script count. Two scenes with 5 and 3 blocks give 4 + 57 + 39 = 100.
int CQuestScript::GetSaveSize() const {
    int size = 4;
    for (const auto& s : m_SceneScripts) size += s->GetSaveSize();
    return size;
}

void CQuestScript::SaveState(CSaveWriter& writer) const {
    writer.WriteInt(int32_t(m_SceneScripts.size()));
    for (const auto& s : m_SceneScripts) s->SaveState(writer);
}

bool CQuestScript::LoadState(CSaveReader& reader) {
    if (reader.ReadInt() != int32_t(m_SceneScripts.size()) || !reader.Ok()) return false;
    for (auto& s : m_SceneScripts)
        if (!s->LoadState(reader)) return false;
    return true;
}

// On null, CQuestWorld::Build falls back to an empty script. The world's name must already be set,
// since it selects the level.
std::unique_ptr<IQuestScript> CreateQuestScriptForWorld(CQuestWorld& world, void* gameWindow) {
    const uint8_t* level = CScriptData::Instance().FindLevel(world.GetName().View());
    if (!level) return nullptr;
    return std::make_unique<CQuestScript>(LevelRecordView{level}, &world, gameWindow);
}

}  // namespace qe::scripts
