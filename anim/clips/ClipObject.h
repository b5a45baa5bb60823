#pragma once
// The base of every clip layer: the link to its declared element and
// keypoints, the layer clock, play state and mode, keypoint evaluation,
// sound points and keypoint ids, and the path the layer may follow. The
// kinds only store and draw what the base computes, through the virtual
// setters. Main thread only.

#include "anim/clips/ClipDeclarations.h"
#include "core/TimeManager.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kw::graphics {
class CRenderer;
}

namespace kw::misc::anim {

class CClip;
class CPathObject;

// A layer's placement: corners relative to the position, turned by angle.
struct LayerPlacement {
    CVector2 position;
    CQuad quad;
    float angle = 0.0f;

    // Corners turned by the angle and moved to the position.
    CQuad GetQuad() const;
    bool HitTest(const CVector2& point) const;
    // Unit coordinates (each 0..1) of a point inside the placed quad.
    CVector2 GetPivotUnit(const CVector2& point) const;
    CVector2 UnitToPoint(const CVector2& uv) const;
    // Resizes the quad keeping an edge or the centre (text layer flags
    // 0x40..0x800) and the pivot at the same unit place.
    static void ScaleAroundAnchor(LayerPlacement& placement, float sx, float sy, uint32_t flags);
};

// Mapping from a clip's declared space into the space its layers are
// placed in (identity unless the clip uses the absolute transform).
struct ClipTransform {
    CVector2 scale{1, 1};
    CVector2 translation;
    CVector2 origin;
    float angle = 0.0f;
    bool identity = true;

    static ClipTransform Identity() { return {}; }
    static ClipTransform FromClip(const CClip& clip, const CRectF& bounds);
    CVector2 MapPoint(const CVector2& p) const;
    float MapAngle(float a) const { return identity ? a : a + angle; }
    CQuad MapQuad(const CQuad& q, float layerAngle) const;
};

class CClipObject {
public:
    enum State : uint8_t { Playing = 0, Paused = 1, Stopped = 2 };
    enum Mode : uint8_t { Once = 0, Loop = 1, PingPong = 2 };

    // Resolves a path element name to the clip's path layer (none: null).
    class LoadPathHelper {
    public:
        virtual ~LoadPathHelper() = default;
        virtual CPathObject* FindPath(const CFixedString& name) const = 0;
    };
    class KeypointIdListener {
    public:
        virtual ~KeypointIdListener() = default;
        virtual void OnKeypointId(const CFixedString& name) = 0;
    };

    // With a group the layer gets a timer of its own there; without one it
    // runs on game time.
    explicit CClipObject(kw::core::CTimeGroup* group = nullptr);
    CClipObject(const CClipObject& other);
    CClipObject& operator=(const CClipObject&) = delete;
    virtual ~CClipObject();

    virtual void Draw(kw::graphics::CRenderer& renderer) = 0;
    virtual void Update() {}
    virtual const CFixedString& GetResourceName() const;
    virtual CVector2 GetPosition() const = 0;
    virtual void SetQuad(const CQuad& quad) = 0;
    virtual CQuad GetQuad() const = 0;
    virtual void ResetQuad() = 0;
    virtual void SetAngle(float radians) = 0;
    virtual float GetAngle() const = 0;
    virtual void SetColor(const CColor& color) = 0;
    virtual CColor GetColor() const = 0;
    virtual void SetAdditive(bool additive) = 0;
    virtual bool IsAdditive() const = 0;
    virtual int32_t GetFlip() const = 0;
    virtual void SetFlip(int32_t bits) = 0;
    virtual void AddFlip(int32_t bits) { SetFlip(GetFlip() | bits); }
    virtual void RemoveFlip(int32_t bits) { SetFlip(GetFlip() & ~bits); }
    virtual int32_t GetControlFlags() const = 0;
    virtual void SetControlFlags(int32_t bits) = 0;
    virtual void AddControlFlags(int32_t bits) { SetControlFlags(GetControlFlags() | bits); }
    virtual void RemoveControlFlags(int32_t bits) { SetControlFlags(GetControlFlags() & ~bits); }
    virtual void Touch(int) {}
    virtual void SetPath(CPathObject* path) { m_Path = path; }
    virtual LayerPlacement GetPlacement() const;
    virtual bool HitTest(const CVector2& point) const { return GetPlacement().HitTest(point); }
    virtual void ReloadResources() {}
    virtual void Load(const ClipElement* element, const LoadPathHelper* paths);
    virtual const char* GetTypeName() const = 0;
    virtual CClipObject* Clone() const = 0;
    virtual void SetMuted(bool muted);
    virtual void StopSounds();
    virtual void JumpTo(int32_t ms, bool evaluate, const ClipTransform& transform);
    virtual void SeekTo(int32_t ms, bool evaluate, const ClipTransform& transform);
    virtual void Play();
    virtual void Pause();
    virtual void Stop();
    virtual void SetPosition(const CVector2& point) = 0;

    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible) { m_Visible = visible; }
    int32_t GetUserFlags() const { return m_UserFlags; }
    void SetUserFlags(int32_t flags) { m_UserFlags = flags; }
    CPathObject* GetPath() const { return m_Path; }
    bool IsSnapped() const { return m_Element && m_Element->snap; }
    const CFixedString& GetName() const;
    State GetState() const { return static_cast<State>(m_State); }
    int GetKeypointCount() const { return m_Keypoints ? m_KeypointCount : 0; }
    const ClipKeypoint* GetKeypoints() const { return m_Keypoints; }
    const ClipElement* GetElement() const { return m_Element; }
    void SetMode(int mode);
    int GetMode() const { return m_Mode; }
    void SetReverse(int reverse);
    int GetReverse() const { return m_Reverse; }
    bool IsMuted() const { return m_Muted; }
    int32_t GetLastEvaluated() const { return m_LastEvaluated; }
    const ClipKeypoint& GetCurrent() const { return m_Current; }

    int32_t GetElapsed() const;
    int32_t GetDuration() const;
    int32_t GetLocalTime() const;
    void MoveTo(const CVector2& point);
    void UpdateEvaluation(const ClipTransform& transform);
    void Evaluate(const ClipTransform& transform);
    void MakeOwnKeypoints();
    void ReleaseOwnKeypoints();
    // Own keypoints only (after MakeOwnKeypoints); null otherwise.
    ClipKeypoint* GetOwnKeypoints() { return m_OwnKeypoints ? m_OwnCopy.data() : nullptr; }

    void SetKeypointIdListener(KeypointIdListener* listener) { m_Listener = listener; }
    const ClipKeypoint* FindKeypoint(int32_t ms) const;
    ClipKeypoint* FindKeypointForEdit(int32_t ms);
    ClipKeypoint CaptureKeypoint() const;
    const CFixedString& GetSoundAt(int32_t ms) const;

    // The process-wide list of sounds started by layers.
    static const std::vector<std::pair<const CClipObject*, int>>& GetLayerSounds();
    int GetSoundCount() const;

    static const CFixedString& EmptyName();

protected:
    void PauseSounds(bool pause);
    void RemoveFinishedSounds();
    void ApplyKeypoint(const ClipKeypoint& kp, int32_t eventTime, int32_t base, const ClipTransform& transform);
    void Interpolate(float t, const ClipTransform& transform);
    float InterpolatePathParameter(float t) const;
    int EffectiveMode() const;

    CPathObject* m_Path = nullptr;
    const ClipElement* m_Element = nullptr;
    int32_t m_UserFlags = 0;
    bool m_Muted = false;
    bool m_Visible = true;
    bool m_OwnKeypoints = false;
    uint8_t m_State = Stopped;
    uint8_t m_Mode = Once;
    uint8_t m_Reverse = 0;
    int32_t m_LastEvaluated = -1;
    const ClipKeypoint* m_Keypoints = nullptr;
    int m_KeypointCount = 0;
    const ClipKeypoint* m_From = nullptr;
    const ClipKeypoint* m_To = nullptr;
    ClipKeypoint m_Current;
    kw::core::TimerHolder m_Timer;
    int32_t m_Start = 0;
    KeypointIdListener* m_Listener = nullptr;
    std::vector<ClipKeypoint> m_OwnCopy;
};

// A new, unloaded layer of a drawn element kind (image, particle, clip,
// text); null for the others. The layer kinds live in ClipLayers.
std::unique_ptr<CClipObject> CreateClipLayer(uint32_t kind);

// What a layer snapped to a path asks of it (defined with the path layers):
// the point at a parameter 0..1, the parameter nearest a point, and whether
// the path closes.
CVector2 PathPointAt(const CPathObject& path, float parameter);
float PathClosestParameter(const CPathObject& path, const CVector2& point);
bool PathIsClosed(const CPathObject& path);

}  // namespace kw::misc::anim
