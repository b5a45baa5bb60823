// The state stacks and the processor clipping of the vertex path.

#include "core/Log.h"
#include "graphics/RenderStateStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kw::graphics;
using kw::core::CColor;
using kw::core::CQuad;
using kw::core::CVector2;
using kw::core::Matrix3;

namespace {

// Feeds small vertex arrays through the state stack and checks the positions, counts and areas
// that come back. A clip region is intersected under the current transform and then applied to
// vertices, in place, with the count updated by reference. Quads are made of two triangles, so a
// total area can confirm a cut without fixing how the result is split into triangles. Later tests
// cover the stacks' depth limit, where refused pushes must still pair with their pops, and the
// convex polygon helpers beneath the clipping.
ScreenVertex V(float x, float y, float u = 0, float v = 0) { return ScreenVertex{x, y, 0, 1, 0xFFFFFFFFu, 0, u, v}; }

// A quad as two triangles (top-left, top-right, bottom-left), (bottom-left, top-right, bottom-right).
int Quad(ScreenVertex* out, float x, float y, float w, float h) {
    // The texture coordinates run from 0 to 1 over the quad, so a cut vertex can be checked
    // against its position.
    out[0] = V(x, y, 0, 0);
    out[1] = V(x + w, y, 1, 0);
    out[2] = V(x, y + h, 0, 1);
    out[3] = V(x, y + h, 0, 1);
    out[4] = V(x + w, y, 1, 0);
    out[5] = V(x + w, y + h, 1, 1);
    return 6;
}

// Sums half the absolute cross product of two edges per triangle, so winding does not matter. A 10
// by 10 quad gives 50 + 50 = 100. Overlapping triangles would count twice, which lets a wrong
// split show up as too much area.
double Area(const ScreenVertex* v, int count) {
    double a = 0;
    for (int t = 0; t + 2 < count; t += 3)
        a += std::fabs((v[t + 1].x - v[t].x) * (v[t + 2].y - v[t].y) - (v[t + 2].x - v[t].x) * (v[t + 1].y - v[t].y)) / 2;
    return a;
}

class ClipTest : public ::testing::Test {
protected:
    // Scale 1 and offset 0 keep clip regions and vertices in the same coordinates, so expected
    // values can be read straight from the rectangles.
    void SetUp() override { m_Stack.SetViewport({1, 1}, {0, 0}); }
    CRenderStateStack m_Stack;
    ScreenVertex m_V[CRenderStateStack::kMaxVertices];
};

TEST_F(ClipTest, WithoutClipRegionVerticesOnlyTransformAndShift) {
    m_Stack.SetViewport({2, 2}, {10, 0});
    int n = Quad(m_V, 1, 1, 4, 4);
    m_Stack.TransformVertices(m_V, n, false);
    ASSERT_EQ(n, 6);
    // Scale, then offset, then half a pixel back: 1 * 2 + 10 - 0.5 = 11.5. The far corner at 5
    // gives 5 * 2 + 10 - 0.5 = 19.5.
    EXPECT_FLOAT_EQ(m_V[0].x, 11.5f);
    EXPECT_FLOAT_EQ(m_V[0].y, 1.5f);
    EXPECT_FLOAT_EQ(m_V[5].x, 19.5f);
}

// One quad against the fixed region. Uncut and fully removed quads have a known count of 6 or 0;
// for a cut quad the number of triangles is left open.
struct RectClipCase {
    const char* name;
    float x, y, w, h;  // the drawn quad; the region is (10, 10, 100, 100)
    int count;         // -1: cut (more than 0, area checked)
    double area;
};

class RectClipTest : public ClipTest, public ::testing::WithParamInterface<RectClipCase> {};

TEST_P(RectClipTest, QuadAgainstRectangularRegion) {
    const RectClipCase& c = GetParam();
    m_Stack.IntersectClip(CQuad::FromRect(10, 10, 100, 100));
    int n = Quad(m_V, c.x, c.y, c.w, c.h);
    // Rewrites m_V and sets n to the vertices left, so both must be filled again before another
    // clip.
    m_Stack.ClipVertices(m_V, n);
    if (c.count >= 0) EXPECT_EQ(n, c.count);
    else EXPECT_GT(n, 0);
    EXPECT_NEAR(Area(m_V, n), c.area, 0.01);
}

// Touching counts differently from each side: a quad whose edges lie on the region's edges passes
// whole, while one that ends at x = 10 from outside is dropped. The quad crossing the right edge
// spans 100 to 120 and keeps 100 to 110, so 10 * 10 = 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectClipTest,
    ::testing::Values(RectClipCase{"Inside", 20, 20, 10, 10, 6, 100},
                      RectClipCase{"EdgesTouchingCountAsInside", 10, 10, 100, 100, 6, 10000},
                      RectClipCase{"EntirelyLeft", -50, 20, 10, 10, 0, 0},
                      RectClipCase{"TouchingLeftEdgeFromOutside", 0, 20, 10, 10, 0, 0},
                      RectClipCase{"EntirelyBelow", 20, 200, 10, 10, 0, 0},
                      RectClipCase{"CrossesRightEdge", 100, 20, 20, 10, -1, 100},
                      RectClipCase{"CoversRegion", 0, 0, 200, 200, -1, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClipTest, CutAtAnEdgeKeepsTextureInPlace) {
    m_Stack.IntersectClip(CQuad::FromRect(0, 0, 50, 100));
    int n = Quad(m_V, 0, 0, 100, 100);  // u runs 0..1 over x 0..100
    m_Stack.ClipVertices(m_V, n);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_LE(m_V[i].x, 50.0f + 1e-3f);
        // New vertices must take interpolated coordinates: at the cut x = 50, u is 0.5. The
        // tolerance also shows that clipping does not apply the half-pixel shift, which would be
        // an error of 0.005.
        EXPECT_NEAR(m_V[i].u, m_V[i].x / 100.0f, 1e-4f) << i;
        EXPECT_NEAR(m_V[i].v, m_V[i].y / 100.0f, 1e-4f) << i;
    }
    EXPECT_NEAR(Area(m_V, n), 5000, 0.01);
}

TEST_F(ClipTest, RegionNarrowerThanHalfPixelClipsEverything) {
    // The region is 0.4 wide, below the half-pixel limit, so it counts as empty even though the
    // quad covers it.
    m_Stack.IntersectClip(CQuad::FromRect(10, 10, 0.4f, 100));
    int n = Quad(m_V, 0, 0, 100, 100);
    m_Stack.ClipVertices(m_V, n);
    EXPECT_EQ(n, 0);
}

TEST_F(ClipTest, DisjointIntersectionLeavesEmptyRegionUntilPop) {
    m_Stack.PushState();
    m_Stack.IntersectClip(CQuad::FromRect(0, 0, 10, 10));
    // The two squares share no point. The result must be kept as an empty region, distinct from
    // having no region, or the next draw would appear unclipped.
    m_Stack.IntersectClip(CQuad::FromRect(50, 50, 10, 10));
    int n = Quad(m_V, 0, 0, 100, 100);
    m_Stack.ClipVertices(m_V, n);
    EXPECT_EQ(n, 0);
    m_Stack.IntersectClip(CQuad::FromRect(0, 0, 100, 100));  // stays empty
    n = Quad(m_V, 0, 0, 100, 100);
    m_Stack.ClipVertices(m_V, n);
    EXPECT_EQ(n, 0);
    m_Stack.PopState();
    // Null means no clipping, the state saved by the push, so the quad passes whole again.
    EXPECT_EQ(m_Stack.GetClip(), nullptr);
    n = Quad(m_V, 0, 0, 100, 100);
    m_Stack.ClipVertices(m_V, n);
    EXPECT_EQ(n, 6);
}

TEST_F(ClipTest, SameRectangleWithinHalfPixelReplacesRegionWithoutArithmetic) {
    m_Stack.IntersectClip(CQuad::FromRect(10, 10, 100, 100));
    m_Stack.IntersectClip(CQuad::FromRect(10.3f, 10, 100, 100.2f));
    const CPolygon* clip = m_Stack.GetClip();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetCount(), 4);
    EXPECT_FLOAT_EQ(clip->GetPoint(0).X, 10.3f);
    // This corner tells replacement from intersection: intersecting would keep the smaller bottom
    // edge, 110, while taking the new rectangle gives 10 + 100.2 = 110.2.
    EXPECT_FLOAT_EQ(clip->GetPoint(2).Y, 110.2f);
}

TEST_F(ClipTest, NestedIntersectionNarrowsToCommonArea) {
    m_Stack.IntersectClip(CQuad::FromRect(0, 0, 100, 100));
    m_Stack.IntersectClip(CQuad::FromRect(50, 50, 100, 100));
    int n = Quad(m_V, 0, 0, 200, 200);
    m_Stack.ClipVertices(m_V, n);
    // The common area runs from 50 to 100 both ways, 50 * 50 = 2500.
    EXPECT_NEAR(Area(m_V, n), 2500, 0.01);
}

TEST_F(ClipTest, RotatedRegionClipsQuadToItsDiamond) {
    // A square of side 10·√2 turned by 45° about (50, 50): the diamond |x−50| + |y−50| ≤ 10.
    m_Stack.PushTransform();
    m_Stack.MultiplyTransform(Matrix3::MakeRotationAbout(float(M_PI / 4), 50, 50));
    float s = 10 * std::sqrt(2.0f);
    m_Stack.IntersectClip(CQuad::FromRect(50 - s / 2, 50 - s / 2, s, s));
    // The region was transformed when it was intersected, so popping the transform leaves the
    // diamond in place and the quad is drawn unrotated.
    m_Stack.PopTransform();
    int n = Quad(m_V, 0, 0, 100, 100);
    m_Stack.ClipVertices(m_V, n);
    // Rotation keeps the area, so the diamond still covers s * s = 200.
    EXPECT_NEAR(Area(m_V, n), 200, 0.05);
    for (int i = 0; i < n; ++i) EXPECT_LE(std::fabs(m_V[i].x - 50) + std::fabs(m_V[i].y - 50), 10.05f);
}

TEST_F(ClipTest, LineCrossingRotatedRegionEndsAtItsEdges) {
    m_Stack.PushTransform();
    m_Stack.MultiplyTransform(Matrix3::MakeRotationAbout(float(M_PI / 4), 50, 50));
    float s = 10 * std::sqrt(2.0f);
    m_Stack.IntersectClip(CQuad::FromRect(50 - s / 2, 50 - s / 2, s, s));
    m_Stack.PopTransform();
    m_V[0] = V(0, 50);
    m_V[1] = V(100, 50);
    int n = 2;
    m_Stack.ClipVertices(m_V, n);
    ASSERT_EQ(n, 2) << "a clipped line is one pair of vertices";
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(m_V[i].y, 50, 1e-3f);
        minX = std::min(minX, m_V[i].x);
        maxX = std::max(maxX, m_V[i].x);
    }
    // On y = 50 the diamond reaches from 40 to 60. The minimum and maximum are taken so that this
    // test does not depend on the order of the ends.
    EXPECT_NEAR(minX, 40, 0.01f);
    EXPECT_NEAR(maxX, 60, 0.01f);
}

TEST_F(ClipTest, LineWithOneEndInsideRotatedRegionIsOnePairOrNone) {
    m_Stack.PushTransform();
    m_Stack.MultiplyTransform(Matrix3::MakeRotationAbout(float(M_PI / 4), 50, 50));
    float s = 10 * std::sqrt(2.0f);
    m_Stack.IntersectClip(CQuad::FromRect(50 - s / 2, 50 - s / 2, s, s));
    m_Stack.PopTransform();
    struct Case {
        float ax, ay, bx, by;
        int count;
        // The order of the ends matters here: the second case enters at 60 and ends at 50, so the
        // line keeps its direction. In the last case x = 55 uses 5 of the 10 allowed, so the line
        // leaves at y = 45.
        float fx, fy, tx, ty;  // the visible part, from A's side
    } cases[] = {{50, 50, 100, 50, 2, 50, 50, 60, 50},
                 {100, 50, 50, 50, 2, 60, 50, 50, 50},
                 {46, 48, 52, 48, 2, 46, 48, 52, 48},   // inside: unchanged
                 {0, 0, 100, 0, 0, 0, 0, 0, 0},         // outside
                 {55, 50, 55, 0, 2, 55, 50, 55, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " - " << c.bx << "," << c.by);
        m_V[0] = V(c.ax, c.ay, 0, 0);
        m_V[1] = V(c.bx, c.by, 1, 0);
        int n = 2;
        m_Stack.ClipVertices(m_V, n);
        ASSERT_EQ(n, c.count);
        if (n == 0) continue;
        EXPECT_NEAR(m_V[0].x, c.fx, 0.01f);
        EXPECT_NEAR(m_V[0].y, c.fy, 0.01f);
        EXPECT_NEAR(m_V[1].x, c.tx, 0.01f);
        EXPECT_NEAR(m_V[1].y, c.ty, 0.01f);
        // The texture coordinate follows the cut along the line.
        float length = std::hypot(c.bx - c.ax, c.by - c.ay);
        // u was 0 at A and 1 at B, so it must equal the share of the line already covered.
        // Entering at 60 on the way from 100 to 50 gives 40 / 50 = 0.8.
        EXPECT_NEAR(m_V[0].u, std::hypot(m_V[0].x - c.ax, m_V[0].y - c.ay) / length, 1e-3f);
    }
}

TEST_F(ClipTest, TriangleLeftAsSegmentAddsNothing) {
    m_Stack.IntersectClip(CQuad::FromRect(10, 10, 100, 100));
    // A triangle touching the region only along its left edge.
    m_V[0] = V(0, 20);
    m_V[1] = V(10, 20);
    m_V[2] = V(10, 40);
    // The second triangle lies wholly inside. Its three vertices are all that may remain, since
    // the first one shrinks to a segment without area.
    m_V[3] = V(20, 20);
    m_V[4] = V(30, 20);
    m_V[5] = V(20, 30);
    int n = 6;
    m_Stack.ClipVertices(m_V, n);
    EXPECT_EQ(n, 3);
}

TEST_F(ClipTest, DrawThatClipsIntoMoreThanTheArrayIsPushedInChunks) {
    // A 12-point region (a near circle) and 21 thin triangles crossing it.
    m_Stack.IntersectClip(CQuad::FromRect(10, 10, 80, 80));
    // Turn the region into the 12-gon by intersecting it with rotated squares.
    for (int r = 1; r < 3; ++r) {
        m_Stack.PushTransform();
        m_Stack.MultiplyTransform(Matrix3::MakeRotationAbout(float(r) * float(M_PI) / 6, 50, 50));
        m_Stack.IntersectClip(CQuad::FromRect(10, 10, 80, 80));
        m_Stack.PopTransform();
    }
    ASSERT_NE(m_Stack.GetClip(), nullptr);
    // Three squares turned by 0, 30 and 60 degrees give 4 sides each, 12 in all, which is also the
    // most points a CPolygon takes.
    EXPECT_EQ(m_Stack.GetClip()->GetCount(), 12);
    int n = 0;
    // The 63 input vertices fit the array, but cutting against twelve sides turns one triangle
    // into several, so the output does not.
    for (int t = 0; t < 21; ++t) {
        float x = 5 + float(t) * 4;
        m_V[n++] = V(x, 0);
        m_V[n++] = V(x + 3, 0);
        m_V[n++] = V(x + 1, 100);
    }
    // The sink is a plain function pointer with a context pointer, so the static Call casts the
    // context back to the collector. It copies each chunk it is given.
    struct Collect {
        std::vector<ScreenVertex> out;
        static void Call(void* self, ScreenVertex* v, int count) {
            static_cast<Collect*>(self)->out.insert(static_cast<Collect*>(self)->out.end(), v, v + count);
        }
    } collect;
    m_Stack.ClipVertices(m_V, n, VertexSink{&Collect::Call, &collect});
    EXPECT_LE(n, CRenderStateStack::kMaxVertices);
    EXPECT_FALSE(collect.out.empty());
    // The result is in two places: chunks already handed to the sink and the last n vertices still
    // in m_V. A caller has to draw both, and together they must form whole triangles.
    EXPECT_EQ((collect.out.size() + size_t(n)) % 3, 0u);
    EXPECT_GT(collect.out.size() + size_t(n), size_t(CRenderStateStack::kMaxVertices));
}

TEST(StateStackTest, ResetGivesIdentityWhiteNormalBlendNoClipNoShader) {
    CRenderStateStack s;
    s.SetColor(CColor::FromArgb(0x10203040u));
    s.SetBlendMode(BlendAdditive);
    s.IntersectClip(CQuad::FromRect(0, 0, 5, 5));
    s.Reset();
    EXPECT_TRUE(s.GetColor().IsWhite());
    EXPECT_EQ(s.GetBlendMode(), BlendNormal);
    EXPECT_EQ(s.GetClip(), nullptr);
    EXPECT_EQ(s.GetPixelShader(), nullptr);
    EXPECT_EQ(s.GetTransform(), Matrix3());
}

TEST(StateStackTest, MultiplyTransformAppliesNewMatrixFirst) {
    CRenderStateStack s;
    s.SetViewport({1, 1}, {0, 0});
    s.MultiplyTransform(Matrix3::MakeTranslation(100, 0));
    s.MultiplyTransform(Matrix3::MakeScale(2, 2));
    ScreenVertex v[CRenderStateStack::kMaxVertices] = {V(1, 1), V(2, 2)};
    int n = 2;
    s.TransformVertices(v, n, true);
    // Scaling first gives 1 * 2 + 100 = 102; the other order would give (1 + 100) * 2 = 202.
    EXPECT_FLOAT_EQ(v[0].x, 102 - 0.5f);  // scaled, then moved
    EXPECT_FLOAT_EQ(v[0].y, 2 - 0.5f);
}

TEST(StateStackTest, OverflowBeyond32IsRefusedAndUnderflowKeepsBase) {
    CRenderStateStack s;
    // The depth starts at 1, so of 40 pushes 31 are accepted and the rest refused. The 50 pops
    // then exceed the pushes and must stop at the base level.
    for (int i = 0; i < 40; ++i) s.PushState();
    EXPECT_EQ(s.GetTransformDepth(), CRenderStateStack::kDepth);
    for (int i = 0; i < 50; ++i) s.PopState();
    EXPECT_EQ(s.GetTransformDepth(), 1);
    EXPECT_TRUE(s.GetColor().IsWhite());
}

// Fills the stacks, sets a state at the top level and runs nested pairs that cannot be stored. If
// a pop did not know that its push was refused, it would remove the caller's own level and the
// states below would be lost.
TEST(StateStackTest, PopOfARefusedPushKeepsTheOuterState) {
    CRenderStateStack s;
    s.IntersectClip(CQuad::FromRect(0, 0, 50, 50));
    for (int i = 1; i < CRenderStateStack::kDepth; ++i) s.PushState();
    ASSERT_EQ(s.GetTransformDepth(), CRenderStateStack::kDepth);
    ASSERT_EQ(s.GetClipDepth(), CRenderStateStack::kDepth);
    // The caller at the full depth sets its state, then a nested pair is refused.
    const CColor outer = CColor::FromArgb(0xFF102030u);
    s.SetColor(outer);
    s.SetBlendMode(BlendAdditive);
    s.MultiplyTransform(Matrix3::MakeTranslation(7, 0));
    s.PushState();
    s.PushState();
    // The single stacks are full as well, so each refused push has to be matched on its own stack,
    // on top of the two refused by PushState.
    s.PushTransform();
    s.PushColor();
    s.PushBlendMode();
    s.PopBlendMode();
    s.PopColor();
    s.PopTransform();
    s.PopState();
    s.PopState();
    EXPECT_EQ(s.GetTransformDepth(), CRenderStateStack::kDepth);
    EXPECT_EQ(s.GetClipDepth(), CRenderStateStack::kDepth);
    EXPECT_EQ(s.GetColor().ToArgb(), outer.ToArgb());
    EXPECT_EQ(s.GetBlendMode(), BlendAdditive);
    EXPECT_EQ(s.GetTransform(), Matrix3::MakeTranslation(7, 0));
    // The pops of the accepted pushes unwind to the start as before.
    for (int i = 1; i < CRenderStateStack::kDepth; ++i) s.PopState();
    EXPECT_EQ(s.GetTransformDepth(), 1);
    EXPECT_EQ(s.GetClipDepth(), 1);
    // The outer colour and blend were set on the top level, so they vanish with it and the base
    // values return.
    EXPECT_TRUE(s.GetColor().IsWhite());
    EXPECT_EQ(s.GetBlendMode(), BlendNormal);
}

TEST(PolygonTest, ThirteenthPointIsRefused) {
    CPolygon p;
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(p.Append({float(i), 0}));
    EXPECT_FALSE(p.Append({99, 99}));
    EXPECT_EQ(p.GetCount(), 12);
    // The refused point must not overwrite the last one: x runs from 0 to 11, and 11 stays.
    EXPECT_FLOAT_EQ(p.GetLast().X, 11);
}

TEST(IntersectConvexTest, WindingOfClipPolygonDoesNotMatter) {
    // The same square listed in both directions. The triangle's slanted side, x + y = 25, passes
    // outside the corner (10, 10), so the overlap is the square from 5 to 10 with at least four
    // points.
    CVector2 cw[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    CVector2 ccw[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    CVector2 subject[3] = {{5, 5}, {20, 5}, {5, 20}};
    CVector2 out[32];
    EXPECT_EQ(IntersectConvexPolygons(cw, 4, subject, 3, out, 32), IntersectConvexPolygons(ccw, 4, subject, 3, out, 32));
    EXPECT_GE(IntersectConvexPolygons(cw, 4, subject, 3, out, 32), 4);
}

}  // namespace
