#pragma once
// The OpenGL 3.3 core render device. It creates its GL context on an SDL
// window made with SDL_WINDOW_OPENGL (the window stays the caller's) and
// draws the pre-transformed screen vertices of the renderer through one
// streaming vertex buffer, so that they fill the pixels Direct3D 9 fills.
// The back buffer is a framebuffer object kept top row first, so that edges
// through pixel centres fall as Direct3D's top-left rule has them; Present
// copies it flipped into the window.
//
// The calls of a frame are kept until Present (or until something needs
// their pixels: a read-back, a texture lock, a query) and then made. A frame
// whose calls are those of the frame before, over the same texture contents,
// starting with a clear of the back buffer, is not drawn again: the back
// buffer already holds its pixels. When only some draws moved or changed
// colour, the frame is drawn again inside the rectangle around where they
// were and where they are.
//
// Pixel shaders are GLSL 3.30 fragment shaders that read
//   in vec4 vColor; in vec2 vTexCoord; uniform sampler2D uTexture0, uTexture1;
// and write "out vec4 fragColor".
//
// Main thread only (the thread of the context).

#include "platform/GlFunctions.h"
#include "platform/RenderDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Frames presented without drawing, the one before holding their pixels.
    uint64_t GetFramesNotRedrawn() const { return m_FramesNotRedrawn; }
    // Frames drawn again only around the draws that changed.
    uint64_t GetFramesRedrawnInPart() const { return m_FramesRedrawnInPart; }

    // Shared with the objects the device creates: they touch GL only while
    // the context that made them lives.
    struct Program;
    struct Shared {
        GlFunctions Gl;
        bool Alive = false;
        Program* BoundUserProgram = nullptr;
        GLuint BoundUnit0 = 0;  // what texture unit 0 must show between calls
        GLuint White = 0;       // the 1x1 white texture of "no texture"
        uint64_t LastSerial = 0;  // of texture contents and pixel shaders
        // Makes the calls kept for Present before GL reads, changes or
        // deletes an object they may use (null: any).
        std::function<void(const void*)> TouchHook;
        void Touch(const void* object) {
            if (TouchHook) TouchHook(object);
        }
        // Makes or passes over the calls kept so far, as Present does, so
        // that a query issued now follows them.
        std::function<void()> SettleHook;
        void Settle() {
            if (SettleHook) SettleHook();
        }
    };

private:
    // One call kept for Present. Objects are compared by their serials.
    struct Command {
        enum KindType : uint8_t {
            kClear, kRenderState, kStageState, kSamplerState, kTexture, kPixelShader, kTarget, kDraw
        };
        KindType Kind;
        uint32_t A = 0, B = 0, C = 0;  // a draw: type, primitive count, offset of its vertices
        void* Object = nullptr;        // texture, shader or target
        uint64_t Serial = 0;
        bool operator==(const Command& o) const {
            return Kind == o.Kind && A == o.A && B == o.B && C == o.C && Serial == o.Serial;
        }
    };
    // The states a frame's calls start from: what they do not set themselves.
    struct States {
        uint32_t ColorOp = 0, AlphaOp = 0, SrcBlend = 0, DestBlend = 0;
        bool BlendEnabled = false;
        uint64_t Textures[2] = {0, 0};
        uint64_t Shader = 0, Target = 0;
        uint32_t Samplers[2][8] = {};
        bool operator==(const States& o) const;
    };
    // The states as the calls made so far left them.
    States MadeStates() const;
    struct Frame {
        States Start;
        std::vector<Command> Commands;
        std::vector<uint8_t> Vertices;
        bool Redraws = true;        // its calls alone give its pixels
        bool Cleared = false;       // the back buffer cleared before the first draw
        bool Drawn = false;
        bool IntoBackBuffer = true; // the target as the calls left it
    };
    void Record(const Command& command);
    void StartFrame();
    // Draws the kept calls, or only makes their states when the back buffer
    // already holds their pixels; then a new frame of calls starts.
    void SettleFrame();
    // Where the kept frame's pixels can differ from those in the back buffer.
    struct Change {
        enum KindType { kNone, kPart, kWhole } Kind = kWhole;
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // kPart: pixels [X0, X1) x [Y0, Y1)
    };
    Change FindChange() const;
    void ForgetFrames();
    // Makes the kept calls now, ahead of Present; a frame that used the
    // object is drawn again, whatever the frame before.
    void ReplayFrame(const void* object);
    // draw false: the states only, the back buffer holding the frame's pixels.
    void Replay(bool draw);
    void DoClear(uint32_t argb);
    void DoSetRenderState(RenderStateType state, uint32_t value);
    void DoSetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value);
    void DoSetTexture(uint32_t stage, IDeviceTexture* texture);
    void DoDraw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices);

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
    Frame m_Frame;               // the calls since the last Present
    Frame m_Shown;               // the calls of the frame presented last
    bool m_ShownValid = false;   // the back buffer holds exactly m_Shown's pixels
    size_t m_Replayed = 0;       // calls of m_Frame made so far
    uint64_t m_FramesNotRedrawn = 0;
    uint64_t m_FramesRedrawnInPart = 0;
    // What the calls made so far left that the members above do not tell:
    // which contents the stages, shader and target hold, and the samplers.
    uint64_t m_TextureSerials[2] = {0, 0};
    uint64_t m_ShaderSerial = 0, m_TargetSerial = 0;
    uint32_t m_SamplerValues[2][8] = {};
};

}  // namespace kw::platform
