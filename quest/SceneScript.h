#pragma once
// What a scene and a level ask of their scripts. The script layer fills
// these in; a level without script data gets the empty quest script.

#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qe {

class CScene;
class CSceneObject;
namespace scripts {
class CActionBlock;
class CMinigameBlock;
}  // namespace scripts

class ISceneScript {
public:
    virtual ~ISceneScript() = default;
    // true when the scene is shown, false when it is hidden.
    virtual void OnSceneEvent(bool open) = 0;
    // Whether a block reacted to a click on the object with the held item.
    virtual bool OnClick(CSceneObject* object, const char* heldItem) = 0;
    virtual bool OnMouseMove(const kw::core::CPoint& point, const char* heldItem) = 0;
    virtual bool ClickCheatMarker(const kw::core::CPoint& point) = 0;
    virtual void DrawCheatMarkers(kw::graphics::CRenderer& renderer) = 0;
    virtual void SetCheatMarkersVisible(bool visible) = 0;

    // Queries the scene forwards; a script without the answer gives none.
    virtual CSceneObject* FindHintObject(std::string_view item, bool sceneOnly) { return nullptr; }
    virtual CScene* FindHintScene(std::string_view item, int32_t& distance) { return nullptr; }
    virtual std::pair<CSceneObject*, int> GetHover() const { return {nullptr, 0}; }
    virtual CScene* GetHoverScene() const { return nullptr; }
    virtual int GetActiveMinigameBlockCount() const { return 0; }
    virtual scripts::CMinigameBlock* GetFirstActiveMinigameBlock() const { return nullptr; }
    virtual int CollectTargetScenes(bool closeUps, CScene** out, int capacity) const { return 0; }
    virtual int CollectDoorObjects(bool closeUps, CSceneObject** out, int capacity) const { return 0; }
    // The active objects of the active action blocks on the object.
    virtual std::vector<std::string> GetActionItemsOn(const CSceneObject* object) const { return {}; }
    // Every action block of the script, active or not.
    virtual int GetActionBlockCount() const { return 0; }
    virtual scripts::CActionBlock* GetActionBlock(int index) const { return nullptr; }
};

class IQuestScript {
public:
    virtual ~IQuestScript() = default;
    virtual void Update() = 0;
    virtual void Refresh() = 0;
    virtual bool IsBusy() const = 0;
    virtual int GetSaveSize() const = 0;
    virtual void SaveState(CSaveWriter& writer) const = 0;
    virtual bool LoadState(CSaveReader& reader) = 0;
};

// The quest script of a level without script: never busy, no scene
// scripts; its state is the scene-script count 0.
class CEmptyQuestScript : public IQuestScript {
public:
    void Update() override {}
    void Refresh() override {}
    bool IsBusy() const override { return false; }
    int GetSaveSize() const override { return 4; }
    void SaveState(CSaveWriter& writer) const override { writer.WriteInt(0); }
    bool LoadState(CSaveReader& reader) override { return reader.ReadInt() == 0 && reader.Ok(); }
};

}  // namespace qe
