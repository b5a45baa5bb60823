// The renderer on the recording device: design space and letterbox, the
// device's lost/reset cycle, and what the drawing operations push.

#include "FontTestSupport.h"
#include "RendererTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace kw::graphics;
using namespace kw::graphics::test;
using kw::core::CColor;
using kw::core::CQuad;
using kw::core::CRectF;
using kw::core::CVector2;
using kw::platform::kDeviceLost;
using kw::platform::kDeviceNotReset;

namespace {

// Checks what the renderer asks of its device, with no window or GPU. The letterbox arithmetic is
// tested on its own as a table of cases. The other tests put a recording device behind the
// renderer, call the renderer, and then read the device's counters, log lines or recorded draws.
// Failures are staged by queueing answers on the device before the call that meets them. Drawing
// is batched, so a test flushes, directly or through DrawnVertices, before it looks at the draws;
// tests that expect nothing drawn read the batched count instead.
struct AspectCase {
    const char* name;
    // Design size, then window size, in the order CalcLetterbox takes them.
    int sw, sh, ww, wh;
    bool keep;
    // Expected scale for each axis, then the expected offset of the design area in window pixels.
    float kx, ky, ox, oy;
};

class CalcAspectTest : public ::testing::TestWithParam<AspectCase> {};

TEST_P(CalcAspectTest, ScaleAndLetterboxOffsetMatchTheWindow) {
    const AspectCase& c = GetParam();
    CVector2 k, o;
    kw::core::CalcLetterbox(c.sw, c.sh, c.ww, c.wh, c.keep, k, o);
    EXPECT_FLOAT_EQ(k.X, c.kx);
    EXPECT_FLOAT_EQ(k.Y, c.ky);
    EXPECT_FLOAT_EQ(o.X, c.ox);
    EXPECT_FLOAT_EQ(o.Y, c.oy);
    // A zero design or window size would be a division by zero if it were not caught, so the scale
    // must stay a finite number.
    EXPECT_TRUE(std::isfinite(k.X) && std::isfinite(k.Y));
}

// With the aspect kept, one axis fills the window and the other is cut to whole pixels: 1280 x 800
// gives a width of 1066 from 1066.67, and an offset of (1280 - 1066) / 2 = 107. The offset itself
// may be a half, as (1025 - 1024) / 2 = 0.5 shows. Stretching scales each axis by itself, 1920 /
// 1024 = 1.875, with no offset. A size of zero falls back to scale 1 and offset 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcAspectTest,
    ::testing::Values(AspectCase{"Wide1920x1080Keep", 1024, 768, 1920, 1080, true, 1.40625f, 1.40625f, 240, 0},
                      AspectCase{"Wide1920x1080Stretch", 1024, 768, 1920, 1080, false, 1.875f, 1.40625f, 0, 0},
                      // truncate(1280 / 1.3333334) is 959, not 960.
                      AspectCase{"Tall1280x1024", 1024, 768, 1280, 1024, true, 1.25f, 959.0f / 768.0f, 0, 32.5f},
                      AspectCase{"Wide1280x800", 1024, 768, 1280, 800, true, 1066.0f / 1024.0f, 800.0f / 768.0f, 107, 0},
                      AspectCase{"HalfPixelPillarbox1025", 1024, 768, 1025, 768, true, 1, 1, 0.5f, 0},
                      AspectCase{"EqualSize", 1024, 768, 1024, 768, true, 1, 1, 0, 0},
                      AspectCase{"MinimisedZeroWidth", 1024, 768, 0, 768, true, 1, 1, 0, 0},
                      AspectCase{"MinimisedZeroHeight", 1024, 768, 1024, 0, true, 1, 1, 0, 0},
                      AspectCase{"NoDesignSize", 0, 0, 1920, 1080, true, 1, 1, 0, 0},
                      AspectCase{"ZeroDesignHeightGivesNoNaN", 1024, 0, 1920, 1080, true, 1, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingRendererTest, ViewportRectAndScaleFollowTheWindow) {
    m_Host.ClientSize = {1920, 1080};
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1920, 1080));
    CRectF r = m_Renderer->GetViewportRect();
    EXPECT_FLOAT_EQ(r.X, 240);
    EXPECT_FLOAT_EQ(r.Y, 0);
    EXPECT_FLOAT_EQ(r.Width, 1440);
    EXPECT_FLOAT_EQ(r.Height, 1080);
    EXPECT_FLOAT_EQ(m_Renderer->GetViewportRect().X, 240);
    EXPECT_FLOAT_EQ(m_Renderer->GetAspectK().X, 1.40625f);
    // Turning the aspect off takes effect without another SetScreenMode: the width now scales by
    // 1920 / 1024 = 1.875 and the bars are gone.
    m_Renderer->SetKeepAspect(false);
    EXPECT_FLOAT_EQ(m_Renderer->GetAspectK().X, 1.875f);
    EXPECT_FLOAT_EQ(m_Renderer->GetViewportRect().X, 0);
}

TEST_F(RecordingRendererTest, DesignSpaceCoversTheWholeDrawableOfAScaledWindow) {
    // A window of 1024 x 768 points whose drawable is twice as large.
    m_Device->SetWindowedScale(2);
    m_Host.ClientSize = {1024, 768};
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    // Width and height count the pixels of the drawable, 1024 * 2 and 768 * 2, not the points
    // passed to SetScreenMode.
    EXPECT_EQ(m_Renderer->GetWidth(), 2048);
    EXPECT_EQ(m_Renderer->GetHeight(), 1536);
    CRectF r = m_Renderer->GetViewportRect();
    EXPECT_FLOAT_EQ(r.Width, 2048);
    EXPECT_FLOAT_EQ(r.Height, 1536);
    EXPECT_FLOAT_EQ(m_Renderer->GetAspectK().X, 2);
    ASSERT_TRUE(m_Renderer->BeginFrame());
    m_Device->ClearLog();
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 1024, 768), CColor());
    float right = 0, bottom = 0;
    for (const auto& v : DrawnVertices()) {
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
    }
    // The tolerance of 1 leaves room for a half-pixel shift of the vertices.
    EXPECT_NEAR(right, 2048, 1);
    EXPECT_NEAR(bottom, 1536, 1);
    m_Renderer->EndFrame();
    // The same window again leaves the device alone.
    m_Device->ClearLog();
    // The request still says 1024 x 768 while GetWidth says 2048, so comparing these two would see
    // a change of mode where there is none.
    EXPECT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    EXPECT_EQ(m_Device->CountLog("Reset"), 0);
}

TEST_F(RecordingRendererTest, SameScreenModeAgainDoesNotTouchTheDevice) {
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    // Drops what the first call logged, so an empty log below means that the second call sent
    // nothing.
    m_Device->ClearLog();
    EXPECT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    EXPECT_TRUE(m_Device->Log().empty());
}

TEST_F(RecordingRendererTest, FailedDeviceCreationIsReportedAndRetriedByNextFrame) {
    LogCapture log("renderer_failed_create");
    // Only the first creation fails. The renderer must keep the wanted mode, because BeginFrame
    // gets no size and still has to create the device from it.
    m_Device->FailNextCreates(1);
    EXPECT_FALSE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    EXPECT_EQ(log.Count("Create D3D device failed, result: 8876086a"), 1);
    EXPECT_FALSE(m_Device->HasDevice());
    EXPECT_TRUE(m_Renderer->BeginFrame());
    // The failed attempt counts too: one from SetScreenMode, one from BeginFrame.
    EXPECT_EQ(m_Device->CreateCount(), 2);
    EXPECT_EQ(m_Device->BeginSceneCount(), 1);
    EXPECT_TRUE(m_Renderer->EndFrame());
    EXPECT_EQ(m_Device->PresentCount(), 1);
}

TEST_F(RecordingRendererTest, LostDeviceSkipsFramesThenResetsAndReappliesStates) {
    LogCapture log("renderer_lost");
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    // Each BeginFrame below uses up one queued answer: three frames find the device lost, and the
    // fourth finds it ready to be reset.
    for (int i = 0; i < 3; ++i) m_Device->QueueCooperativeLevel(kDeviceLost);
    m_Device->QueueCooperativeLevel(kDeviceNotReset);
    m_Device->ClearLog();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(m_Renderer->BeginFrame());
        EXPECT_TRUE(m_Renderer->IsDeviceLost());
    }
    EXPECT_EQ(m_Device->BeginSceneCount(), 0);
    EXPECT_EQ(m_Device->PresentCount(), 0);
    EXPECT_EQ(log.Count("Test cooperative level failed, result: 88760868"), 3);

    ASSERT_TRUE(m_Renderer->BeginFrame());
    // The fourth frame does everything in one call: it resets the device, sets the states again
    // and begins the scene.
    EXPECT_EQ(m_Device->ResetCount(), 1);
    EXPECT_FALSE(m_Renderer->IsDeviceLost());
    // The fixed states and the stage defaults reach the device after the reset.
    const auto& lines = m_Device->Log();
    // The search for the states starts at the Reset line, because only what is set after a reset
    // counts; the same lines before it would prove nothing.
    auto reset = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Reset", 0) == 0; });
    ASSERT_NE(reset, lines.end());
    EXPECT_NE(std::find(reset, lines.end(), "SetRenderState 27 1"), lines.end());
    EXPECT_NE(std::find(reset, lines.end(), "SetFVF 1c4"), lines.end());
    EXPECT_NE(std::find(reset, lines.end(), "SetTextureStageState 0 1 4"), lines.end());
    EXPECT_EQ(m_Device->BeginSceneCount(), 1);
}

TEST_F(RecordingRendererTest, FailedBeginSceneMarksDeviceLostAndNextFrameResets) {
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    // No cooperative level is queued here, so the failed scene alone has to bring about the reset
    // in the next frame.
    m_Device->FailNextBeginScenes(1);
    EXPECT_FALSE(m_Renderer->BeginFrame());
    EXPECT_TRUE(m_Renderer->IsDeviceLost());
    EXPECT_TRUE(m_Renderer->BeginFrame());
    EXPECT_EQ(m_Device->ResetCount(), 1);
}

TEST_F(RecordingRendererTest, FailedResetIsRetriedNextFrame) {
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    m_Device->QueueCooperativeLevel(kDeviceNotReset);
    // The first BeginFrame meets the failing reset and gives up the frame; the second tries again
    // and succeeds. ResetCount includes the failed attempt, hence 2.
    m_Device->FailNextResets(1);
    EXPECT_FALSE(m_Renderer->BeginFrame());
    EXPECT_TRUE(m_Renderer->BeginFrame());
    EXPECT_EQ(m_Device->ResetCount(), 2);
}

TEST_F(RecordingRendererTest, PendingReapplyInFullScreenRecreatesAtDesktopSize) {
    ASSERT_TRUE(m_Renderer->SetScreenMode(true, true, 1280, 1024));
    m_Renderer->RequestModeReapply(true);
    m_Renderer->ProcessPendingModeSwitch();  // full screen: waits for the device
    EXPECT_TRUE(m_Host.ModeRequests.empty());
    // In full screen the pending request waits until the device can be reset. TestDevice then
    // passes it to the host instead of resetting the old device.
    m_Device->QueueCooperativeLevel(kDeviceNotReset);
    EXPECT_TRUE(m_Renderer->TestDevice());
    ASSERT_EQ(m_Host.ModeRequests.size(), 1u);
    EXPECT_TRUE(m_Host.ModeRequests[0].Fullscreen);
    // A width of 0 leaves the size open, so the mode is not tied to the 1280 x 1024 set before.
    EXPECT_EQ(m_Host.ModeRequests[0].Width, 0);
    // This host only notes the request and does not call SetScreenMode, so the device that was let
    // go is not created again.
    EXPECT_FALSE(m_Device->HasDevice());
}

TEST_F(RecordingRendererTest, PendingReapplyWhileWindowedAsksForRequestedWindowSize) {
    ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    m_Renderer->RequestModeReapply(false);
    m_Renderer->ProcessPendingModeSwitch();
    ASSERT_EQ(m_Host.ModeRequests.size(), 1u);
    EXPECT_FALSE(m_Host.ModeRequests[0].Fullscreen);
    // The colour depth comes from the argument of RequestModeReapply, false here, not from the
    // true given to SetScreenMode. The width of 800 is the host's requested window size, not the
    // current 1024.
    EXPECT_FALSE(m_Host.ModeRequests[0].Is32Bit);
    EXPECT_EQ(m_Host.ModeRequests[0].Width, 800);
    // The request is used up by the first call, so a second one must not ask the host again.
    m_Renderer->ProcessPendingModeSwitch();
    EXPECT_EQ(m_Host.ModeRequests.size(), 1u);
}

TEST_F(RecordingRendererTest, DisplayModesComeFromTheDevice) {
    // SetUp has already called EnumDisplayModes, so the list is there before a screen mode is set.
    ASSERT_EQ(m_Renderer->GetDisplayModes().size(), 2u);
    EXPECT_EQ(m_Renderer->GetDisplayModes()[1].width, 1024);
    EXPECT_TRUE(m_Renderer->GetDisplayModes()[1].is32Bit);
}

// ---- drawing ----

class DrawTest : public RecordingRendererTest {
protected:
    void SetUp() override {
        RecordingRendererTest::SetUp();
        StartFrame();
        // An ASSERT that fails inside StartFrame returns only from StartFrame, so the failure is
        // checked here to stop SetUp as well.
        ASSERT_FALSE(HasFailure());
        // At 30 pixels a side, a nine-slice cell is 10 pixels and a third of the texture, which
        // the expected values below rely on.
        m_Surface = std::make_unique<CTextureSurface>(30, 30, 0, "frame.png");
        m_Surface->SetTexture(
            m_Device->CreateTexture(30, 30, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
        m_Image = CDrawableImage::FromSurface(m_Surface.get());
        m_Device->ClearLog();
    }
    void TearDown() override {
        m_Image = CDrawableImage();  // images hold a reference to their surface
        // The surface holds a texture made by the device, so it goes before the base class removes
        // renderer and device.
        m_Surface.reset();
        RecordingRendererTest::TearDown();
    }
    std::unique_ptr<CTextureSurface> m_Surface;
    CDrawableImage m_Image;
};

TEST_F(DrawTest, TwoImagesOfOneTextureAreOneDrawCallOfTwelveVertices) {
    m_Renderer->DrawImage(&m_Image, 0, 0, 0, CColor());
    // Another colour does not split the batch, because the colour travels in the vertices: two
    // quads of 6 vertices, one draw call.
    m_Renderer->DrawImage(&m_Image, 40, 0, 0, CColor::FromArgb(0x80FF0000u));
    m_Renderer->Flush();
    ASSERT_EQ(m_Device->Draws().size(), 1u);
    EXPECT_EQ(m_Device->Draws()[0].VertexCount, 12u);
}

TEST_F(DrawTest, ZeroAlphaColourOrZeroAlphaCurrentColourDrawsNothing) {
    m_Renderer->DrawImage(&m_Image, 0, 0, 0, CColor::FromArgb(0x00FFFFFFu));
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 10, 10), CColor::FromArgb(0x00FFFFFFu));
    // The calls above have a transparent argument, the ones below a transparent current colour
    // with an opaque argument. The two are multiplied, so either one brings the alpha to 0.
    m_Renderer->SetColor(CColor::FromArgb(0x00FFFFFFu));
    m_Renderer->DrawImage(&m_Image, 0, 0, 0, CColor());
    m_Renderer->DrawLine({0, 0}, {5, 5}, CColor());
    EXPECT_EQ(m_Renderer->GetRenderStateCache().GetBatchedCount(), 0u);
}

TEST_F(DrawTest, VertexColourIsArgumentTimesCurrentColour) {
    m_Renderer->SetColor(CColor::FromArgb(0xFF808080u));
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 10, 10), CColor::FromArgb(0x80FFFFFFu));
    m_Renderer->DrawImage(&m_Image, 0, 0, 0, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    // Vertices 0 to 5 are the filled quad. Its alpha is 0x80 * 0xFF / 255 = 0x80, and its colour
    // channels are 0xFF * 0x80 / 255 = 0x80.
    EXPECT_EQ(v[0].diffuse, 0x80808080u);
    EXPECT_EQ(v[6].diffuse, 0xFF808080u);  // a white image colour takes the current colour as it is
}

TEST_F(DrawTest, ImageVerticesArePixelCentredInWindowPixels) {
    m_Renderer->DrawImage(&m_Image, 10, 20, 0, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 6u);
    // Vertex 0 is the upper left corner and vertex 5 the lower right. Direct3D 9 puts pixel
    // centres at whole coordinates, so positions are moved by half a pixel: 10 - 0.5 = 9.5 and 10
    // + 30 - 0.5 = 39.5. The window has the design size, so the scale is 1.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[5].x, 39.5f);
    EXPECT_FLOAT_EQ(v[5].y, 49.5f);
    EXPECT_EQ(m_Device->GetBoundTexture(0), m_Surface->GetTexture());
}

TEST_F(DrawTest, FrameBeyondTheImagesFramesDrawsTheFirstFrame) {
    // Two frames side by side, a third of the texture each. The right edge tells them apart: u is
    // 1/3 for the first and 2/3 for the second.
    CDrawableImage strip(m_Surface.get(), 10, 30, {{0, 0, 1.0f / 3, 1}, {1.0f / 3, 0, 2.0f / 3, 1}});
    m_Renderer->DrawImage(&strip, 0, 0, 7, CColor());
    m_Renderer->DrawImage(&strip, 0, 0, 1, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f / 3);
    EXPECT_FLOAT_EQ(v[7].u, 2.0f / 3);
}

TEST_F(DrawTest, FillQuadLargerThanWindowIsClampedToWindowEdges) {
    m_Renderer->FillQuad(CQuad::FromRect(-100, -100, 2000, 2000), CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 6u);
    for (const auto& p : v) {
        // Compared exactly: a corner that is clamped lands on the window edge itself, without the
        // half-pixel shift that image vertices have.
        EXPECT_TRUE(p.x == 0.0f || p.x == 1024.0f) << p.x;
        EXPECT_TRUE(p.y == 0.0f || p.y == 768.0f) << p.y;
    }
}

TEST_F(DrawTest, RectOutlineDrawsEachEdgeOnce) {
    m_Renderer->DrawRectOutline(CRectF(10, 10, 100, 50), CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 8u);
    // Pairs of line ends: left, top, right and bottom edge. The rectangle ends at 10 + 100 = 110
    // and 10 + 50 = 60.
    const float expected[8][2] = {{10, 10}, {10, 60}, {110, 10}, {10, 10}, {110, 60}, {110, 10}, {10, 60}, {110, 60}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0] - 0.5f) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1] - 0.5f) << i;
    }
    EXPECT_EQ(m_Device->GetBoundTexture(0), nullptr);
}

TEST_F(DrawTest, FreeQuadIsFourTrianglesAroundItsCentre) {
    CQuad q;
    q[0] = {0, 0};
    q[1] = {10, 0};
    q[2] = {12, 10};
    q[3] = {-2, 10};
    m_Renderer->DrawImageQuad(&m_Image, q, 0, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    // Each triangle begins with the centre vertex, which takes the middle of the texture.
    for (int t = 0; t < 4; ++t) {
        EXPECT_FLOAT_EQ(v[3 * t].u, 0.5f);
        EXPECT_FLOAT_EQ(v[3 * t].v, 0.5f);
    }
    // The centre is the mean of the corners: x is (0 + 10 + 12 - 2) / 4 = 5 and y is (0 + 0 + 10 +
    // 10) / 4 = 5. The crossing of the diagonals would be higher up, at about y = 4.17.
    EXPECT_FLOAT_EQ(v[0].x, 5 - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 5 - 0.5f);
}

struct NineSliceCase {
    const char* name;
    float w, h;
    int tiles;             // image quads drawn
    float partialWidth;    // width of a partial tile, 0 for none
};

class NineSliceTest : public DrawTest, public ::testing::WithParamInterface<NineSliceCase> {};

TEST_P(NineSliceTest, TileCountsAndPartialTiles) {
    const NineSliceCase& c = GetParam();
    m_Renderer->DrawImageNineSlice(&m_Image, CRectF(0.0f, 0.0f, c.w, c.h), 0, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size() % 6, 0u);
    EXPECT_EQ(int(v.size() / 6), c.tiles);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    bool partialSeen = false;
    for (size_t q = 0; q < v.size(); q += 6) {
        // Width of the quad, from its upper left vertex to its lower right one.
        float w = v[q + 5].x - v[q].x;
        if (c.partialWidth > 0 && std::fabs(w - c.partialWidth) < 0.01f) {
            partialSeen = true;
            // The partial tile shows the left part of its cell only.
            EXPECT_NEAR(v[q + 5].u - v[q].u, (1.0f / 3) * c.partialWidth / 10, 1e-5f);
        }
        for (int i = 0; i < 6; ++i) {
            minX = std::min(minX, v[q + i].x);
            maxX = std::max(maxX, v[q + i].x);
            minY = std::min(minY, v[q + i].y);
            maxY = std::max(maxY, v[q + i].y);
        }
    }
    // With a partial width given, at least one quad must have had it; with 0 the loop leaves
    // partialSeen false.
    EXPECT_EQ(partialSeen, c.partialWidth > 0);
    // The tiles together must reach exactly the edges of the target, each moved by half a pixel.
    EXPECT_NEAR(minX, -0.5f, 1e-4f);
    EXPECT_NEAR(maxX, c.w - 0.5f, 1e-3f);
    EXPECT_NEAR(minY, -0.5f, 1e-4f);
    EXPECT_NEAR(maxY, c.h - 0.5f, 1e-3f);
}

// Tiles are not stretched: a 100 x 70 target has 80 / 10 + 2 = 10 columns and 50 / 10 + 2 = 7
// rows, so 70 quads. A width of 95 leaves 75 for the middle, seven whole tiles and one of 5
// pixels, again 10 columns, over 3 rows. A target of exactly the source size, or smaller on one
// axis, becomes a single quad.
INSTANTIATE_TEST_SUITE_P(
    Cases, NineSliceTest,
    ::testing::Values(NineSliceCase{"Frame100x70", 100, 70, 70, 0},  // 10 per row, 7 rows
                      NineSliceCase{"Frame95x30PartialColumn", 95, 30, 30, 5},
                      NineSliceCase{"ExactSizeIsStretchedOnce", 30, 30, 1, 0},
                      NineSliceCase{"SmallerThanSourceIsStretchedOnce", 20, 100, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, NineSliceOfImageWithEmptyFirstPartDrawsNothing) {
    // The image has a size and a surface, but its only part spans no texture, so there are no
    // cells to tile with.
    CDrawableImage empty(m_Surface.get(), 30, 30, {{0.5f, 0.5f, 0.5f, 0.5f}});
    m_Renderer->DrawImageNineSlice(&empty, CRectF(0, 0, 100, 100), 0, CColor());
    EXPECT_EQ(m_Renderer->GetRenderStateCache().GetBatchedCount(), 0u);
}

TEST_F(DrawTest, PartWithZeroSizeDrawsFirstPartUV) {
    // A width of 0 makes the part empty although its height is 10; the whole first frame is then
    // drawn, u from 0 to 1.
    SRect none{0, 0, 0, 10};
    m_Renderer->DrawImagePartRect(&m_Image, CRectF(0, 0, 10, 10), none, CColor());
    // The right half of the 30-pixel image: u runs from 15 / 30 = 0.5 to 1, and the part is drawn
    // at its own width of 15.
    SRect half{15, 0, 15, 30};
    m_Renderer->DrawImagePart(&m_Image, 0, 0, half, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[5].u, 1.0f);
    EXPECT_FLOAT_EQ(v[6].u, 0.5f);
    EXPECT_FLOAT_EQ(v[11].x, 15 - 0.5f);
}

TEST_F(DrawTest, NullImageOrImageWithoutSurfaceDrawsNothing) {
    CDrawableImage noSurface(nullptr, 8, 8, {{0, 0, 1, 1}});
    m_Renderer->DrawImage(nullptr, 0, 0, 0, CColor());
    m_Renderer->DrawImage(&noSurface, 0, 0, 0, CColor());
    // Nothing is flushed before this check, so a quad pushed by either call would still be counted
    // here.
    EXPECT_EQ(m_Renderer->GetRenderStateCache().GetBatchedCount(), 0u);
}

TEST_F(DrawTest, BlendModeOfTheStackReachesTheDevice) {
    m_Renderer->SetBlendMode(BlendAdditive);
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 10, 10), CColor());
    // The blend mode is checked after the flush, when the batch and its states have gone to the
    // device.
    m_Renderer->Flush();
    EXPECT_EQ(m_Device->GetRenderState(kw::platform::RsDestBlend), uint32_t(kw::platform::BlendOne));
}

TEST_F(DrawTest, RenderTargetSurfaceIsUsedAndOtherSurfacesIgnored) {
    // The flag decides whether a surface is accepted as a target; m_Surface was made with flags 0
    // and leaves the back buffer in place.
    CTextureSurface target(16, 16, CTextureSurface::kFlagRenderTarget, "target");
    target.SetTexture(m_Device->CreateTexture(16, 16, kw::platform::FmtA8R8G8B8, kw::platform::UsageRenderTarget, nullptr));
    m_Renderer->SetRenderTarget(m_Surface.get());  // not a render target: ignored
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 1, 1), CColor());
    m_Renderer->Flush();
    EXPECT_EQ(m_Device->GetRenderTarget(), nullptr);
    m_Renderer->SetRenderTarget(&target);
    m_Renderer->FillQuad(CQuad::FromRect(0, 0, 1, 1), CColor());
    m_Renderer->Flush();
    EXPECT_EQ(m_Device->GetRenderTarget(), target.GetTexture());
}

TEST_F(DrawTest, StateGuardRestoresTransformColourAndClip) {
    {
        CRenderStateGuard guard(*m_Renderer);
        m_Renderer->MultiplyTransform(kw::core::Matrix3::MakeTranslation(5, 5));
        m_Renderer->SetColor(CColor::FromArgb(0xFF000000u));
        m_Renderer->IntersectClip(CQuad::FromRect(0, 0, 10, 10));
        EXPECT_EQ(m_Renderer->GetStateStack().GetClipDepth(), 1);
    }
    EXPECT_EQ(m_Renderer->GetStateStack().GetClipDepth(), 0);
    EXPECT_TRUE(m_Renderer->GetColor().IsWhite());
    // Back to the defaults the frame began with: no clip, white and the identity matrix.
    EXPECT_EQ(m_Renderer->GetTransform(), kw::core::Matrix3());
}

TEST_F(DrawTest, FreeQuadClippedByTwelveSidedRegionCoversExactlyTheRegion) {
    LogCapture log("renderer_chunks");
    // Squares turned by 0, 30 and 60 degrees about (300, 300) leave a 12-sided region.
    for (int r = 0; r < 3; ++r) {
        // The transform is pushed and popped around each clip, so the rotations do not add up. The
        // clip keeps the shape it had under the transform of its own call.
        m_Renderer->PushTransform();
        m_Renderer->MultiplyTransform(kw::core::Matrix3::MakeRotationAbout(float(r) * float(M_PI) / 6, 300, 300));
        m_Renderer->IntersectClip(CQuad::FromRect(200, 200, 200, 200));
        m_Renderer->PopTransform();
    }
    ASSERT_EQ(m_Renderer->GetStateStack().GetClip()->GetCount(), 12);
    // Each side of this quad lies at least 5 pixels outside the region, which spans 200 to 400
    // both ways, so the clipped result must be the region itself.
    CQuad q;
    q[0] = {190, 190};
    q[1] = {410, 195};
    q[2] = {405, 410};
    q[3] = {195, 405};
    m_Renderer->DrawImageQuad(&m_Image, q, 0, CColor());
    auto v = DrawnVertices();
    ASSERT_EQ(v.size() % 3, 0u);
    // Sums the triangle areas, each half the absolute cross product of two sides. A gap makes the
    // sum too small and an overlap too large, and the half-pixel shift does not change it.
    double area = 0;
    for (size_t t = 0; t < v.size(); t += 3)
        area += std::fabs((v[t + 1].x - v[t].x) * (v[t + 2].y - v[t].y) - (v[t + 2].x - v[t].x) * (v[t + 1].y - v[t].y)) / 2;
    // The regular 12-gon with inradius 100: 12 · 100² · tan(15°).
    EXPECT_NEAR(area, 12 * 100.0 * 100.0 * std::tan(M_PI / 12), 1.0);
    EXPECT_EQ(log.Count("triangles dropped"), 0);
}

TEST_F(DrawTest, LinesClippedByRotatedRegionStayPairsInOneBatch) {
    // A square turned by 45 degrees about (50, 50): the diamond |x-50| + |y-50| <= 10.
    m_Renderer->PushTransform();
    m_Renderer->MultiplyTransform(kw::core::Matrix3::MakeRotationAbout(float(M_PI / 4), 50, 50));
    // A side of 10 * sqrt(2) gives a diagonal of 20, so the corners of the turned square lie 10
    // from its centre.
    float side = 10 * std::sqrt(2.0f);
    m_Renderer->IntersectClip(CQuad::FromRect(50 - side / 2, 50 - side / 2, side, side));
    m_Renderer->PopTransform();
    // One end inside, then two crossing lines, then one clipped away.
    m_Renderer->DrawLine({50, 50}, {100, 50}, CColor());
    m_Renderer->DrawLine({50, 0}, {50, 100}, CColor());
    m_Renderer->DrawLine({0, 50}, {100, 50}, CColor());
    m_Renderer->DrawLine({0, 0}, {10, 0}, CColor());
    m_Renderer->Flush();
    ASSERT_EQ(m_Device->Draws().size(), 1u);
    const auto& draw = m_Device->Draws()[0];
    EXPECT_EQ(draw.Type, kw::platform::PrimLineList);
    // Three of the four lines survive, with two ends each. The line clipped away must leave no
    // single vertex behind, or the ends after it would be paired wrongly.
    ASSERT_EQ(draw.VertexCount, 6u);
    const auto* v = reinterpret_cast<const ScreenVertex*>(draw.Bytes.data());
    const float expected[6][2] = {{50, 50}, {60, 50}, {50, 40}, {50, 60}, {40, 50}, {60, 50}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[i].x + 0.5f, expected[i][0], 0.01f) << i;
        EXPECT_NEAR(v[i].y + 0.5f, expected[i][1], 0.01f) << i;
    }
}

TEST_F(DrawTest, ImageWhoseTextureCannotBeMadeDrawsWithoutTexture) {
    // A pixel format the device has no texture format for: the texture fails.
    CTextureSurface broken(30, 30, 0, "broken.png");
    broken.SetFormat(2);
    CDrawableImage image = CDrawableImage::FromSurface(&broken);
    // Binds a good texture first. The null texture at the end then shows that the broken image
    // took it off, rather than that none had been set.
    m_Renderer->DrawImage(&m_Image, 0, 0, 0, CColor());
    m_Renderer->Flush();
    ASSERT_NE(m_Device->GetBoundTexture(0), nullptr);
    // Also drops the draw recorded for the first image, so its 6 vertices are not counted below.
    m_Device->ClearLog();
    const CColor red = CColor::FromArgb(0xFFFF0000u);
    m_Renderer->DrawImage(&image, 0, 0, 0, red);
    CQuad q = CQuad::FromRect(0, 0, 10, 10);
    m_Renderer->DrawImageQuad(&image, q, 0, red);
    const CVector2 points[3] = {{0, 0}, {10, 0}, {0, 10}}, uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
    m_Renderer->DrawTexturedTriangle(&image, points, uvs, red);
    auto v = DrawnVertices();
    EXPECT_EQ(broken.PeekTexture(), nullptr);
    // An image is 6 vertices, a free quad 12 and a triangle 3; missing the texture costs none of
    // them, and they keep the colour asked for.
    ASSERT_EQ(v.size(), 6u + 12u + 3u);
    for (const auto& p : v) EXPECT_EQ(p.diffuse, 0xFFFF0000u);
    EXPECT_EQ(m_Device->GetBoundTexture(0), nullptr);
    image = CDrawableImage();
}

TEST_F(DrawTest, TextAtCentreAnchorsIsCentredOnThePoint) {
    SyntheticFont font;
    font.Surface().SetTexture(
        m_Device->CreateTexture(256, 256, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    const CColor background = CColor::FromArgb(0xFF00FF00u);
    // Anchors 0, 0 put the point in the middle of the text. The background colour adds a quad with
    // the bounds of the line, which can be measured without the padding of the glyphs.
    m_Renderer->DrawTextAt(&font.Font(), u"abcd", 512, 384, 0, 0, 1.0f, nullptr, &background);
    auto v = DrawnVertices();
    ASSERT_EQ(v.size(), 6u * 5);  // the line's background, then four glyphs
    float left = 1e9f, right = -1e9f, top = 1e9f;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(v[size_t(i)].diffuse, 0xFF00FF00u);
        // Adding 0.5 undoes the half-pixel shift of the vertices.
        left = std::min(left, v[size_t(i)].x + 0.5f);
        right = std::max(right, v[size_t(i)].x + 0.5f);
        top = std::min(top, v[size_t(i)].y + 0.5f);
    }
    // The line is 4 steps wide and one line pitch high around (512, 384).
    EXPECT_FLOAT_EQ(left, 512 - 2 * SyntheticFont::kStep);
    EXPECT_FLOAT_EQ(right, 512 + 2 * SyntheticFont::kStep);
    EXPECT_FLOAT_EQ(top, 384 - SyntheticFont::kPitch / 2);
    // The first glyph starts at the line's left edge less the padding.
    float glyphLeft = 1e9f;
    for (int i = 6; i < 12; ++i) glyphLeft = std::min(glyphLeft, v[size_t(i)].x + 0.5f);
    EXPECT_FLOAT_EQ(glyphLeft, 512 - 2 * SyntheticFont::kStep - 1);
    font.Surface().ReleaseTexture();
}

TEST_F(DrawTest, TextWithoutFontOrWithEmptyTextDrawsNothing) {
    m_Renderer->DrawTextAt(nullptr, u"text", 512, 384, 0, 0, 1.0f, nullptr, nullptr);
    m_Renderer->DrawTextAtRaw(nullptr, u"text", 512, 384, 0, 0, 1.0f, nullptr, nullptr);
    // DrawText also reports through its result that there was nothing to draw with.
    EXPECT_FALSE(m_Renderer->DrawText(nullptr, u"text", kw::core::CRect(0, 0, 100, 20), 0, 0, nullptr, nullptr,
                                      nullptr, nullptr, -1, -1));
    EXPECT_EQ(m_Renderer->GetRenderStateCache().GetBatchedCount(), 0u);
}

TEST_F(DrawTest, ReadBackBufferMapsDesignRectangleToWindowPixels) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, kw::core::CRect(1000, 700, 100, 100)));
    // The rectangle runs past the window and is cut at its edges: 1024 - 1000 = 24 columns and 768
    // - 700 = 68 rows remain of the 100 x 100 asked for.
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 68);
    EXPECT_EQ(px.size(), size_t(24 * 68));
}

}  // namespace
