#pragma once
// The script of a level at run time: one scene script per scene record,
// owning that scene's blocks, dispatching clicks, keeping the active-block
// lists and the hover; the quest script wires all blocks, drives them,
// counts running reactions and saves every block's state by guid.

#include "quest/Block.h"
#include "quest/CheatMarkers.h"
#include "quest/SceneScript.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qe {
class CQuestWorld;
}

namespace qe::scripts {

class CQuestScript;

// Hover kinds read by the cursors.
enum HoverKind : int { kHoverNone = 0, kHoverWantsOther = 1, kHoverWantsHeld = 2, kHoverNoItem = 3, kHoverDoor = 4, kHoverCloseUp = 5 };

class CActiveBlocks {
public:
    void Report(CActionBlock* block, bool active);
    void Report(CSceneBlock* block, bool active);
    void Report(CMinigameBlock* block, bool active);
    const std::vector<CActionBlock*>& GetActions() const { return m_Actions; }
    const std::vector<CSceneBlock*>& GetScenes() const { return m_Scenes; }
    const std::vector<CMinigameBlock*>& GetMinigames() const { return m_Minigames; }
    void Reserve(int actions, int scenes, int minigames);

    CSceneObject* m_HoverObject = nullptr;
    int m_HoverKind = kHoverNone;
    CScene* m_HoverScene = nullptr;

private:
    std::vector<CActionBlock*> m_Actions;
    std::vector<CSceneBlock*> m_Scenes;
    std::vector<CMinigameBlock*> m_Minigames;
};

class CSceneScript : public ISceneScript, public IBlockHost {
public:
    CSceneScript(CQuestScript* questScript, SceneRecordView record, CScene* scene, void* gameWindow);
    ~CSceneScript() override;

    // ISceneScript
    void OnSceneEvent(bool opened) override;
    bool OnClick(CSceneObject* object, const char* heldItem) override;
    bool OnMouseMove(const kw::core::CPoint& point, const char* heldItem) override;
    bool ClickCheatMarker(const kw::core::CPoint& point) override { return m_Cheats.Click(point); }
    void DrawCheatMarkers(kw::graphics::CRenderer& renderer) override { m_Cheats.Draw(renderer); }
    void SetCheatMarkersVisible(bool visible) override { m_Cheats.SetVisible(visible); }
    const CCheatMarkers& GetCheatMarkers() const { return m_Cheats; }

    void Update();
    void Refresh();
    std::pair<CSceneObject*, int> GetHover() const override { return {m_Active.m_HoverObject, m_Active.m_HoverKind}; }
    CScene* GetHoverScene() const override { return m_Active.m_HoverScene; }

    void ReportActionBlock(CActionBlock* block, bool active) override;
    void ReportSceneBlock(CSceneBlock* block, bool active) override;
    void ReportMinigameBlock(CMinigameBlock* block, bool active) override;
    // An active mini-game block's game now exists: its target gets its marker.
    void ReportMinigameTarget(CMinigameBlock* block) override;
    const CActiveBlocks& GetActiveBlocks() const { return m_Active; }
    void BeginBusy() override;
    void EndBusy() override;
    void CancelBusy() override;

    // The active lists for the game. The collectors look at the first
    // min(capacity, list length) active scene blocks and return how many
    // entries they stored; a target scene the world does not know gives 0.
    CSceneBlock* GetFirstActiveSceneBlock() const;
    int GetActiveSceneBlockCount() const { return int(m_Active.GetScenes().size()); }
    CMinigameBlock* GetFirstActiveMinigameBlock() const override;
    int GetActiveMinigameBlockCount() const override { return int(m_Active.GetMinigames().size()); }
    int CollectTargetScenes(bool closeUps, CScene** out, int capacity) const override;
    int CollectDoorObjects(bool closeUps, CSceneObject** out, int capacity) const override;
    int GetActionBlockCount() const override { return GetKindCount(BlockKind::Action); }
    CActionBlock* GetActionBlock(int i) const override { return Kind<CActionBlock>(BlockKind::Action, i); }
    std::vector<std::string> GetActionItemsOn(const CSceneObject* object) const override {
        std::vector<std::string> items;
        for (int i = 0; i < GetKindCount(BlockKind::Action); ++i)
            if (CActionBlock* b = GetActionBlock(i); b->IsActive() && b->GetObject() == object)
                items.emplace_back(b->GetActiveObject());
        return items;
    }
    int CollectActionObjects(CSceneObject** out, int capacity) const;

    // Hints: an object of this scene (or the door towards one) for the item.
    CSceneObject* FindHintObject(std::string_view item, bool sceneOnly) override;
    CScene* FindHintScene(std::string_view item, int32_t& distance) override;
    bool HasHintObject(std::string_view item) const;
    CSceneObject* FindInSceneTarget(std::string_view item) const;

    void SaveState(CSaveWriter& writer) const;
    bool LoadState(CSaveReader& reader);
    int GetSaveSize() const { return 8 + 4 + 9 * GetBlockCount(); }

    Guid GetGuid() const { return m_Guid; }
    CScene* GetScene() const override { return m_Scene; }
    CQuestScript* GetQuestScript() const { return m_QuestScript; }
    int GetBlockCount() const { return int(m_Blocks.size()); }
    CBlockBase* GetBlock(int i) const { return m_Blocks[size_t(i)].get(); }
    int GetKindStart(BlockKind kind) const { return m_Start[int(kind)]; }
    int GetKindCount(BlockKind kind) const { return m_Count[int(kind)]; }
    template <class T>
    T* Kind(BlockKind kind, int i) const {
        return static_cast<T*>(m_Blocks[size_t(m_Start[int(kind)] + i)].get());
    }

private:
    CScene* m_Scene;
    CQuestScript* m_QuestScript;
    int m_Start[kBlockKindCount] = {};
    int m_Count[kBlockKindCount] = {};
    std::vector<std::unique_ptr<CBlockBase>> m_Blocks;
    // The cheat markers' view of each block, by block index.
    class CBlockCheat : public ICheatBlock {
    public:
        CBlockCheat(CBlockBase* block, int index) : m_Block(block), m_Index(index), m_Name(block->GetRecord().Id()) {}
        int GetBlockIndex() const override { return m_Index; }
        const char* GetBlockName() const override { return m_Name.c_str(); }
        void Run() override { m_Block->Run(); }

    private:
        CBlockBase* m_Block;
        int m_Index;
        std::string m_Name;
    };
    CBlockCheat* Cheat(const CBlockBase* block) const;
    std::vector<std::unique_ptr<CBlockCheat>> m_CheatBlocks;
    std::unordered_map<const CBlockBase*, size_t> m_CheatIndex;
    CCheatMarkers m_Cheats;
    CActiveBlocks m_Active;
    Guid m_Guid;
};

class CQuestScript : public IQuestScript {
public:
    CQuestScript(LevelRecordView level, CQuestWorld* world, void* gameWindow);
    ~CQuestScript() override;

    // IQuestScript
    void Update() override;
    void Refresh() override { Activate(); }
    bool IsBusy() const override { return m_Busy > 0; }
    int GetSaveSize() const override;
    void SaveState(CSaveWriter& writer) const override;
    bool LoadState(CSaveReader& reader) override;

    void Activate();
    void BeginBusy() { ++m_Busy; }
    void EndBusy();
    // Takes back a BeginBusy whose reaction never started, without telling
    // the idle listener.
    void CancelBusy() {
        if (m_Busy > 0) --m_Busy;
    }
    int GetBusyCount() const { return m_Busy; }
    CScene* FindScene(std::string_view name) const;
    // Scene transitions from the scene script to the nearest scene with an
    // in-scene target for the item (2147483647: none reachable).
    int32_t GetSceneDistance(const CSceneScript* from, std::string_view target, std::string_view item);

    CQuestWorld* GetWorld() const { return m_World; }
    int GetSceneScriptCount() const { return int(m_SceneScripts.size()); }
    CSceneScript* GetSceneScript(int i) const { return m_SceneScripts[size_t(i)].get(); }
    CSceneScript* FindSceneScript(std::string_view sceneName) const;
    int GetBlockCount() const { return m_BlockCount; }

private:
    void WireBlocks(const std::vector<CBlockBase*>& all);

    CQuestWorld* m_World;
    std::vector<std::unique_ptr<CSceneScript>> m_SceneScripts;
    int32_t m_BestDistance = 0;
    std::vector<uint8_t> m_Visited;
    std::map<std::string, int, std::less<>> m_ScriptsByName;
    std::unordered_map<const CSceneScript*, int> m_ScriptIndex;
    std::vector<int> m_Frontier, m_Next;
    bool m_Activated = false;
    int m_BlockCount = 0;
    int m_Busy = 0;
};

// The world's factory: the quest script of its level from the held image.
std::unique_ptr<IQuestScript> CreateQuestScriptForWorld(CQuestWorld& world, void* gameWindow);

}  // namespace qe::scripts
