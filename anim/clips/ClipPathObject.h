#pragma once
// Path layers: a chain of cubic Bezier segments in the unit coordinates of
// a placement, sampled 16 times per segment so that a parameter 0..1 walks
// the curve by distance. Layers snapped to a path take their position from
// it; the path itself is drawn only as a debug outline.

#include "anim/clips/ClipObject.h"

#include <list>
#include <memory>
#include <vector>

namespace kw::misc::anim {

struct PathPoint {
    CVector2 p1;      // handle leaving the point
    CVector2 p2;      // handle arriving at the point
    CVector2 anchor;  // the point on the curve
    PathPoint() = default;
    PathPoint(const CVector2& a, const CVector2& h1, const CVector2& h2) : p1(h1), p2(h2), anchor(a) {}
};

struct PathSegment {
    const PathPoint* from = nullptr;
    const PathPoint* to = nullptr;
    CVector2 samples[15];
    float lengths[16] = {};
    void Sample(const class PathCurve& curve);
    float GetLength() const { return lengths[15]; }
};

class PathCurve {
public:
    PathCurve();
    PathCurve(const PathCurve& other);
    PathCurve& operator=(const PathCurve& other);

    // Ignored when the anchor lies outside the unit square.
    void AddPoint(const PathPoint& point);
    void SetClosed(bool closed);
    bool IsClosed() const { return m_Closed; }
    float GetLength() const { return m_Length; }
    // (-1, -1) without segments; the parameter is clamped to 0..1.
    CVector2 PointAt(float parameter) const;
    // 0 and offset unchanged without segments.
    float ClosestParameter(const CVector2& point, CVector2& offset) const;
    float ClosestParameter(const CVector2& point) const {
        CVector2 offset;
        return ClosestParameter(point, offset);
    }
    void Draw(kw::graphics::CRenderer& renderer, const CColor& color) const;
    LayerPlacement GetPlacement() const { return m_Placement; }
    void SetPlacement(const LayerPlacement& placement) { m_Placement = placement; }
    LayerPlacement& Placement() { return m_Placement; }
    CRectF GetBounds() const;
    void FitToPoints();
    void UpdateLength();
    void RebuildTail();
    int GetPointCount() const { return int(m_Points.size()); }
    int GetSegmentCount() const { return int(m_Segments.size()); }
    const PathPoint* GetPoint(int i) const;
    const PathSegment* GetSegment(int i) const;
    CVector2 Map(const CVector2& unit) const { return m_Placement.UnitToPoint(unit); }
    CVector2 CurvePoint(const PathSegment& segment, float t) const;
    // -1 when the point or segment is not one of this curve's.
    int IndexOfPoint(const PathPoint* point) const;
    const std::list<PathPoint>& GetPoints() const { return m_Points; }
    int IndexOfSegment(const PathSegment* segment) const;
    const std::vector<PathSegment>& GetSegments() const { return m_Segments; }

    // Editing for tools. Points are given in the placement's space (not unit
    // coordinates); each edit ends by fitting the placement to the points.
    const PathPoint* AddWorldPoint(const CVector2& anchor, const CVector2& p1, const CVector2& p2);
    // Splits the segment at the parameter; the first point (null without
    // points) when no segment holds it.
    const PathPoint* InsertPointAt(float parameter);
    void MovePoint(const PathPoint* point, const PathPoint& value);
    // Keeps the chain joined; a closed curve stays closed.
    void RemovePoint(const PathPoint* point);
    void RemoveAllPoints();
    // Null without segments.
    const PathSegment* SegmentAt(float parameter) const;
    const PathSegment* SegmentNearest(const CVector2& point, CVector2& offset) const;
    // The nearer end of the nearest segment (the first point without
    // segments, null without points); offset = point - that anchor.
    const PathPoint* NearestPoint(const CVector2& point, CVector2& offset) const;

private:
    void AppendSegment(const PathPoint* from, const PathPoint* to);
    // Index of the segment holding parameter × length and the lengths before
    // it; -1 when none does.
    int SegmentIndexAt(float parameter, float& before) const;
    std::list<PathPoint>::iterator Find(const PathPoint* point);

    std::list<PathPoint> m_Points;  // stable addresses for the segments
    std::vector<PathSegment> m_Segments;
    bool m_Closed = true;
    float m_Length = 0.0f;
    LayerPlacement m_Placement;
};

class CPathObject : public CClipObject {
public:
    static const char* const TypeName;

    CPathObject() = default;
    CPathObject(const CPathObject& other) = default;
    explicit CPathObject(const PathCurve& curve) : m_Curve(curve) {}

    void Draw(kw::graphics::CRenderer& renderer) override;
    CVector2 GetPosition() const override { return m_Curve.GetPlacement().position; }
    void SetQuad(const CQuad& quad) override { m_Curve.Placement().quad = quad; }
    CQuad GetQuad() const override { return m_Curve.GetPlacement().quad; }
    void ResetQuad() override {}
    void SetAngle(float radians) override { m_Curve.Placement().angle = radians; }
    float GetAngle() const override { return m_Curve.GetPlacement().angle; }
    void SetColor(const CColor&) override {}
    CColor GetColor() const override { return CColor(); }
    void SetAdditive(bool) override {}
    bool IsAdditive() const override { return false; }
    int32_t GetFlip() const override { return 0; }
    void SetFlip(int32_t) override {}
    int32_t GetControlFlags() const override { return 0; }
    void SetControlFlags(int32_t) override {}
    LayerPlacement GetPlacement() const override { return m_Curve.GetPlacement(); }
    bool HitTest(const CVector2& point) const override;
    void Load(const ClipElement* element, const LoadPathHelper* paths) override;
    const char* GetTypeName() const override { return TypeName; }
    CClipObject* Clone() const override { return new CPathObject(*this); }
    void SetPosition(const CVector2& point) override { m_Curve.Placement().position = point; }

    const PathCurve& GetCurve() const { return m_Curve; }
    PathCurve& GetCurve() { return m_Curve; }
    bool IsClosed() const { return m_Curve.IsClosed(); }

private:
    PathCurve m_Curve;
};

}  // namespace kw::misc::anim
