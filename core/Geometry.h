#pragma once
// Plain 2D value types shared by the renderer, the clips, the GUI and the
// game: CVector2, CPoint, CRect, CRectF, CInsets, CQuad, Matrix3, CColor.
// Points are row vectors, (x, y, 1) x M, with the translation in the last
// matrix row; in A x B the transform A applies first. Floats become
// integers by truncation towards zero. Angles are radians. Nothing here
// allocates or reports failures.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kw::core {

// Tolerances for parallel / axis-aligned lines, the quad test and paths,
// and for normalising vectors.
inline constexpr float kLineTolerance = 0.001f;
inline constexpr float kNormalizeTolerance = 0.0001f;

// Float to int, truncating towards zero. Values outside the int range
// saturate and NaN gives 0, so data from files can never make it undefined.
constexpr int TruncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
constexpr int TruncateToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// value limited to the two bounds, which may come in either order.
constexpr float Clamp(float value, float a, float b) {
    if (a > b) {
        float t = a;
        a = b;
        b = t;
    }
    if (value < a) return a;
    if (value > b) return b;
    return value;
}
constexpr int ClampInt(int value, int a, int b) {
    if (a > b) {
        int t = a;
        a = b;
        b = t;
    }
    if (value < a) return a;
    if (value > b) return b;
    return value;
}

// Arc cosine rounded to float (NaN outside -1..1, as the C library gives).
float AcosFloat(float x);
inline float Acos(float x) { return AcosFloat(x); }

struct Matrix3;
struct CPoint;

struct CVector2 {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr CVector2() = default;
    constexpr CVector2(float x, float y) : X(x), Y(y) {}
    constexpr CVector2(const CPoint& p);

    constexpr CVector2 operator+(const CVector2& o) const { return {X + o.X, Y + o.Y}; }
    constexpr CVector2 operator-(const CVector2& o) const { return {X - o.X, Y - o.Y}; }
    constexpr CVector2 operator-() const { return {-X, -Y}; }
    constexpr CVector2 Subtract(const CVector2& o) const { return {X - o.X, Y - o.Y}; }
    // No test for s == 0.
    constexpr CVector2 Divide(float s) const { return {X / s, Y / s}; }
    constexpr CVector2 operator/(float s) const { return {X / s, Y / s}; }
    constexpr CVector2 operator*(float s) const { return {s * X, s * Y}; }
    constexpr CVector2& operator+=(const CVector2& o) {
        X += o.X;
        Y += o.Y;
        return *this;
    }
    constexpr CVector2& operator-=(const CVector2& o) {
        X -= o.X;
        Y -= o.Y;
        return *this;
    }
    constexpr CVector2& operator*=(float s) {
        X *= s;
        Y *= s;
        return *this;
    }
    constexpr float Dot(const CVector2& o) const { return X * o.X + Y * o.Y; }
    float Length() const { return std::sqrt(X * X + Y * Y); }
    constexpr float LengthSquared() const { return X * X + Y * Y; }

    // The point transformed by m (new value / in place).
    constexpr CVector2 Multiply(const Matrix3& m) const;
    constexpr CVector2& Transform(const Matrix3& m);

    constexpr bool operator==(const CVector2&) const = default;
};
constexpr CVector2 operator*(float s, const CVector2& v) { return {s * v.X, s * v.Y}; }

struct CPoint {
    int X = 0;
    int Y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int x, int y) : X(x), Y(y) {}
    // Each coordinate truncated towards zero.
    constexpr explicit CPoint(const CVector2& v) : X(TruncateToInt(v.X)), Y(TruncateToInt(v.Y)) {}

    constexpr CPoint operator+(const CPoint& o) const { return {X + o.X, Y + o.Y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {X - o.X, Y - o.Y}; }
    constexpr CPoint& Add(const CPoint& o) {
        X += o.X;
        Y += o.Y;
        return *this;
    }
    constexpr CPoint& operator+=(const CPoint& o) { return Add(o); }
    constexpr CPoint& operator-=(const CPoint& o) {
        X -= o.X;
        Y -= o.Y;
        return *this;
    }
    // Integer division truncating towards zero.
    constexpr CPoint operator/(int d) const { return {X / d, Y / d}; }
    static constexpr CPoint Scale(int k, const CPoint& p) { return {k * p.X, k * p.Y}; }

    constexpr bool operator==(const CPoint&) const = default;
};

constexpr CVector2::CVector2(const CPoint& p) : X(static_cast<float>(p.X)), Y(static_cast<float>(p.Y)) {}

struct CRectF;

// Covers [X, X + Width) x [Y, Y + Height).
struct CRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    constexpr CRect() = default;
    // Any mix of int, unsigned and float values: floats are truncated
    // towards zero, unsigned sizes are stored unchanged.
    template <class TX, class TY, class TW, class TH>
        requires std::is_arithmetic_v<TX> && std::is_arithmetic_v<TY> && std::is_arithmetic_v<TW> &&
                 std::is_arithmetic_v<TH>
    constexpr CRect(TX x, TY y, TW w, TH h) : X(ToInt(x)), Y(ToInt(y)), Width(ToInt(w)), Height(ToInt(h)) {}

    static constexpr CRect FromRectF(const CRectF& r);
    // The rectangle spanned by two corners in any order; each of the four
    // float values is truncated (the width is the truncated difference).
    static constexpr CRect FromCorners(const CVector2& a, const CVector2& b) {
        float minX = a.X < b.X ? a.X : b.X, maxX = a.X < b.X ? b.X : a.X;
        float minY = a.Y < b.Y ? a.Y : b.Y, maxY = a.Y < b.Y ? b.Y : a.Y;
        return {TruncateToInt(minX), TruncateToInt(minY), TruncateToInt(maxX - minX), TruncateToInt(maxY - minY)};
    }

    constexpr void Clear() { X = Y = Width = Height = 0; }
    // Edges in 64 bits: sizes from data may put them past the int range.
    constexpr int64_t Right() const { return int64_t(X) + Width; }
    constexpr int64_t Bottom() const { return int64_t(Y) + Height; }

    // The common part; (0, 0, 0, 0) when there is none. Rectangles that only
    // touch give a zero width or height at the touching line.
    constexpr CRect Intersect(const CRect& o) const {
        int left = X > o.X ? X : o.X;
        int64_t right = Right() < o.Right() ? Right() : o.Right();
        int top = Y > o.Y ? Y : o.Y;
        int64_t bottom = Bottom() < o.Bottom() ? Bottom() : o.Bottom();
        if (right - left < 0 || bottom - top < 0) return {};
        // Each extent is at most one of the two sizes, so it fits an int.
        return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
    }
    constexpr bool Contains(int x, int y) const { return x >= X && x < Right() && y >= Y && y < Bottom(); }

    constexpr bool operator==(const CRect&) const = default;

private:
    template <class T>
    static constexpr int ToInt(T v) {
        if constexpr (std::is_floating_point_v<T>) return TruncateToInt(v);
        else return static_cast<int>(v);
    }
};

struct CRectF {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;

    constexpr CRectF() = default;
    // Any mix of int and float values, converted to float.
    template <class TX, class TY, class TW, class TH>
        requires std::is_arithmetic_v<TX> && std::is_arithmetic_v<TY> && std::is_arithmetic_v<TW> &&
                 std::is_arithmetic_v<TH>
    constexpr CRectF(TX x, TY y, TW w, TH h)
        : X(static_cast<float>(x)), Y(static_cast<float>(y)), Width(static_cast<float>(w)), Height(static_cast<float>(h)) {}
    constexpr CRectF(const CRect& r) : CRectF(r.X, r.Y, r.Width, r.Height) {}

    static constexpr CRectF FromCorners(const CVector2& a, const CVector2& b) {
        float minX = a.X < b.X ? a.X : b.X, maxX = a.X < b.X ? b.X : a.X;
        float minY = a.Y < b.Y ? a.Y : b.Y, maxY = a.Y < b.Y ? b.Y : a.Y;
        return {minX, minY, maxX - minX, maxY - minY};
    }

    constexpr void Clear() { X = Y = Width = Height = 0.0f; }
    // Right and bottom edges excluded.
    constexpr bool Contains(int x, int y) const {
        float fx = static_cast<float>(x), fy = static_cast<float>(y);
        return fx >= X && fx < X + Width && fy >= Y && fy < Y + Height;
    }

    constexpr bool operator==(const CRectF&) const = default;
};

constexpr CRect CRect::FromRectF(const CRectF& r) {
    return {TruncateToInt(r.X), TruncateToInt(r.Y), TruncateToInt(r.Width), TruncateToInt(r.Height)};
}

// Grows a rectangle: X - Left, Y - Top, Width + Left + Right, Height + Top + Bottom.
struct CInsets {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    constexpr CInsets() = default;
    // Arguments in the order left, top, right, bottom.
    constexpr CInsets(int left, int top, int right, int bottom) : Left(left), Right(right), Top(top), Bottom(bottom) {}

    constexpr CRect Grow(const CRect& r) const {
        return {r.X - Left, r.Y - Top, r.Width + Left + Right, r.Height + Top + Bottom};
    }
    constexpr bool operator==(const CInsets&) const = default;
};

// 3 x 3 floats in row order; only m0, m1, m3, m4, m6, m7 act on points.
struct Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // The identity.
    constexpr Matrix3() = default;
    constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

    constexpr float& operator[](int i) { return m[i]; }
    constexpr float operator[](int i) const { return m[i]; }

    constexpr Matrix3& Set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8) {
        *this = Matrix3(m0, m1, m2, m3, m4, m5, m6, m7, m8);
        return *this;
    }
    constexpr Matrix3& SetIdentity() {
        *this = Matrix3();
        return *this;
    }

    static constexpr Matrix3 Identity() { return {}; }
    static constexpr Matrix3 MakeTranslation(float tx, float ty) { return {1, 0, 0, 0, 1, 0, tx, ty, 1}; }
    static constexpr Matrix3 MakeScale(float sx, float sy) { return {sx, 0, 0, 0, sy, 0, 0, 0, 1}; }
    // A positive angle turns +X towards +Y.
    static Matrix3 MakeRotation(float angle) {
        float c = std::cos(angle), s = std::sin(angle);
        return {c, s, 0, -s, c, 0, 0, 0, 1};
    }
    // Translation(-p) x Rotation(angle) x Translation(p).
    static Matrix3 MakeRotationAbout(float angle, float px, float py) {
        float c = std::cos(angle), s = std::sin(angle);
        // Expanded product; the translation row is p - p * R.
        return {c, s, 0, -s, c, 0, px - (px * c - py * s), py - (px * s + py * c), 1};
    }
    // Translation(-p) x Scale(s) x Translation(p).
    static constexpr Matrix3 MakeScaleAbout(float sx, float sy, float px, float py) {
        return {sx, 0, 0, 0, sy, 0, px - px * sx, py - py * sy, 1};
    }

    // this x o: the transform of this applies first.
    constexpr Matrix3 Multiply(const Matrix3& o) const {
        Matrix3 r(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                r.m[row * 3 + col] =
                    m[row * 3] * o.m[col] + m[row * 3 + 1] * o.m[3 + col] + m[row * 3 + 2] * o.m[6 + col];
        return r;
    }
    constexpr Matrix3 operator*(const Matrix3& o) const { return Multiply(o); }
    constexpr Matrix3& MultiplyInPlace(const Matrix3& o) {
        *this = Multiply(o);
        return *this;
    }
    constexpr Matrix3& operator*=(const Matrix3& o) { return MultiplyInPlace(o); }

    constexpr Matrix3 Add(const Matrix3& o) const {
        Matrix3 r(*this);
        return r.AddInPlace(o);
    }
    constexpr Matrix3 Subtract(const Matrix3& o) const {
        Matrix3 r(*this);
        return r.SubtractInPlace(o);
    }
    constexpr Matrix3& AddInPlace(const Matrix3& o) {
        for (int i = 0; i < 9; ++i) m[i] += o.m[i];
        return *this;
    }
    constexpr Matrix3& SubtractInPlace(const Matrix3& o) {
        for (int i = 0; i < 9; ++i) m[i] -= o.m[i];
        return *this;
    }
    constexpr Matrix3& ScaleInPlace(float s) {
        for (float& v : m) v *= s;
        return *this;
    }
    constexpr Matrix3& DivideInPlace(float s) {
        for (float& v : m) v /= s;
        return *this;
    }
    constexpr Matrix3 Negate() const {
        Matrix3 r(*this);
        for (float& v : r.m) v = -v;
        return r;
    }

    constexpr float Determinant() const {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
    }
    // Adjugate over determinant. A singular matrix is not tested for (the
    // result is then infinite or NaN).
    static constexpr Matrix3 Inverse(const Matrix3& a) {
        const float* m = a.m;
        Matrix3 r(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                  m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                  m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
        return r.DivideInPlace(a.Determinant());
    }

    constexpr bool operator==(const Matrix3&) const = default;
};

constexpr CVector2 CVector2::Multiply(const Matrix3& a) const {
    return {X * a.m[0] + Y * a.m[3] + a.m[6], X * a.m[1] + Y * a.m[4] + a.m[7]};
}
constexpr CVector2& CVector2::Transform(const Matrix3& a) {
    *this = Multiply(a);
    return *this;
}

// Four corners following the outline in order. From a rectangle: top-left,
// top-right, bottom-right, bottom-left (Y grows downwards).
struct CQuad {
    CVector2 Corners[4];

    constexpr CQuad() = default;
    constexpr CQuad(const CVector2& c0, const CVector2& c1, const CVector2& c2, const CVector2& c3)
        : Corners{c0, c1, c2, c3} {}
    constexpr explicit CQuad(const CRectF& r) : CQuad(FromRect(r.X, r.Y, r.Width, r.Height)) {}

    static constexpr CQuad FromRect(float x, float y, float w, float h) {
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }

    constexpr CVector2& operator[](int i) { return Corners[i]; }
    constexpr const CVector2& operator[](int i) const { return Corners[i]; }

    constexpr CQuad& operator+=(const CVector2& v) {
        for (CVector2& c : Corners) c += v;
        return *this;
    }
    constexpr CQuad Offset(const CVector2& v) const {
        CQuad q(*this);
        return q += v;
    }
    constexpr CQuad& operator*=(const Matrix3& m) {
        for (CVector2& c : Corners) c.Transform(m);
        return *this;
    }
    constexpr CQuad Transform(const Matrix3& m) const {
        CQuad q(*this);
        return q *= m;
    }

    constexpr CRectF GetBounds() const {
        CVector2 lo = Corners[0], hi = Corners[0];
        for (int i = 1; i < 4; ++i) {
            const CVector2& c = Corners[i];
            if (c.X < lo.X) lo.X = c.X;
            else if (c.X > hi.X) hi.X = c.X;
            if (c.Y < lo.Y) lo.Y = c.Y;
            else if (c.Y > hi.Y) hi.Y = c.Y;
        }
        return CRectF::FromCorners(lo, hi);
    }

    // Point in a convex quad of either winding. Points on an edge, or
    // within the 0.001 tolerance of one, are outside; a quad whose corners
    // coincide contains nothing.
    constexpr bool Contains(float x, float y) const {
        const CVector2 p(x, y);
        const float r = EdgeCross(Corners[2], Corners[3], p);
        return r * EdgeCross(Corners[3], Corners[0], p) >= kLineTolerance &&
               r * EdgeCross(Corners[0], Corners[1], p) >= kLineTolerance &&
               r * EdgeCross(Corners[1], Corners[2], p) >= kLineTolerance;
    }

    constexpr bool operator==(const CQuad&) const = default;

private:
    static constexpr float EdgeCross(const CVector2& e, const CVector2& f, const CVector2& p) {
        return (p.X - e.X) * (f.Y - e.Y) - (p.Y - e.Y) * (f.X - e.X);
    }
};

// Scales v to length 1 unless both |X| and |Y| are at most 0.0001.
inline CVector2& NormalizeVector(CVector2& v) {
    if (std::fabs(v.X) <= kNormalizeTolerance && std::fabs(v.Y) <= kNormalizeTolerance) return v;
    float len = v.Length();
    v.X /= len;
    v.Y /= len;
    return v;
}

constexpr float CrossProduct(const CVector2& a, const CVector2& b) { return a.X * b.Y - a.Y * b.X; }

// (a . b) / (|a| |b|), or 0 when |a| |b| is below 0.0001.
inline float CosAngleBetween(const CVector2& a, const CVector2& b) {
    float lengths = a.Length() * b.Length();
    if (lengths < kNormalizeTolerance) return 0.0f;
    return a.Dot(b) / lengths;
}

// Foot of the perpendicular from a on the line p1 -> p2. A line within
// 0.001 of vertical (then of horizontal) is taken as exactly so.
inline CVector2& ProjectPointOnLine(const CVector2& p1, const CVector2& p2, const CVector2& a, CVector2& out) {
    if (std::fabs(p2.X - p1.X) < kLineTolerance) {
        out = {p1.X, a.Y};
    } else if (std::fabs(p2.Y - p1.Y) < kLineTolerance) {
        out = {a.X, p1.Y};
    } else {
        float k = (p2.Y - p1.Y) / (p2.X - p1.X);
        float c = p1.Y - p1.X * k;
        float x = ((a.X / k + a.Y) - c) / (k + 1.0f / k);
        out = {x, c + k * x};
    }
    return out;
}

// The point of the segment p1 -> p2 nearest to a (an end point when the
// foot of the perpendicular lies outside; a tie goes to p2).
inline CVector2& ClosestPointOnSegment(const CVector2& p1, const CVector2& p2, const CVector2& a, CVector2& out) {
    CVector2 f;
    ProjectPointOnLine(p1, p2, a, f);
    float len = (p2 - p1).Length();
    float d1 = (p1 - f).Length();
    float d2 = (p2 - f).Length();
    if (d1 < len && d2 < len) out = f;
    else out = d2 <= d1 ? p2 : p1;
    return out;
}

// Intersection of the lines a1 -> a2 and b1 -> b2. Lines whose cross
// product is below 0.001 count as parallel: false, out unchanged.
inline bool LineIntersection(const CVector2& a1, const CVector2& a2, const CVector2& b1, const CVector2& b2,
                             CVector2& out) {
    float den = (b2.Y - b1.Y) * (a2.X - a1.X) - (b2.X - b1.X) * (a2.Y - a1.Y);
    if (std::fabs(den) < kLineTolerance) return false;
    float ua = ((b2.X - b1.X) * (a1.Y - b1.Y) - (b2.Y - b1.Y) * (a1.X - b1.X)) / den;
    out = {a1.X + (a2.X - a1.X) * ua, a1.Y + ua * (a2.Y - a1.Y)};
    return true;
}

// For a point on the segment's line: strictly between the end points
// (squared distances to both ends below the squared length).
constexpr bool PointWithinSegment(const CVector2& p, const CVector2& s1, const CVector2& s2) {
    float len2 = (s2 - s1).LengthSquared();
    return (s1 - p).LengthSquared() < len2 && (s2 - p).LengthSquared() < len2;
}

// True when the segments cross strictly inside both; an end point touching
// does not count. out is written whenever the lines are not parallel.
inline bool SegmentIntersection(const CVector2& a1, const CVector2& a2, const CVector2& b1, const CVector2& b2,
                                CVector2& out) {
    return LineIntersection(a1, a2, b1, b2, out) && PointWithinSegment(out, a1, a2) && PointWithinSegment(out, b1, b2);
}

// Arguments: start p0, end p3, then the control points p1 and p2.
constexpr CVector2& CubicBezierPoint(const CVector2& p0, const CVector2& p3, const CVector2& p1, const CVector2& p2,
                                     float t, CVector2& out) {
    float s = 1.0f - t;
    float w0 = s * s * s, w1 = 3.0f * t * s * s, w2 = 3.0f * t * t * s, w3 = t * t * t;
    out = {w0 * p0.X + w1 * p1.X + w2 * p2.X + w3 * p3.X, w0 * p0.Y + w1 * p1.Y + w2 * p2.Y + w3 * p3.Y};
    return out;
}

// Angle at o between the directions of a and b, negative when turning a's
// direction by the positive angle reaches b's (it is the turn that brings
// b onto a); invalid, angle 0, when a or b is within 0.001 of o.
struct SignedAngleResult {
    bool Valid = false;
    float Angle = 0.0f;
};
SignedAngleResult SignedAngle(const CVector2& o, const CVector2& a, const CVector2& b);

// Unit coordinates (u, v), each clamped to 0..1, of a point of a convex
// quad: the inverse of QuadUnitToPoint (corner 0 at (0, 0), 1 at (1, 0),
// 2 at (1, 1), 3 at (0, 1)). A degenerate quad gives (0, 0).
CVector2 QuadPointToUnit(const CQuad& quad, const CVector2& point);

// The point of the bilinear mapping of the unit square onto the quad.
inline CVector2 QuadUnitToPoint(const CQuad& quad, const CVector2& uv) {
    const CVector2* c = quad.Corners;
    CVector2 top = c[0] + uv.X * (c[1] - c[0]);
    CVector2 bottom = c[3] + uv.X * (c[2] - c[3]);
    CVector2 left = c[0] + uv.Y * (c[3] - c[0]);
    CVector2 right = c[1] + uv.Y * (c[2] - c[1]);
    CVector2 result = top;
    LineIntersection(top, bottom, left, right, result);
    return result;
}

// Four signed 16-bit channels R, G, B, A, each meant to lie in 0..255
// (A 255 = opaque); packed form 0xAARRGGBB. Arithmetic is done in int and
// clamped before it is stored, so products and sums never wrap a channel.
struct CColor {
    int16_t R = 255;
    int16_t G = 255;
    int16_t B = 255;
    int16_t A = 255;

    // Opaque white.
    constexpr CColor() = default;

    static constexpr CColor FromArgb(uint32_t argb) {
        CColor c;
        c.R = static_cast<int16_t>((argb >> 16) & 0xFF);
        c.G = static_cast<int16_t>((argb >> 8) & 0xFF);
        c.B = static_cast<int16_t>(argb & 0xFF);
        c.A = static_cast<int16_t>(argb >> 24);
        return c;
    }
    static constexpr CColor FromRgba(int16_t r, int16_t g, int16_t b, int16_t a) {
        CColor c;
        c.R = r;
        c.G = g;
        c.B = b;
        c.A = a;
        return c;
    }

    // Arguments in the order alpha, red, green, blue; stored unclamped.
    constexpr CColor& Set(int16_t a, int16_t r, int16_t g, int16_t b) {
        A = a;
        R = r;
        G = g;
        B = b;
        return *this;
    }

    // Channels packed as they are; callers keep them in 0..255.
    constexpr uint32_t ToArgb() const {
        return static_cast<uint32_t>(A) << 24 | static_cast<uint32_t>(R) << 16 | static_cast<uint32_t>(G) << 8 |
               static_cast<uint32_t>(B);
    }

    constexpr CColor& Clamp() {
        R = ClampChannel(R);
        G = ClampChannel(G);
        B = ClampChannel(B);
        A = ClampChannel(A);
        return *this;
    }

    // True when all four channels are at least 255: drawing with it changes nothing.
    constexpr bool IsWhite() const { return R >= 255 && G >= 255 && B >= 255 && A >= 255; }

    // Each channel times f, truncated towards zero, clamped to 0..255.
    CColor& operator*=(float f) {
        R = ClampChannel(TruncateToInt(R * f));
        G = ClampChannel(TruncateToInt(G * f));
        B = ClampChannel(TruncateToInt(B * f));
        A = ClampChannel(TruncateToInt(A * f));
        return *this;
    }
    CColor operator*(float f) const {
        CColor c(*this);
        return c *= f;
    }

    constexpr CColor& operator+=(const CColor& o) {
        R = ClampChannel(R + o.R);
        G = ClampChannel(G + o.G);
        B = ClampChannel(B + o.B);
        A = ClampChannel(A + o.A);
        return *this;
    }
    constexpr CColor operator+(const CColor& o) const {
        CColor c(*this);
        return c += o;
    }

    // Modulation: channel * other channel / 255, truncated, clamped.
    constexpr CColor& operator*=(const CColor& o) {
        R = Modulate(R, o.R);
        G = Modulate(G, o.G);
        B = Modulate(B, o.B);
        A = Modulate(A, o.A);
        return *this;
    }
    constexpr CColor operator*(const CColor& o) const {
        CColor c(*this);
        return c *= o;
    }

    constexpr bool operator==(const CColor&) const = default;

private:
    static constexpr int16_t ClampChannel(int v) { return static_cast<int16_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
    static constexpr int16_t Modulate(int a, int b) {
        // (a * b) / 255.0 truncated towards zero equals integer division of
        // the product by 255 (both truncate towards zero).
        return ClampChannel((a * b) / 255);
    }
};
static_assert(sizeof(CColor) == 8, "four 16-bit channels");

// The letterbox of a design (source) size in a window: window pixels =
// design point × scale + offset. With keepAspect the window side that is
// too long for the design's aspect is cut to whole pixels and padded evenly;
// otherwise each axis stretches. Unit scale and no offset when a size is
// empty or both match.
void CalcLetterbox(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight, bool keepAspect,
                   CVector2& scale, CVector2& offset);
// The part of the window the design space covers, for a letterbox offset.
CRectF LetterboxViewport(int windowWidth, int windowHeight, const CVector2& offset);

}  // namespace kw::core
