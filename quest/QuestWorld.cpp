/*
 * Builds a level's scenes, its script and a few objects on the main scene from a record, finds
 * scenes and objects, and writes or reads the combined save. Build makes the scenes before the
 * script, because the script looks its scenes up by guid. An empty script fills m_Script until
 * then, so the save methods need no null test. When the script falls idle, the listener is told to
 * save.
 */
#include "quest/QuestWorld.h"

#include "quest/QuestRecords.h"
#include "quest/SavableState.h"

#include <cstring>

namespace qe {

namespace {
QuestScriptFactory g_ScriptFactory = nullptr;
}

// Takes effect at the next Build; without a factory, or when it returns null, the world gets an
// empty script.
void SetQuestScriptFactory(QuestScriptFactory factory) { g_ScriptFactory = factory; }

CQuestWorld::CQuestWorld(CSavableState* listener)
    : m_Script(std::make_unique<CEmptyQuestScript>()), m_Listener(listener) {
    m_TimeGroup = kw::core::CTimeManager::Instance().CreateGroup("");
}

CQuestWorld::~CQuestWorld() {
    // The script goes before the scenes because a scene script's destructor still reads its scene
    // to detach itself.
    m_Script.reset();
    m_Scenes.reset();
    m_PlaceImage.reset();
    m_PlaceClip.reset();
    m_PlaceVideo.reset();
    m_PlaceArea.reset();
    m_PlaceGroup.reset();
    kw::core::CTimeManager::Instance().DestroyGroup(m_TimeGroup);
}

void CQuestWorld::Build(const CRecordRef& level, void* gameWindow, CSavableState* listener) {
    m_Name = level.Name(level::kName);
    m_SceneCount = std::max(0, level.I32(level::kSceneCount));
    m_Scenes = std::make_unique<CScene[]>(size_t(m_SceneCount));
    // 4 bytes for the count and 8 for each guid, as SaveState writes them: 3 scenes start at 28,
    // and the scene and script sizes are added below.
    m_SaveSize = 4 + 8 * m_SceneCount;
    CRecordRef at = level.At(level::kHeadSize);
    for (int i = 0; i < m_SceneCount; ++i) {
        m_Scenes[size_t(i)].Build(at, this, this);
        m_SaveSize += m_Scenes[size_t(i)].GetSaveSize();
        // Scene records carry their own byte size, which leads to the next one.
        at = at.At(uint32_t(at.I32(scene::kByteSize)));
    }
    std::unique_ptr<IQuestScript> script = g_ScriptFactory ? g_ScriptFactory(*this, gameWindow) : nullptr;
    m_Script = script ? std::move(script) : std::make_unique<CEmptyQuestScript>();
    m_SaveSize += m_Script->GetSaveSize();
    m_Listener = listener;
    if (CScene* main = GetMainScene()) {
        m_PlaceImage = std::make_unique<CImageObject>(main);
        m_PlaceClip = std::make_unique<CClipObject>(main);
        m_PlaceVideo = std::make_unique<CVideoObject>(main);
        m_PlaceArea = std::make_unique<CAreaObject>(main);
        m_PlaceGroup = std::make_unique<CGroupObject>(main);
    }
}

CScene* CQuestWorld::FindScene(const char* name) const {
    for (int i = 0; i < m_SceneCount; ++i)
        if (m_Scenes[size_t(i)].GetName() == name) return &m_Scenes[size_t(i)];
    return nullptr;
}

CScene* CQuestWorld::FindSceneByGuid(Guid guid) const {
    for (int i = 0; i < m_SceneCount; ++i)
        if (m_Scenes[size_t(i)].GetGuid() == guid) return &m_Scenes[size_t(i)];
    return nullptr;
}

// "hall/door" is split at the first slash into scene "hall" and object "door"; a path without a
// slash gives null.
CSceneObject* CQuestWorld::FindObject(const char* path) const {
    if (!path) return nullptr;
    const char* slash = std::strchr(path, '/');
    if (!slash) return nullptr;
    CFixedString sceneName(path, int(slash - path));
    CScene* scene = FindScene(sceneName.c_str());
    return scene ? scene->FindObject(slash + 1) : nullptr;
}

CScene* CQuestWorld::GetMainScene() const {
    for (int i = 0; i < m_SceneCount; ++i)
        if (m_Scenes[size_t(i)].HasFlag(CScene::kMain)) return &m_Scenes[size_t(i)];
    return nullptr;
}

// CQuestScript::EndBusy calls this at zero, so no counted reaction is running when the save
// starts.
void CQuestWorld::NotifyScriptIdle() {
    if (m_Listener) m_Listener->SaveState();
}

void CQuestWorld::SetPaused(bool paused) {
    if (m_TimeGroup) m_TimeGroup->SetPaused(paused);
}

bool CQuestWorld::IsPaused() const { return m_TimeGroup && m_TimeGroup->IsPaused(); }

void CQuestWorld::SetCheatMarkersVisible(bool visible) {
    for (int i = 0; i < m_SceneCount; ++i) m_Scenes[size_t(i)].SetCheatMarkersVisible(visible);
}

void CQuestWorld::SaveState(CSaveWriter& writer) const {
    writer.WriteInt(m_SceneCount);
    for (int i = 0; i < m_SceneCount; ++i) {
        writer.WriteInt64(int64_t(m_Scenes[size_t(i)].GetGuid()));
        m_Scenes[size_t(i)].SaveState(writer);
    }
    m_Script->SaveState(writer);
}

// Follows the order of SaveState; false can leave earlier scenes already loaded. The last Ok()
// catches a read that failed inside the script.
bool CQuestWorld::LoadState(const void* block, int32_t size) {
    CSaveReader reader(block, size);
    if (reader.ReadInt() != m_SceneCount || !reader.Ok()) return false;
    for (int i = 0; i < m_SceneCount; ++i) {
        Guid guid = Guid(reader.ReadInt64());
        if (!reader.Ok() || guid != m_Scenes[size_t(i)].GetGuid()) return false;
        if (!m_Scenes[size_t(i)].LoadState(reader)) return false;
    }
    return m_Script->LoadState(reader) && reader.Ok();
}

}  // namespace qe
