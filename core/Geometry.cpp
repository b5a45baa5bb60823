#include "core/Geometry.h"

#include <cmath>

namespace kw::core {

float AcosFloat(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

SignedAngleResult SignedAngle(const CVector2& o, const CVector2& a, const CVector2& b) {
    SignedAngleResult result;
    CVector2 p = a - o, q = b - o, r = b - a;
    float lp = p.Length(), lq = q.Length(), lr = r.Length();
    if (lp < kLineTolerance || lq < kLineTolerance) return result;
    result.Valid = true;
    float c = (lp * lp + lq * lq - lr * lr) / (lp * 2.0f * lq);
    float angle = Acos(Clamp(c, -1.0f, 1.0f));
    float plus = (p.Multiply(Matrix3::MakeRotation(angle)) - q).Length();
    float minus = (p.Multiply(Matrix3::MakeRotation(-angle)) - q).Length();
    result.Angle = minus > plus ? -angle : angle;
    return result;
}

// Solves point = c0 + u e + v f + u v g for (u, v), where e = c1 - c0,
// f = c3 - c0 and g = c0 - c1 + c2 - c3 (g is zero for a parallelogram).
CVector2 QuadPointToUnit(const CQuad& quad, const CVector2& point) {
    const CVector2* c = quad.Corners;
    const double ex = c[1].X - c[0].X, ey = c[1].Y - c[0].Y;
    const double fx = c[3].X - c[0].X, fy = c[3].Y - c[0].Y;
    const double gx = double(c[0].X) - c[1].X + c[2].X - c[3].X;
    const double gy = double(c[0].Y) - c[1].Y + c[2].Y - c[3].Y;
    const double hx = double(point.X) - c[0].X, hy = double(point.Y) - c[0].Y;
    auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };

    // v solves k2 v^2 + k1 v + k0 = 0.
    const double k2 = cross(gx, gy, fx, fy);
    const double k1 = cross(ex, ey, fx, fy) + cross(hx, hy, gx, gy);
    const double k0 = cross(hx, hy, ex, ey);
    const double scale = std::fabs(cross(ex, ey, fx, fy)) + std::fabs(k2);
    if (!(scale > 1e-12)) return {};  // corners on one line

    auto uFor = [&](double v) {
        double dx = ex + gx * v, dy = ey + gy * v;
        return std::fabs(dx) >= std::fabs(dy) ? (hx - fx * v) / dx : (hy - fy * v) / dy;
    };
    auto inside = [](double u, double v) { return u >= -1e-6 && u <= 1 + 1e-6 && v >= -1e-6 && v <= 1 + 1e-6; };

    double u = 0, v = 0;
    if (std::fabs(k2) <= 1e-12 * scale) {
        if (k1 == 0) return {};
        v = -k0 / k1;
        u = uFor(v);
    } else {
        // Roots in the form that avoids cancellation when k2 is small.
        double disc = k1 * k1 - 4 * k2 * k0;
        double w = std::sqrt(disc > 0 ? disc : 0);
        double q = -0.5 * (k1 + std::copysign(w, k1));
        double v1 = q / k2, v2 = q != 0 ? k0 / q : v1;
        double u1 = uFor(v1), u2 = uFor(v2);
        // Of the two roots take the one inside the unit square, else the
        // one nearer to it (for points outside the quad).
        auto distance = [](double a, double b) {
            double da = a < 0 ? -a : (a > 1 ? a - 1 : 0), db = b < 0 ? -b : (b > 1 ? b - 1 : 0);
            return da + db;
        };
        if (inside(u1, v1) || (!inside(u2, v2) && distance(u1, v1) <= distance(u2, v2))) {
            u = u1;
            v = v1;
        } else {
            u = u2;
            v = v2;
        }
    }
    if (!std::isfinite(u)) u = 0;
    if (!std::isfinite(v)) v = 0;
    return {Clamp(static_cast<float>(u), 0.0f, 1.0f), Clamp(static_cast<float>(v), 0.0f, 1.0f)};
}

void CalcLetterbox(int sw, int sh, int ww, int wh, bool keepAspect, CVector2& scale, CVector2& offset) {
    offset = {0, 0};
    scale = {1, 1};
    // A zero design side would divide by zero.
    if ((sw == 0 && sh == 0) || (sw == ww && sh == wh) || wh == 0 || ww == 0 || sw == 0 || sh == 0) return;
    float rs = float(sw) / float(sh);
    float rw = float(ww) / float(wh);
    if (keepAspect) {
        if (rw - rs > 0.001f) {
            // The product is formed in double precision, then truncated.
            int drawWidth = TruncateToInt(double(wh) * double(rs));
            offset.X = float(ww - drawWidth) / 2;
            ww = drawWidth;
        } else if (rs - rw > 0.001f) {
            int drawHeight = TruncateToInt(double(ww) / double(rs));
            offset.Y = float(wh - drawHeight) / 2;
            wh = drawHeight;
        }
    }
    scale = {float(ww) / float(sw), float(wh) / float(sh)};
}

CRectF LetterboxViewport(int ww, int wh, const CVector2& offset) {
    return {offset.X, offset.Y, float(ww) - 2 * offset.X, float(wh) - 2 * offset.Y};
}

}  // namespace kw::core
