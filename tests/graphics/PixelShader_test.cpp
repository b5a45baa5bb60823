// Pixel shaders on the recording device: the registry, compile failures and
// the release with the device.

#include "RendererTestSupport.h"

#include "graphics/PixelShader.h"

#include <cstring>

using namespace kw::graphics;
using namespace kw::graphics::test;

namespace {

// Compiles shader source, binds the result through the renderer's state and checks what the
// recording device saw after a flush. A shader object stays empty when its source is rejected or
// its file is missing, and it loses its device shader when the renderer releases its resources.
// The fixture base supplies the renderer and the device.
class PixelShaderTest : public RecordingRendererTest {};

TEST_F(PixelShaderTest, WithoutShaderEveryDrawSetsNone) {
    StartFrame();
    m_Renderer->FillQuad(kw::core::CQuad::FromRect(0, 0, 4, 4), kw::core::CColor());
    m_Renderer->Flush();
    EXPECT_EQ(m_Device->GetBoundShader(), nullptr);
}

TEST_F(PixelShaderTest, SourceThatFailsToCompileLogsOneLineAndStaysEmpty) {
    LogCapture log("pixel_shader_error");
    StartFrame();
    CPixelShader shader;
    const char* src = "syntax error here";
    EXPECT_FALSE(shader.LoadFromSource(src, std::strlen(src), "main", "ps_2_0"));
    EXPECT_EQ(log.Count("LoadShader failed: recording device: shader rejected"), 1);
    EXPECT_EQ(CPixelShader::GetD3DShader(&shader), nullptr);
}

TEST_F(PixelShaderTest, ShaderOnTheStackReachesTheDeviceAndGoesWithIt) {
    StartFrame();
    CPixelShader shader;
    const char* src = "void main() {}";
    ASSERT_TRUE(shader.LoadFromSource(src, std::strlen(src), "main", "ps_2_0"));
    ASSERT_NE(CPixelShader::GetD3DShader(&shader), nullptr);
    // Setting the shader is not checked by itself: the quad and the flush make the renderer apply
    // it to the device.
    m_Renderer->SetPixelShader(&shader);
    m_Renderer->FillQuad(kw::core::CQuad::FromRect(0, 0, 4, 4), kw::core::CColor());
    m_Renderer->Flush();
    EXPECT_EQ(m_Device->GetBoundShader(), CPixelShader::GetD3DShader(&shader));
    m_Renderer->EndFrame();
    m_Renderer->ReleaseDeviceResources(false);
    // The shader object outlives its device shader, so a holder sees null after the release and
    // not a stale pointer.
    EXPECT_EQ(CPixelShader::GetD3DShader(&shader), nullptr);
}

TEST_F(PixelShaderTest, MissingFileIsFalse) {
    StartFrame();
    CPixelShader shader;
    EXPECT_FALSE(shader.Load("shaders/none.glsl", "main", "ps_2_0"));
}

}  // namespace
