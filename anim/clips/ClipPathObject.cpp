/*
 * Keeps a curve of cubic Bezier segments through a list of points and lets layers look up places
 * on it by share of its length. Points and samples are stored as unit coordinates of the curve's
 * placement and mapped through it whenever a real position is needed. Segments hold pointers to
 * the list's points plus a table of 16 running lengths, which the lookups, drawing and hit test
 * read. Edits therefore follow one order: change points and segments, sample again, update the
 * total length, then refit the placement around the curve.
 */
#include "anim/clips/ClipPathObject.h"

#include "graphics/Renderer.h"

#include <algorithm>
#include <cmath>

namespace kw::misc::anim {

const char* const CPathObject::TypeName = "path";

// These free functions let the base layer follow a path while it knows the path class by a forward
// declaration alone.
CVector2 PathPointAt(const CPathObject& path, float parameter) { return path.GetCurve().PointAt(parameter); }
float PathClosestParameter(const CPathObject& path, const CVector2& point) {
    return path.GetCurve().ClosestParameter(point);
}
bool PathIsClosed(const CPathObject& path) { return path.IsClosed(); }

// Starts from a 1 by 1 quad, so unit coordinates have an area to map to before the first
// FitToPoints.
PathCurve::PathCurve() { m_Placement.quad = CQuad::FromRect(0, 0, 1, 1); }

// Segments point at their own curve's points, so they can't be copied; adding the points again
// builds new ones. The closed flag and placement must be set before that, because building and
// sampling segments use both.
PathCurve::PathCurve(const PathCurve& o) : m_Closed(o.m_Closed), m_Length(o.m_Length), m_Placement(o.m_Placement) {
    for (const PathPoint& p : o.m_Points) AddPoint(p);
}

PathCurve& PathCurve::operator=(const PathCurve& o) {
    if (this == &o) return *this;
    m_Points.clear();
    m_Segments.clear();
    m_Closed = o.m_Closed;
    m_Length = o.m_Length;
    m_Placement = o.m_Placement;
    for (const PathPoint& p : o.m_Points) AddPoint(p);
    return *this;
}

const PathPoint* PathCurve::GetPoint(int i) const {
    if (i < 0 || i >= GetPointCount()) return nullptr;
    auto it = m_Points.begin();
    std::advance(it, i);
    return &*it;
}

const PathSegment* PathCurve::GetSegment(int i) const {
    return i >= 0 && i < GetSegmentCount() ? &m_Segments[size_t(i)] : nullptr;
}

// The curve leaves the start point by its p1 handle and enters the end point by its p2 handle.
CVector2 PathCurve::CurvePoint(const PathSegment& s, float t) const {
    CVector2 out;
    kw::core::CubicBezierPoint(Map(s.from->anchor), Map(s.to->anchor), Map(s.from->p1), Map(s.to->p2), t, out);
    return out;
}

// Fills the length table in chords: 15 inner samples at t = 1/16 to 15/16, then the end anchor.
// lengths[i] is the distance from the start to the end of chord i, so lengths[15] is the whole
// segment.
void PathSegment::Sample(const PathCurve& curve) {
    float total = 0;
    CVector2 previous = curve.Map(from->anchor);
    const LayerPlacement placement = curve.GetPlacement();
    for (int i = 1; i <= 15; ++i) {
        CVector2 w = curve.CurvePoint(*this, static_cast<float>(i) / 16.0f);
        total += (w - previous).Length();
        samples[i - 1] = placement.GetPivotUnit(w);
        lengths[i - 1] = total;
        // Measures the next chord from the stored unit sample mapped back, the same point that
        // drawing and ClosestParameter use.
        previous = curve.Map(samples[i - 1]);
    }
    total += (curve.Map(to->anchor) - previous).Length();
    lengths[15] = total;
}

void PathCurve::AppendSegment(const PathPoint* from, const PathPoint* to) {
    PathSegment s;
    s.from = from;
    s.to = to;
    s.Sample(*this);
    m_Segments.push_back(s);
}

void PathCurve::AddPoint(const PathPoint& point) {
    const CVector2& a = point.anchor;
    // Written as a negated test so that a NaN coordinate is refused too. Only the anchor is
    // checked; handles may lie outside 0..1.
    if (!(a.X >= 0 && a.X <= 1 && a.Y >= 0 && a.Y <= 1)) return;
    m_Points.push_back(point);
    if (m_Points.size() >= 2) {
        RebuildTail();
        UpdateLength();
    }
}

// Call once after a point is appended. On a closed curve the last segment is the closing one, so
// it is removed, the new point is joined on, and a new closing segment is added: A-B, B-A plus C
// becomes A-B, B-C, C-A.
void PathCurve::RebuildTail() {
    if (m_Points.size() < 2) return;
    if (m_Closed && !m_Segments.empty()) m_Segments.pop_back();
    auto last = std::prev(m_Points.end());
    AppendSegment(&*std::prev(last), &*last);
    if (m_Closed) AppendSegment(&*last, &m_Points.front());
}

void PathCurve::UpdateLength() {
    m_Length = 0;
    for (const PathSegment& s : m_Segments) m_Length += s.GetLength();
}

// With fewer than two points only the flag changes; AddPoint then creates the closing segment as
// points arrive.
void PathCurve::SetClosed(bool closed) {
    if (m_Closed && !closed && !m_Segments.empty()) {
        m_Segments.pop_back();
        FitToPoints();
    } else if (!m_Closed && closed && m_Points.size() >= 2) {
        AppendSegment(&m_Points.back(), &m_Points.front());
        FitToPoints();
    }
    m_Closed = closed;
}

// Equal parameter steps give roughly equal distances along the curve. Returns (-1, -1) when there
// are no segments.
CVector2 PathCurve::PointAt(float parameter) const {
    CVector2 result(-1, -1);
    float x = kw::core::Clamp(parameter, 0.0f, 1.0f);
    if (!(x == x)) x = 0;
    float target = x * m_Length;
    float sum = 0;
    for (const PathSegment& s : m_Segments) {
        if (target <= sum + s.GetLength()) {
            float local = target - sum;
            for (int i = 0; i < 16; ++i) {
                // The small tolerance keeps rounding from pushing a target at the segment's end
                // past the last entry.
                if (local <= s.lengths[i] + 0.001f) {
                    float before = i == 0 ? 0.0f : s.lengths[i - 1];
                    float piece = s.lengths[i] - before;
                    float f = piece > 0 ? (local - before) / piece : 0.0f;
                    // Turns distance into Bezier t within the chord found. If chord 4 runs from 40
                    // to 50 and local is 45, f is 0.5 and t is 4.5 / 16 = 0.28125.
                    float t = kw::core::Clamp((f + static_cast<float>(i)) / 16.0f, 0.0f, 1.0f);
                    return CurvePoint(s, t);
                }
            }
            return result;
        }
        sum += s.GetLength();
    }
    return result;
}

// Projects the point onto the chords, not the exact curve. The offset runs from the point to the
// place found, and is left untouched when there are no segments.
float PathCurve::ClosestParameter(const CVector2& point, CVector2& offset) const {
    if (m_Segments.empty()) return 0;
    offset = Map(m_Segments.front().from->anchor) - point;
    float best = m_Segments.front().GetLength();
    float result = 0;
    float sum = 0;
    for (const PathSegment& s : m_Segments) {
        for (int i = 0; i < 16; ++i) {
            CVector2 a = i == 0 ? Map(s.from->anchor) : Map(s.samples[i - 1]);
            CVector2 b = i == 15 ? Map(s.to->anchor) : Map(s.samples[i]);
            CVector2 c;
            kw::core::ClosestPointOnSegment(a, b, point, c);
            float d = (c - point).Length();
            if (d < best) {
                best = d;
                offset = c - point;
                // Distance from the curve's start: with 100 before this segment, 30 before this
                // chord, 20 along it and a length of 200, the result is 150 / 200 = 0.75.
                float along = sum + (i == 0 ? 0.0f : s.lengths[i - 1]) + (c - a).Length();
                result = m_Length > 0 ? along / m_Length : 0.0f;
            }
        }
        sum += s.GetLength();
    }
    return result;
}

void PathCurve::Draw(kw::graphics::CRenderer& renderer, const CColor& color) const {
    for (const PathSegment& s : m_Segments) {
        CVector2 previous = Map(s.from->anchor);
        for (int i = 0; i < 15; ++i) {
            CVector2 next = Map(s.samples[i]);
            renderer.DrawLine(previous, next, color);
            previous = next;
        }
        renderer.DrawLine(previous, Map(s.to->anchor), color);
    }
    for (const PathPoint& p : m_Points) {
        CVector2 a = Map(p.anchor);
        renderer.DrawRectOutline(CRectF(a.X - 2, a.Y - 2, 4, 4), color);
    }
}

CRectF PathCurve::GetBounds() const {
    if (m_Points.empty()) return {};
    CVector2 lo = Map(m_Points.front().anchor), hi = lo;
    auto add = [&](const CVector2& v) {
        lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y)};
        hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y)};
    };
    for (const PathSegment& s : m_Segments) {
        add(Map(s.from->anchor));
        add(Map(s.to->anchor));
        for (const CVector2& v : s.samples) add(Map(v));
    }
    return CRectF::FromCorners(lo, hi);
}

// Makes the placement an upright box around the curve and rewrites the points in its units, so the
// curve stays where it was. In a box from x 100 to 300, a point at 150 becomes 0.25.
void PathCurve::FitToPoints() {
    CRectF b = GetBounds();
    // A flat curve keeps its placement, since the division below needs a real width and height.
    if (std::fabs(b.Width) < 0.001f || std::fabs(b.Height) < 0.001f) return;
    CVector2 min(b.X, b.Y), max(b.X + b.Width, b.Y + b.Height);
    auto refit = [&](const CVector2& v) {
        CVector2 w = Map(v) - min;
        return CVector2(w.X / b.Width, w.Y / b.Height);
    };
    // All points must be converted before the placement changes, because refit maps them through
    // the old one.
    for (PathPoint& p : m_Points) {
        CVector2 a = refit(p.anchor), h1 = refit(p.p1), h2 = refit(p.p2);
        p.anchor = a, p.p1 = h1, p.p2 = h2;
    }
    CVector2 position = min + (max - min) / 2;
    m_Placement.position = position;
    m_Placement.quad = CQuad(min - position, CVector2(max.X, min.Y) - position, max - position,
                             CVector2(min.X, max.Y) - position);
    m_Placement.angle = 0;
    // Samples are in units of the old box, so they have to be taken again.
    for (PathSegment& s : m_Segments) s.Sample(*this);
    UpdateLength();
}

int PathCurve::IndexOfPoint(const PathPoint* point) const {
    int i = 0;
    for (const PathPoint& p : m_Points) {
        if (&p == point) return i;
        ++i;
    }
    return -1;
}

int PathCurve::IndexOfSegment(const PathSegment* segment) const {
    if (m_Segments.empty() || segment < m_Segments.data() || segment >= m_Segments.data() + m_Segments.size())
        return -1;
    return int(segment - m_Segments.data());
}

// Matches by address, not value; list nodes stay put, so point pointers last until that point is
// removed.
std::list<PathPoint>::iterator PathCurve::Find(const PathPoint* point) {
    for (auto it = m_Points.begin(); it != m_Points.end(); ++it)
        if (&*it == point) return it;
    return m_Points.end();
}

// On a shared boundary the earlier segment wins. Sets before, the length ahead of the segment,
// only on success; gives -1 without segments.
int PathCurve::SegmentIndexAt(float parameter, float& before) const {
    float x = kw::core::Clamp(parameter, 0.0f, 1.0f);
    if (!(x == x)) x = 0;
    const float target = x * m_Length;
    float sum = 0;
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        if (target <= sum + m_Segments[i].GetLength()) {
            before = sum;
            return int(i);
        }
        sum += m_Segments[i].GetLength();
    }
    return -1;
}

// Takes placed coordinates and, unlike AddPoint, refuses none; the refit adapts the box to the new
// point.
const PathPoint* PathCurve::AddWorldPoint(const CVector2& anchor, const CVector2& p1, const CVector2& p2) {
    m_Points.emplace_back(m_Placement.GetPivotUnit(anchor), m_Placement.GetPivotUnit(p1),
                          m_Placement.GetPivotUnit(p2));
    const PathPoint* added = &m_Points.back();
    if (m_Points.size() >= 2) RebuildTail();
    UpdateLength();
    FitToPoints();
    return added;
}

const PathPoint* PathCurve::InsertPointAt(float parameter) {
    float sum = 0;
    const int index = SegmentIndexAt(parameter, sum);
    if (index < 0) return m_Points.empty() ? nullptr : &m_Points.front();
    float x = kw::core::Clamp(parameter, 0.0f, 1.0f);
    if (!(x == x)) x = 0;
    // A copy, because the insert into the vector below would invalidate a reference.
    const PathSegment s = m_Segments[size_t(index)];
    const float f = s.GetLength() > 0 ? (x * m_Length - sum) / s.GetLength() : 0.0f;
    // Must come before the handles are shortened, as PointAt evaluates the curve with them.
    const CVector2 at = m_Placement.GetPivotUnit(PointAt(x));
    auto a = Find(s.from), b = Find(s.to);
    const CVector2 aAnchor = Map(a->anchor), bAnchor = Map(b->anchor);
    // Each outer handle keeps its side's share: at f = 0.25 the start handle keeps a quarter and
    // the end handle three quarters. The new point's own handles sit on its anchor, so the shape
    // can change a little.
    a->p1 = m_Placement.GetPivotUnit(aAnchor + (Map(a->p1) - aAnchor) * f);
    b->p2 = m_Placement.GetPivotUnit(bAnchor + (Map(b->p2) - bAnchor) * (1.0f - f));
    // The closing segment ends at the first point: the new one goes last.
    auto where = (m_Closed && b == m_Points.begin()) ? m_Points.end() : b;
    const PathPoint* n = &*m_Points.insert(where, PathPoint(at, at, at));
    PathSegment first = s, second = s;
    first.to = n;
    second.from = n;
    first.Sample(*this);
    second.Sample(*this);
    m_Segments[size_t(index)] = first;
    m_Segments.insert(m_Segments.begin() + index + 1, second);
    UpdateLength();
    FitToPoints();
    return n;
}

void PathCurve::MovePoint(const PathPoint* point, const PathPoint& value) {
    auto it = Find(point);
    if (it == m_Points.end()) return;
    *it = value;
    // Both segments at the point: the refit below leaves a flat curve as it is.
    for (PathSegment& s : m_Segments)
        if (s.from == point || s.to == point) s.Sample(*this);
    UpdateLength();
    FitToPoints();
}

// For A-B-C, removing B stretches A-B into A-C and drops B-C. Segments are relinked before the
// point is erased, so none is left pointing at it.
void PathCurve::RemovePoint(const PathPoint* point) {
    auto it = Find(point);
    if (it == m_Points.end()) return;
    // Every point starts the segment of its own index, except the last point
    // of an open curve, which only ends one.
    int starts = -1, ends = -1;
    for (size_t i = 0; i < m_Segments.size(); ++i) {
        if (m_Segments[i].from == point && starts < 0) starts = int(i);
        if (m_Segments[i].to == point && ends < 0) ends = int(i);
    }
    if (starts < 0) {
        if (ends >= 0) m_Segments.erase(m_Segments.begin() + ends);
    } else {
        if (ends >= 0 && ends != starts) {
            m_Segments[size_t(ends)].to = m_Segments[size_t(starts)].to;
            m_Segments[size_t(ends)].Sample(*this);
        }
        m_Segments.erase(m_Segments.begin() + starts);
    }
    m_Points.erase(it);
    // A closed pair reduced to one point would otherwise keep a segment from that point to itself.
    if (m_Points.size() < 2) m_Segments.clear();
    UpdateLength();
    FitToPoints();
}

void PathCurve::RemoveAllPoints() {
    while (!m_Points.empty()) RemovePoint(&m_Points.back());
}

const PathSegment* PathCurve::SegmentAt(float parameter) const {
    float sum = 0;
    int index = SegmentIndexAt(parameter, sum);
    return index < 0 ? nullptr : &m_Segments[size_t(index)];
}

const PathSegment* PathCurve::SegmentNearest(const CVector2& point, CVector2& offset) const {
    return SegmentAt(ClosestParameter(point, offset));
}

// Picks the closer end of the nearest segment, so it needn't be the closest of all points. The
// offset here runs from the anchor to the point, opposite to ClosestParameter.
const PathPoint* PathCurve::NearestPoint(const CVector2& point, CVector2& offset) const {
    const PathPoint* nearest = nullptr;
    if (const PathSegment* s = SegmentNearest(point, offset)) {
        float from = (Map(s->from->anchor) - point).Length(), to = (Map(s->to->anchor) - point).Length();
        nearest = from < to ? s->from : s->to;
    } else if (!m_Points.empty()) {
        nearest = &m_Points.front();
    }
    if (nearest) offset = point - Map(nearest->anchor);
    return nearest;
}

void CPathObject::Draw(kw::graphics::CRenderer& renderer) {
    if (IsVisible()) m_Curve.Draw(renderer, CColor::FromRgba(255, 255, 0, 255));
}

// Hits within 3 units of the line rather than anywhere in the placement quad; squares are
// compared, so (2, 2) gives 8 and hits, (3, 1) gives 10 and misses.
bool CPathObject::HitTest(const CVector2& point) const {
    if (m_Curve.GetSegmentCount() == 0) return false;
    CVector2 offset;
    m_Curve.ClosestParameter(point, offset);
    return offset.X * offset.X + offset.Y * offset.Y <= 9.0f;
}

void CPathObject::Load(const ClipElement* element, const LoadPathHelper* paths) {
    CClipObject::Load(element, paths);
    if (!element) return;
    // Set before the points are added: closing a curve that already has two would refit it and
    // change the units the remaining declared points are read in.
    m_Curve.SetClosed(element->closed != 0);
    for (const ClipPathPoint& p : element->points) m_Curve.AddPoint(PathPoint(p.a, p.p1, p.p2));
}

}  // namespace kw::misc::anim
