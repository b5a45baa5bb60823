// The state cache and vertex batch on the recording device: what reaches the
// device, when the batch is drawn and how a long run is split.

#include "graphics/D3DDevice.h"
#include "graphics/RenderStateCache.h"
#include "graphics/RenderStats.h"
#include "graphics/TextureSurface.h"
#include "platform/RecordingRenderDevice.h"
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kw::graphics;
using kw::platform::CRecordingRenderDevice;

namespace {

// Pushes vertices into the state cache and reads back, from the recording device's log and draw
// list, what was sent and in which order. SetUp installs the device in the CD3DDevice singleton,
// creates it, and opens a scene, so a test starts inside a running frame with the setup calls
// cleared from the log. Vertices gather in the cache until a changed state, a full buffer, a flush
// or the end of the scene draws them. Tests that need a fresh frame must call EndScene before
// BeginScene.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<CRecordingRenderDevice>();
        // The raw pointer is taken before the move, because the singleton owns the device from the
        // next line on.
        m_Device = device.get();
        CD3DDevice::Instance().SetBackEnd(std::move(device));
        ASSERT_TRUE(CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 1024, 768, false));
        m_Device->SetBackBufferSize(1024, 768);
        m_Cache = std::make_unique<CRenderStateCache>();
        ASSERT_TRUE(m_Cache->ResetDeviceStates());
        ASSERT_TRUE(m_Cache->BeginScene());
        // Resetting the states and beginning the scene both reach the device, so the log is
        // cleared to let tests compare it from its first entry.
        m_Device->ClearLog();
    }
    void TearDown() override {
        // The cache goes first, while the device it drew on is still installed. After the back end
        // is replaced, m_Device must not be used.
        m_Cache.reset();
        CD3DDevice::Instance().SetBackEnd(nullptr);
    }
    // Lays n white vertices on a grid 100 wide, so vertex 250 sits at (50, 2). Batching tests
    // depend on the count, not on the shape.
    static std::vector<ScreenVertex> Vertices(size_t n) {
        std::vector<ScreenVertex> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = {float(i % 100), float(i / 100), 0, 1, 0xFFFFFFFFu, 0, 0, 0};
        return v;
    }
    std::vector<uint32_t> DrawnVertexCounts() const {
        std::vector<uint32_t> counts;
        for (const auto& d : m_Device->Draws()) counts.push_back(d.VertexCount);
        return counts;
    }

    // Not owned: it points at the device held by CD3DDevice and is valid from SetUp until
    // TearDown.
    CRecordingRenderDevice* m_Device = nullptr;
    std::unique_ptr<CRenderStateCache> m_Cache;
};

TEST_F(BatchTest, TwoDrawsWithSameTextureAndBlendMergeIntoOneCallDespiteColourChange) {
    auto a = Vertices(6), b = Vertices(6);
    // Colour travels in each vertex and is no device state, so the two runs of 6 can share one
    // draw of 12.
    for (auto& v : b) v.diffuse = 0x80FF0000u;
    m_Cache->PushVertices(4, a.data(), 6);
    m_Cache->PushVertices(4, b.data(), 6);
    EXPECT_TRUE(m_Device->Draws().empty());
    m_Cache->Flush();
    EXPECT_EQ(DrawnVertexCounts(), std::vector<uint32_t>{12});
}

TEST_F(BatchTest, TextureChangeFlushesPreviousDrawBeforeTheNewTextureIsSet) {
    auto tex = m_Device->CreateTexture(4, 4, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr);
    auto v = Vertices(6);
    m_Cache->PushVertices(4, v.data(), 6);
    m_Device->ClearLog();
    m_Cache->SetTexture(0, tex.get());
    m_Cache->PushVertices(4, v.data(), 6);
    ASSERT_GE(m_Device->Log().size(), 2u);
    // Six vertices of type 4, a triangle list, make two primitives. They must be drawn with the
    // old texture still bound, which is why the draw comes before SetTexture in the log.
    EXPECT_EQ(m_Device->Log()[0], "DrawPrimitiveUP 4 2");
    EXPECT_EQ(m_Device->Log()[1], "SetTexture 0 " + m_Device->NameOf(tex.get()));
    EXPECT_EQ(m_Cache->GetBatchedCount(), 6u);
}

TEST_F(BatchTest, StateChangedAndChangedBackCausesNoFlush) {
    auto v = Vertices(6);
    m_Cache->PushVertices(4, v.data(), 6);
    // States are compared when vertices arrive, not when a setter is called. Going to additive and
    // back between two pushes leaves nothing different, so both runs stay together as 12 vertices.
    m_Cache->SetBlendMode(BlendAdditive);
    m_Cache->SetBlendMode(BlendNormal);
    m_Cache->PushVertices(4, v.data(), 6);
    EXPECT_TRUE(m_Device->Draws().empty());
    EXPECT_EQ(m_Cache->GetBatchedCount(), 12u);
}

TEST_F(BatchTest, SameValueSetAgainNeitherDirtiesNorReachesDevice) {
    auto v = Vertices(3);
    m_Cache->PushVertices(4, v.data(), 3);
    m_Device->ClearLog();
    // Both values are already in force from the start of the scene, so the setters and the second
    // push leave the log empty.
    m_Cache->SetBlendMode(BlendNormal);
    m_Cache->SetTexture(0, nullptr);
    m_Cache->PushVertices(4, v.data(), 3);
    EXPECT_TRUE(m_Device->Log().empty());
}

TEST_F(BatchTest, BlendChangeSendsDestinationThenSourceFactor) {
    auto v = Vertices(3);
    m_Cache->PushVertices(4, v.data(), 3);
    m_Device->ClearLog();
    m_Cache->SetBlendMode(BlendAdditive);
    m_Cache->PushVertices(4, v.data(), 3);
    // The order is part of the check: the pending triangle goes out with the old blend, then state
    // 20, the destination factor, and then state 19, the source factor.
    std::vector<std::string> expected = {"DrawPrimitiveUP 4 1", "SetRenderState 20 2", "SetRenderState 19 5"};
    EXPECT_EQ(m_Device->Log(), expected);
}

// One split case: a first push that must fit without drawing, then a second push whose draws and
// remainder are checked.
struct SplitCase {
    const char* name;
    int firstType;
    uint32_t firstCount;
    int secondType;
    uint32_t secondCount;
    std::vector<uint32_t> drawn;  // vertex counts of the draws made by the second push
    uint32_t leftBatched;
};

class BatchSplitTest : public BatchTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(BatchSplitTest, RunIsSplitAtWholePrimitivesAndFullBuffersDrawnAtOnce) {
    const SplitCase& c = GetParam();
    auto first = Vertices(c.firstCount), second = Vertices(c.secondCount);
    // A first count of zero stands for an empty batch, so no push is made at all.
    if (c.firstCount) m_Cache->PushVertices(c.firstType, first.data(), c.firstCount);
    ASSERT_TRUE(m_Device->Draws().empty());
    m_Cache->PushVertices(c.secondType, second.data(), c.secondCount);
    EXPECT_EQ(DrawnVertexCounts(), c.drawn);
    EXPECT_EQ(m_Cache->GetBatchedCount(), c.leftBatched);
}

// The batch holds 192000 bytes, which is 6000 vertices of 32 bytes. With 5994 waiting, 9 more fill
// it with 6, draw 6000 and leave 3. Of 12000 vertices the first 6000 are drawn and the second 6000
// stay batched, since a full buffer waits until more arrives. A change of primitive type draws
// what is waiting, however little it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSplitTest,
    ::testing::Values(SplitCase{"Triangles6003IntoEmpty", 4, 0, 4, 6003, {6000}, 3},
                      SplitCase{"LineThenTriangles", 2, 2, 4, 1000, {2}, 1000},
                      SplitCase{"FourLinesThen6000Lines", 2, 4, 2, 6000, {6000}, 4},
                      SplitCase{"TrianglesThenLineList", 4, 6, 2, 2, {6}, 2},
                      SplitCase{"TwoFullBuffers", 4, 0, 4, 12000, {6000}, 6000},
                      SplitCase{"TrianglesIntoPartlyFullSplitAtWholeTriangles", 4, 5994, 4, 9, {6000}, 3},
                      SplitCase{"RoomBelowOneLineIsNotUsed", 2, 5998, 2, 4, {6000}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, FirstPushOfEachFrameAppliesStatesEvenWhenNothingChanged) {
    auto v = Vertices(3);
    m_Cache->PushVertices(4, v.data(), 3);
    // EndScene draws the first triangle, so the next frame starts with an empty batch.
    m_Cache->EndScene();
    ASSERT_TRUE(m_Cache->BeginScene());
    m_Device->ClearLog();
    m_Cache->PushVertices(4, v.data(), 3);
    EXPECT_EQ(m_Cache->GetPrimitiveType(), 4);
    EXPECT_TRUE(m_Device->Draws().empty());
    // BeginScene forced every state; the first push needs no further call.
    EXPECT_TRUE(m_Device->Log().empty());
}

TEST_F(BatchTest, BeginSceneClearsToOpaqueBlackAndForcesAllStates) {
    m_Cache->EndScene();
    m_Device->ClearLog();
    ASSERT_TRUE(m_Cache->BeginScene());
    EXPECT_EQ(m_Device->CountLog("Clear ff000000"), 1);
    // The counts are exact, so adding a state to the forced set, or dropping one, means changing
    // these numbers.
    EXPECT_EQ(m_Device->CountLog("SetTexture "), 2);
    EXPECT_EQ(m_Device->CountLog("SetSamplerState "), 10);
    EXPECT_EQ(m_Device->CountLog("SetTextureStageState "), 14);
}

TEST_F(BatchTest, EndSceneDrawsTheBatchThenPresents) {
    auto v = Vertices(3);
    m_Cache->PushVertices(4, v.data(), 3);
    m_Cache->EndScene();
    ASSERT_GE(m_Device->Log().size(), 3u);
    EXPECT_EQ(m_Device->Log().front(), "DrawPrimitiveUP 4 1");
    // Just the first and last entries are fixed; the calls between the draw and Present may change
    // without breaking the test.
    EXPECT_EQ(m_Device->Log().back(), "Present");
}

TEST_F(BatchTest, FrameEndWaitsForTheGpuBlockingInsteadOfPolling) {
    // The GPU would answer "not yet" to a thousand polls.
    m_Device->SetQueryPendingPolls(1000);
    m_Cache->EndScene();
    EXPECT_GE(m_Device->QueryWaits(), 1);
    // With 1000 pending answers configured, a polling loop would show up here as a count above
    // zero.
    EXPECT_EQ(m_Device->QueryPolls(), 0);
    EXPECT_EQ(m_Device->PresentCount(), 1);
}

TEST_F(BatchTest, EventQueryThatCannotBeCreatedIsNotTriedAgain) {
    m_Device->FailEventQueries(true);
    m_Cache->EndScene();
    EXPECT_FALSE(m_Cache->UsesEventQuery());
    ASSERT_TRUE(m_Cache->BeginScene());
    m_Device->ClearLog();
    m_Cache->EndScene();
    EXPECT_EQ(m_Device->CountLog("CreateQuery"), 0);
    // Frames are still presented without the query. The count covers both frames although the log
    // was cleared between them.
    EXPECT_EQ(m_Device->PresentCount(), 2);
}

TEST_F(BatchTest, LoggedFrameCountsTextureChangesAndSubOptimalOnes) {
    CTextureSurface surfaceA(4, 4, 0, "a.png"), surfaceB(8, 2, 0, "b.png");
    surfaceA.SetTexture(m_Device->CreateTexture(4, 4, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    surfaceB.SetTexture(m_Device->CreateTexture(8, 2, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    auto* a = surfaceA.GetTexture();
    auto* b = surfaceB.GetTexture();
    // Closes the scene from SetUp, because the requested log has to begin with a new scene.
    m_Cache->EndScene();
    m_Cache->RequestRenderLog();
    m_Cache->SetSnapshotFolder(std::getenv("KW_TEST_TMP") ? std::getenv("KW_TEST_TMP") : "/tmp");
    ASSERT_TRUE(m_Cache->BeginScene());
    auto v = Vertices(3);
    for (auto* t : {a, b, a}) {
        m_Cache->SetTexture(0, t);
        m_Cache->PushVertices(4, v.data(), 3);
    }
    m_Cache->Flush();
    const RenderLog* log = m_Cache->GetRenderLog();
    ASSERT_NE(log, nullptr);
    // No texture on both stages at the start, then A, B, A again.
    EXPECT_EQ(log->TextureChanges(), 5);
    // Five changes over three distinct surfaces (none, A, B) leave two that return to one already
    // seen: none on the second stage, and A at the end.
    EXPECT_EQ(log->SubOptimalChanges(), 2);
    ASSERT_EQ(log->Surfaces().size(), 3u);
    EXPECT_EQ(log->Surfaces()[0].Surf, nullptr);
    EXPECT_EQ(log->Surfaces()[1].Surf, &surfaceA);
    EXPECT_EQ(log->Surfaces()[2].Surf, &surfaceB);
    // 4 by 4 pixels at 4 bytes each give 64.
    EXPECT_EQ(log->Surfaces()[1].VideoBytes, 64u);
    m_Cache->EndScene();
    // The log lives for one scene: it can be read before EndScene and is gone afterwards, so
    // pointers into it must not be kept.
    EXPECT_EQ(m_Cache->GetRenderLog(), nullptr);
}

TEST_F(BatchTest, VerticesTooLargeForOnePrimitivePerBatchAreRefusedWithALogLine) {
    kw::graphics::test::LogCapture log("BatchTooLarge");
    // Two vertices of this size fill the batch: no triangle fits.
    const uint32_t stride = CRenderStateCache::kBatchBytes / 2;
    std::vector<uint8_t> bytes(size_t(stride) * 3, 0);
    // The stride is 96000 bytes, so the batch has room for two vertices where a triangle needs
    // three. The push is refused as a whole and leaves nothing for the flush to draw.
    m_Cache->PushVerticesFVF(kw::platform::PrimTriangleList, bytes.data(), 3, kw::platform::kFvfScreenVertex, stride);
    m_Cache->Flush();
    EXPECT_TRUE(m_Device->Draws().empty());
    EXPECT_EQ(log.Count("vertices of 96000 bytes leave no room for one primitive"), 1);
    // Lines of that size still fit.
    m_Cache->PushVerticesFVF(kw::platform::PrimLineList, bytes.data(), 2, kw::platform::kFvfScreenVertex, stride);
    m_Cache->Flush();
    // A line needs two vertices, and 2 times 96000 fills the batch exactly, so the limit itself is
    // still accepted.
    EXPECT_EQ(m_Device->Draws().size(), 1u);
}

}  // namespace
