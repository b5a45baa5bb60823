#pragma once
// What a scene and a level ask of their scripts. The script layer fills
// these in; a level without script data gets the empty quest script.

#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"

namespace qe {

class CSceneObject;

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
