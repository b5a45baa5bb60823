#pragma once
// A playing copy of one declared clip: one layer per shown element and one
// path object per path element. Owners hold it by value, call Update once
// per frame and Draw while rendering; the clip is placed by the centre of
// its declared bounds. Copying copies the layers. Main thread only.

#include "anim/clips/ClipObject.h"
#include "anim/clips/ClipPathObject.h"

#include <memory>
#include <vector>

namespace kw::misc::anim {

class CClip {
public:
    CClip() = default;
    CClip(const CClip& other);
    CClip& operator=(const CClip& other);
    ~CClip();

    // Also creates layers for hidden elements (tools).
    static void SetLoadAllLayers(bool all);

    void Clear();
    // False (the clip left empty) when no clip of that name is declared.
    bool Load(const CFixedString& name, bool reset = true);
    bool Load(const char* name, bool reset = true) { return Load(CFixedString(name), reset); }

    void Play();
    void Pause();
    void Stop();
    void JumpTo(int32_t ms);
    void SeekTo(int32_t ms);
    void Update();
    void Draw(kw::graphics::CRenderer& renderer);
    void ReloadResources();

    void SetPosition(const CVector2& position);
    const CVector2& GetPosition() const { return m_Position; }
    void SetSize(const CVector2& size);
    const CVector2& GetDrawnSize() const { return m_DrawnSize; }
    CVector2 GetSize() const { return {m_Bounds.Width, m_Bounds.Height}; }
    void SetAngle(float radians);
    float GetAngle() const { return m_Angle; }
    void SetColor(const CColor& color) { m_Color = color; }
    const CColor& GetColor() const { return m_Color; }
    void SetAdditive(bool additive) { m_Additive = additive; }
    bool IsAdditive() const { return m_Additive; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void AddFlags(uint32_t bits) { SetFlags(m_Flags | bits); }
    void RemoveFlags(uint32_t bits) { SetFlags(m_Flags & ~bits); }
    uint32_t GetFlags() const { return m_Flags; }
    void SetMuted(bool muted);
    bool IsMuted() const { return m_Muted; }
    void StopSounds();
    bool IsAbsoluteTransform() const { return m_AbsoluteTransform; }
    const CRectF& GetBounds() const { return m_Bounds; }
    const CFixedString& GetName() const { return *m_Name; }

    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    CClipObject* GetLayer(int i) const { return m_Layers[size_t(i)].get(); }
    const std::vector<std::unique_ptr<CClipObject>>& GetLayers() const { return m_Layers; }
    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    CPathObject* GetPath(int i) { return &m_Paths[size_t(i)]; }
    CClipObject* FindLayer(const CFixedString& name);
    const CClipObject* FindLayer(const CFixedString& name) const;

    ClipTransform MakeTransform() const;

private:
    void CopyFrom(const CClip& other);

    std::vector<std::unique_ptr<CClipObject>> m_Layers;
    std::vector<CPathObject> m_Paths;
    CRectF m_Bounds;
    const CFixedString* m_Name = &CClipObject::EmptyName();
    CVector2 m_Position;
    CVector2 m_DrawnSize;
    float m_Angle = 0.0f;
    CColor m_Color;
    uint32_t m_Flags = 0;
    bool m_Additive = false;
    bool m_Muted = false;
    bool m_AbsoluteTransform = false;
};

}  // namespace kw::misc::anim
