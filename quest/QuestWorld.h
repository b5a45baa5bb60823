#pragma once
// The run-time state of one level: its scenes, its quest script, the
// placeholder objects failed typed lookups return, and the level state
// record of the saved game.

#include "core/FixedString.h"
#include "core/TimeManager.h"
#include "quest/QuestImage.h"
#include "quest/Scene.h"
#include "quest/SceneScript.h"

#include <memory>

namespace qe {

class CSavableState;
class CQuestWorld;

// Makes the quest script of a world (the script data's part); null, or no
// factory set, gives the empty quest script.
using QuestScriptFactory = std::unique_ptr<IQuestScript> (*)(CQuestWorld& world, void* gameWindow);
void SetQuestScriptFactory(QuestScriptFactory factory);

class CQuestWorld : public IObjectWorld {
public:
    explicit CQuestWorld(CSavableState* listener);
    ~CQuestWorld() override;
    CQuestWorld(const CQuestWorld&) = delete;
    CQuestWorld& operator=(const CQuestWorld&) = delete;

    void Build(const CRecordRef& level, void* gameWindow, CSavableState* listener);

    const CFixedString& GetName() const { return m_Name; }
    int GetSceneCount() const { return m_SceneCount; }
    CScene* GetScene(int index) const { return index >= 0 && index < m_SceneCount ? &m_Scenes[size_t(index)] : nullptr; }
    CScene* FindScene(const char* name) const;
    CScene* FindSceneByGuid(Guid guid) const;
    // "scene/object": the scene before the first '/', the object after it.
    CSceneObject* FindObject(const char* path) const;
    CScene* GetMainScene() const;

    void UpdateScript() { m_Script->Update(); }
    void RefreshScript() { m_Script->Refresh(); }
    bool IsScriptBusy() const { return m_Script->IsBusy(); }
    void NotifyScriptIdle();
    IQuestScript& GetScript() const { return *m_Script; }

    void SetPaused(bool paused);
    bool IsPaused() const;
    kw::core::CTimeGroup* GetTimeGroup() const override { return m_TimeGroup; }
    void SetCheatMarkersVisible(bool visible);

    CImageObject* GetPlaceholderImage() const override { return m_PlaceImage.get(); }
    CClipObject* GetPlaceholderClip() const override { return m_PlaceClip.get(); }
    CVideoObject* GetPlaceholderVideo() const override { return m_PlaceVideo.get(); }
    CAreaObject* GetPlaceholderArea() const override { return m_PlaceArea.get(); }
    CGroupObject* GetPlaceholderGroup() const override { return m_PlaceGroup.get(); }

    void SaveState(CSaveWriter& writer) const;
    bool LoadState(const void* block, int32_t size);
    int GetSaveSize() const { return m_SaveSize; }

private:
    std::unique_ptr<IQuestScript> m_Script;
    std::unique_ptr<CScene[]> m_Scenes;
    int m_SceneCount = 0;
    CFixedString m_Name;
    CSavableState* m_Listener;
    int m_SaveSize = 0;
    std::unique_ptr<CImageObject> m_PlaceImage;
    std::unique_ptr<CClipObject> m_PlaceClip;
    std::unique_ptr<CVideoObject> m_PlaceVideo;
    std::unique_ptr<CAreaObject> m_PlaceArea;
    std::unique_ptr<CGroupObject> m_PlaceGroup;
    kw::core::CTimeGroup* m_TimeGroup = nullptr;
};

}  // namespace qe
