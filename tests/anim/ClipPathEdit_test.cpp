// Editing a path curve as tools do: points added in placement space, split,
// moved and removed, with the segment chain staying joined (closed curves
// included) and the length following; segment and point lookups.

#include "anim/clips/ClipPathObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kw::misc::anim;

namespace {

// Builds polylines as PathCurve objects, edits them and checks what the edit leaves behind. Curve
// places the points, ExpectJoined compares the ends of each segment with the addresses of the
// curve's points, and ExpectAnchors compares positions mapped back out of the unit square. The
// joined check runs both before and after an edit, so a break shows up at the edit that made it.
// The lookup test turns returned pointers into indices to compare them with a table.
constexpr float kNear = 0.01f;

// Each anchor is passed for all three arguments, which keeps the sides straight, so expected
// lengths are plain distances between corners.
PathCurve Curve(bool closed, const std::vector<CVector2>& anchors) {
    PathCurve c;
    c.SetClosed(closed);
    // Placement-space points map into the unit square of a placement that
    // holds them.
    LayerPlacement room;
    // The rectangle spans -50 to 150 on both axes, so a coordinate of 0 is stored as 0.25 and 100
    // as 0.75. The placement has to be set before the loop, because AddWorldPoint converts through
    // it.
    room.quad = CQuad::FromRect(-50, -50, 200, 200);
    c.SetPlacement(room);
    for (const CVector2& a : anchors) c.AddWorldPoint(a, a, a);
    return c;
}

std::vector<CVector2> Anchors(const PathCurve& c) {
    std::vector<CVector2> out;
    // Stored anchors are in unit coordinates; Map takes them back to placement space, where the
    // tests state their expectations.
    for (const PathPoint& p : c.GetPoints()) out.push_back(c.Map(p.anchor));
    return out;
}

// Segment i joins point i to i + 1, and a closed curve ends with the
// segment from the last point to the first.
void ExpectJoined(const PathCurve& c) {
    const int n = c.GetPointCount();
    // A closed curve of two points has two segments, there and back, while the same two points
    // left open have one.
    const int expected = n < 2 ? 0 : c.IsClosed() ? n : n - 1;
    ASSERT_EQ(c.GetSegmentCount(), expected);
    float length = 0;
    for (int i = 0; i < c.GetSegmentCount(); ++i) {
        // Pointers are compared, not positions, so a segment that still refers to a point's former
        // address fails here even if the coordinates agree.
        EXPECT_EQ(c.GetSegment(i)->from, c.GetPoint(i)) << "segment " << i;
        // The modulo matters only for the closing segment: with four points, segment 3 ends at
        // point 0. On an open curve i + 1 stays below n.
        EXPECT_EQ(c.GetSegment(i)->to, c.GetPoint((i + 1) % n)) << "segment " << i;
        length += c.GetSegment(i)->GetLength();
    }
    EXPECT_NEAR(c.GetLength(), length, kNear);
}

void ExpectAnchors(const PathCurve& c, const std::vector<CVector2>& expected) {
    std::vector<CVector2> got = Anchors(c);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // A split point lies on the curve at the parameter within a sixteenth.
        EXPECT_NEAR(got[i].X, expected[i].X, 0.5f) << "point " << i;
        EXPECT_NEAR(got[i].Y, expected[i].Y, 0.5f) << "point " << i;
    }
}

TEST(ClipPathEditTest, EditsKeepTheChainJoinedAndTheLengthRight) {
    const CVector2 corner[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    enum Op { Insert, Move, Remove, RemoveLast };
    struct Case {
        const char* what;
        bool closed;
        int points;     // of the corners
        Op op;
        // The parameter is a fraction of the whole length. On the open curve of length 200, 0.25
        // is 50 along the first side, at (50, 0); on the closed one of length 400, 0.9 is 360,
        // which is 60 down the closing side, at (0, 40).
        float at;       // parameter to insert at
        int index;      // point to move or remove
        CVector2 to;    // where a moved point goes
        std::vector<CVector2> anchors;
        float length;
    } cases[] = {
        {"split the first side", false, 3, Insert, 0.25f, 0, {}, {{0, 0}, {50, 0}, {100, 0}, {100, 100}}, 200},
        {"split the closing side goes last", true, 4, Insert, 0.9f, 0, {},
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 40}}, 400},
        {"move the last point of an open curve", false, 3, Move, 0, 2, {100, 50}, {{0, 0}, {100, 0}, {100, 50}}, 150},
        {"move a middle point", false, 3, Move, 0, 1, {50, 0}, {{0, 0}, {50, 0}, {100, 100}},
         50 + std::sqrt(50.0f * 50 + 100 * 100)},
        {"remove a middle point joins its neighbours", false, 3, Remove, 0, 1, {}, {{0, 0}, {100, 100}},
         std::sqrt(2.0f) * 100},
        {"remove the first point of an open curve", false, 3, Remove, 0, 0, {}, {{100, 0}, {100, 100}}, 100},
        {"remove the last point of an open curve", false, 3, RemoveLast, 0, 0, {}, {{0, 0}, {100, 0}}, 100},
        {"remove the first point of a closed curve", true, 4, Remove, 0, 0, {}, {{100, 0}, {100, 100}, {0, 100}},
         300 - 100 + std::sqrt(2.0f) * 100},
        {"remove the last point of a closed curve", true, 4, RemoveLast, 0, 0, {}, {{0, 0}, {100, 0}, {100, 100}},
         200 + std::sqrt(2.0f) * 100},
        {"a closed curve of two points keeps both segments", true, 3, Remove, 0, 2, {}, {{0, 0}, {100, 0}}, 200},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        PathCurve c = Curve(t.closed, std::vector<CVector2>(corner, corner + t.points));
        ExpectJoined(c);
        switch (t.op) {
        case Insert: {
            const PathPoint* n = c.InsertPointAt(t.at);
            ASSERT_NE(n, nullptr);
            EXPECT_NE(c.IndexOfPoint(n), -1);
            break;
        }
        case Move: {
            const LayerPlacement pl = c.GetPlacement();
            // MovePoint takes unit coordinates, unlike AddWorldPoint, so the target is converted
            // first: (100, 50) becomes (0.75, 0.5).
            const CVector2 u = pl.GetPivotUnit(t.to);
            c.MovePoint(c.GetPoint(t.index), PathPoint(u, u, u));
            break;
        }
        case Remove: c.RemovePoint(c.GetPoint(t.index)); break;
        case RemoveLast: c.RemovePoint(c.GetPoint(c.GetPointCount() - 1)); break;
        }
        ExpectJoined(c);
        ExpectAnchors(c, t.anchors);
        EXPECT_NEAR(c.GetLength(), t.length, 0.05f);
        // Clearing starts from an edited curve, so the cached length and the segments left by the
        // edit have to go as well.
        c.RemoveAllPoints();
        EXPECT_EQ(c.GetPointCount(), 0);
        EXPECT_EQ(c.GetSegmentCount(), 0);
        EXPECT_EQ(c.GetLength(), 0.0f);
    }
}

TEST(ClipPathEditTest, InsertKeepsTheShapeAndReturnsTheFirstPointWhenNoSegmentHoldsIt) {
    PathCurve c = Curve(false, {{0, 0}, {100, 0}, {100, 100}});
    // 150 of 200 along the curve is (100, 50), on the side that is not split. The insert makes
    // three segments of 50, 50 and 100, and the parameter must still go by length: counted by
    // segments, 0.75 would move to (100, 25).
    const CVector2 before = c.PointAt(0.75f);
    const PathPoint* n = c.InsertPointAt(0.25f);
    EXPECT_EQ(c.IndexOfPoint(n), 1);
    const CVector2 after = c.PointAt(0.75f);
    EXPECT_NEAR(after.X, before.X, 0.5f);
    EXPECT_NEAR(after.Y, before.Y, 0.5f);
    // On a curve without segments there is nowhere to split.
    PathCurve one = Curve(false, {{10, 10}});
    EXPECT_EQ(one.InsertPointAt(0.5f), one.GetPoint(0));
    EXPECT_EQ(one.GetPointCount(), 1);
    PathCurve none;
    EXPECT_EQ(none.InsertPointAt(0.5f), nullptr);
}

TEST(ClipPathEditTest, LookupsFindSegmentsAndNearestPoints) {
    PathCurve c = Curve(false, {{0, 0}, {100, 0}, {100, 100}});
    struct SegmentCase {
        // Parameters outside 0 to 1 give the first or last segment, and 0.5, exactly on the shared
        // corner, belongs to the earlier one.
        float parameter;
        int segment;
    } segments[] = {{-1, 0}, {0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 1}, {1, 1}, {2, 1}};
    for (const SegmentCase& t : segments)
        EXPECT_EQ(c.IndexOfSegment(c.SegmentAt(t.parameter)), t.segment) << t.parameter;

    struct PointCase {
        CVector2 at;
        int segment, point;
        CVector2 offset;  // at - the chosen anchor
    } points[] = {
        {{10, 5}, 0, 0, {10, 5}},
        {{60, -5}, 0, 1, {-40, -5}},
        {{90, 10}, 0, 1, {-10, 10}},  // as near to both sides: the first wins
        {{105, 70}, 1, 2, {5, -30}},
        {{50, 0}, 0, 1, {-50, 0}},    // a tie between the ends takes the to point
    };
    for (const PointCase& t : points) {
        CVector2 offset;
        EXPECT_EQ(c.IndexOfSegment(c.SegmentNearest(t.at, offset)), t.segment) << t.at.X << "," << t.at.Y;
        // NearestPoint writes offset again, so the two checks below concern the point and not the
        // segment. For (60, -5) the nearer end is (100, 0), which gives (-40, -5).
        const PathPoint* p = c.NearestPoint(t.at, offset);
        EXPECT_EQ(c.IndexOfPoint(p), t.point) << t.at.X << "," << t.at.Y;
        EXPECT_NEAR(offset.X, t.offset.X, kNear);
        EXPECT_NEAR(offset.Y, t.offset.Y, kNear);
    }

    EXPECT_EQ(c.GetPoints().size(), 3u);
    EXPECT_EQ(c.GetSegments().size(), 2u);
    // The address is taken through GetSegments, so the list it returns has to be the curve's own
    // storage for the lookup to find it.
    EXPECT_EQ(c.IndexOfSegment(&c.GetSegments()[1]), 1);
    PathPoint stranger;
    PathSegment lost;
    EXPECT_EQ(c.IndexOfPoint(&stranger), -1);
    EXPECT_EQ(c.IndexOfSegment(&lost), -1);
    EXPECT_EQ(c.IndexOfSegment(nullptr), -1);
    // Both calls get a point that the curve does not hold and must return without changing the
    // chain.
    c.MovePoint(&stranger, PathPoint());
    c.RemovePoint(&stranger);
    EXPECT_EQ(c.GetPointCount(), 3) << "points of another curve are left alone";

    PathCurve one = Curve(false, {{10, 10}});
    CVector2 offset;
    // One point makes no segment, so this lookup gives null while NearestPoint still falls back to
    // the point itself, with offset 0 - 10 = -10 on each axis.
    EXPECT_EQ(one.SegmentNearest({0, 0}, offset), nullptr);
    EXPECT_EQ(one.NearestPoint({0, 0}, offset), one.GetPoint(0)) << "without segments, the first point";
    EXPECT_NEAR(offset.X, -10, kNear);
    EXPECT_NEAR(offset.Y, -10, kNear);
    PathCurve none;
    EXPECT_EQ(none.NearestPoint({0, 0}, offset), nullptr);
    EXPECT_EQ(none.SegmentAt(0.5f), nullptr);
}

}  // namespace
