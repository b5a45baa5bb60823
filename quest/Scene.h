#pragma once
// A scene: one painted location of a level. It owns a prototype object per
// object record and a live clone of each, kept in depth order (index 0 in
// front); it draws, updates and hit-tests the live objects, passes clicks
// to its scene script, and saves its part of the level state.

#include "core/FixedString.h"
#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/QuestImage.h"
#include "quest/SceneObject.h"

#include <memory>
#include <utility>
#include <vector>

namespace qe {

class CQuestWorld;
class ISceneScript;
namespace scripts {
class CActionBlock;
class CMinigameBlock;
}  // namespace scripts

// Custom object kinds by a record's "ctype": the creator makes the object
// for the scene, which then loads it from the record. A null creator takes
// the name out.
using ObjectCreator = CSceneObject* (*)(CScene* scene);
void RegisterObjectType(const char* ctype, ObjectCreator creator);

// Called with the active object of every active action block on an object
// that a held item was used on without reaction; none at start.
using WrongItemCallback = void (*)(const char* item);
void SetWrongItemCallback(WrongItemCallback callback);

// a comes before b: the greater depth, or for depths within the float
// epsilon the greater guid as a signed number.
bool CompareObjectDepth(const CSceneObject* a, const CSceneObject* b);

class CScene : public ISceneHost {
public:
    enum Flag : int32_t { kMain = 1, kCloseUp = 2, kNoFrame = 4 };

    CScene();
    ~CScene() override;
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    void Build(const CRecordRef& record, CQuestWorld* world, const IObjectWorld* objects);
    // The object of the record at the cursor, which moves past the record.
    // Null for a custom kind ("ctype") without a creator, and null with
    // the cursor unchanged for a record type outside 1 to 5.
    CSceneObject* CreateObject(CRecordRef& cursor) override;

    void Update();
    void Draw(CRenderer& renderer);
    void Show();
    void Hide(bool pauseVideos);
    bool Click(const CPoint& point, const char* heldItem);
    bool OnMouseMove(const CPoint& point, const char* heldItem);
    bool ClickCheatMarker(const CPoint& point);
    void SetCheatMarkersVisible(bool visible);

    CSceneObject* FindObject(const char* name) const;
    CImageObject* GetImage(const char* name) const;
    CClipObject* GetClip(const char* name) const;
    CVideoObject* GetVideo(const char* name) const;
    CAreaObject* GetArea(const char* name) const;
    CGroupObject* GetGroup(const char* name) const;
    std::pair<bool, CImageObject*> TryGetImage(const char* name) const;
    std::pair<bool, CClipObject*> TryGetClip(const char* name) const;
    std::pair<bool, CVideoObject*> TryGetVideo(const char* name) const;
    std::pair<bool, CAreaObject*> TryGetArea(const char* name) const;
    std::pair<bool, CGroupObject*> TryGetGroup(const char* name) const;

    // The scene script's answers; none, 0 or false without a script.
    CSceneObject* FindHintObject(const char* item, bool allowTransitions) const;
    CScene* FindHintScene(const char* item, int32_t& distance) const;
    // The hover kind (0 to 5) and the hovered object.
    int GetHoverInfo(CSceneObject*& object) const;
    CScene* GetHoverScene() const;
    int GetActiveMinigameCount() const;
    scripts::CMinigameBlock* GetFirstActiveMinigame() const;
    // Targets and objects of the active scene blocks whose target is (or
    // is not) a close-up, up to capacity; the number stored.
    int GetTargetScenes(bool closeUps, CScene** out, int capacity) const;
    int GetDoorObjects(bool closeUps, CSceneObject** out, int capacity) const;
    int GetActionBlockCount() const;
    scripts::CActionBlock* GetActionBlock(int index) const;

    const CFixedString& GetName() const override { return m_Name; }
    Guid GetGuid() const { return m_Guid; }
    CPoint GetSize() const { return m_Size; }
    const kw::core::CRect& GetWorkArea() const { return m_WorkArea; }
    bool HasFlag(int32_t mask) const { return (m_Flags & mask) != 0; }
    int32_t GetFlags() const { return m_Flags; }
    int GetVisits() const { return m_Visits; }
    CQuestWorld* GetWorld() const { return m_World; }
    const IObjectWorld* GetObjectWorld() const override { return m_Objects; }
    ISceneScript* GetScript() const { return m_Script; }
    void SetScript(ISceneScript* script) { m_Script = script; }
    void SetSortFlag(bool sort) { m_Sort = sort; }

    int GetObjectCount() const { return int(m_Live.size()); }
    CSceneObject* GetObject(int index) const { return m_Live[size_t(index)].get(); }
    int GetCapacity() const { return m_Capacity; }

    // The scene takes the object.
    void AddObject(CSceneObject* object);
    void RemoveObject(CSceneObject* object);
    void InsertObjectBefore(CSceneObject* object, CSceneObject* reference);
    void InsertObjectAfter(CSceneObject* object, CSceneObject* reference);
    CSceneObject* ClonePrototype(const char* name) const;

    void SaveState(CSaveWriter& writer);
    bool LoadState(CSaveReader& reader);
    int GetSaveSize() const;

private:
    struct Insertion {
        CSceneObject* object;
        CSceneObject* reference;
        bool after;
    };
    int IndexOf(const CSceneObject* object) const;
    void SortLive();
    template <class T>
    T* Typed(const char* name, int kind, const char* word, T* placeholder) const;
    template <class T>
    std::pair<bool, T*> TryTyped(const char* name, int kind, T* placeholder) const;

    CFixedString m_Name;
    Guid m_Guid = 0;
    CPoint m_Size;
    kw::core::CRect m_WorkArea;
    int32_t m_Flags = 0;
    std::vector<std::unique_ptr<CSceneObject>> m_Live;
    int32_t m_Capacity = 0;
    std::vector<std::unique_ptr<CSceneObject>> m_Prototypes;
    int32_t m_Visits = 0;
    ISceneScript* m_Script = nullptr;
    CQuestWorld* m_World = nullptr;
    const IObjectWorld* m_Objects = nullptr;
    bool m_Sort = false;
    std::vector<Insertion> m_Insertions;
    std::vector<CSceneObject*> m_Removals;
};

}  // namespace qe
