/*
 * Turns a scene record into prototypes and live clones, then runs the live list frame by frame.
 * The front object has index 0, so drawing walks the list backwards while clicks and name lookups
 * walk it forwards. Insertions and removals are queued and take effect at the start of the next
 * Update, which keeps the list steady while objects and scripts run over it; only an object added
 * to an empty scene enters at once. Questions about hints, hovering and action blocks go to the
 * scene script, with a neutral answer when there is none.
 */
#include "quest/Scene.h"

#include "core/Log.h"
#include "quest/SceneScript.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace qe {

namespace {
// The map is made on first use, so a registration that runs during static initialization finds it
// ready. The transparent comparison lets CreateObject search with a string_view.
std::map<std::string, ObjectCreator, std::less<>>& ObjectTypes() {
    static std::map<std::string, ObjectCreator, std::less<>> types;
    return types;
}
WrongItemCallback g_WrongItem = nullptr;
}  // namespace

void RegisterObjectType(const char* ctype, ObjectCreator creator) {
    if (!ctype) return;
    if (creator) ObjectTypes()[ctype] = creator;
    else ObjectTypes().erase(ctype);
}

void SetWrongItemCallback(WrongItemCallback callback) { g_WrongItem = callback; }

bool CompareObjectDepth(const CSceneObject* a, const CSceneObject* b) {
    float d = std::fabs(a->GetDepth() - b->GetDepth());
    // The signed comparison makes a guid with its top bit set negative, so at equal depth it sorts
    // behind the others.
    if (d < 1.1920929e-7f) return int64_t(a->GetGuid()) > int64_t(b->GetGuid());
    return a->GetDepth() > b->GetDepth();
}

CScene::CScene() = default;

CScene::~CScene() {
    m_Live.clear();
    m_Prototypes.clear();
    // Queued objects belong to the scene but sit in no unique_ptr yet, so they are freed by hand.
    // The removal queue only points at objects of the live list and frees nothing.
    for (auto& i : m_Insertions) delete i.object;
}

CScene* CSceneObject::GetScene() const { return static_cast<CScene*>(m_Scene); }

void CScene::Build(const CRecordRef& record, CQuestWorld* world, const IObjectWorld* objects) {
    if (!world) return;
    m_World = world;
    m_Objects = objects;
    m_Name = record.Name(scene::kName);
    m_Guid = record.U64(scene::kGuid);
    m_Flags = record.I32(scene::kFlags);
    m_Size = {record.I32(scene::kSize), record.I32(scene::kSize + 4)};
    m_WorkArea = {record.I32(scene::kWorkArea), record.I32(scene::kWorkArea + 4), record.I32(scene::kWorkArea + 8),
                  record.I32(scene::kWorkArea + 12)};
    int32_t n = std::max(0, record.I32(scene::kObjectCount));
    m_Capacity = 2 * n;
    m_Live.reserve(size_t(m_Capacity));
    m_Prototypes.reserve(size_t(n));
    CRecordRef cursor = record.At(scene::kHeadSize);
    for (int32_t i = 0; i < n; ++i) {
        uint32_t at = cursor.offset;
        CSceneObject* proto = CreateObject(cursor);
        if (!proto) {
            // A cursor that has not moved means an unknown record type, whose length cannot be
            // told, so the rest of the list is out of reach. A cursor that has moved means a
            // custom kind without a creator, and only that record is skipped.
            if (cursor.offset == at) break;
            continue;
        }
        m_Prototypes.emplace_back(proto);
        CSceneObject* live = proto->Clone();
        // Record order becomes depth order: the first object gets -1, the second -2, and the
        // greater value is in front. A skipped record leaves no gap, because the live count is
        // used and not i.
        live->SetDepth(-float(m_Live.size() + 1));
        m_Live.emplace_back(live);
    }
}

namespace {

// The length of the kind-specific part, by which CreateObject finds the next record. An area grows
// with its point count, and a group stores the byte size of its whole contents; negative values
// count as 0.
uint32_t PartSize(const CRecordRef& part, uint16_t type) {
    switch (type) {
    case record::kImage:
    case record::kClip:
        return picturepart::kPartSize;
    case record::kVideo:
        return videopart::kPartSize;
    case record::kArea:
        return areapart::kHeadSize + uint32_t(std::max(0, part.I32(areapart::kPointCount))) * areapart::kPointSize;
    case record::kGroup:
        return uint32_t(std::max(0, part.I32(grouppart::kByteSize)));
    }
    return 0;
}

}  // namespace

CSceneObject* CScene::CreateObject(CRecordRef& cursor) {
    uint16_t type = cursor.U16(object::kRecordType);
    if (type < record::kGroup || type > record::kVideo) return nullptr;  // refused when the image was loaded
    CRecordRef record = cursor;
    CRecordRef part = ObjectPart(cursor);
    // The cursor moves on before the object is made, so a missing creator still leaves it at the
    // next record. For a group it passes all the children too, whatever the group's own loading
    // makes of them.
    cursor = part.At(PartSize(part, type));
    CSceneObject* object = nullptr;
    CFixedString ctype = record.Name(object::kCtype);
    // A custom type name takes precedence over the record type, which then only determines the
    // length of the part.
    if (!ctype.IsEmpty()) {
        auto it = ObjectTypes().find(std::string_view(ctype.c_str()));
        object = it != ObjectTypes().end() ? it->second(this) : nullptr;
        if (!object) {
            kw::core::CLog::Instance().Print("quest", kw::core::kLogWarning,
                                             "scene '%s': object '%s' of type '%s' has no creator", m_Name.c_str(),
                                             record.Name(object::kId).c_str(), ctype.c_str());
            return nullptr;
        }
    } else {
        switch (type) {
        case record::kImage: object = new CImageObject(this); break;
        case record::kClip: object = new CClipObject(this); break;
        case record::kVideo: object = new CVideoObject(this); break;
        case record::kGroup: object = new CGroupObject(this); break;
        default: object = new CAreaObject(this); break;
        }
    }
    // Custom and built-in objects are loaded the same way. A group's LoadRecord calls back into
    // CreateObject for each child. The caller owns the result.
    object->LoadRecord(record);
    return object;
}

int CScene::IndexOf(const CSceneObject* object) const {
    for (size_t i = 0; i < m_Live.size(); ++i)
        if (m_Live[i].get() == object) return int(i);
    return -1;
}

void CScene::SortLive() {
    // The stable sort leaves objects with the same depth and guid in their present order, so they
    // do not swap places from frame to frame.
    std::stable_sort(m_Live.begin(), m_Live.end(), [](const auto& a, const auto& b) {
        return CompareObjectDepth(a.get(), b.get());
    });
}

void CScene::Update() {
    if (!m_Insertions.empty()) {
        // Doubling continues until all queued objects fit: with 3 live objects, capacity 4 and 3
        // insertions, 6 are needed and the capacity becomes 8.
        size_t needed = m_Live.size() + m_Insertions.size();
        // An empty scene starts from capacity 0: grow to at least 1.
        while (size_t(m_Capacity) < needed) m_Capacity = std::max(1, 2 * m_Capacity);
        m_Live.reserve(size_t(m_Capacity));
        for (const Insertion& ins : m_Insertions) {
            // The reference is searched anew for each insertion, since earlier ones shift the
            // indexes. With the reference at 2 the object goes to 2, or to 3 for "after"; without
            // a live reference it goes to the end, behind everything.
            int j = ins.reference ? IndexOf(ins.reference) : -1;
            size_t at = j < 0 ? m_Live.size() : size_t(j) + (ins.after ? 1 : 0);
            m_Live.emplace(m_Live.begin() + std::ptrdiff_t(std::min(at, m_Live.size())), ins.object);
        }
        m_Insertions.clear();
    }
    // Removals follow the insertions, so an object inserted next to one that is about to go still
    // finds its place. Erasing deletes the object. If it was queued twice, the second search only
    // compares addresses and finds nothing.
    for (CSceneObject* gone : m_Removals) {
        int i = IndexOf(gone);
        if (i >= 0) m_Live.erase(m_Live.begin() + i);
    }
    m_Removals.clear();
    // Objects may ask for insertions or removals during this loop; the queues were emptied above,
    // so such requests wait for the next frame.
    for (auto& o : m_Live) o->Update();
    if (m_Sort) SortLive();
}

void CScene::Draw(CRenderer& renderer) {
    // Back to front, so that nearer objects paint over farther ones. The cheat markers follow last
    // and lie on top of them all.
    for (auto it = m_Live.rbegin(); it != m_Live.rend(); ++it)
        if ((*it)->IsVisible()) (*it)->DrawModulated(renderer);
    if (m_Script) m_Script->DrawCheatMarkers(renderer);
}

namespace {
template <class F>
void ForEachVideo(const std::vector<std::unique_ptr<CSceneObject>>& live, F f) {
    // Videos directly in the list and those that are direct children of a group are visited;
    // groups inside groups are not followed.
    for (const auto& o : live) {
        if (o->GetType() == kind::kVideo) f(static_cast<CVideoObject*>(o.get()));
        else if (o->GetType() == kind::kGroup)
            for (const auto& c : static_cast<CGroupObject*>(o.get())->GetChildren())
                if (c->GetType() == kind::kVideo) f(static_cast<CVideoObject*>(c.get()));
    }
}
}  // namespace

void CScene::Show() {
    // The count stops at 2, which is enough to tell no visit, the first visit and a repeated one
    // apart.
    if (m_Visits < 2) ++m_Visits;
    // Videos resume before the script hears of the event, so its handler already finds them
    // running.
    ForEachVideo(m_Live, [](CVideoObject* v) { v->Resume(); });
    if (m_Script) m_Script->OnSceneEvent(true);
}

void CScene::Hide(bool pauseVideos) {
    if (pauseVideos) ForEachVideo(m_Live, [](CVideoObject* v) { v->Pause(); });
    if (m_Script) m_Script->OnSceneEvent(false);
}

bool CScene::Click(const CPoint& point, const char* heldItem) {
    // Without a script the click reaches no object, not even through TakeClick.
    if (!m_Script) return false;
    // The objects under the point are asked from front to back until one consumes the click. An
    // active object may take it itself; otherwise the script is asked, for inactive objects too.
    // If neither reacts, a held item is reported through the wrong-item callback, and the search
    // goes on with the objects behind.
    for (auto& o : m_Live) {
        if (!o->HitTest(point)) continue;
        if (o->IsActive() && o->TakeClick(point)) return true;
        if (m_Script->OnClick(o.get(), heldItem ? heldItem : "")) return true;
        if (heldItem && *heldItem && g_WrongItem)
            for (const std::string& item : m_Script->GetActionItemsOn(o.get())) g_WrongItem(item.c_str());
    }
    return false;
}

bool CScene::OnMouseMove(const CPoint& point, const char* heldItem) {
    return m_Script && m_Script->OnMouseMove(point, heldItem ? heldItem : "");
}

bool CScene::ClickCheatMarker(const CPoint& point) { return m_Script && m_Script->ClickCheatMarker(point); }

void CScene::SetCheatMarkersVisible(bool visible) {
    if (m_Script) m_Script->SetCheatMarkersVisible(visible);
}

CSceneObject* CScene::FindObject(const char* name) const {
    // Of several objects with one name the frontmost is found. An object still waiting in the
    // insertion queue is not found until Update has put it in the list.
    for (const auto& o : m_Live)
        if (o->GetName() == name) return o.get();
    return nullptr;
}

template <class T>
T* CScene::Typed(const char* name, int kind, const char* word, T* placeholder) const {
    CSceneObject* o = FindObject(name);
    // The kind must match exactly before the cast. On a miss the user sees a message and the
    // caller gets the world's placeholder, so a script can go on using the result; it is null only
    // when the scene has no object world or that world has no placeholder.
    if (o && o->GetType() == kind) return static_cast<T*>(o);
    kw::core::ShowMessageBoxF("Error", "Can't find object or object has different type.\nId: '%s'  Type: '%s'  Scene: '%s'.",
                              name ? name : "", word, m_Name.c_str());
    return placeholder;
}

CImageObject* CScene::GetImage(const char* name) const {
    return Typed(name, kind::kImage, "Image", m_Objects ? m_Objects->GetPlaceholderImage() : nullptr);
}
CClipObject* CScene::GetClip(const char* name) const {
    return Typed(name, kind::kClip, "Clip", m_Objects ? m_Objects->GetPlaceholderClip() : nullptr);
}
CVideoObject* CScene::GetVideo(const char* name) const {
    return Typed(name, kind::kVideo, "Video", m_Objects ? m_Objects->GetPlaceholderVideo() : nullptr);
}
CAreaObject* CScene::GetArea(const char* name) const {
    return Typed(name, kind::kArea, "Area", m_Objects ? m_Objects->GetPlaceholderArea() : nullptr);
}
CGroupObject* CScene::GetGroup(const char* name) const {
    return Typed(name, kind::kGroup, "Group", m_Objects ? m_Objects->GetPlaceholderGroup() : nullptr);
}
template <class T>
std::pair<bool, T*> CScene::TryTyped(const char* name, int kind, T* placeholder) const {
    // The same lookup as Typed but without the message, for callers that expect the object may be
    // absent. The flag tells a real object from the placeholder.
    CSceneObject* o = FindObject(name);
    if (o && o->GetType() == kind) return {true, static_cast<T*>(o)};
    return {false, placeholder};
}

std::pair<bool, CImageObject*> CScene::TryGetImage(const char* name) const {
    return TryTyped(name, kind::kImage, m_Objects ? m_Objects->GetPlaceholderImage() : nullptr);
}
std::pair<bool, CClipObject*> CScene::TryGetClip(const char* name) const {
    return TryTyped(name, kind::kClip, m_Objects ? m_Objects->GetPlaceholderClip() : nullptr);
}
std::pair<bool, CVideoObject*> CScene::TryGetVideo(const char* name) const {
    return TryTyped(name, kind::kVideo, m_Objects ? m_Objects->GetPlaceholderVideo() : nullptr);
}
std::pair<bool, CAreaObject*> CScene::TryGetArea(const char* name) const {
    return TryTyped(name, kind::kArea, m_Objects ? m_Objects->GetPlaceholderArea() : nullptr);
}
std::pair<bool, CGroupObject*> CScene::TryGetGroup(const char* name) const {
    return TryTyped(name, kind::kGroup, m_Objects ? m_Objects->GetPlaceholderGroup() : nullptr);
}

// The script's flag means "this scene only": transitions not allowed.
CSceneObject* CScene::FindHintObject(const char* item, bool allowTransitions) const {
    return m_Script ? m_Script->FindHintObject(item ? item : "", !allowTransitions) : nullptr;
}
CScene* CScene::FindHintScene(const char* item, int32_t& distance) const {
    // Cleared first, so the caller reads a defined distance even without a script.
    distance = 0;
    return m_Script ? m_Script->FindHintScene(item ? item : "", distance) : nullptr;
}
int CScene::GetHoverInfo(CSceneObject*& object) const {
    auto [hovered, kind] = m_Script ? m_Script->GetHover() : std::pair<CSceneObject*, int>{nullptr, 0};
    object = hovered;
    return kind;
}
CScene* CScene::GetHoverScene() const { return m_Script ? m_Script->GetHoverScene() : nullptr; }
int CScene::GetActiveMinigameCount() const { return m_Script ? m_Script->GetActiveMinigameBlockCount() : 0; }
scripts::CMinigameBlock* CScene::GetFirstActiveMinigame() const {
    return m_Script ? m_Script->GetFirstActiveMinigameBlock() : nullptr;
}
int CScene::GetTargetScenes(bool closeUps, CScene** out, int capacity) const {
    return m_Script ? m_Script->CollectTargetScenes(closeUps, out, capacity) : 0;
}
int CScene::GetDoorObjects(bool closeUps, CSceneObject** out, int capacity) const {
    return m_Script ? m_Script->CollectDoorObjects(closeUps, out, capacity) : 0;
}
int CScene::GetActionBlockCount() const { return m_Script ? m_Script->GetActionBlockCount() : 0; }
scripts::CActionBlock* CScene::GetActionBlock(int index) const {
    return m_Script ? m_Script->GetActionBlock(index) : nullptr;
}

void CScene::AddObject(CSceneObject* object) {
    // Null and objects already live are ignored. The depth is left as it is, so a later sort may
    // move the object away from the front.
    if (!object || IndexOf(object) >= 0) return;
    if (m_Live.empty()) {
        m_Capacity = std::max(1, m_Capacity);
        m_Live.emplace_back(object);
        return;
    }
    // Each addition refers to the present front object. Adding A and then B within one frame in
    // front of X therefore gives A, B, X.
    InsertObjectBefore(object, m_Live[0].get());
}

void CScene::RemoveObject(CSceneObject* object) {
    // An object that only waits for insertion is deleted at once, together with its queue entry. A
    // live one is merely queued, so its pointer stays valid until the next Update. Objects the
    // scene does not know are ignored.
    if (IndexOf(object) < 0) {
        for (auto it = m_Insertions.begin(); it != m_Insertions.end(); ++it)
            if (it->object == object) {
                delete it->object;
                m_Insertions.erase(it);
                return;
            }
        return;
    }
    m_Removals.push_back(object);
}

void CScene::InsertObjectBefore(CSceneObject* object, CSceneObject* reference) {
    if (object) m_Insertions.push_back({object, reference, false});
}

void CScene::InsertObjectAfter(CSceneObject* object, CSceneObject* reference) {
    // The scene owns the object from here on. Two insertions after the same X end up reversed: A
    // and then B gives X, B, A, because each goes directly behind X.
    if (object) m_Insertions.push_back({object, reference, true});
}

CSceneObject* CScene::ClonePrototype(const char* name) const {
    // The clone starts from what the record gave the prototype, whatever has happened to the live
    // object since. It belongs to the caller, who normally hands it to AddObject or an insertion.
    for (const auto& p : m_Prototypes)
        if (p->GetName() == name) return p->Clone();
    return nullptr;
}

void CScene::SaveState(CSaveWriter& writer) {
    writer.WriteInt(int32_t(m_Live.size()));
    writer.WriteInt(m_Visits);
    // LoadState sorts by the stored depths before it reads the objects' own data, so that data has
    // to be written in depth order. This sort is also why saving is not const.
    if (m_Sort) SortLive();
    for (const auto& o : m_Live) {
        writer.WriteInt64(int64_t(o->GetGuid()));
        writer.WriteFloatBits(o->GetDepth());
    }
    for (const auto& o : m_Live) o->Save(writer);
}

bool CScene::LoadState(CSaveReader& reader) {
    int32_t count = reader.ReadInt();
    int32_t visits = reader.ReadInt();
    if (!reader.Ok()) return false;
    m_Visits = visits;
    // The stream has no tags, so a different object count would make every following value land in
    // the wrong place. The visit count has already been taken over at this point.
    if (count != int32_t(m_Live.size())) return false;
    // Depths are matched by guid, since the live list may be in another order than when it was
    // saved. A guid without an entry gets depth 0, which is in front of the negative depths Build
    // assigns.
    std::unordered_map<Guid, float> depths;
    for (int32_t i = 0; i < count; ++i) {
        Guid guid = Guid(reader.ReadInt64());
        float depth = reader.ReadFloat();
        if (!reader.Ok()) return false;
        depths[guid] = depth;
    }
    for (auto& o : m_Live) {
        auto it = depths.find(o->GetGuid());
        o->SetDepth(it == depths.end() ? 0.0f : it->second);
    }
    // Brings the list into the saved order, whatever the sort flag says; the objects' data follows
    // in that order.
    SortLive();
    // LoadBase compares each stored guid with the object's own, so a differing order is noticed
    // here. After a failure the objects already read keep their loaded state.
    for (auto& o : m_Live)
        if (!o->Load(reader)) return false;
    return true;
}

int CScene::GetSaveSize() const {
    // 8 bytes hold the object count and visits, and each object adds 12 for guid and depth besides
    // its own data. Two objects of 12 bytes each need 8 + 2 * 24 = 56. This must follow any change
    // to SaveState, because the writer's block is sized beforehand.
    int size = 8;
    for (const auto& o : m_Live) size += 12 + o->GetSaveSize();
    return size;
}

}  // namespace qe
