// One frame of each demo video drawn by the renderer on Mesa's software
// rasteriser, read back and written as PNG files under the build folder
// (<bin>/../tests/tmp/video_*.png) for a person to look at. Skipped where no
// GL 3.3 context can be had.

#include "anim/video/TheoraStream.h"
#include "anim/video/TheoraVideo.h"
#include "anim/video/WebmVideo.h"
#include "graphics/D3DDevice.h"
#include "platform/GlRenderDevice.h"
#include "tests/anim/VideoTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kw::graphics;
using namespace kw::graphics::test;

namespace {

// Writes the pixels as 8-bit RGB, dropping the alpha byte. The vector must hold at least width *
// height words, row after row without padding. Returns false when the file can't be opened, libpng
// reports an error or the final flush fails.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns non-zero and takes
    // the cleanup branch. The order of the tests matters: png_jmpbuf may only be applied to a png
    // that was created. The destroy call copes with null pointers, so one branch serves all three
    // failures.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
            // Red, green, blue from the high bits down: 0xFF112233 is stored as 11 22 33.
            row[size_t(x) * 3] = uint8_t(p >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only here, so a full disk can show up as late as this call.
    return std::fclose(f) == 0;
}

// Hands the SDL window to the renderer. The fixture creates and destroys the window; this struct
// only carries the pointer.
struct WindowHost : TestHost {
    SDL_Window* sdl = nullptr;
    void* GetWindowHandle() override { return sdl; }
};

class VideoSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterBinFolder();
        // Both variables have to be set before SDL starts its video part and before a GL context
        // is created, since they are read at that time.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A skip leaves SetUp at once, but TearDown still runs. It must therefore cope with a
        // missing window and a missing renderer.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        m_Host.sdl = SDL_CreateWindow("video", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_Host.sdl) GTEST_SKIP() << "no GL window: " << SDL_GetError();
        CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CGlRenderDevice>());
        m_Renderer = std::make_unique<CRenderer>();
        m_Renderer->SetHost(&m_Host);
        m_Renderer->EnumDisplayModes();
        m_Renderer->SetKeepAspect(true);
        m_Renderer->SetSourceSize(1024, 768);
        if (!m_Renderer->SetScreenMode(false, true, 1024, 768)) GTEST_SKIP() << "no GL 3.3 device";
    }
    // Goes from the users to what they use: the renderer, then surfaces nobody holds any more,
    // then the back end, and last the window the GL context was made for.
    void TearDown() override {
        m_Renderer.reset();
        CTextureManager::Instance().RemoveUnusedSurfaces();
        CD3DDevice::Instance().SetBackEnd(nullptr);
        if (m_Host.sdl) SDL_DestroyWindow(m_Host.sdl);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Draws the video over a chequered backdrop (so translucency shows) at
    // one second in and writes the picture; returns the pixels.
    std::vector<uint32_t> Snapshot(CVideo& video, const std::string& name) {
        // The checks in this function are EXPECTs because ASSERT returns without a value, which a
        // function with a result doesn't allow.
        video.Seek(1000);
        EXPECT_TRUE(m_Renderer->BeginFrame());
        m_Renderer->Clear(CColor::FromArgb(0xFF000000u));
        const CColor light = CColor::FromArgb(0xFFC0C0C0u), dark = CColor::FromArgb(0xFF404040u);
        // Eight by six squares of 40 pixels. An odd (x + y) / 40 is light: the square at (0, 0) is
        // dark, the one at (40, 0) light.
        for (int y = 0; y < 240; y += 40)
            for (int x = 0; x < 320; x += 40)
                m_Renderer->FillQuad(kw::core::CQuad::FromRect(float(x), float(y), 40.0f, 40.0f),
                                     ((x + y) / 40) % 2 ? light : dark);
        video.Draw(*m_Renderer, 0, 0);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        // Read before EndFrame, while the frame is still in the back buffer. The region is 320
        // wide, which is why the callers index with y * 320 + x.
        EXPECT_TRUE(m_Renderer->ReadBackBuffer(pixels, w, h, kw::core::CRect(0, 0, 320, 240)));
        m_Renderer->EndFrame();
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        const std::string path = TestHost::TestFolder() + "/video_" + name + ".png";
        EXPECT_TRUE(WritePng(path, pixels, w, h)) << path;
        return pixels;
    }

    WindowHost m_Host;
    std::unique_ptr<CRenderer> m_Renderer;
};

// Average brightness of a column band, 0..255.
int Brightness(const std::vector<uint32_t>& px, int x0, int x1) {
    // The three channels are summed one by one, so n counts channels and not pixels. A full
    // picture has 230400 samples and a sum of at most 58752000, which fits even a 32-bit long.
    long sum = 0, n = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = px[size_t(y) * 320 + size_t(x)];
            sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            n += 3;
        }
    // An empty band (x0 >= x1) has no samples and yields 0 instead of a division by zero.
    return n ? int(sum / n) : 0;
}

}  // namespace

TEST_F(VideoSnapshotTest, EachDemoVideoDrawsItsFrameOnTheSoftwareRasteriser) {
    CWebMOpaqueVideo webm;
    ASSERT_TRUE(webm.Load("videos/opaque.webm"));
    CTheoraOpaqueVideo theora;
    ASSERT_TRUE(theora.Load("videos/opaque.ogv"));
    CWebMTranslucentVideo webmAlpha;
    ASSERT_TRUE(webmAlpha.Load("videos/colour.webm", "videos/alpha.webm"));
    CTheoraTranslucentVideo theoraAlpha;
    ASSERT_TRUE(theoraAlpha.Load("videos/colour.ogv", "videos/alpha.ogv"));

    const std::vector<uint32_t> a = Snapshot(webm, "webm_opaque");
    const std::vector<uint32_t> b = Snapshot(theora, "theora_opaque");
    // The same test picture through both codecs looks alike.
    EXPECT_NEAR(Brightness(a, 0, 320), Brightness(b, 0, 320), 12);
    EXPECT_GT(Brightness(a, 0, 320), 40) << "the video was not drawn";

    // The casts give both videos one pointer type, which the braced list needs, and make the
    // comparison with &webmAlpha below pick the right file name.
    for (auto* video : {static_cast<CVideo*>(&webmAlpha), static_cast<CVideo*>(&theoraAlpha)}) {
        const std::vector<uint32_t> px =
            Snapshot(*video, video == &webmAlpha ? "webm_translucent" : "theora_translucent");
        // The left half is transparent: only the chequered backdrop shows,
        // whose squares are exactly the two greys.
        int backdrop = 0, total = 0;
        // Every seventh pixel in 35 rows and 18 columns gives 630 samples, so more than 567 must
        // match. Columns 120 to 199 are looked at by neither loop, which keeps the edge between
        // the halves out of the count.
        for (int y = 0; y < 240; y += 7)
            for (int x = 0; x < 120; x += 7) {
                // The mask drops the alpha byte, so only the colour decides.
                const uint32_t p = px[size_t(y) * 320 + size_t(x)] & 0xFFFFFFu;
                backdrop += (p == 0xC0C0C0u || p == 0x404040u);
                ++total;
            }
        EXPECT_GT(backdrop, total * 9 / 10);
        int right = 0, rightTotal = 0;
        for (int y = 0; y < 240; y += 7)
            for (int x = 200; x < 320; x += 7) {
                const uint32_t p = px[size_t(y) * 320 + size_t(x)] & 0xFFFFFFu;
                right += (p != 0xC0C0C0u && p != 0x404040u);
                ++rightTotal;
            }
        EXPECT_GT(right, rightTotal * 9 / 10) << "the opaque half must cover the backdrop";
    }
}
