// Particle fill-rate windows, the render log's counters and its snapshot.

#include "graphics/RenderStats.h"
#include "graphics/RenderStateCache.h"
#include "graphics/TextureSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace kw::graphics;
using kw::core::CFixedString;

namespace {

// Checks the figures gathered while rendering and the text reports made from them. Fill amounts
// are pixels times count, summed per particle system name in a window of 32 frames that BeginFrame
// advances. The render log instead counts changes, triangles, pixels and texels as events are fed
// to it by hand, without a device. Degenerate triangles, missing textures and empty surfaces must
// give zeros and never NaN in these results.
CFixedString Name(const char* s) {
    CFixedString n;
    n = s;
    return n;
}

TEST(FillrateStatsTest, OneFrameOfFillDecaysAfter32Frames) {
    CParticleFillrateStats stats;
    stats.BeginFrame();
    stats.AddFillPixels(Name("sparks"), 1000, 1);
    for (int frame = 1; frame < 32; ++frame) {
        // One frame of 1000 spread over the window: 1000 / 32 = 31.25. It stays constant while
        // that frame is inside, whatever its position.
        EXPECT_FLOAT_EQ(stats.GetAverageFill(), 31.25f) << frame;
        stats.BeginFrame();
    }
    EXPECT_FLOAT_EQ(stats.GetAverageFill(), 31.25f);
    // The 32nd step after the fill reuses its slot, so the average falls to zero at once rather
    // than fading.
    stats.BeginFrame();
    EXPECT_FLOAT_EQ(stats.GetAverageFill(), 0.0f);
    EXPECT_NE(stats.FindFillWindow("sparks"), nullptr);  // the entry stays
}

TEST(FillrateStatsTest, SystemsOfTheSameNameShareOneWindow) {
    CParticleFillrateStats stats;
    stats.AddFillPixels(Name("smoke"), 10, 2);
    stats.AddFillPixels(Name("fire"), 5, 1);
    stats.AddFillPixels(Name("smoke"), 1, 4);
    const auto* w = stats.FindFillWindow("smoke");
    ASSERT_NE(w, nullptr);
    // 10 * 2 + 1 * 4 = 24 in the current frame's slot. Fire adds 5 for a total of 29, averaged
    // over 32 frames even though one has been used.
    EXPECT_FLOAT_EQ((*w)[0], 24.0f);
    EXPECT_FLOAT_EQ(stats.GetAverageFill(), 29.0f / 32);
}

TEST(FillrateStatsTest, ZeroCountAddsNothingButCreatesTheWindow) {
    CParticleFillrateStats stats;
    stats.AddFillPixels(Name("dust"), 500, 0);
    ASSERT_NE(stats.FindFillWindow("dust"), nullptr);
    EXPECT_FLOAT_EQ(stats.GetAverageFill(), 0.0f);
}

TEST(FillrateStatsTest, ReportListsSystemsLargestFirst) {
    CParticleFillrateStats stats;
    stats.AddFillPixels(Name("small"), 32, 1);
    stats.AddFillPixels(Name("large"), 3200, 1);
    const char* dir = std::getenv("KW_TEST_TMP");
    std::string folder = dir ? dir : "/tmp";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    ASSERT_TRUE(stats.WriteReport(folder));
    std::ifstream in(folder + "/kw_particles_workload_stat.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("==== Fillrate statistics ===\n", 0), 0u);
    // The report prints window averages: 3200 / 32 = 100 and 32 / 32 = 1. Small is added first, so
    // this order comes from sorting, not from insertion.
    EXPECT_LT(text.find("large - 100"), text.find("small - 1"));
    EXPECT_NE(text.find("\n==== Source pixels usage statistics ===\n"), std::string::npos);
}

struct AreaCase {
    const char* name;
    float p[6];
    float area;
};

class TriangleAreaTest : public ::testing::TestWithParam<AreaCase> {};

// Heron's formula takes the root of a product of side differences. For almost flat triangles
// rounding can push that product below zero, and the root would be NaN, so finiteness is checked
// apart from the value.
TEST_P(TriangleAreaTest, HeronAreaIsFiniteAndRight) {
    const AreaCase& c = GetParam();
    float a = TriangleArea(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(a, c.area, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TriangleAreaTest,
                         ::testing::Values(AreaCase{"RightTriangle", {0, 0, 4, 0, 0, 3}, 6},
                                           AreaCase{"AllPointsEqual", {5, 5, 5, 5, 5, 5}, 0},
                                           AreaCase{"Collinear", {0, 0, 1, 1, 3, 3}, 0},
                                           AreaCase{"NearlyFlatRoundsNegative", {0, 0, 1000.1f, 0.0001f, 2000.2f, 0.0002f}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

ScreenVertex V(float x, float y) { return ScreenVertex{x, y, 0, 1, 0xFF102030u, 0, 0, 0}; }

TEST(RenderLogTest, DegenerateTrianglesAndNoTextureGiveNoNaN) {
    RenderLog log;
    log.OnTextureChange(nullptr);
    // The first triangle has all points equal and adds no area but still counts as a triangle. The
    // second gives 10 * 10 / 2 = 50.
    ScreenVertex v[6] = {V(0, 0), V(0, 0), V(0, 0), V(0, 0), V(10, 0), V(0, 10)};
    log.OnPushVertices(4, v, 6);
    EXPECT_EQ(log.Triangles(), 2);
    EXPECT_FLOAT_EQ(log.PixelsRasterized(), 50.0f);
    EXPECT_FLOAT_EQ(log.TexelsFetched(), 0.0f);
    const char* dir = std::getenv("KW_TEST_TMP");
    EXPECT_TRUE(log.Write(dir ? dir : "/tmp"));
}

TEST(RenderLogTest, EmptySurfaceRowHasNoDivisionByZero) {
    CTextureSurface empty(0, 0, 0, "empty.png");
    RenderLog log;
    log.OnTextureChange(&empty);
    ScreenVertex v[3] = {V(0, 0), V(10, 0), V(0, 10)};
    log.OnPushVertices(4, v, 3);
    EXPECT_FLOAT_EQ(log.TexelsFetched(), 0.0f);
    const char* dir = std::getenv("KW_TEST_TMP");
    std::string folder = dir ? dir : "/tmp";
    // The snapshot's name contains the time, so it is found by pattern below. Old files are
    // removed first, or the pattern would join several runs into one text.
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/snapshot_empty' && rm -f '" + folder + "/snapshot_empty/'*").c_str()), 0);
    ASSERT_TRUE(log.Write(folder + "/snapshot_empty"));
    std::string cmd = "cat '" + folder + "/snapshot_empty/'render_snapshot_at_* > '" + folder + "/snapshot_empty.txt'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(folder + "/snapshot_empty.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The whole row is compared, so column widths matter too. The 3 vertices and 50 pixels are
    // still reported, while the ratio for a surface of size zero is written as 0.00.
    EXPECT_NE(text.find("  1,    0,    0,       0,  1,      3,     50,      0,       0,    0.00, empty.png\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find("End of render log.\n"), std::string::npos);
}

TEST(RenderLogTest, PushLinesMarkFirstVertexOfEachPrimitive) {
    RenderLog log;
    ScreenVertex v[4] = {V(1, 2), V(3, 4), V(5, 6), V(7, 8)};
    log.OnPushVertices(2, v, 4);
    // One heading and four vertices. A line takes two vertices, so the marker stands at entries 1
    // and 3 of the log.
    ASSERT_EQ(log.Lines().size(), 5u);
    EXPECT_EQ(log.Lines()[0], "push a LineList with 4 vertices:");
    EXPECT_EQ(log.Lines()[1], "    >x=   1.0 y=   2.0 u=0.00 v=0.00 a=255 r= 16 g= 32 b= 48");
    EXPECT_EQ(log.Lines()[2].substr(0, 5), "     ");
    EXPECT_EQ(log.Lines()[3].substr(0, 5), "    >");
}

TEST(RenderLogTest, BlendChangesAreNamedAndCounted) {
    RenderLog log;
    log.OnBlendChange(3);
    log.OnBlendChange(7);
    EXPECT_EQ(log.BlendChanges(), 2);
    // Both changes are counted, but mode 7 has no name and writes no line.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "blend mode change: BlendAdditive");
}

TEST(RenderLogTest, SnapshotNameReplacesColonsAndSpaces) {
    // The input has the form of a C time string, whose closing newline must be dropped because the
    // result is used as a file name.
    EXPECT_EQ(RenderLog::SnapshotName("Sun Dec 20 14:12:01 2026\n"), "render_snapshot_at_Sun_Dec_20_14_12_01_2026");
}

}  // namespace
