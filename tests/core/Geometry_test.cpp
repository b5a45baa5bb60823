/*
 * Pins the arithmetic rules of the 2D points, rectangles, quads, matrices, lines and colours in
 * kw::core with small inputs and results that can be worked out by hand. Results that are exact in
 * float are mostly compared with EXPECT_EQ, while those that pass through trigonometry, an inverse
 * or a projection go through ExpectNear or ExpectIdentity. Points act as row vectors, so a matrix
 * product applies its left factor first, and the quad tests build their turned shapes on that
 * rule. The tests share constants and helpers but no changing state, so their order does not
 * matter.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace kw::core;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The tolerance holds for each axis separately, so a point may be off by tol in X and in Y at
// once. EXPECT lets the test go on after a miss, and both axes are reported.
void ExpectNear(const CVector2& actual, const CVector2& expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tol);
    EXPECT_NEAR(actual.Y, expected.Y, tol);
}

// Relies on a default-constructed Matrix3 being the identity.
void ExpectIdentity(const Matrix3& m, float tol = 1e-5f) {
    const Matrix3 id;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], id.m[i], tol) << "element " << i;
}

}  // namespace

// ---- truncation and clamping ----------------------------------------------

TEST(GeometryTruncation, FloatToIntTruncatesTowardZeroAndSaturatesOutOfRange) {
    EXPECT_EQ(CPoint(CVector2(2.9f, -2.9f)), CPoint(2, -2));
    EXPECT_EQ(CPoint(CVector2(-0.5f, 0.99f)), CPoint(0, 0));
    // Truncation goes toward zero, so -1.5 becomes -1, where rounding down would give -2.
    EXPECT_EQ(CRect(9.7f, -1.5f, 3, 4), CRect(9, -1, 3, 4));
    // Each field is truncated on its own: the width 10.99 becomes 10 without regard to the right
    // edge, and the height -0.5 becomes 0.
    EXPECT_EQ(CRect::FromRectF(CRectF(1.9f, -1.9f, 10.99f, -0.5f)), CRect(1, -1, 10, 0));
    // Damaged data must not turn into undefined conversions.
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    // A float outside the int range has no defined conversion in C++, so the limits must be tested
    // before the cast.
    EXPECT_EQ(TruncateToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToInt(-1e20f), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());
}

TEST(GeometryClamp, BoundsInEitherOrder) {
    struct Case {
        float v, a, b, expected;
    };
    // The bounds may come larger first. For 11 with bounds 10 and 0, raising to the first and then
    // lowering to the second would end at 0, while the expected answer is 10.
    for (const Case& c : {Case{5, 10, 0, 5}, Case{-1, 1, 0, 0}, Case{11, 10, 0, 10}, Case{11, 0, 10, 10},
                          Case{-3, 0, 10, 0}, Case{0.5f, 0, 1, 0.5f}}) {
        EXPECT_EQ(Clamp(c.v, c.a, c.b), c.expected) << c.v << " in " << c.a << ".." << c.b;
    }
    EXPECT_EQ(ClampInt(5, 10, 0), 5);
    EXPECT_EQ(ClampInt(-1, 1, 0), 0);
    EXPECT_EQ(ClampInt(20, 10, 0), 10);
    EXPECT_EQ(ClampInt(20, 0, 10), 10);
}

// ---- rectangles -----------------------------------------------------------

TEST(GeometryRect, ContainsIsHalfOpenOnRightAndBottom) {
    const CRect r(0, 0, 10, 10);
    const CRectF rf(0.0f, 0.0f, 10.0f, 10.0f);
    struct Case {
        int x, y;
        bool inside;
    };
    // The left and top edges belong to the rectangle, the right and bottom ones do not. Two
    // rectangles side by side therefore never both claim a point: x = 10 belongs to the one that
    // starts there.
    for (const Case& c : {Case{0, 0, true}, Case{9, 9, true}, Case{10, 0, false}, Case{0, 10, false},
                          Case{-1, 5, false}, Case{5, -1, false}}) {
        EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(rf.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(CRect(5, 5, 0, 0).Contains(5, 5)) << "an empty rectangle holds nothing";
    // The area runs from 0.5 to 1.5 on both axes. Truncating the rectangle to integers first would
    // make it 0 to 1 and turn both of these answers around.
    EXPECT_TRUE(CRectF(0.5f, 0.5f, 1, 1).Contains(1, 1));
    EXPECT_FALSE(CRectF(0.5f, 0.5f, 1, 1).Contains(0, 0));
}

TEST(GeometryRect, IntersectTouchingGivesZeroWidthDisjointGivesCleared) {
    struct Case {
        CRect a, b, expected;
    };
    for (const Case& c : {
             // The left edge is max(0, 10) = 10 and the right edge min(10, 15) = 10, so touching
             // rectangles keep their position with width 0. In the next case the left edge 11 lies
             // past the right edge 10, and the whole result is cleared, position included.
             Case{{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
             Case{{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
             Case{{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
             Case{{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
             Case{{0, 0, 10, 10}, {0, 12, 10, 10}, {0, 0, 0, 0}},
             Case{{-5, -5, 10, 10}, {-10, 0, 7, 2}, {-5, 0, 2, 2}},
         }) {
        EXPECT_EQ(c.a.Intersect(c.b), c.expected);
        EXPECT_EQ(c.b.Intersect(c.a), c.expected) << "intersection is symmetric";
    }
}

TEST(GeometryRect, EdgesOfSizesFromDataDoNotOverflow) {
    // "2000000000 0 2000000000 10": X + Width is past the int range.
    const CRect wide(2000000000, 0, 2000000000, 10);
    // The sum needs a type wider than int, whose largest value is 2147483647. Contains and
    // Intersect have to work with such wide edges too.
    EXPECT_EQ(wide.Right(), 4000000000LL);
    EXPECT_TRUE(wide.Contains(2147483647, 5));
    EXPECT_FALSE(wide.Contains(1999999999, 5));
    const CRect tall(0, 2147483000, 10, 2147483000);
    EXPECT_TRUE(tall.Contains(5, 2147483647));
    // The right edges are 4000000000 and 4100000000. The smaller one minus the left edge
    // 2100000000 gives 1900000000, which fits an int again.
    EXPECT_EQ(wide.Intersect(CRect(2100000000, 2, 2000000000, 2)), CRect(2100000000, 2, 1900000000, 2));
    // The right edges are 0 and -1, so the width is -1 + 2000000000 = 1999999999. The smallest int
    // is written as a difference because 2147483648 by itself is no int literal.
    EXPECT_EQ(CRect(-2000000000, 0, 2000000000, 1).Intersect(CRect(-2147483647 - 1, 0, 2147483647, 1)),
              CRect(-2000000000, 0, 1999999999, 1));
}

TEST(GeometryRect, FromCornersTruncatesDifferencesNotCorners) {
    // The corners come in the wrong order and are sorted per axis first. The sizes are 9.5 and
    // 1.6, truncated to 9 and 1; subtracting truncated corners would give a height of 2.
    EXPECT_EQ(CRect::FromCorners({9.7f, 2.5f}, {0.2f, 0.9f}), CRect(0, 0, 9, 1));
    // min 0.6 and max 1.4: truncated corners would give width 1, the
    // truncated difference 0.8 gives 0.
    EXPECT_EQ(CRect::FromCorners({0.6f, 0.0f}, {1.4f, 3.0f}), CRect(0, 0, 0, 3));
    EXPECT_EQ(CRectF::FromCorners({9.5f, 2.5f}, {0.5f, 0.5f}), CRectF(0.5f, 0.5f, 9.0f, 2.0f));
}

TEST(GeometryRect, UnsignedSizesAreStoredUnchangedAndInsetsReorder) {
    const CRect r(1, 2, 3u, 4u);
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
    CRect cleared = r;
    cleared.Clear();
    EXPECT_EQ(cleared, CRect());
    EXPECT_EQ(CRectF(CRect(1, 2, 3, 4)), CRectF(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(CRectF(1, 2.5f, 3, 4), CRectF(1.0f, 2.5f, 3.0f, 4.0f));

    const CInsets in(1, 2, 3, 4);  // left, top, right, bottom
    EXPECT_EQ(in.Left, 1);
    EXPECT_EQ(in.Top, 2);
    EXPECT_EQ(in.Right, 3);
    EXPECT_EQ(in.Bottom, 4);
    // The rectangle moves out by left and top, and its size grows by both opposite insets: x = 10
    // - 1, y = 10 - 2, width = 100 + 1 + 3, height = 50 + 2 + 4. Four different insets make any
    // mix-up of sides visible.
    EXPECT_EQ(in.Grow(CRect(10, 10, 100, 50)), CRect(9, 8, 104, 56));
}

// ---- quads ------------------------------------------------------------------

TEST(GeometryQuad, FromRectCornerOrderAndBounds) {
    // Corners run from the top left by way of the top right and bottom right to the bottom left,
    // with Y growing downward. Other quad code depends on this order.
    const CQuad q = CQuad::FromRect(1, 2, 3, 4);
    ExpectNear(q[0], {1, 2});
    ExpectNear(q[1], {4, 2});
    ExpectNear(q[2], {4, 6});
    ExpectNear(q[3], {1, 6});
    EXPECT_EQ(CQuad(CRectF(1.0f, 2.0f, 3.0f, 4.0f)), q);
    EXPECT_EQ(q.GetBounds(), CRectF(1.0f, 2.0f, 3.0f, 4.0f));

    // Bounds must come from the smallest and largest coordinates of all four corners. Corners 0
    // and 2 alone, (5, 0) and (5, 10), would give a width of 0.
    const CQuad diamond({5, 0}, {10, 5}, {5, 10}, {0, 5});
    EXPECT_EQ(diamond.GetBounds(), CRectF(0.0f, 0.0f, 10.0f, 10.0f));
}

TEST(GeometryQuad, ContainsExcludesEdgesInEitherWinding) {
    const CQuad cw = CQuad::FromRect(0, 0, 10, 10);
    // Reversing the corners flips the sign of every edge's cross product. A test on the product of
    // two of them is unaffected, which lets one rule serve both windings.
    const CQuad ccw(cw[3], cw[2], cw[1], cw[0]);
    struct Case {
        float x, y;
        bool inside;
    };
    // Unlike the rectangle test, all four edges are outside here, the left and top ones too.
    for (const Case& c : {Case{5, 5, true}, Case{0, 5, false}, Case{10, 5, false}, Case{5, 0, false},
                          Case{5, 10, false}, Case{-1, 5, false}, Case{0.5f, 0.5f, true}, Case{11, 11, false}}) {
        EXPECT_EQ(cw.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(ccw.Contains(c.x, c.y), c.inside) << "reversed " << c.x << "," << c.y;
    }
}

TEST(GeometryQuad, ContainsToleranceExcludesPointsWithinAHairOfAnEdge) {
    const CQuad q = CQuad::FromRect(0, 0, 10, 10);
    // Distance d from the left edge: cross products 10 d and 50, product
    // 500 d, below 0.001 for d below 2e-6.
    EXPECT_FALSE(q.Contains(1e-7f, 5.0f));
    // Here d = 1e-3 gives a product of 0.5, well above the limit, while the 1e-7 before it gives
    // only 0.00005.
    EXPECT_TRUE(q.Contains(1e-3f, 5.0f));
    EXPECT_FALSE(CQuad().Contains(0, 0)) << "a collapsed quad contains nothing";
    // Comparisons such as < and > are false for NaN, so a point must have to pass a comparison to
    // count as inside. Rejecting it on a comparison that succeeds would let NaN through.
    EXPECT_FALSE(q.Contains(std::numeric_limits<float>::quiet_NaN(), 5.0f));
}

TEST(GeometryQuad, MoveAndTransformCopiesLeaveOriginal) {
    const CQuad q = CQuad::FromRect(0, 0, 2, 2);
    const CQuad moved = q.Offset({1, 1});
    ExpectNear(moved[2], {3, 3});
    ExpectNear(q[2], {2, 2});
    // Corner 1 at (2, 0) turns by a quarter to (0, 2).
    const CQuad turned = q.Transform(Matrix3::MakeRotation(kPi / 2));
    ExpectNear(turned[1], {0, 2});
    CQuad inPlace = q;
    // The compound operators change the quad itself: corner 0 goes from (0, 0) to (5, 0) and then
    // to (5, 5).
    inPlace *= Matrix3::MakeTranslation(5, 0);
    inPlace += CVector2(0, 5);
    ExpectNear(inPlace[0], {5, 5});
}

TEST(GeometryQuad, UnitMappingCornersCentreAndRoundTrip) {
    const CQuad rect = CQuad::FromRect(10, 20, 100, 50);
    // Unit coordinates follow the corner order, with u running from corner 0 to corner 1 and v
    // from corner 0 to corner 3. These fixed points tie the mapping to real places, which the
    // round trips below cannot do, as they would also pass for two functions that agree on a wrong
    // mapping.
    ExpectNear(QuadUnitToPoint(rect, {0, 0}), {10, 20});
    ExpectNear(QuadUnitToPoint(rect, {1, 0}), {110, 20});
    ExpectNear(QuadUnitToPoint(rect, {1, 1}), {110, 70});
    ExpectNear(QuadUnitToPoint(rect, {0, 1}), {10, 70});
    ExpectNear(QuadUnitToPoint(rect, {0.5f, 0.5f}), {60, 45});

    // Off-centre, turned and uneven quads all map back to their unit point.
    const CQuad quads[] = {
        rect,
        CQuad::FromRect(-2, -3, 10, 10),
        CQuad::FromRect(-5, -5, 10, 10).Transform(Matrix3::MakeRotation(0.7f)),
        CQuad({0, 0}, {10, 1}, {12, 9}, {-1, 8}),
        CQuad({10, 0}, {0, 0}, {0, 10}, {10, 10}),  // mirrored: the other winding
        CQuad({0, 0}, {10, 0}, {6, 4}, {4, 4}),     // trapezoid
    };
    const CVector2 units[] = {{0.25f, 0.3f}, {0.5f, 0.5f}, {0.9f, 0.1f}, {0, 0}, {1, 1}, {0.2f, 0.95f}};
    for (const CQuad& q : quads) {
        for (const CVector2& uv : units) {
            ExpectNear(QuadPointToUnit(q, QuadUnitToPoint(q, uv)), uv, 1e-4f);
        }
    }
}

TEST(GeometryQuad, UnitMappingRoundTripsOverManyConvexQuads) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential generator on a 32-bit unsigned value, whose overflow wraps by
        // definition. With a fixed seed the same build meets the same quads on every run, so a
        // failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator are its weakest and are dropped. The remaining 24 bits
        // fit a float exactly, so the result reaches 0 but stays below 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < 500; ++i) {
        // A rectangle with each corner moved by up to a fifth of its size,
        // turned and placed anywhere on the design space.
        const float w = 20 + 300 * next(), h = 20 + 300 * next();
        CQuad q = CQuad::FromRect(-w / 2, -h / 2, w, h);
        // Each corner stays between 0.3 and 0.7 of the size from the centre, which keeps the quad
        // convex. In the tightest case a corner at (0.3, 0.3) has neighbours at (0.7, -0.3) and
        // (-0.3, 0.7): its x + y is 0.6, still outside their joining line at 0.4. A larger shift
        // could fold the quad, and the round trip would lose its single answer.
        for (CVector2& c : q.Corners) c += CVector2((next() - 0.5f) * w * 0.4f, (next() - 0.5f) * h * 0.4f);
        // The rectangle is centred on the origin, so it has to be turned before it is moved; the
        // other order would swing it around the origin.
        q *= Matrix3::MakeRotation(6.28f * next()) * Matrix3::MakeTranslation(1024 * next(), 768 * next());
        const CVector2 uv(next(), next());
        ExpectNear(QuadPointToUnit(q, QuadUnitToPoint(q, uv)), uv, 1e-3f);
    }
}

TEST(GeometryQuad, PointToUnitClampsOutsidePointsAndSurvivesDegenerateQuads) {
    const CQuad q = CQuad::FromRect(0, 0, 10, 10);
    // The unclamped answer would be (-0.5, 0.5), and each coordinate is limited to 0..1
    // separately.
    ExpectNear(QuadPointToUnit(q, {-5, 5}), {0, 0.5f});
    ExpectNear(QuadPointToUnit(q, {20, 30}), {1, 1});
    ExpectNear(QuadPointToUnit(q, {-2, -3}), {0, 0});
    // A quad without area has no inverse mapping, and the answer falls back to (0, 0). That is
    // also the proper answer for corner 0, so a caller cannot tell the two apart from the result.
    ExpectNear(QuadPointToUnit(CQuad(), {1, 1}), {0, 0});
    ExpectNear(QuadPointToUnit(CQuad({0, 0}, {10, 0}, {20, 0}, {30, 0}), {5, 0}), {0, 0});
}

// ---- matrices ---------------------------------------------------------------

TEST(GeometryMatrix, RotationTurnsPlusXTowardPlusY) {
    ExpectNear(CVector2(1, 0).Multiply(Matrix3::MakeRotation(kPi / 2)), {0, 1});
    ExpectNear(CVector2(0, 1).Multiply(Matrix3::MakeRotation(kPi / 2)), {-1, 0});
    ExpectNear(CVector2(0, 0).Multiply(Matrix3::MakeRotationAbout(kPi, 5, 5)), {10, 10});
    ExpectNear(CVector2(5, 5).Multiply(Matrix3::MakeRotationAbout(1.3f, 5, 5)), {5, 5});
    // Only the distance from the pivot (5, 1) is scaled: 5 + 2 * 2 = 9 and 1 + 3 * 0 = 1. The next
    // point gives 5 - 2 * 1 = 3 and 1 - 3 * 1 = -2.
    ExpectNear(CVector2(7, 1).Multiply(Matrix3::MakeScaleAbout(2, 3, 5, 1)), {9, 1});
    ExpectNear(CVector2(4, 0).Multiply(Matrix3::MakeScaleAbout(2, 3, 5, 1)), {3, -2});
}

TEST(GeometryMatrix, AboutBuildersEqualTheirThreeFactorProducts) {
    const float a = 0.8f, px = 3, py = -7;
    // Read from left to right: bring the pivot to the origin, turn, and put it back. The About
    // builders must match this product element by element.
    const Matrix3 rot = Matrix3::MakeTranslation(-px, -py) * Matrix3::MakeRotation(a) * Matrix3::MakeTranslation(px, py);
    const Matrix3 scl = Matrix3::MakeTranslation(-px, -py) * Matrix3::MakeScale(2, 0.5f) * Matrix3::MakeTranslation(px, py);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(Matrix3::MakeRotationAbout(a, px, py).m[i], rot.m[i], 1e-5f) << i;
        EXPECT_NEAR(Matrix3::MakeScaleAbout(2, 0.5f, px, py).m[i], scl.m[i], 1e-5f) << i;
    }
}

TEST(GeometryMatrix, ProductAppliesLeftFactorFirst) {
    const Matrix3 t = Matrix3::MakeTranslation(10, 0);
    const Matrix3 r = Matrix3::MakeRotation(kPi / 2);
    // Translate then rotate: (1, 0) -> (11, 0) -> (0, 11).
    ExpectNear(CVector2(1, 0).Multiply(t * r), {0, 11});
    // Rotate then translate: (1, 0) -> (0, 1) -> (10, 1).
    ExpectNear(CVector2(1, 0).Multiply(r * t), {10, 1});
    EXPECT_EQ(t.Multiply(r), t * r);
    Matrix3 m = t;
    // The argument becomes the right factor, so the in-place form adds a step that is applied
    // after those already in the matrix.
    m.MultiplyInPlace(r);
    EXPECT_EQ(m, t * r);
    CVector2 p(1, 0);
    p.Transform(m);
    ExpectNear(p, {0, 11});
}

TEST(GeometryMatrix, TransformUsesOldCoordinatesForBothResults) {
    CVector2 p(2, 3);
    // Storing the new X before Y is computed would feed the 3 back in and give (3, 3).
    p.Transform(Matrix3(0, 1, 0, 1, 0, 0, 0, 0, 1));  // swap axes
    ExpectNear(p, {3, 2});
}

TEST(GeometryMatrix, InverseTimesMatrixIsIdentity) {
    // The first two cases are affine, with a last column of 0, 0, 1. The third is not, so an
    // inverse that takes that column for granted fails on it.
    const Matrix3 cases[] = {
        Matrix3::MakeRotationAbout(0.4f, 100, -50) * Matrix3::MakeScale(2, 3) * Matrix3::MakeTranslation(7, 9),
        Matrix3(2, 1, 0, -1, 3, 0, 5, 6, 1),
        Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0),  // full 3 x 3, det 1
        Matrix3::MakeRotation(-2.0f),
    };
    for (const Matrix3& m : cases) {
        // Both orders are checked, since rounding differs between the two products.
        ExpectIdentity(m * Matrix3::Inverse(m), 1e-4f);
        ExpectIdentity(Matrix3::Inverse(m) * m, 1e-4f);
    }
    ExpectNear(CVector2(5, 6).Multiply(Matrix3::Inverse(Matrix3::MakeTranslation(5, 6))), {0, 0});
}

TEST(GeometryMatrix, ElementwiseOperations) {
    Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(a.Add(b), Matrix3(10, 10, 10, 10, 10, 10, 10, 10, 10));
    EXPECT_EQ(a.Subtract(b), Matrix3(-8, -6, -4, -2, 0, 2, 4, 6, 8));
    EXPECT_EQ(a.Negate(), Matrix3(-1, -2, -3, -4, -5, -6, -7, -8, -9));
    // The in-place calls can be chained, so both steps act on the same matrix. Doubling and then
    // dividing by 4 halves every element, which floats hold exactly and EXPECT_EQ can compare.
    a.ScaleInPlace(2).DivideInPlace(4);
    EXPECT_EQ(a, Matrix3(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f));
    a.Set(1, 0, 0, 0, 1, 0, 0, 0, 1);
    a.AddInPlace(b).SubtractInPlace(b);
    EXPECT_EQ(a, Matrix3());
    Matrix3 c(b);
    EXPECT_EQ(c.SetIdentity(), Matrix3());
    // Products of (1,2,3;4,5,6;7,8,9) and (9..1) rows by columns.
    EXPECT_EQ(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9) * b, Matrix3(30, 24, 18, 84, 69, 54, 138, 114, 90));
}

// ---- vectors and lines ----------------------------------------------------

TEST(GeometryVector, ArithmeticLengthAndNormalising) {
    const CVector2 a(3, 4);
    EXPECT_FLOAT_EQ(a.Length(), 5);
    EXPECT_EQ(a + CVector2(1, 1), CVector2(4, 5));
    EXPECT_EQ(a.Subtract({1, 1}), CVector2(2, 3));
    EXPECT_EQ(a.Divide(2), CVector2(1.5f, 2));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_FLOAT_EQ(a.Dot({2, -1}), 2);
    // The sign fixes the direction: going from +X to +Y counts as positive.
    EXPECT_FLOAT_EQ(CrossProduct({1, 0}, {0, 1}), 1);
    EXPECT_EQ(CVector2(CPoint(-3, 7)), CVector2(-3, 7));

    CVector2 n(3, 4);
    NormalizeVector(n);
    ExpectNear(n, {0.6f, 0.8f}, 1e-6f);
    CVector2 tiny(0.0001f, -0.00005f);
    // The length is about 0.00011. Scaling such a vector to length 1 would blow up mere rounding
    // noise into a direction.
    NormalizeVector(tiny);
    EXPECT_EQ(tiny, CVector2(0.0001f, -0.00005f)) << "vectors within the tolerance stay as they are";

    EXPECT_FLOAT_EQ(CosAngleBetween({1, 0}, {0, 5}), 0);
    EXPECT_FLOAT_EQ(CosAngleBetween({2, 0}, {-3, 0}), -1);
    EXPECT_EQ(CosAngleBetween({0, 0}, {1, 0}), 0) << "no division by a zero length";
    EXPECT_FLOAT_EQ(Acos(0.5f), AcosFloat(0.5f));
    EXPECT_NEAR(Acos(-1.0f), kPi, 1e-6f);
}

TEST(GeometryPoint, IntegerArithmeticTruncatesDivision) {
    CPoint p(7, -7);
    // Integer division drops the fraction toward zero, so -7 / 2 is -3 and not -4.
    EXPECT_EQ(p / 2, CPoint(3, -3));
    EXPECT_EQ(p + CPoint(1, 1), CPoint(8, -6));
    EXPECT_EQ(p - CPoint(1, 1), CPoint(6, -8));
    EXPECT_EQ(CPoint::Scale(3, p), CPoint(21, -21));
    p.Add({1, 2});
    p -= CPoint(2, 2);
    EXPECT_EQ(p, CPoint(6, -7));
}

TEST(GeometryLines, ProjectionNearlyVerticalOrHorizontalSnaps) {
    CVector2 out;
    // The snap shows in the numbers: an exact projection would give about (0.0002, 4.00015), which
    // misses (0, 4) by more than the tolerance of 1e-4.
    ExpectNear(ProjectPointOnLine({0, 0}, {0.0005f, 10}, {3, 4}, out), {0, 4});
    ExpectNear(ProjectPointOnLine({0, 2}, {10, 2.0005f}, {3, 4}, out), {3, 2});
    ExpectNear(ProjectPointOnLine({0, 0}, {10, 10}, {0, 10}, out), {5, 5});
    // With direction (2, 4) and offset (4, 0) from the first point, the share along the line is 8
    // / 20 = 0.4, giving (0.8, 2.6). The result is returned and also written to out.
    ExpectNear(ProjectPointOnLine({0, 1}, {2, 5}, {4, 1}, out), {0.8f, 2.6f});
    ExpectNear(out, {0.8f, 2.6f});
}

TEST(GeometryLines, ClosestPointOnSegmentSnapsToNearestEnd) {
    CVector2 out;
    // The projection (15, 0) lies past the segment, so the nearer end is taken.
    ExpectNear(ClosestPointOnSegment({0, 0}, {10, 0}, {15, 3}, out), {10, 0});
    ExpectNear(ClosestPointOnSegment({0, 0}, {10, 0}, {4, 3}, out), {4, 0});
    ExpectNear(ClosestPointOnSegment({0, 0}, {10, 0}, {-4, 3}, out), {0, 0});
    ExpectNear(ClosestPointOnSegment({0, 0}, {10, 10}, {20, 0}, out), {10, 10});
}

TEST(GeometryLines, ParallelLinesReportFalseAndLeaveOutput) {
    // The odd start value shows whether a failed call has written to out.
    CVector2 out(-7, -7);
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 0}, {0, 5}, {10, 5}, out));
    EXPECT_EQ(out, CVector2(-7, -7));
    EXPECT_FALSE(LineIntersection({0, 0}, {10, 10}, {1, 0}, {11, 10}, out));
    EXPECT_FALSE(SegmentIntersection({0, 0}, {10, 0}, {0, 0}, {10, 0}, out)) << "overlapping segments";
    EXPECT_EQ(out, CVector2(-7, -7));
    EXPECT_TRUE(LineIntersection({0, 0}, {1, 0}, {5, -1}, {5, 1}, out)) << "lines reach past the points";
    ExpectNear(out, {5, 0});
}

TEST(GeometryLines, SegmentIntersectionExcludesEndPoints) {
    struct Case {
        CVector2 a1, a2, b1, b2;
        bool hit;
    };
    for (const Case& c : {
             Case{{0, 0}, {10, 0}, {10, -5}, {10, 5}, false},  // crossing at a's end
             Case{{0, 0}, {10, 0}, {5, -5}, {5, 5}, true},
             Case{{0, 0}, {10, 0}, {5, 0}, {5, 5}, false},  // at b's end
             Case{{0, 0}, {10, 0}, {12, -5}, {12, 5}, false},  // beyond a
             Case{{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
         }) {
        CVector2 out;
        EXPECT_EQ(SegmentIntersection(c.a1, c.a2, c.b1, c.b2, out), c.hit)
            << c.a1.X << "," << c.a1.Y << " " << c.b1.X << "," << c.b1.Y;
    }
    CVector2 out;
    ASSERT_TRUE(SegmentIntersection({0, 0}, {10, 0}, {5, -5}, {5, 5}, out));
    ExpectNear(out, {5, 0});
    // A false return has two meanings for out: parallel lines leave it alone, while a crossing
    // beyond the segments overwrites it. Callers must check the return value before using the
    // point.
    EXPECT_FALSE(SegmentIntersection({0, 0}, {10, 0}, {12, -5}, {12, 5}, out));
    ExpectNear(out, {12, 0});  // the line crossing is written even when outside
}

TEST(GeometryLines, CubicBezierEndsAndMiddle) {
    CVector2 out;
    const CVector2 p0(0, 0), p3(8, 0), p1(0, 8), p2(8, 8);
    // Both end points come before the two control points in the argument list. At t = 0.5 the
    // weights are 1, 3, 3 and 1 eighths, so x = (3 * 8 + 8) / 8 = 4 and y = (3 * 8 + 3 * 8) / 8 =
    // 6.
    ExpectNear(CubicBezierPoint(p0, p3, p1, p2, 0.5f, out), {4, 6});
    ExpectNear(CubicBezierPoint(p0, p3, p1, p2, 0.0f, out), p0);
    ExpectNear(CubicBezierPoint(p0, p3, p1, p2, 1.0f, out), p3);
}

TEST(GeometryLines, SignedAngleIsTheTurnThatBringsBOntoA) {
    const CVector2 o(1, 1);
    SignedAngleResult r = SignedAngle(o, {2, 1}, {1, 2});  // a along +X, b along +Y
    ASSERT_TRUE(r.Valid);
    EXPECT_NEAR(r.Angle, -kPi / 2, 1e-4f);
    r = SignedAngle(o, {1, 2}, {2, 1});
    EXPECT_NEAR(r.Angle, kPi / 2, 1e-4f);
    // The arms have lengths 2 and 1, and the angle must depend on their directions alone.
    r = SignedAngle(o, {3, 1}, {1 + std::cos(0.5f), 1 + std::sin(0.5f)});
    EXPECT_NEAR(r.Angle, -0.5f, 1e-3f);
    r = SignedAngle(o, {3, 1}, {0, 1});
    // Half a turn either way brings b onto a, so the sign is left open.
    EXPECT_NEAR(std::fabs(r.Angle), kPi, 1e-3f);
    // Point a is only 0.0005 from the origin of the angle, too close to give a direction, so the
    // result is marked invalid with angle 0.
    r = SignedAngle(o, {1.0005f, 1}, {1, 2});
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.Angle, 0);
}

// ---- colour -------------------------------------------------------------------

TEST(GeometryColor, PackedArgbRoundTrip) {
    // The bytes from the top are alpha 0x80 = 128, red 0xFF = 255, green 0x40 = 64 and blue 0.
    // FromRgba takes alpha last, while Set below takes it first.
    const CColor c = CColor::FromArgb(0x80FF4000u);
    EXPECT_EQ(c, CColor::FromRgba(255, 64, 0, 128));
    EXPECT_EQ(c.ToArgb(), 0x80FF4000u);
    EXPECT_EQ(CColor::FromArgb(0xFFFFFFFFu), CColor());
    EXPECT_EQ(CColor::FromArgb(0), CColor::FromRgba(0, 0, 0, 0));
    EXPECT_TRUE(CColor().IsWhite());
    // White includes full alpha: 254 is already too little.
    EXPECT_FALSE(CColor::FromArgb(0xFEFFFFFFu).IsWhite());
    CColor s;
    s.Set(1, 2, 3, 4);  // alpha, red, green, blue
    EXPECT_EQ(s, CColor::FromRgba(2, 3, 4, 1));
    s.Set(-5, 300, 0, 0);
    EXPECT_EQ(s.A, -5) << "Set stores values unclamped";
    EXPECT_EQ(s.Clamp(), CColor::FromRgba(255, 0, 0, 0));
}

TEST(GeometryColor, ModulationDividesBy255AndTruncates) {
    const CColor c = CColor::FromRgba(200, 100, 255, 255);
    // Red is 200 * 128 / 255 = 100.4, cut to 100. Dividing by 256 instead would darken colours
    // even under white, turning 200 into 199.
    EXPECT_EQ(c * CColor::FromRgba(128, 255, 0, 128), CColor::FromRgba(100, 100, 0, 128));
    EXPECT_EQ(c * CColor(), c) << "white changes nothing";
    CColor d = CColor::FromRgba(1, 254, 255, 0);
    d *= CColor::FromRgba(254, 254, 1, 255);
    EXPECT_EQ(d, CColor::FromRgba(0, 253, 1, 0));
}

TEST(GeometryColor, ScalingAndAddingClampWithoutWrappingChannels) {
    const CColor c = CColor::FromRgba(200, 200, 200, 200);
    EXPECT_EQ(c * 2.0f, CColor::FromRgba(255, 255, 255, 255));
    EXPECT_EQ(c * -1.0f, CColor::FromRgba(0, 0, 0, 0));
    EXPECT_EQ(c * 0.499f, CColor::FromRgba(99, 99, 99, 99)) << "99.8 truncates to 99";
    // 200 * 200 = 40000 does not fit a 16-bit channel; it must not wrap.
    EXPECT_EQ(c * 200.0f, CColor::FromRgba(255, 255, 255, 255));
    // The product is far outside the int range, so it must be limited while it is still a float.
    EXPECT_EQ(c * 1e30f, CColor::FromRgba(255, 255, 255, 255));
    EXPECT_EQ(c + c, CColor::FromRgba(255, 255, 255, 255));
    CColor big;
    // Channels may hold values beyond 0..255 between steps. 30000 + 30000 = 60000 would wrap to
    // -5536 in 16 bits and clamp to 0, so the sum has to be clamped in a wider type before it is
    // stored.
    big.Set(30000, 30000, -30000, 0);
    big += big;
    EXPECT_EQ(big, CColor::FromRgba(255, 0, 0, 255));
    CColor m;
    m.Set(30000, 30000, 30000, 30000);
    // 30000 * 30000 = 900000000 fits a 32-bit int, but dividing by 255 still leaves about 3.5
    // million, which must be clamped before it goes back into a channel.
    EXPECT_EQ(m * m, CColor::FromRgba(255, 255, 255, 255)) << "product of wide channels";
}
