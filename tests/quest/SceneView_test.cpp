// The scene view: fit cases of both modes, sizes of nothing and a work
// area as wide as the scene, the round trip of its point conversions, the
// show and hide protocol with close-ups, and drawing through its transform
// on the recording device.

#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneView.h"
#include "../graphics/RendererTestSupport.h"
#include "QuestTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace qe::test;

namespace {

struct OneSceneWorld {
    // Declared first and so destroyed last, after the world that was created from it.
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    // Flags "1" make a main scene and "2" a close-up, which the scene view treats differently when
    // it switches.
    OneSceneWorld(int w, int h, const char* work, const std::string& objects = "", const char* flags = "1") {
        std::string xml = "<q><Structure><level id=\"L\"><scene id=\"s\" guid=\"S\" flags=\"" + std::string(flags) +
                          "\" size=\"" + std::to_string(w) + " " + std::to_string(h) + "\" work_area=\"" + work +
                          "\"/></level></Structure><scene_content guid=\"S\"><objects>" + objects + "</objects></scene_content></q>";
        EXPECT_TRUE(data.CompileXmlText(xml));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
    }
    qe::CScene* Scene() { return world->GetScene(0); }
};

struct FitCase {
    const char* what;
    int sceneW, sceneH;
    const char* work;
    int viewW, viewH, mode;
    float scaleX, scaleY;
    int offsetX, offsetY;
};

class SceneViewFit : public ::testing::TestWithParam<FitCase> {};

// The mode and the view size are set before the scene, so the scale and offset read here are those
// worked out for this scene when it is shown.
TEST_P(SceneViewFit, GivesTheScaleAndOffset) {
    const FitCase& c = GetParam();
    OneSceneWorld w(c.sceneW, c.sceneH, c.work);
    qe::CSceneView view;
    view.SetFitMode(c.mode);
    view.SetViewSize(c.viewW, c.viewH);
    view.SetScene(w.Scene());
    EXPECT_FLOAT_EQ(view.GetScale().X, c.scaleX) << c.what;
    EXPECT_FLOAT_EQ(view.GetScale().Y, c.scaleY) << c.what;
    EXPECT_EQ(view.GetOffset(), kw::core::CPoint(c.offsetX, c.offsetY)) << c.what;
    // Scene points survive the trip through the view.
    for (kw::core::CVector2 p : {kw::core::CVector2(0, 0), kw::core::CVector2(171.5f, 33), kw::core::CVector2(1000, 700)}) {
        // The cases without a size are included: their scale of 1 keeps the way back free of a
        // division by zero.
        kw::core::CVector2 back = view.ViewToScene(view.SceneToView(p));
        EXPECT_NEAR(back.X, p.X, 1e-3) << c.what;
        EXPECT_NEAR(back.Y, p.Y, 1e-3) << c.what;
    }
}

// Mode 0 scales each axis by itself: 1024 / 2048 = 0.5 and 768 / 768 = 1. Mode 1 uses one scale
// and moves the offset from the work area's left edge towards 0 as the view widens: at 1195 it is
// 171 * (1366 - 1195) / (1366 - 1024) = 85.5, cut to 85. With a work area as wide as the scene
// that divisor would be 0, and the left edge 10 is expected. Missing sizes and unknown modes give
// scale 1 and offset 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneViewFit,
    ::testing::Values(
        FitCase{"same size stretch", 1024, 768, "0 0 1024 768", 1024, 768, 0, 1, 1, 0, 0},
        FitCase{"same size fit", 1024, 768, "100 0 500 768", 1024, 768, 1, 1, 1, 0, 0},
        FitCase{"stretch halves the width", 2048, 768, "0 0 2048 768", 1024, 768, 0, 0.5f, 1.0f, 0, 0},
        FitCase{"work area fills the view", 1366, 768, "171 0 1024 768", 1024, 768, 1, 1, 1, 171, 0},
        FitCase{"whole wide scene", 1366, 768, "171 0 1024 768", 1366, 768, 1, 1, 1, 0, 0},
        FitCase{"in between", 1366, 768, "171 0 1024 768", 1195, 768, 1, 1, 1, 85, 0},
        FitCase{"narrow view fits the width", 1024, 768, "0 0 1024 768", 512, 768, 1, 0.5f, 0.5f, 0, 0},
        FitCase{"work area as wide as the scene", 1024, 768, "10 0 1024 768", 800, 600, 1, 600.0f / 768, 600.0f / 768, 10, 0},
        FitCase{"scene of no size stretch", 0, 0, "0 0 0 0", 1024, 768, 0, 1, 1, 0, 0},
        FitCase{"scene of no width fit", 0, 768, "0 0 0 768", 1024, 768, 1, 1, 1, 0, 0},
        FitCase{"view of no height", 1024, 768, "0 0 1024 768", 1024, 0, 0, 1, 1, 0, 0},
        FitCase{"unknown mode", 2048, 768, "0 0 2048 768", 1024, 768, 7, 1, 1, 0, 0}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The video starts out playing through its animation flag, and its file is never opened, so the
// test follows the play state alone. Three worlds supply the main scene, the close-up and a second
// main scene.
TEST(SceneView, SwitchingToACloseUpKeepsTheMainSceneVideos) {
    const char* video = "<video id=\"v\" guid=\"V\" video_id=\"none.webm\" animation_flags=\"1\"/>";
    OneSceneWorld main(1024, 768, "0 0 1024 768", video);
    OneSceneWorld closeUp(512, 512, "0 0 512 512", "", "2");
    OneSceneWorld other(1024, 768, "0 0 1024 768");
    auto* v = static_cast<qe::CVideoObject*>(main.Scene()->FindObject("v"));
    qe::CSceneView view;
    view.SetViewSize(1024, 768);
    view.SetScene(main.Scene());
    EXPECT_EQ(main.Scene()->GetVisits(), 1);
    view.SetScene(closeUp.Scene());
    EXPECT_TRUE(v->IsPlaying()) << "under a close-up the videos keep their state";
    view.SetScene(main.Scene());
    // Coming back from a close-up counts as a new visit, even though the videos were not paused
    // meanwhile.
    EXPECT_EQ(main.Scene()->GetVisits(), 2);
    view.SetScene(other.Scene());
    EXPECT_FALSE(v->IsPlaying()) << "another main scene pauses them";
    kw::core::CVector2 scale = view.GetScale();
    view.SetScene(nullptr);
    EXPECT_EQ(view.GetScene(), nullptr);
    // Leaving without a next scene keeps the last scale instead of resetting it.
    EXPECT_EQ(view.GetScale(), scale);
}

class SceneViewDraw : public kw::graphics::test::RecordingRendererTest {};

TEST_F(SceneViewDraw, DrawsTheSceneThroughItsScaleAndOffset) {
    // A picture without a texture draws nothing; the transform is checked
    // on the renderer while the scene draws, through a probe object.
    struct Probe : qe::CAreaObject {
        using qe::CAreaObject::CAreaObject;
        // Copied during the draw, because the view puts the renderer's old transform back before
        // the test can look.
        kw::core::Matrix3 seen;
        void Draw(kw::graphics::CRenderer& r) override { seen = r.GetTransform(); }
        CSceneObject* Clone() const override { return new Probe(*this); }
    };
    // Twice the view's size in both directions, so the view has to scale by 1024 / 2048 = 768 /
    // 1536 = 0.5.
    OneSceneWorld w(2048, 1536, "0 0 2048 1536");
    auto* probe = new Probe(w.Scene());
    w.Scene()->AddObject(probe);
    qe::CSceneView view;
    view.SetViewSize(1024, 768);
    view.SetScene(w.Scene());
    StartFrame();
    // The frame may already have a transform of its own, so the view's scaling is measured on top
    // of it and not against the identity.
    kw::core::Matrix3 before = m_Renderer->GetTransform();
    view.Draw(*m_Renderer);
    kw::core::CVector2 p(100, 50);
    p.Transform(probe->seen);
    // Scene point (100, 50) at half scale with no offset is (50, 25) in the view. Sent through the
    // earlier transform, it must land where the probe's matrix puts the scene point.
    kw::core::CVector2 want(50, 25);
    want.Transform(before);
    EXPECT_NEAR(p.X, want.X, 1e-3);
    EXPECT_NEAR(p.Y, want.Y, 1e-3);
    EXPECT_EQ(m_Renderer->GetTransform(), before) << "the transform is restored";
    m_Renderer->EndFrame();
}

}  // namespace
