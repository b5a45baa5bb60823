#pragma once
// The render device: a small interface of our own in Direct3D 9's terms
// (results, cooperative level, create/reset, scenes, stage and render states,
// textures with lock/unlock, pixel shaders, draws from user memory, event
// queries, display modes, back-buffer read). Two back ends: the OpenGL 3.3
// core device of the program and the recording device of the tests.
//
// Main thread only. Objects a device creates (textures, shaders, queries) are
// owned by the caller and may outlive the device (the GL ones then touch no
// GL state).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DisplayMode.h"

namespace kw::platform {

// Results as Direct3D 9 gives them: negative means failure.
using DeviceResult = int32_t;
constexpr DeviceResult kDeviceOk = 0;
constexpr DeviceResult kDeviceFalse = 1;  // "not yet" (a query still pending)
constexpr DeviceResult kDeviceFailed = static_cast<int32_t>(0x80004005u);
constexpr DeviceResult kDeviceOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr DeviceResult kDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr DeviceResult kDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr DeviceResult kDeviceNotAvailable = static_cast<int32_t>(0x8876086Au);
constexpr DeviceResult kDeviceInvalidCall = static_cast<int32_t>(0x8876086Cu);
inline bool DeviceFailed(DeviceResult r) { return r < 0; }

enum PrimitiveType : int {
    PrimPointList = 1,
    PrimLineList = 2,
    PrimLineStrip = 3,
    PrimTriangleList = 4,
    PrimTriangleStrip = 5,
    PrimTriangleFan = 6,
};
// Vertices that make primitiveCount primitives of the type (0 for 0).
inline uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount) {
    if (primitiveCount == 0) return 0;
    switch (type) {
    case PrimPointList: return primitiveCount;
    case PrimLineList: return primitiveCount * 2;
    case PrimLineStrip: return primitiveCount + 1;
    case PrimTriangleList: return primitiveCount * 3;
    case PrimTriangleStrip: case PrimTriangleFan: return primitiveCount + 2;
    }
    return 0;
}

// The one vertex format: x, y, z, rhw, diffuse 0xAARRGGBB, specular, u, v
// (32 bytes; x and y in render-target pixels with Direct3D 9's pixel centres).
constexpr uint32_t kFvfScreenVertex = 0x1C4;
constexpr uint32_t kScreenVertexStride = 32;

// Texture-stage states (the values are Direct3D 9's).
enum TextureStageStateType : uint32_t {
    TssColorOp = 1, TssColorArg1 = 2, TssColorArg2 = 3,
    TssAlphaOp = 4, TssAlphaArg1 = 5, TssAlphaArg2 = 6,
    TssTexCoordIndex = 11,
};
enum TextureOp : uint32_t { TopDisable = 1, TopSelectArg1 = 2, TopSelectArg2 = 3, TopModulate = 4 };
enum TextureArg : uint32_t { TaDiffuse = 0, TaCurrent = 1, TaTexture = 2 };

enum SamplerStateType : uint32_t {
    SampAddressU = 1, SampAddressV = 2, SampMagFilter = 5, SampMinFilter = 6, SampMipFilter = 7,
};
enum TextureAddress : uint32_t { TaddressWrap = 1, TaddressMirror = 2, TaddressClamp = 3 };
enum TextureFilter : uint32_t { TexfNone = 0, TexfPoint = 1, TexfLinear = 2 };

enum RenderStateType : uint32_t {
    RsZEnable = 7, RsZWriteEnable = 14, RsSrcBlend = 19, RsDestBlend = 20, RsCullMode = 22,
    RsDitherEnable = 26, RsAlphaBlendEnable = 27, RsSpecularEnable = 29,
    RsClipping = 136, RsLighting = 137,
};
enum BlendFactor : uint32_t { BlendZero = 1, BlendOne = 2, BlendSrcAlpha = 5, BlendInvSrcAlpha = 6 };
enum CullMode : uint32_t { CullNone = 1 };

// Texture formats (Direct3D 9 codes; the DXT ones are four-character codes).
enum TextureFormat : uint32_t {
    FmtA8R8G8B8 = 21, FmtX8R8G8B8 = 22, FmtR5G6B5 = 23, FmtA1R5G5B5 = 25, FmtA4R4G4B4 = 26,
    FmtDxt1 = 0x31545844, FmtDxt3 = 0x33545844, FmtDxt5 = 0x35545844,
};
inline bool IsDxtFormat(TextureFormat f) { return f == FmtDxt1 || f == FmtDxt3 || f == FmtDxt5; }
// Bytes of one row of texels (of one row of 4x4 blocks for DXT); 0 for an
// unknown format.
inline uint32_t TextureRowBytes(TextureFormat format, uint32_t width) {
    switch (format) {
    case FmtA8R8G8B8: case FmtX8R8G8B8: return width * 4;
    case FmtR5G6B5: case FmtA1R5G5B5: case FmtA4R4G4B4: return width * 2;
    case FmtDxt1: return (width + 3) / 4 * 8;
    case FmtDxt3: case FmtDxt5: return (width + 3) / 4 * 16;
    }
    return 0;
}
// Rows as locked: texel rows, or block rows for DXT.
inline uint32_t TextureLockRows(TextureFormat format, uint32_t height) {
    return IsDxtFormat(format) ? (height + 3) / 4 : height;
}

enum TextureUsage : uint32_t { UsageNone = 0, UsageRenderTarget = 1 };

// Lock flags (Direct3D 9's values). A plain lock hands out the level's texels
// and its Unlock stores the bits back; a read-only lock stores nothing; a
// discard lock hands out undefined bits that the caller overwrites whole.
enum LockFlags : uint32_t { LockNone = 0, LockReadOnly = 0x10, LockDiscard = 0x2000 };

struct LockedRect {
    int Pitch = 0;        // bytes from one row to the next
    void* Bits = nullptr;
};

class IDeviceTexture {
public:
    virtual ~IDeviceTexture() = default;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual TextureFormat GetFormat() const = 0;
    virtual bool IsRenderTarget() const = 0;
    // Lock of level 0 with LockFlags: the bits stay valid until Unlock.
    // Render targets cannot be locked.
    virtual DeviceResult Lock(LockedRect& out, uint32_t flags = LockNone) = 0;
    virtual DeviceResult Unlock() = 0;
};

class IDevicePixelShader {
public:
    virtual ~IDevicePixelShader() = default;
};

class IDeviceQuery {
public:
    virtual ~IDeviceQuery() = default;
    virtual DeviceResult Issue() = 0;
    // kDeviceOk when the commands before the issue have finished, kDeviceFalse
    // while they run.
    virtual DeviceResult GetData(bool flush) = 0;
    // Flushes and blocks until the commands before the issue have finished
    // (kDeviceOk) or timeoutMs passed (kDeviceFalse).
    virtual DeviceResult Wait(uint32_t timeoutMs) = 0;
};


class IRenderDevice {
public:
    virtual ~IRenderDevice() = default;

    // Short name of the back end for the log ("opengl", "recording").
    virtual const char* GetName() const = 0;
    // What went wrong in the last failed call, for the log; empty when unknown.
    virtual std::string GetErrorText() const { return {}; }

    // Display modes of the first display.
    virtual void GetDisplayModes(std::vector<SDisplayMode>& modes) = 0;

    // Creates the device on the window (an SDL_Window* for the GL device) or
    // resets the existing one. A windowed GL device takes the window's
    // drawable size; width and height are the full-screen size. Presentation
    // is immediate (no wait for the retrace).
    virtual DeviceResult CreateOrReset(void* window, int width, int height, bool fullscreen) = 0;
    virtual bool HasDevice() const = 0;
    // Releases the device; everything it created must be gone first.
    virtual void ReleaseDevice() = 0;
    virtual DeviceResult TestCooperativeLevel() = 0;

    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    virtual DeviceResult Present() = 0;
    virtual DeviceResult Clear(uint32_t argb) = 0;

    virtual DeviceResult SetRenderState(RenderStateType state, uint32_t value) = 0;
    virtual DeviceResult SetTextureStageState(uint32_t stage, TextureStageStateType state, uint32_t value) = 0;
    virtual DeviceResult SetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) = 0;
    virtual DeviceResult SetTexture(uint32_t stage, IDeviceTexture* texture) = 0;
    virtual DeviceResult SetFVF(uint32_t fvf) = 0;
    virtual DeviceResult SetPixelShader(IDevicePixelShader* shader) = 0;
    // Null = the back buffer; otherwise a render-target texture.
    virtual DeviceResult SetRenderTarget(IDeviceTexture* target) = 0;

    virtual DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) = 0;

    // Null with result set on failure.
    virtual std::unique_ptr<IDeviceTexture> CreateTexture(uint32_t width, uint32_t height, TextureFormat format,
                                                          TextureUsage usage, DeviceResult* result) = 0;
    // Compiles shader source (GLSL fragment shader for the GL device); null
    // with the compiler's messages in errors on failure.
    virtual std::unique_ptr<IDevicePixelShader> CreatePixelShader(const char* source, size_t length,
                                                                  std::string& errors) = 0;
    virtual std::unique_ptr<IDeviceQuery> CreateEventQuery(DeviceResult* result) = 0;

    virtual void GetBackBufferSize(int& width, int& height) const = 0;
    // Copies a rectangle of the back buffer as X8R8G8B8 words, top row first;
    // dstPitch counts 32-bit words. The rectangle must lie in the buffer.
    virtual DeviceResult ReadBackBuffer(int x, int y, int width, int height, uint32_t* dst, int dstPitch) = 0;
};

}  // namespace kw::platform
