#include "core/NullRenderer.h"

#include <gtest/gtest.h>

using namespace kw::core;

namespace {

// The stand-in renderer letterboxes as the real one does (one formula in
// core): 1024 x 768 in 1000 x 700 is 933 pixels wide, 33.5 in from the left.
TEST(NullRendererTest, LetterboxIsTheRenderers) {
    CNullRenderer renderer(CNullRenderer::Hooks{});
    renderer.SetKeepAspect(true);
    renderer.SetSourceSize(1024, 768);
    ASSERT_TRUE(renderer.SetScreenMode(false, true, 1000, 700));

    CVector2 scale, offset;
    CalcLetterbox(1024, 768, 1000, 700, true, scale, offset);
    EXPECT_FLOAT_EQ(scale.X, 933.0f / 1024.0f);
    EXPECT_FLOAT_EQ(offset.X, 33.5f);
    EXPECT_FLOAT_EQ(renderer.GetAspectK().X, scale.X);
    EXPECT_FLOAT_EQ(renderer.GetAspectK().Y, scale.Y);
    EXPECT_FLOAT_EQ(renderer.GetAspectOffset().X, 33.5f);
    const CRectF viewport = renderer.GetViewportRect();
    EXPECT_FLOAT_EQ(viewport.X, 33.5f);
    EXPECT_FLOAT_EQ(viewport.Y, 0.0f);
    EXPECT_FLOAT_EQ(viewport.Width, 933.0f);
    EXPECT_FLOAT_EQ(viewport.Height, 700.0f);
}

// Without a window size there is nothing to letterbox: unit scale, the
// design space as the viewport.
TEST(NullRendererTest, NoWindowSizeKeepsTheDesignSpace) {
    CNullRenderer renderer(CNullRenderer::Hooks{});
    renderer.SetSourceSize(1024, 768);
    EXPECT_FLOAT_EQ(renderer.GetAspectK().X, 1.0f);
    EXPECT_FLOAT_EQ(renderer.GetViewportRect().Width, 1024.0f);
}

}  // namespace
