/*
 * Keeps the nested drawing state and turns local vertices into clipped screen vertices.
 * IntersectClip maps a quad to screen space and narrows the top region, so later transforms do not
 * move a region already set. TransformVertices takes vertices through the current transform and
 * the viewport, has ClipVertices cut them by that region, and shifts the result by half a pixel.
 * Both kinds of clipping rest on IntersectConvexPolygons, which cuts one polygon by each edge of
 * another. Pushes and pops have to be paired.
 */
#include "graphics/RenderStateStack.h"

#include "core/Log.h"

#include <cmath>

namespace kw::graphics {

namespace {

// A convex polygon gains at most one corner per clip edge, so a quad cut by 12 edges has at most
// 16.
constexpr int kWorkPoints = 32;  // room of the clipper's work polygons
constexpr int kMaxEdges = 30;

void LogOverflow(const char* what) { kw::core::CLog::Instance().Print("renderer", kw::core::kLogInfo, "%s", what); }

// Pushes onto a fixed stack; refuses (and logs) when it is full. A refused
// push is counted so that its pop leaves the entries below alone.
template <class T>
bool PushCopy(T* stack, int& top, int& refused, const char* what) {
    if (top + 1 >= CRenderStateStack::kDepth) {
        LogOverflow(what);
        ++refused;
        return false;
    }
    // The new entry starts as a copy, so the current value stays in force until it is changed.
    stack[top + 1] = stack[top];
    ++top;
    return true;
}

// Pops, keeping the last entry: a frame always has one. The pop of a
// refused push does nothing.
bool PopKeepBase(int& top, int& refused, const char* what) {
    // Refused pushes are the most recent ones, so their pops come first. After one refusal, the
    // first pop only lowers the counter and the second removes a real entry.
    if (refused > 0) {
        --refused;
        return false;
    }
    if (top <= 0) {
        LogOverflow(what);
        return false;
    }
    --top;
    return true;
}

// The line a*x + b*y + c = 0. At gives the distance multiplied by the length of the segment the
// line was made from; its sign tells the side.
struct Line {
    float a, b, c;
    float At(const CVector2& p) const { return a * p.X + b * p.Y + c; }
};

// c makes At zero on A and B. Swapping the two points flips the sign of At, so their order decides
// which side is inside.
Line LineOf(const CVector2& A, const CVector2& B) {
    Line l;
    l.a = B.Y - A.Y;
    l.b = A.X - B.X;
    l.c = -l.a * A.X - l.b * A.Y;
    return l;
}

// Solves the two line equations by determinants. Parallel lines have det 0, and q is returned
// instead of dividing by it.
CVector2 Intersect(const Line& l, const CVector2& p, const CVector2& q) {
    Line m = LineOf(p, q);
    float det = l.a * m.b - m.a * l.b;
    if (det == 0.0f) return q;
    return {(l.b * m.c - m.b * l.c) / det, (m.a * l.c - l.a * m.c) / det};
}

// One Sutherland-Hodgman step: keeps the part of the closed outline on the positive side of the
// line. The input is still read while out is written, so the arrays must differ. Points beyond
// maxOut are dropped.
int ClipByLine(const Line& l, const CVector2* in, int n, CVector2* out, int maxOut) {
    if (n < 2) return 0;
    int k = 0;
    auto emit = [&](const CVector2& p) {
        if (k < maxOut) out[k++] = p;
    };
    for (int i = 0; i < n; ++i) {
        const CVector2& cur = in[i];
        const CVector2& prev = in[i == 0 ? n - 1 : i - 1];
        float lc = l.At(cur), lp = l.At(prev);
        // The tolerance applies to the unscaled At value: on an edge 100 pixels long, 0.1 is a
        // thousandth of a pixel.
        bool onCur = std::fabs(lc) < 0.1f, onPrev = std::fabs(lp) < 0.1f;
        bool inCur = lc > -0.1f, inPrev = lp > -0.1f;
        // A point on the line is emitted at its own turn. The step from it to the outside
        // therefore adds nothing, or the corner would appear twice.
        if (onCur) {
            emit(cur);
        } else if (!(onPrev && !inCur)) {
            if (inCur && inPrev) {
                emit(cur);
            } else if (!inCur && inPrev) {
                emit(Intersect(l, prev, cur));
            } else if (inCur && !inPrev) {
                // Entering gives two points, the crossing before the corner, to keep the outline's
                // order.
                emit(Intersect(l, prev, cur));
                emit(cur);
            }
        }
    }
    return k;
}

// Judges by the first three points: (0,0), (10,0), (10,10) has a cross product of 100 and gives 1.
int Orientation(const CVector2* p) {
    float cross = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
    if (cross > 0.1f) return 1;
    if (cross < -0.1f) return -1;
    return 0;
}

}  // namespace

bool CPolygon::Append(const CVector2& p) {
    if (m_Last + 1 >= kMaxPoints) {
        LogOverflow("clip polygon has more than 12 points; extra points dropped");
        return false;
    }
    m_Points[++m_Last] = p;
    return true;
}

// Returns the number of points written to out. The clip polygon must be convex but may turn either
// way. Shapes that barely touch can leave one or two points, so callers test for the count they
// need.
int IntersectConvexPolygons(const CVector2* clip, int clipCount, const CVector2* subject, int subjectCount,
                            CVector2* out, int maxOut) {
    if (clipCount < 3 || subjectCount < 1) return 0;
    if (clipCount > kMaxEdges) clipCount = kMaxEdges;
    LineSegment edges[kMaxEdges];
    int edgeCount = 0;
    // The inside must lie on the positive side of each edge, so a polygon of orientation 1 is
    // walked backwards. The square (0,0), (10,0), (10,10), (0,10) starts with the edge from (0,0)
    // to (0,10), where At(5,5) is +50.
    if (Orientation(clip) == 1) {
        edges[edgeCount++] = {clip[0], clip[clipCount - 1]};
        for (int i = clipCount - 1; i >= 1; --i) edges[edgeCount++] = {clip[i], clip[i - 1]};
    } else {
        edges[edgeCount++] = {clip[clipCount - 1], clip[0]};
        for (int i = 0; i + 1 < clipCount; ++i) edges[edgeCount++] = {clip[i], clip[i + 1]};
    }
    CVector2 work[2][kWorkPoints];
    int n = subjectCount < kWorkPoints ? subjectCount : kWorkPoints;
    for (int i = 0; i < n; ++i) work[0][i] = subject[i];
    int cur = 0;
    for (int e = 0; e < edgeCount; ++e) {
        n = ClipByLine(LineOf(edges[e].A, edges[e].B), work[cur], n, work[1 - cur], kWorkPoints);
        cur = 1 - cur;
    }
    if (n > maxOut) n = maxOut;
    for (int i = 0; i < n; ++i) out[i] = work[cur][i];
    return n;
}

CRenderStateStack::CRenderStateStack() { Reset(); }

// Gives four stacks their base entry. The clip stack stays empty, which means no clipping, and the
// viewport is not touched.
void CRenderStateStack::Reset() {
    m_TransformTop = m_ColorTop = m_ClipTop = m_BlendTop = m_ShaderTop = -1;
    m_TransformRefused = m_ColorRefused = m_ClipRefused = m_BlendRefused = m_ShaderRefused = 0;
    m_Transforms[++m_TransformTop].SetIdentity();
    m_Colors[++m_ColorTop] = CColor::FromRgba(255, 255, 255, 255);
    m_Blends[++m_BlendTop] = BlendNormal;
    m_Shaders[++m_ShaderTop] = nullptr;
}

void CRenderStateStack::PushState() {
    PushTransform();
    PushColor();
    PushBlendMode();
    // With no region there is nothing to copy. A region first set after this push becomes entry 0,
    // and the matching PopState removes it.
    if (m_ClipTop >= 0) PushCopy(m_Clips, m_ClipTop, m_ClipRefused, "clip stack overflow");
    PushCopy(m_Shaders, m_ShaderTop, m_ShaderRefused, "pixel shader stack overflow");
}

void CRenderStateStack::PopState() {
    PopTransform();
    PopColor();
    PopBlendMode();
    // Unlike the other stacks, this one may run empty, which brings back unclipped drawing.
    if (m_ClipRefused > 0) --m_ClipRefused;
    else if (m_ClipTop >= 0) --m_ClipTop;
    PopKeepBase(m_ShaderTop, m_ShaderRefused, "pixel shader stack underflow");
}

// m goes on the left, as the transform does before the viewport, so it acts on points ahead of the
// transform already there.
void CRenderStateStack::MultiplyTransform(const Matrix3& m) {
    m_Transforms[m_TransformTop] = m.Multiply(m_Transforms[m_TransformTop]);
}

void CRenderStateStack::PushTransform() {
    PushCopy(m_Transforms, m_TransformTop, m_TransformRefused, "transform stack overflow");
}
void CRenderStateStack::PopTransform() {
    PopKeepBase(m_TransformTop, m_TransformRefused, "transform stack underflow");
}
void CRenderStateStack::PushColor() { PushCopy(m_Colors, m_ColorTop, m_ColorRefused, "colour stack overflow"); }
void CRenderStateStack::PopColor() { PopKeepBase(m_ColorTop, m_ColorRefused, "colour stack underflow"); }
void CRenderStateStack::PushBlendMode() {
    PushCopy(m_Blends, m_BlendTop, m_BlendRefused, "blend mode stack overflow");
}
void CRenderStateStack::PopBlendMode() { PopKeepBase(m_BlendTop, m_BlendRefused, "blend mode stack underflow"); }

// Scale comes first, then offset: with scale 2 and offset 10, x = 5 lands at 20.
void CRenderStateStack::SetViewport(const CVector2& scale, const CVector2& offset) {
    m_Viewport = Matrix3::MakeScale(scale.X, scale.Y).Multiply(Matrix3::MakeTranslation(offset.X, offset.Y));
}

// Changes the top entry in place, so the outer region comes back only if PushState was called
// before.
void CRenderStateStack::IntersectClip(const CQuad& quad) {
    Matrix3 m = GetTransform().Multiply(m_Viewport);
    CVector2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = quad[i].Multiply(m);
    if (m_ClipTop < 0) {
        ++m_ClipTop;
        CPolygon& region = m_Clips[m_ClipTop];
        region.Clear();
        for (const auto& point : p) region.Append(point);
        return;
    }
    CPolygon& top = m_Clips[m_ClipTop];
    // An empty region hides everything and stays empty; a missing one clips nothing.
    if (top.IsEmpty()) return;
    if (top.GetCount() == 4) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = std::fabs(top.GetPoint(i).X - p[i].X) <= 0.5f && std::fabs(top.GetPoint(i).Y - p[i].Y) <= 0.5f;
        // The same quad again, corner for corner within half a pixel, simply replaces the region
        // and saves intersecting nearly equal edges.
        if (same) {
            top.Clear();
            for (const auto& point : p) top.Append(point);
            return;
        }
    }
    CVector2 region[CPolygon::kMaxPoints];
    for (int i = 0; i < top.GetCount(); ++i) region[i] = top.GetPoint(i);
    CVector2 result[kWorkPoints];
    int n = IntersectConvexPolygons(region, top.GetCount(), p, 4, result, kWorkPoints);
    top.Clear();
    // Fewer than three points enclose no area. The region stays empty, and ClipVertices then
    // returns no vertices.
    if (n < 3) return;
    if (n > CPolygon::kMaxPoints) {
        // A subset of a convex polygon's corners is convex and lies inside it:
        // the region clips a little more, never less.
        LogOverflow("clip polygon has more than 12 points; extra points dropped");
        n = CPolygon::kMaxPoints;
    }
    for (int i = 0; i < n; ++i) top.Append(result[i]);
}

namespace {

// Batches sent to the sink early never reach the last loop of TransformVertices, so they get their
// half-pixel shift here. Each vertex is shifted once.
struct ShiftingSink {
    const VertexSink* Inner;
    static void Call(void* context, ScreenVertex* v, int count) {
        auto* self = static_cast<ShiftingSink*>(context);
        for (int i = 0; i < count; ++i) {
            v[i].x -= 0.5f;
            v[i].y -= 0.5f;
        }
        (*self->Inner)(v, count);
    }
};

}  // namespace

// On return count covers only the vertices left in the array. Batches given to the sink come
// earlier in drawing order, so the caller draws the rest after them.
void CRenderStateStack::TransformVertices(ScreenVertex* vertices, int& count, bool clippingOff,
                                          const VertexSink& sink) {
    Matrix3 m = GetTransform().Multiply(m_Viewport);
    for (int i = 0; i < count; ++i) {
        CVector2 p = CVector2(vertices[i].x, vertices[i].y).Multiply(m);
        vertices[i].x = p.X;
        vertices[i].y = p.Y;
    }
    if (!clippingOff) {
        ShiftingSink shifting{&sink};
        VertexSink wrapped;
        // Left empty without a caller's sink, because ClipVertices tests it to choose between
        // passing a full array on and dropping triangles.
        if (sink) wrapped = VertexSink{&ShiftingSink::Call, &shifting};
        ClipVertices(vertices, count, wrapped);
    }
    // Direct3D 9 has pixel centres at whole coordinates, so the shift lines texels up with pixels.
    // It follows clipping because the regions are stored unshifted.
    for (int i = 0; i < count; ++i) {
        vertices[i].x -= 0.5f;
        vertices[i].y -= 0.5f;
    }
}

namespace {

// A line is clipped as the flat triangle (A, B, B); the points left lie on
// the segment, and their extremes along it are the visible part.
void ClipLine(const CVector2* clip, int clipCount, ScreenVertex* v, int& count) {
    const CVector2 a(v[0].x, v[0].y), b(v[1].x, v[1].y);
    const CVector2 tri[3] = {a, b, b};
    CVector2 result[kWorkPoints];
    int k = IntersectConvexPolygons(clip, clipCount, tri, 3, result, kWorkPoints);
    if (k < 1) {
        count = 0;
        return;
    }
    const float dx = b.X - a.X, dy = b.Y - a.Y, length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0f)) return;  // a point inside: kept as it is
    float t0 = 1.0f, t1 = 0.0f;
    for (int i = 0; i < k; ++i) {
        // Position along the line, 0 at A and 1 at B. For a line from (-10,5) to (10,5) and a
        // region spanning x 0 to 10, t runs from 0.5 to 1 and the new start is (0,5).
        float t = kw::core::Clamp(((result[i].X - a.X) * dx + (result[i].Y - a.Y) * dy) / length2, 0.0f, 1.0f);
        t0 = std::fmin(t0, t);
        t1 = std::fmax(t1, t);
    }
    // Less than a thousandth of a pixel left: the line only touches the region.
    if ((t1 - t0) * (t1 - t0) * length2 < 1e-6f) {
        count = 0;
        return;
    }
    // Copies, because v[0] is overwritten before v[1] is computed from both ends.
    const ScreenVertex from = v[0], to = v[1];
    auto at = [&](float t) {
        ScreenVertex r = from;
        r.x = a.X + dx * t;
        r.y = a.Y + dy * t;
        r.u = from.u + (to.u - from.u) * t;
        r.v = from.v + (to.v - from.v) * t;
        return r;
    };
    v[0] = at(t0);
    v[1] = at(t1);
    count = 2;
}

}  // namespace

// Two vertices are a line, three or more a triangle list. Up to kMaxVertices can be written back,
// more than came in, so the array needs that room whatever count says.
void CRenderStateStack::ClipVertices(ScreenVertex* vertices, int& count, const VertexSink& sink) {
    if (m_ClipTop < 0) return;
    const CPolygon& region = m_Clips[m_ClipTop];
    if (region.GetCount() < 3) {
        count = 0;
        return;
    }
    if (count < 2) return;
    if (region.GetCount() == 4) {
        const CVector2 &p0 = region.GetPoint(0), &p1 = region.GetPoint(1), &p2 = region.GetPoint(2),
                       &p3 = region.GetPoint(3);
        // Shortcut for an upright rectangle whose first edge is horizontal. A quarter turn puts a
        // vertical edge first and leads to the general path.
        if (std::fabs(p0.Y - p1.Y) < 0.5f && std::fabs(p2.Y - p3.Y) < 0.5f && std::fabs(p0.X - p3.X) < 0.5f &&
            std::fabs(p1.X - p2.X) < 0.5f) {
            float left = std::fmin(p0.X, p1.X), right = std::fmax(p0.X, p1.X);
            float top = std::fmin(p0.Y, p2.Y), bottom = std::fmax(p0.Y, p2.Y);
            if (std::fabs(left - right) < 0.5f || std::fabs(top - bottom) < 0.5f) {
                count = 0;
                return;
            }
            bool allInside = true, allLeft = true, allRight = true, allAbove = true, allBelow = true;
            for (int i = 0; i < count; ++i) {
                float x = vertices[i].x, y = vertices[i].y;
                // The tests are negated so that a NaN coordinate clears all five flags and neither
                // shortcut is taken.
                if (!(x >= left && x <= right && y >= top && y <= bottom)) allInside = false;
                if (!(x <= left)) allLeft = false;
                if (!(x >= right)) allRight = false;
                if (!(y <= top)) allAbove = false;
                if (!(y >= bottom)) allBelow = false;
            }
            if (allInside) return;
            // Vertices all beyond one side cannot show. Spread over different sides they may still
            // cross the region, so they go on to exact clipping.
            if (allLeft || allRight || allAbove || allBelow) {
                count = 0;
                return;
            }
        }
    }
    CVector2 clip[CPolygon::kMaxPoints];
    for (int i = 0; i < region.GetCount(); ++i) clip[i] = region.GetPoint(i);
    if (count == 2) {
        ClipLine(clip, region.GetCount(), vertices, count);
        return;
    }
    // General path: every triangle clipped by the region and fanned again.
    const ScreenVertex tmpl = vertices[0];
    // A separate array, because one triangle can become several and would overwrite input not yet
    // read.
    ScreenVertex out[kMaxVertices];
    int outCount = 0;
    bool dropped = false;
    const int triangles = count / 3;
    for (int t = 0; t < triangles; ++t) {
        const ScreenVertex* v = vertices + 3 * t;
        CVector2 tri[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
        CVector2 result[kWorkPoints];
        int k = IntersectConvexPolygons(clip, region.GetCount(), tri, 3, result, kWorkPoints);
        if (k < 3) continue;
        // Texture coordinates as affine functions of the position.
        float x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y, x2 = v[2].x, y2 = v[2].y;
        // D is twice the triangle's area, signed; at 0 the first vertex's u and v serve
        // throughout. For (0,0), (10,0), (0,10) with u 0, 1, 0 it is -100, giving Au = 0.1, Bu = 0
        // and Cu = 0, so u at x = 5 is 0.5.
        float D = (x1 - x2) * y0 + (y2 - y1) * x0 + x2 * y1 - x1 * y2;
        float Au = 0, Bu = 0, Cu = v[0].u, Av = 0, Bv = 0, Cv = v[0].v;
        if (D != 0.0f) {
            float E = v[0].u - v[1].u, F = v[2].u - v[0].u;
            Au = (E * (y2 - y0) + F * (y1 - y0)) / D;
            Bu = (E * (x0 - x2) + F * (x0 - x1)) / D;
            Cu = ((y0 * x2 - x0 * y2) * E + (y0 * x1 - x0 * y1) * F) / D + v[0].u;
            E = v[0].v - v[1].v;
            F = v[2].v - v[0].v;
            Av = (E * (y2 - y0) + F * (y1 - y0)) / D;
            Bv = (E * (x0 - x2) + F * (x0 - x1)) / D;
            Cv = ((y0 * x2 - x0 * y2) * E + (y0 * x1 - x0 * y1) * F) / D + v[0].v;
        }
        // Only position, u and v are computed; the other fields come from the first vertex of the
        // whole call, not of this triangle.
        auto make = [&](const CVector2& p) {
            ScreenVertex r = tmpl;
            r.x = p.X;
            r.y = p.Y;
            r.u = kw::core::Clamp(Au * p.X + Bu * p.Y + Cu, 0.0f, 1.0f);
            r.v = kw::core::Clamp(Av * p.X + Bv * p.Y + Cv, 0.0f, 1.0f);
            return r;
        };
        // A fan over k corners has k - 2 triangles: 5 corners need 9 vertices.
        const int needed = 3 * (k - 2);
        if (outCount + needed > kMaxVertices) {
            // With a sink the filled part goes out and filling starts again. Without one this
            // triangle is dropped, though a later one with fewer corners may still fit.
            if (sink && outCount > 0) {
                sink(out, outCount);
                outCount = 0;
            } else {
                dropped = true;
                continue;
            }
        }
        ScreenVertex first = make(result[0]);
        for (int i = 1; i + 1 < k; ++i) {
            out[outCount++] = first;
            out[outCount++] = make(result[i]);
            out[outCount++] = make(result[i + 1]);
        }
    }
    if (dropped) LogOverflow("clipped draw exceeds the vertex array; triangles dropped");
    for (int i = 0; i < outCount; ++i) vertices[i] = out[i];
    count = outCount;
}

}  // namespace kw::graphics
