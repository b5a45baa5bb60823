// The OpenGL device on Mesa's software rasteriser through SDL's offscreen
// driver: fills, texture formats, render targets and the read-back. Skipped
// with a message where no GL 3.3 context can be had.

#include "platform/GlRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kw::platform;

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr int kW = 64, kH = 48;

    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        m_Window = SDL_CreateWindow("gl", 0, 0, m_Width, m_Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_Window) GTEST_SKIP() << "no GL window: " << SDL_GetError();
        m_Device = std::make_unique<CGlRenderDevice>();
        if (DeviceFailed(m_Device->CreateOrReset(m_Window, 0, 0, false)))
            GTEST_SKIP() << "no GL 3.3 core context: " << m_Device->GetErrorText();
        m_Device->SetRenderState(RsAlphaBlendEnable, 1);
        m_Device->SetRenderState(RsSrcBlend, BlendOne);
        m_Device->SetRenderState(RsDestBlend, BlendZero);
        m_Device->SetSamplerState(0, SampMagFilter, TexfPoint);
        m_Device->SetSamplerState(0, SampMinFilter, TexfPoint);
        ASSERT_EQ(m_Device->BeginScene(), kDeviceOk);
    }
    void TearDown() override {
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A quad covering pixels [x, x+w) × [y, y+h) in Direct3D 9's convention.
    void DrawQuad(float x, float y, float w, float h, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1) {
        x -= 0.5f;
        y -= 0.5f;
        Vertex v[6] = {{x, y, 0, 1, color, 0, u0, v0},         {x + w, y, 0, 1, color, 0, u1, v0},
                       {x, y + h, 0, 1, color, 0, u0, v1},     {x, y + h, 0, 1, color, 0, u0, v1},
                       {x + w, y, 0, 1, color, 0, u1, v0},     {x + w, y + h, 0, 1, color, 0, u1, v1}};
        ASSERT_EQ(m_Device->DrawPrimitiveUP(PrimTriangleList, 2, v, sizeof(Vertex)), kDeviceOk);
    }
    std::vector<uint32_t> Read() {
        std::vector<uint32_t> px(size_t(m_Width) * m_Height);
        EXPECT_EQ(m_Device->ReadBackBuffer(0, 0, m_Width, m_Height, px.data(), m_Width), kDeviceOk);
        return px;
    }
    std::unique_ptr<IDeviceTexture> MakeTexture(TextureFormat format, uint32_t w, uint32_t h, const void* bits) {
        auto tex = m_Device->CreateTexture(w, h, format, UsageNone, nullptr);
        if (!tex) return nullptr;
        LockedRect r;
        EXPECT_EQ(tex->Lock(r), kDeviceOk);
        uint32_t rowBytes = TextureRowBytes(format, w);
        for (uint32_t row = 0; row < TextureLockRows(format, h); ++row)
            std::memcpy(static_cast<uint8_t*>(r.Bits) + row * r.Pitch, static_cast<const uint8_t*>(bits) + row * rowBytes,
                        rowBytes);
        EXPECT_EQ(tex->Unlock(), kDeviceOk);
        return tex;
    }

    int m_Width = kW, m_Height = kH;  // of the window, set before SetUp
    SDL_Window* m_Window = nullptr;
    std::unique_ptr<CGlRenderDevice> m_Device;
};

TEST_F(GlDeviceTest, ClearFillsWholeBackBufferWithColour) {
    m_Device->Clear(0xFF336699u);
    auto px = Read();
    for (uint32_t p : px) ASSERT_EQ(p, 0xFF336699u);
}

TEST_F(GlDeviceTest, QuadFillsExactlyThePixelsDirect3DFills) {
    m_Device->Clear(0xFF000000u);
    DrawQuad(3, 5, 10, 7, 0xFFFFFFFFu);
    auto px = Read();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 3 && x < 13 && y >= 5 && y < 12;
            ASSERT_EQ(px[size_t(y) * kW + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(GlDeviceTest, VertexColourIsModulatedWithWhiteWhenNoTexture) {
    m_Device->Clear(0xFF000000u);
    DrawQuad(0, 0, 4, 4, 0xFF20A0F0u);
    EXPECT_EQ(Read()[0], 0xFF20A0F0u);
}

TEST_F(GlDeviceTest, UntexturedTranslucentQuadsBlendLikeQuadsOnAWhiteTexel) {
    // Drawn once without a texture and once on a white texel bound as a
    // texture: both must give the same bytes over a striped background.
    m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    const uint32_t white = 0xFFFFFFFFu;
    auto texel = MakeTexture(FmtA8R8G8B8, 1, 1, &white);
    ASSERT_NE(texel, nullptr);
    std::vector<uint32_t> picture[2];
    for (int pass = 0; pass < 2; ++pass) {
        m_Device->SetTexture(0, nullptr);
        m_Device->Clear(0xFF000000u);
        for (int x = 0; x < kW; x += 4) DrawQuad(float(x), 0, 2, kH, 0xFF000000u | uint32_t(x * 4) << 16 | 0x8040u);
        m_Device->SetTexture(0, pass ? texel.get() : nullptr);
        uint32_t color = 0x01234567u;
        for (int y = 0; y < kH; y += 3) {
            DrawQuad(0, float(y), kW, 3, color);
            color = color * 2654435761u + 0x9E3779B9u;
        }
        picture[pass] = Read();
    }
    m_Device->SetTexture(0, nullptr);
    EXPECT_EQ(picture[0], picture[1]);
}

TEST_F(GlDeviceTest, SourceAlphaBlendingGivesTheSameBytesWhetherTheSourceIsKnownOpaqueOrNot) {
    // The same 4x4 texels in an opaque texture and in one with a fifth,
    // transparent column that is never sampled: drawn over stripes with
    // source-alpha blending, both must give the same bytes, with the vertex
    // alpha at 255 (the texels themselves) and below it. An opaque texture
    // given a translucent texel later blends again.
    m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    uint32_t opaque[16], wide[20];
    for (int i = 0; i < 16; ++i) opaque[i] = 0xFF000000u | uint32_t(i * 0x0B1D2F);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) wide[y * 5 + x] = x < 4 ? opaque[y * 4 + x] : 0x00FFFFFFu;
    auto known = MakeTexture(FmtA8R8G8B8, 4, 4, opaque);
    auto other = MakeTexture(FmtA8R8G8B8, 5, 4, wide);
    ASSERT_NE(known, nullptr);
    ASSERT_NE(other, nullptr);
    auto draw = [&](IDeviceTexture* tex, float u1, uint32_t color) {
        m_Device->SetTexture(0, nullptr);
        m_Device->Clear(0xFF000000u);
        for (int x = 0; x < kW; x += 3) DrawQuad(float(x), 0, 1, kH, 0xFF000000u | uint32_t(x * 4) << 8 | 0x600020u);
        m_Device->SetTexture(0, tex);
        DrawQuad(0, 0, 4, 4, color, 0, 0, u1, 1);
        m_Device->SetTexture(0, nullptr);
        return Read();
    };
    for (uint32_t color : {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF80C0FFu}) {
        auto a = draw(known.get(), 1, color), b = draw(other.get(), 0.8f, color);
        EXPECT_EQ(a, b) << std::hex << color;
    }
    auto px = draw(known.get(), 1, 0xFFFFFFFFu);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(px[size_t(i / 4) * kW + i % 4], opaque[i]) << i;
    opaque[0] = 0x40FFFFFFu;
    wide[0] = 0x40FFFFFFu;
    LockedRect r;
    ASSERT_EQ(known->Lock(r), kDeviceOk);
    std::memcpy(r.Bits, opaque, sizeof opaque);
    ASSERT_EQ(known->Unlock(), kDeviceOk);
    other = MakeTexture(FmtA8R8G8B8, 5, 4, wide);
    auto a = draw(known.get(), 1, 0xFFFFFFFFu), b = draw(other.get(), 0.8f, 0xFFFFFFFFu);
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0], 0xFFFFFFFFu) << "the translucent texel lets the stripe under it through";
}

TEST_F(GlDeviceTest, OneColourQuadsOverTheWholeTargetGiveTheBytesOfTheSameFillInTwoHalves) {
    // Over stripes, with each blend state: the full quad against the same
    // fill drawn as a left and a right half, and a quad one pixel short of
    // the right edge, which must leave the last column as it was.
    struct Case {
        uint32_t src, dst;
        bool blend;
    };
    const Case cases[] = {{BlendSrcAlpha, BlendInvSrcAlpha, true}, {BlendOne, BlendZero, true},
                          {BlendOne, BlendOne, true}, {BlendSrcAlpha, BlendInvSrcAlpha, false}};
    auto stripes = [&] {
        m_Device->SetRenderState(RsAlphaBlendEnable, 0);
        m_Device->Clear(0xFF000000u);
        for (int x = 0; x < kW; x += 3) DrawQuad(float(x), 0, 1, kH, 0xFF000000u | uint32_t(x * 4) << 8 | 0x600020u);
    };
    for (const Case& c : cases) {
        for (uint32_t colour : {0xFF3A7FC4u, 0xC03A7FC4u}) {
            auto fill = [&](bool halves, float width) {
                stripes();
                m_Device->SetRenderState(RsAlphaBlendEnable, c.blend ? 1 : 0);
                m_Device->SetRenderState(RsSrcBlend, c.src);
                m_Device->SetRenderState(RsDestBlend, c.dst);
                if (halves) {
                    DrawQuad(0, 0, kW / 2, kH, colour);
                    DrawQuad(kW / 2, 0, kW / 2, kH, colour);
                } else {
                    DrawQuad(0, 0, width, kH, colour);
                }
                return Read();
            };
            const std::string what = std::to_string(c.src) + "/" + std::to_string(c.dst) + (c.blend ? " on " : " off ");
            EXPECT_EQ(fill(false, kW), fill(true, kW)) << what << std::hex << colour;
            auto shortOne = fill(false, kW - 1);
            stripes();
            auto under = Read();
            for (int y = 0; y < kH; ++y)
                ASSERT_EQ(shortOne[size_t(y) * kW + kW - 1], under[size_t(y) * kW + kW - 1]) << what << y;
        }
    }
    // Strips over the whole target, edges on the first pixel centres or half
    // a pixel before them, fill it too.
    m_Device->SetRenderState(RsAlphaBlendEnable, 0);
    for (float edge : {-0.5f, 0.0f}) {
        m_Device->Clear(0xFF000000u);
        Vertex strip[4] = {{edge, edge, 0, 1, 0xFF224466u, 0, 0, 0},
                           {kW + edge, edge, 0, 1, 0xFF224466u, 0, 0, 0},
                           {edge, kH + edge, 0, 1, 0xFF224466u, 0, 0, 0},
                           {kW + edge, kH + edge, 0, 1, 0xFF224466u, 0, 0, 0}};
        ASSERT_EQ(m_Device->DrawPrimitiveUP(PrimTriangleStrip, 2, strip, sizeof(Vertex)), kDeviceOk);
        for (uint32_t p : Read()) ASSERT_EQ(p, 0xFF224466u) << edge;
    }
}

struct FormatCase {
    const char* name;
    TextureFormat format;
    std::vector<uint8_t> bits;  // 2x1 texels (or one 4x4 DXT block)
    uint32_t left, right;       // expected 0xAARRGGBB drawn with blending off
};

class GlFormatTest : public GlDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GlFormatTest, TexelsOfEachFormatArriveAsArgb) {
    const FormatCase& c = GetParam();
    if (IsDxtFormat(c.format) && !m_Device->HasS3tc()) GTEST_SKIP() << "no S3TC";
    uint32_t w = IsDxtFormat(c.format) ? 4 : 2, h = IsDxtFormat(c.format) ? 4 : 1;
    auto tex = MakeTexture(c.format, w, h, c.bits.data());
    ASSERT_NE(tex, nullptr);
    m_Device->SetTexture(0, tex.get());
    m_Device->Clear(0xFF000000u);
    DrawQuad(0, 0, float(w), float(h), 0xFFFFFFFFu);
    auto px = Read();
    EXPECT_EQ(px[0] & 0x00FFFFFFu, c.left & 0x00FFFFFFu);
    EXPECT_EQ(px[w - 1] & 0x00FFFFFFu, c.right & 0x00FFFFFFu);
    m_Device->SetTexture(0, nullptr);
}

TEST_P(GlFormatTest, ReadLockGivesBackTheBytesOfEachFormat) {
    const FormatCase& c = GetParam();
    if (IsDxtFormat(c.format) && !m_Device->HasS3tc()) GTEST_SKIP() << "no S3TC";
    uint32_t w = IsDxtFormat(c.format) ? 4 : 2, h = IsDxtFormat(c.format) ? 4 : 1;
    auto tex = MakeTexture(c.format, w, h, c.bits.data());
    ASSERT_NE(tex, nullptr);
    LockedRect r;
    ASSERT_EQ(tex->Lock(r, LockReadOnly), kDeviceOk);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(r.Bits), static_cast<uint8_t*>(r.Bits) + c.bits.size()),
              c.bits);
    EXPECT_EQ(tex->Unlock(), kDeviceOk);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, GlFormatTest,
    ::testing::Values(
        FormatCase{"A8R8G8B8", FmtA8R8G8B8, {0x30, 0x20, 0x10, 0xFF, 0xFF, 0x00, 0x80, 0xFF}, 0xFF102030u, 0xFF8000FFu},
        FormatCase{"R5G6B5", FmtR5G6B5, {0x00, 0xF8, 0x1F, 0x00}, 0xFFFF0000u, 0xFF0000FFu},
        FormatCase{"A1R5G5B5", FmtA1R5G5B5, {0xE0, 0x83, 0x1F, 0x80}, 0xFF00FF00u, 0xFF0000FFu},
        FormatCase{"A4R4G4B4", FmtA4R4G4B4, {0x00, 0xFF, 0xF0, 0xF0}, 0xFFFF0000u, 0xFF00FF00u},
        // One DXT1 block: colour 0 pure red, colour 1 pure blue, every index 0.
        FormatCase{"DXT1", FmtDxt1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000u, 0xFFFF0000u},
        // Opaque explicit alpha, then the same colour block.
        FormatCase{"DXT3", FmtDxt3, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0},
                   0xFFFF0000u, 0xFFFF0000u},
        // Alpha endpoints 255 and 0, every alpha index 0; colour 1 (blue) everywhere.
        FormatCase{"DXT5", FmtDxt5, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55},
                   0xFF0000FFu, 0xFF0000FFu}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, RenderTargetKeepsTopRowAtTopWhenDrawnBack) {
    auto target = m_Device->CreateTexture(4, 4, FmtA8R8G8B8, UsageRenderTarget, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(m_Device->SetRenderTarget(target.get()), kDeviceOk);
    m_Device->Clear(0xFF0000FFu);
    DrawQuad(0, 0, 4, 1, 0xFFFF0000u);  // top row red
    ASSERT_EQ(m_Device->SetRenderTarget(nullptr), kDeviceOk);
    m_Device->Clear(0xFF000000u);
    m_Device->SetTexture(0, target.get());
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFFu);
    m_Device->SetTexture(0, nullptr);
    auto px = Read();
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[size_t(3) * kW], 0xFF0000FFu);
}

TEST_F(GlDeviceTest, ShaderThatDoesNotCompileReportsCompilerMessage) {
    std::string errors;
    const char* bad = "#version 330 core\nvoid main() { this is not glsl; }\n";
    EXPECT_EQ(m_Device->CreatePixelShader(bad, std::strlen(bad), errors), nullptr);
    EXPECT_FALSE(errors.empty());
}

TEST_F(GlDeviceTest, PixelShaderReplacesFixedStage) {
    const char* src =
        "#version 330 core\nin vec4 vColor;\nin vec2 vTexCoord;\nout vec4 fragColor;\n"
        "void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    std::string errors;
    auto shader = m_Device->CreatePixelShader(src, std::strlen(src), errors);
    ASSERT_NE(shader, nullptr) << errors;
    m_Device->SetPixelShader(shader.get());
    m_Device->Clear(0xFF000000u);
    DrawQuad(0, 0, 2, 2, 0xFFFF0000u);
    EXPECT_EQ(Read()[0], 0xFF00FF00u);
    m_Device->SetPixelShader(nullptr);
}

TEST_F(GlDeviceTest, EventQueryCompletesAfterFlush) {
    DeviceResult r;
    auto q = m_Device->CreateEventQuery(&r);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->Issue(), kDeviceOk);
    DeviceResult data;
    int spins = 0;
    while ((data = q->GetData(true)) == kDeviceFalse && spins < 1000000) ++spins;
    EXPECT_EQ(data, kDeviceOk);
}

TEST_F(GlDeviceTest, EventQueryWaitBlocksUntilTheDrawsBeforeItFinished) {
    m_Device->Clear(0xFF000000u);
    for (int i = 0; i < 50; ++i) DrawQuad(0, 0, float(kW), float(kH), 0xFF000000u | uint32_t(i));
    auto q = m_Device->CreateEventQuery(nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Wait(10), kDeviceInvalidCall) << "nothing issued yet";
    ASSERT_EQ(q->Issue(), kDeviceOk);
    DeviceResult r;
    int waits = 0;
    while ((r = q->Wait(1000)) == kDeviceFalse && waits < 30) ++waits;
    EXPECT_EQ(r, kDeviceOk);
    EXPECT_EQ(q->GetData(false), kDeviceOk) << "done once the wait returned";
}

// The unsized internal formats let the driver keep each format's own layout:
// 16-bit texels take 16 bits (as the budget counts them), 32-bit ones 32.
TEST_F(GlDeviceTest, TexturesAreStoredAtTheirFormatsOwnSize) {
    auto getLevel = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLint*)>(
        SDL_GL_GetProcAddress("glGetTexLevelParameteriv"));
    ASSERT_NE(getLevel, nullptr);
    struct Case {
        TextureFormat format;
        int bits;
    } cases[] = {{FmtA8R8G8B8, 32}, {FmtX8R8G8B8, 32}, {FmtR5G6B5, 16}, {FmtA1R5G5B5, 16}, {FmtA4R4G4B4, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        auto tex = m_Device->CreateTexture(4, 4, c.format, UsageNone, nullptr);
        ASSERT_NE(tex, nullptr);
        m_Device->SetTexture(0, tex.get());
        uint32_t pixel = 0;
        m_Device->ReadBackBuffer(0, 0, 1, 1, &pixel, 1);  // makes the calls kept for Present
        int total = 0;
        for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
            GLint bits = 0;
            getLevel(GL_TEXTURE_2D, 0, size, &bits);
            total += bits;
        }
        // X8R8G8B8 may be stored without its unused byte counted.
        if (c.format == FmtX8R8G8B8 && total == 24) total = 32;
        EXPECT_EQ(total, c.bits);
        m_Device->SetTexture(0, nullptr);
    }
}

TEST_F(GlDeviceTest, ReadOutsideBackBufferIsRefused) {
    uint32_t px[4];
    EXPECT_EQ(m_Device->ReadBackBuffer(kW - 1, 0, 2, 2, px, 2), kDeviceInvalidCall);
}

}  // namespace

namespace {

// Edges through pixel centres: the left and top edges take the pixel, the
// right and bottom ones do not, in the back buffer and in render targets.
TEST_F(GlDeviceTest, EdgesThroughPixelCentresFollowTopLeftRule) {
    auto target = m_Device->CreateTexture(8, 8, FmtA8R8G8B8, UsageRenderTarget, nullptr);
    ASSERT_NE(target, nullptr);
    for (bool intoTarget : {false, true}) {
        m_Device->SetRenderTarget(intoTarget ? target.get() : nullptr);
        m_Device->Clear(0xFF000000u);
        DrawQuad(1.5f, 1.5f, 3, 3, 0xFFFFFFFFu);  // corners exactly on pixel centres 1 and 4
        if (intoTarget) {
            m_Device->SetRenderTarget(nullptr);
            m_Device->Clear(0xFF000000u);
            m_Device->SetTexture(0, target.get());
            DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
            m_Device->SetTexture(0, nullptr);
        }
        auto px = Read();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
                EXPECT_EQ(px[size_t(y) * kW + x], inside ? 0xFFFFFFFFu : 0xFF000000u)
                    << (intoTarget ? "target " : "back buffer ") << x << "," << y;
            }
    }
}

TEST_F(GlDeviceTest, TextureDrawsAsUploadedAfterAReadBack) {
    const uint8_t bits[8] = {0x30, 0x20, 0x10, 0xFF, 0xFF, 0x00, 0x80, 0xFF};
    auto tex = MakeTexture(FmtA8R8G8B8, 2, 1, bits);
    ASSERT_NE(tex, nullptr);
    LockedRect r;
    ASSERT_EQ(tex->Lock(r, LockReadOnly), kDeviceOk);
    std::memset(r.Bits, 0, 8);
    ASSERT_EQ(tex->Unlock(), kDeviceOk);
    // A plain lock that changes nothing stores the same texels back.
    ASSERT_EQ(tex->Lock(r), kDeviceOk);
    ASSERT_EQ(tex->Unlock(), kDeviceOk);
    m_Device->SetTexture(0, tex.get());
    m_Device->Clear(0xFF000000u);
    DrawQuad(0, 0, 2, 1, 0xFFFFFFFFu);
    m_Device->SetTexture(0, nullptr);
    auto px = Read();
    EXPECT_EQ(px[0], 0xFF102030u);
    EXPECT_EQ(px[1], 0xFF8000FFu);
}

TEST_F(GlDeviceTest, WindowShowsExactlyTheBackBufferAfterPresent) {
    // Colours in every channel, sub-pixel sprites and a blended one.
    m_Device->Clear(0xFF123456u);
    DrawQuad(3, 2, 20, 9, 0xFFFF8001u);
    DrawQuad(10.25f, 15.75f, 17.5f, 11.5f, 0xFF01FE7Fu);
    m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    DrawQuad(30, 5, 25, 30, 0x80C040A0u);
    auto back = Read();
    ASSERT_EQ(m_Device->EndScene(), kDeviceOk);
    ASSERT_EQ(m_Device->Present(), kDeviceOk);
    auto bindFramebuffer = reinterpret_cast<void (*)(GLenum, GLuint)>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto readBuffer = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glReadBuffer"));
    auto readPixels = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
        SDL_GL_GetProcAddress("glReadPixels"));
    ASSERT_TRUE(bindFramebuffer && readBuffer && readPixels);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    readBuffer(GL_BACK);
    std::vector<uint32_t> window(size_t(kW) * kH);
    readPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_BYTE, window.data());
    ASSERT_EQ(m_Device->BeginScene(), kDeviceOk);
    // The window keeps its bottom row first.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(window[size_t(kH - 1 - y) * kW + x] | 0xFF000000u, back[size_t(y) * kW + x]) << x << "," << y;
}

// Frames of the same calls are presented without drawing them again, and
// every change that alters their pixels draws them.
class GlFrameTest : public GlDeviceTest {
protected:
    // Room for a change much smaller than the window.
    GlFrameTest() {
        m_Width = 320;
        m_Height = 240;
    }
    // One frame: a clear, then the draws; its pixels as the next frame finds them.
    template <typename Draws>
    std::vector<uint32_t> Frame(Draws draws, bool clear = true) {
        if (clear) m_Device->Clear(0xFF000000u);
        draws();
        EXPECT_EQ(m_Device->EndScene(), kDeviceOk);
        auto query = m_Device->CreateEventQuery(nullptr);
        EXPECT_EQ(query->Issue(), kDeviceOk);
        EXPECT_EQ(m_Device->Present(), kDeviceOk);
        EXPECT_EQ(query->Wait(1000), kDeviceOk);
        EXPECT_EQ(m_Device->BeginScene(), kDeviceOk);
        return Read();
    }
    uint64_t NotRedrawn() const { return m_Device->GetFramesNotRedrawn(); }
    // A size x size square at (x, 0) of the texture.
    void DrawTextured(IDeviceTexture* texture, float x, float size) {
        m_Device->SetTexture(0, texture);
        DrawQuad(x, 0, size, size, 0xFFFFFFFFu);
        m_Device->SetTexture(0, nullptr);
    }
    // New texels for a 1 x 1 texture.
    void Upload(IDeviceTexture* texture, uint32_t argb) {
        LockedRect r;
        ASSERT_EQ(texture->Lock(r), kDeviceOk);
        std::memcpy(r.Bits, &argb, 4);
        ASSERT_EQ(texture->Unlock(), kDeviceOk);
    }
};

TEST_F(GlFrameTest, TheSameCallsAreNotDrawnAgainAndKeepTheirPixels) {
    auto draws = [&] {
        DrawQuad(3, 2, 20, 9, 0xFFFF8001u);
        m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
        m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
        DrawQuad(10, 5, 25, 30, 0x80C040A0u);
        m_Device->SetRenderState(RsSrcBlend, BlendOne);
        m_Device->SetRenderState(RsDestBlend, BlendZero);
    };
    Frame(draws);  // after the fixture's own calls
    const auto first = Frame(draws);
    const uint64_t before = NotRedrawn();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(draws), first) << i;
    EXPECT_EQ(NotRedrawn(), before + 3);
    // The window shows them too.
    ASSERT_EQ(m_Device->EndScene(), kDeviceOk);
    ASSERT_EQ(m_Device->Present(), kDeviceOk);
    ASSERT_EQ(m_Device->BeginScene(), kDeviceOk);
    EXPECT_EQ(Read(), first);
}

TEST_F(GlFrameTest, ChangesThatAlterThePixelsDrawTheFrame) {
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    auto tex = MakeTexture(FmtA8R8G8B8, 1, 1, &red);
    ASSERT_NE(tex, nullptr);
    auto textured = [&] { DrawTextured(tex.get(), 0, 8); };
    EXPECT_EQ(Frame(textured)[0], red);
    EXPECT_EQ(Frame(textured)[0], red);
    // New texels between two frames of the same calls.
    Upload(tex.get(), green);
    EXPECT_EQ(Frame(textured)[0], green);

    // The same calls from another state: the blend left by the frame before.
    auto blended = [&] {
        DrawQuad(0, 0, 8, 8, 0x80FFFFFFu);
        m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
        m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    };
    EXPECT_EQ(Frame(blended)[0], 0xFFFFFFFFu);  // one, zero: the source as it is
    EXPECT_EQ(Frame(blended)[0], 0xFF808080u);  // half over the black clear
    const uint64_t before = NotRedrawn();
    EXPECT_EQ(Frame(blended)[0], 0xFF808080u);
    EXPECT_EQ(NotRedrawn(), before + 1);
    m_Device->SetRenderState(RsSrcBlend, BlendOne);
    m_Device->SetRenderState(RsDestBlend, BlendZero);

    // Without a clear first, each frame draws over the one before.
    auto over = [&] {
        m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
        m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
        DrawQuad(0, 0, 8, 8, 0x80FFFFFFu);
    };
    Frame([] {});
    const uint32_t once = Frame(over, false)[0];
    const uint32_t twice = Frame(over, false)[0];
    EXPECT_GT(twice & 0xFFu, once & 0xFFu);
}

TEST_F(GlFrameTest, AFrameWhoseDrawsMovedIsDrawnAgainAroundThemToThePixelsOfAWholeDrawing) {
    const uint32_t texels[4] = {0xFF102030u, 0xFFF0E0D0u, 0xFF808080u, 0xFF20A040u};
    auto tex = MakeTexture(FmtA8R8G8B8, 2, 2, texels);
    ASSERT_NE(tex, nullptr);
    m_Device->SetSamplerState(0, SampMagFilter, TexfLinear);
    m_Device->SetSamplerState(0, SampMinFilter, TexfLinear);
    // A filtered background, then a blended quad on sub-pixel edges over it.
    auto scene = [&](float x, float y, uint32_t colour) {
        return [&, x, y, colour] {
            DrawTextured(tex.get(), 0, float(m_Width));
            m_Device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
            m_Device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
            DrawQuad(x, y, 6.5f, 5.5f, colour);
            m_Device->SetRenderState(RsSrcBlend, BlendOne);
            m_Device->SetRenderState(RsDestBlend, BlendZero);
        };
    };
    // Where the quad was, where it is, and its colour there.
    struct Case {
        float fromX, fromY, x, y;
        uint32_t colour;
    } cases[] = {{5.25f, 4.75f, 30.25f, 20.75f, 0x80FF2040u}, {100.0f, 100.0f, 101.5f, 100.5f, 0x80FF2040u},
                 {101.5f, 100.5f, 101.5f, 100.5f, 0xC02040FFu}, {290.0f, 210.0f, 300.0f, 220.0f, 0x80FF2040u},
                 {314.0f, 2.0f, 316.0f, -2.0f, 0x80FF2040u}};
    Frame(scene(0, 0, 0x80FF2040u));  // after the fixture's own calls
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Frame(scene(c.fromX, c.fromY, 0x80FF2040u));
        const uint64_t before = m_Device->GetFramesRedrawnInPart();
        const auto inPart = Frame(scene(c.x, c.y, c.colour));
        EXPECT_EQ(m_Device->GetFramesRedrawnInPart(), before + 1);
        // The same frame drawn whole, after one that changes every pixel.
        Frame([&] { DrawQuad(0, 0, float(m_Width), float(m_Height), 0xFF123456u); });
        const auto whole = Frame(scene(c.x, c.y, c.colour));
        const auto differs = std::mismatch(whole.begin(), whole.end(), inPart.begin());
        if (differs.first != whole.end()) {
            const auto at = differs.first - whole.begin();
            ADD_FAILURE() << "pixel " << at % m_Width << "," << at / m_Width << std::hex << ": " << *differs.first
                          << " drawn whole, " << *differs.second << " in part";
        }
    }
}

// Draws that need their pixels before Present are made then; the frame is
// drawn whole at Present all the same.
TEST_F(GlFrameTest, AReadBackOrATextureLockInTheFrameMakesTheDrawsBeforeIt) {
    const uint32_t blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
    auto tex = MakeTexture(FmtA8R8G8B8, 1, 1, &blue);
    ASSERT_NE(tex, nullptr);
    auto draws = [&] { DrawTextured(tex.get(), 0, 4); };
    Frame(draws);
    Frame(draws);
    m_Device->Clear(0xFF000000u);
    draws();
    EXPECT_EQ(Read()[0], blue);
    // The draw above keeps the blue it was asked for with.
    Upload(tex.get(), white);
    DrawTextured(tex.get(), 4, 4);
    const auto px = Frame([] {}, false);
    EXPECT_EQ(px[0], blue);
    EXPECT_EQ(px[4], white);
    EXPECT_EQ(Frame(draws)[0], white);
}

TEST_F(GlDeviceTest, PresentKeepsBackBufferContents) {
    m_Device->Clear(0xFF112233u);
    ASSERT_EQ(m_Device->EndScene(), kDeviceOk);
    ASSERT_EQ(m_Device->Present(), kDeviceOk);
    ASSERT_EQ(m_Device->BeginScene(), kDeviceOk);
    EXPECT_EQ(Read()[0], 0xFF112233u);
}

}  // namespace
