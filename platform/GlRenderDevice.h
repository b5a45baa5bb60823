#pragma once
// The OpenGL 3.3 core render device. It creates its GL context on an SDL
// window made with SDL_WINDOW_OPENGL (the window stays the caller's) and
// draws the pre-transformed screen vertices of the renderer through one
// streaming vertex buffer, so that they fill the pixels Direct3D 9 fills.
// The back buffer is a framebuffer object kept top row first, so that edges
// through pixel centres fall as Direct3D's top-left rule has them; Present
// copies it flipped into the window.
//
// Pixel shaders are GLSL 3.30 fragment shaders that read
//   in vec4 vColor; in vec2 vTexCoord; uniform sampler2D uTexture0, uTexture1;
// and write "out vec4 fragColor".
//
// Main thread only (the thread of the context).

#include "platform/GlFunctions.h"
#include "platform/RenderDevice.h"

#include <memory>
#include <string>

namespace kw::platform {

class CGlRenderDevice : public IRenderDevice {
public:
    CGlRenderDevice();
    ~CGlRenderDevice() override;

    const char* GetName() const override { return "opengl"; }
    std::string GetErrorText() const override { return m_Error; }
    // The GL renderer string of the context ("llvmpipe ..."); empty without one.
    std::string GetRendererName() const;
    bool HasS3tc() const { return m_HasS3tc; }

    void GetDisplayModes(std::vector<SDisplayMode>& modes) override;
    DeviceResult CreateOrReset(void* window, int width, int height, bool fullscreen) override;
    bool HasDevice() const override { return m_Context != nullptr; }
    void ReleaseDevice() override;
    DeviceResult TestCooperativeLevel() override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Present() override;
    DeviceResult Clear(uint32_t argb) override;
    DeviceResult SetRenderState(RenderStateType state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, TextureStageStateType state, uint32_t value) override;
    DeviceResult SetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) override;
    DeviceResult SetTexture(uint32_t stage, IDeviceTexture* texture) override;
    DeviceResult SetFVF(uint32_t fvf) override;
    DeviceResult SetPixelShader(IDevicePixelShader* shader) override;
    DeviceResult SetRenderTarget(IDeviceTexture* target) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    std::unique_ptr<IDeviceTexture> CreateTexture(uint32_t width, uint32_t height, TextureFormat format,
                                                  TextureUsage usage, DeviceResult* result) override;
    std::unique_ptr<IDevicePixelShader> CreatePixelShader(const char* source, size_t length,
                                                          std::string& errors) override;
    std::unique_ptr<IDeviceQuery> CreateEventQuery(DeviceResult* result) override;
    void GetBackBufferSize(int& width, int& height) const override;
    DeviceResult ReadBackBuffer(int x, int y, int width, int height, uint32_t* dst, int dstPitch) override;

    // Shared with the objects the device creates: they touch GL only while
    // the context that made them lives.
    struct Program;
    struct Shared {
        GlFunctions Gl;
        bool Alive = false;
        Program* BoundUserProgram = nullptr;
        GLuint BoundUnit0 = 0;  // what texture unit 0 must show between calls
        GLuint White = 0;       // the 1x1 white texture of "no texture"
    };

private:
    bool InitContextObjects();
    bool MakeBackBuffer(int width, int height);
    void DestroyContextObjects();
    bool BuildProgram(Program& program, const char* fragmentSource, size_t length, std::string& errors);
    void ApplyTarget();
    // opaqueVertices: every vertex colour of the draw has alpha 255.
    void PrepareDraw(bool opaqueVertices);
    bool DrawsOpaque(const Program* program, bool opaqueVertices) const;
    // The program the next draw uses: the bound user program, else the one
    // for the texture stage's operations.
    Program* ChosenProgram() const;
    int TargetWidth() const;
    int TargetHeight() const;

    void* m_Window = nullptr;
    void* m_Context = nullptr;
    std::shared_ptr<Shared> m_Shared;
    std::string m_Error;
    bool m_HasS3tc = false;
    bool m_InScene = false;
    int m_BackWidth = 0;
    int m_BackHeight = 0;

    std::unique_ptr<Program> m_Fixed;
    std::unique_ptr<Program> m_Modulate;
    std::unique_ptr<Program> m_Diffuse;
    GLuint m_CurrentProgram = 0;
    GLuint m_Vao = 0;
    GLuint m_Vbo = 0;
    GLuint m_White = 0;
    GLuint m_BackFbo = 0;
    GLuint m_BackTexture = 0;
    GLuint m_Samplers[2] = {0, 0};
    IDeviceTexture* m_Textures[2] = {nullptr, nullptr};
    IDeviceTexture* m_Target = nullptr;
    bool m_TargetDirty = true;
    uint32_t m_ColorOp = TopModulate;
    uint32_t m_AlphaOp = TopModulate;
    uint32_t m_SrcBlend = BlendSrcAlpha;
    uint32_t m_DestBlend = BlendInvSrcAlpha;
    bool m_BlendEnabled = true;
    bool m_BlendDirty = true;
    // GL's blend switch as last set (blending is left off for draws whose
    // every pixel comes out opaque: the result is the same, and the
    // rasteriser need not read what lies under them).
    bool m_GlBlend = false;
    bool m_GlBlendKnown = false;
    uint32_t m_Fvf = kFvfScreenVertex;
};

}  // namespace kw::platform
