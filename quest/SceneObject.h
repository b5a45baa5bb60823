#pragma once
// Scene objects: pictures, clips, videos, clickable areas and groups, built
// from the object records of the quest data image. A scene keeps one
// prototype per record and draws, updates and hit-tests a live clone.
// The classes are qe::CImageObject and qe::CClipObject; the clip layers of
// the animation library have their own kw::misc::anim classes of the same
// names, so code that sees both spells out the namespace.

#include "anim/clips/Clip.h"
#include "anim/video/Video.h"
#include "core/FixedString.h"
#include "core/Geometry.h"
#include "graphics/DrawableImage.h"
#include "graphics/Renderer.h"
#include "quest/QuestImage.h"
#include "quest/QuestRecords.h"
#include "quest/SaveStream.h"

#include <memory>
#include <utility>
#include <vector>

namespace kw::core {
class CTimeGroup;
}

namespace qe {

using kw::core::CPoint;
using kw::graphics::CRenderer;

class CScene;
class CSceneObject;
class CImageObject;
class CClipObject;
class CVideoObject;
class CAreaObject;
class CGroupObject;

// What objects ask of the level's world: its clock and the placeholders
// failed typed lookups return.
class IObjectWorld {
public:
    virtual ~IObjectWorld() = default;
    virtual kw::core::CTimeGroup* GetTimeGroup() const = 0;
    virtual CImageObject* GetPlaceholderImage() const = 0;
    virtual CClipObject* GetPlaceholderClip() const = 0;
    virtual CVideoObject* GetPlaceholderVideo() const = 0;
    virtual CAreaObject* GetPlaceholderArea() const = 0;
    virtual CGroupObject* GetPlaceholderGroup() const = 0;
};

// What an object asks of its scene.
class ISceneHost {
public:
    virtual ~ISceneHost() = default;
    virtual const CFixedString& GetName() const = 0;
    // The object of the record at the cursor (a group's children).
    virtual CSceneObject* CreateObject(CRecordRef& cursor) = 0;
    // Null before the scene is built.
    virtual const IObjectWorld* GetObjectWorld() const = 0;
};

// Angles within this of 0 are drawn and hit-tested as unrotated.
inline constexpr float kAngleTolerance = 0.008726389f;

class CSceneObject {
public:
    enum Flag : uint16_t { kInactive = 0x1, kHidden = 0x2, kFound = 0x4 };

    explicit CSceneObject(ISceneHost* scene) : m_Scene(scene) {}
    virtual ~CSceneObject() = default;

    virtual void Update() = 0;
    virtual bool HitTest(const CPoint& point) = 0;
    virtual int GetType() const = 0;
    virtual CSceneObject* Clone() const = 0;
    virtual void SetPos(float x, float y) = 0;
    virtual CVector2 GetPos() const = 0;
    virtual CVector2 GetSize() const = 0;
    virtual void SetSize(float width, float height) = 0;
    virtual float GetAngle() const = 0;
    virtual void SetAngle(float radians) = 0;
    virtual void Save(CSaveWriter& writer) const;
    virtual bool Load(CSaveReader& reader);
    virtual bool TakeClick(const CPoint&) { return false; }
    virtual void Draw(CRenderer& renderer) = 0;

    // Fills the object from its record (the record stays where it is).
    virtual void LoadRecord(const CRecordRef& record);
    // Bytes of Save: 12, a group 16 plus its children's.
    virtual int GetSaveSize() const { return 12; }

    const CFixedString& GetName() const { return m_Name; }
    CFixedString GetFullName() const;
    // Null when the record has no hint; "" without a record.
    const char* GetHint() const;
    Guid GetGuid() const { return m_Guid; }
    const CRecordRef& GetRecord() const { return m_Record; }
    // The scene this object belongs to (defined with the scene).
    CScene* GetScene() const;
    ISceneHost* GetSceneHost() const { return m_Scene; }

    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }
    void AddFlags(uint16_t mask) { m_Flags = uint16_t(m_Flags | mask); }
    void RemoveFlags(uint16_t mask) { m_Flags = uint16_t(m_Flags & ~mask); }
    void ToggleFlags(uint16_t mask) { m_Flags = uint16_t(m_Flags ^ mask); }
    bool HasFlags(uint16_t mask) const { return (m_Flags & mask) != 0; }
    bool IsVisible() const { return !HasFlags(kHidden | kFound); }
    bool IsActive() const { return !HasFlags(kInactive | kHidden | kFound); }

    void SetFadeState(float alpha) { m_Fade = alpha; }
    float GetAlpha() const { return m_Fade; }
    // Draw with the current colour's alpha times the fade alpha.
    void DrawModulated(CRenderer& renderer);

protected:
    CSceneObject(const CSceneObject&) = default;
    // The base record with extra bits in the flags word.
    void SaveBase(CSaveWriter& writer, int32_t extra) const;
    // Reads the base record; false for another guid or a failed read.
    bool LoadBase(CSaveReader& reader, int32_t& word) const;

    ISceneHost* m_Scene;
    CRecordRef m_Record;
    CFixedString m_Name;
    Guid m_Guid = 0;
    uint16_t m_Flags = 0;
    float m_Fade = -1.0f;
    float m_Depth = 0.0f;
};

// The pixel of an image's frame at (x, y): the alpha masks when loaded,
// else the image's pixel copy (made once, on the first test that needs it).
bool ImagePixelOpaque(kw::graphics::CDrawableImage* image, int x, int y, int frame);

class CImageObject : public CSceneObject {
public:
    using CSceneObject::CSceneObject;
    void Update() override;
    bool HitTest(const CPoint& point) override;
    int GetType() const override { return kind::kImage; }
    CSceneObject* Clone() const override { return new CImageObject(*this); }
    void SetPos(float x, float y) override { m_Position = {x, y}; }
    CVector2 GetPos() const override { return m_Position; }
    CVector2 GetSize() const override { return m_Size; }
    void SetSize(float w, float h) override { m_Size = {w, h}; }
    float GetAngle() const override { return m_Angle; }
    void SetAngle(float a) override { m_Angle = a; }
    void Draw(CRenderer& renderer) override;
    void LoadRecord(const CRecordRef& record) override;

    kw::graphics::CDrawableImage* GetImage() const { return m_Image; }
    void SetImage(kw::graphics::CDrawableImage* image) { m_Image = image; }
    void SetColor(const CColor& c) { m_Color = c; }
    const CColor& GetColor() const { return m_Color; }
    int32_t GetAnimationLength() const;
    void RestartAnimation() { m_AnimTime = 0; }
    int CurrentFrame() const;
    void SetRate(float rate) { m_Rate = rate; }
    float GetRate() const { return m_Rate; }
    void SetStopped(bool stopped) { m_Stopped = stopped; }
    bool IsStopped() const { return m_Stopped; }
    // The image of that name from the texture manager; none for "".
    void ReplaceImage(const char* name);
    // The animation time becomes the frame's start time (16 bits).
    void JumpToFrame(int frame);
    int32_t GetAnimationTime() const { return m_AnimTime; }

private:
    kw::graphics::CDrawableImage* m_Image = nullptr;
    CVector2 m_Position, m_Size;
    float m_Angle = 0.0f;
    CColor m_Color;
    uint8_t m_Flips = 0;
    int32_t m_AnimTime = 0;
    float m_Rate = 1.0f;
    bool m_Stopped = false;
};

class CClipObject : public CSceneObject {
public:
    enum ClipFlag : uint8_t { kUseAlpha = 1, kPlaying = 2, kPrepared = 4 };
    using CSceneObject::CSceneObject;
    void Update() override;
    bool HitTest(const CPoint& point) override;
    int GetType() const override { return kind::kClip; }
    CSceneObject* Clone() const override { return new CClipObject(*this); }
    void SetPos(float x, float y) override { m_Clip.SetPosition({x, y}); }
    CVector2 GetPos() const override { return m_Clip.GetPosition(); }
    CVector2 GetSize() const override { return m_Clip.GetDrawnSize(); }
    void SetSize(float w, float h) override { m_Clip.SetSize({w, h}); }
    float GetAngle() const override { return m_Clip.GetAngle(); }
    void SetAngle(float a) override { m_Clip.SetAngle(a); }
    void Save(CSaveWriter& writer) const override;
    bool Load(CSaveReader& reader) override;
    void Draw(CRenderer& renderer) override;
    void LoadRecord(const CRecordRef& record) override;

    kw::misc::anim::CClip& GetClip() { return m_Clip; }
    void SetColor(const CColor& c) { m_Clip.SetColor(c); }
    const CColor& GetColor() const { return m_Clip.GetColor(); }
    bool IsPlaying() const { return m_ClipFlags & kPlaying; }
    void Play();
    void Stop();
    void SeekTo(int32_t ms) { m_Clip.SeekTo(ms); }
    // Tells the clip only when the value changes.
    void SetMuted(bool muted);
    bool IsMuted() const { return m_Muted; }
    int32_t GetLongestOnceDuration() const;

private:
    void Prepare();

    kw::misc::anim::CClip m_Clip;
    bool m_Muted = false;
    uint8_t m_ClipFlags = 0;
};

class CVideoObject : public CSceneObject {
public:
    enum VideoFlag : uint16_t { kHasAlpha = 1, kPlaying = 2, kFlipH = 4, kFlipV = 8 };
    using CSceneObject::CSceneObject;
    CVideoObject(const CVideoObject& other);
    void Update() override;
    bool HitTest(const CPoint& point) override;
    int GetType() const override { return kind::kVideo; }
    CSceneObject* Clone() const override { return new CVideoObject(*this); }
    void SetPos(float x, float y) override { m_Position = {x, y}; }
    CVector2 GetPos() const override { return m_Position; }
    CVector2 GetSize() const override { return m_Size; }
    void SetSize(float w, float h) override { m_Size = {w, h}; }
    float GetAngle() const override { return m_Angle; }
    void SetAngle(float a) override { m_Angle = a; }
    void Save(CSaveWriter& writer) const override;
    bool Load(CSaveReader& reader) override;
    void Draw(CRenderer& renderer) override;
    void LoadRecord(const CRecordRef& record) override;

    kw::graphics::CVideo* GetVideo() const { return m_Video.get(); }
    void SetColor(const CColor& c) { m_Color = c; }
    const CColor& GetColor() const { return m_Color; }
    bool IsOpen() const { return m_Video != nullptr; }
    // The open video's position in milliseconds, 0 without a video.
    uint32_t GetPosition() const { return m_Video ? m_Video->GetPosition() : 0; }
    bool IsLooping() const;
    bool IsPlaying() const { return m_VideoFlags & kPlaying; }
    void Play();
    void Stop();
    void Resume();
    void Pause();
    uint32_t GetDuration() const { return m_Video ? m_Video->GetDuration() : 0; }

private:
    void Start();
    void Close() { m_Video.reset(); }

    std::unique_ptr<kw::graphics::CVideo> m_Video;
    uint16_t m_VideoFlags = 0;
    CRecordRef m_Part;
    CVector2 m_Position, m_Size;
    float m_Angle = 0.0f;
    CColor m_Color;
};

class CAreaObject : public CSceneObject {
public:
    using CSceneObject::CSceneObject;
    void Update() override {}
    bool HitTest(const CPoint& point) override;
    int GetType() const override { return kind::kArea; }
    CSceneObject* Clone() const override { return new CAreaObject(*this); }
    void SetPos(float, float) override {}
    CVector2 GetPos() const override;
    CVector2 GetSize() const override;
    void SetSize(float, float) override {}
    float GetAngle() const override { return 0.0f; }
    void SetAngle(float) override {}
    void Draw(CRenderer&) override {}
    void LoadRecord(const CRecordRef& record) override;

    const std::vector<CVector2>& GetPoints() const { return m_Points; }
    void SetPoints(std::vector<CVector2> points) { m_Points = std::move(points); }

private:
    std::vector<CVector2> m_Points;
};

class CGroupObject : public CSceneObject {
public:
    using CSceneObject::CSceneObject;
    CGroupObject(const CGroupObject& other);
    void Update() override;
    bool HitTest(const CPoint& point) override;
    int GetType() const override { return kind::kGroup; }
    CSceneObject* Clone() const override { return new CGroupObject(*this); }
    void SetPos(float x, float y) override;
    CVector2 GetPos() const override;
    CVector2 GetSize() const override;
    void SetSize(float w, float h) override;
    float GetAngle() const override;
    void SetAngle(float a) override;
    void Save(CSaveWriter& writer) const override;
    bool Load(CSaveReader& reader) override;
    void Draw(CRenderer& renderer) override;
    void LoadRecord(const CRecordRef& record) override;
    int GetSaveSize() const override;

    CSceneObject* FindChild(const char* name) const;
    CSceneObject* GetFirstVisibleChild() const;
    // Children by name and kind. The Get forms report a mismatch in a
    // message box; both give the world's placeholder of the kind then.
    CImageObject* GetImage(const char* name) const;
    CClipObject* GetClip(const char* name) const;
    CVideoObject* GetVideo(const char* name) const;
    CAreaObject* GetArea(const char* name) const;
    std::pair<bool, CImageObject*> TryGetImage(const char* name) const;
    std::pair<bool, CClipObject*> TryGetClip(const char* name) const;
    std::pair<bool, CVideoObject*> TryGetVideo(const char* name) const;
    std::pair<bool, CAreaObject*> TryGetArea(const char* name) const;
    const std::vector<std::unique_ptr<CSceneObject>>& GetChildren() const { return m_Children; }
    void AddChild(CSceneObject* child) { m_Children.emplace_back(child); }

private:
    std::vector<std::unique_ptr<CSceneObject>> m_Children;
};

}  // namespace qe
