#pragma once
// The drawing state every draw inherits (transform, colour, clip region,
// blend mode, pixel shader), each a stack of 32, plus the viewport matrix,
// and the vertex path: transform into window pixels, clip on the processor
// against the convex clip region, shift to Direct3D pixel centres.
// Main thread only. Nothing here allocates.

#include "core/Geometry.h"
#include "graphics/RenderStateCache.h"


namespace kw::graphics {

class CPixelShader;

using kw::core::CColor;
using kw::core::CQuad;
using kw::core::CVector2;
using kw::core::Matrix3;

// A convex polygon of at most 12 points.
class CPolygon {
public:
    static constexpr int kMaxPoints = 12;

    void Clear() { m_Last = -1; }
    // False (and logged) when the polygon is full.
    bool Append(const CVector2& p);
    const CVector2& GetPoint(int i) const { return m_Points[i]; }
    const CVector2& GetLast() const { return m_Points[m_Last]; }
    bool IsEmpty() const { return m_Last < 0; }
    int GetCount() const { return m_Last + 1; }

private:
    CVector2 m_Points[kMaxPoints];
    int m_Last = -1;
};

struct LineSegment {
    CVector2 A, B;
    void Set(const CVector2* points) {
        A = points[0];
        B = points[1];
    }
};

// Receives whole triangles that did not fit the caller's vertex array.
struct VertexSink {
    void (*Fn)(void* context, ScreenVertex* vertices, int count) = nullptr;
    void* Context = nullptr;
    void operator()(ScreenVertex* v, int n) const { Fn(Context, v, n); }
    explicit operator bool() const { return Fn != nullptr; }
};

class CRenderStateStack {
public:
    static constexpr int kDepth = 32;
    // The room a vertex array passed to the vertex operations must have.
    static constexpr int kMaxVertices = 64;

    CRenderStateStack();

    void Reset();
    void PushState();
    void PopState();

    const Matrix3& GetTransform() const { return m_Transforms[m_TransformTop]; }
    void MultiplyTransform(const Matrix3& m);
    void PushTransform();
    void PopTransform();

    const CColor& GetColor() const { return m_Colors[m_ColorTop]; }
    void SetColor(const CColor& c) { m_Colors[m_ColorTop] = c; }
    void PushColor();
    void PopColor();

    int GetBlendMode() const { return m_Blends[m_BlendTop]; }
    void SetBlendMode(int mode) { m_Blends[m_BlendTop] = mode; }
    void PushBlendMode();
    void PopBlendMode();

    CPixelShader* GetPixelShader() const { return m_Shaders[m_ShaderTop]; }
    void SetPixelShader(CPixelShader* shader) { m_Shaders[m_ShaderTop] = shader; }

    // The current clip region in window pixels; null when none is set.
    const CPolygon* GetClip() const { return m_ClipTop >= 0 ? &m_Clips[m_ClipTop] : nullptr; }
    void IntersectClip(const CQuad& quad);

    void SetViewport(const CVector2& scale, const CVector2& offset);
    const Matrix3& GetViewportMatrix() const { return m_Viewport; }

    // The vertices are a triangle list or one line (two vertices); a clipped
    // line comes back as the pair of its visible part, or nothing.
    // The array must have room for kMaxVertices. When clipping makes more
    // vertices than that, whole triangles go to the sink first (already
    // shifted by TransformVertices), or are dropped with a log line when
    // there is no sink; nothing is written past the array.
    void TransformVertices(ScreenVertex* vertices, int& count, bool clippingOff, const VertexSink& sink = {});
    void ClipVertices(ScreenVertex* vertices, int& count, const VertexSink& sink = {});

    // Depths, for tests.
    int GetTransformDepth() const { return m_TransformTop + 1; }
    int GetClipDepth() const { return m_ClipTop + 1; }

private:
    // Each stack counts the pushes it refused when full; their pops are
    // ignored, so the entries of the callers outside stay.
    Matrix3 m_Transforms[kDepth];
    int m_TransformTop = -1;
    int m_TransformRefused = 0;
    CColor m_Colors[kDepth];
    int m_ColorTop = -1;
    int m_ColorRefused = 0;
    CPolygon m_Clips[kDepth];
    int m_ClipTop = -1;
    int m_ClipRefused = 0;
    int m_Blends[kDepth] = {};
    int m_BlendTop = -1;
    int m_BlendRefused = 0;
    CPixelShader* m_Shaders[kDepth] = {};
    int m_ShaderTop = -1;
    int m_ShaderRefused = 0;
    Matrix3 m_Viewport;
};

// Clips the subject polygon by the convex clip polygon (points within 0.1
// outside count as inside); the result has at most maxOut points.
int IntersectConvexPolygons(const CVector2* clip, int clipCount, const CVector2* subject, int subjectCount,
                            CVector2* out, int maxOut);

}  // namespace kw::graphics
