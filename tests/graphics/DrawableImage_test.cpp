// Drawable images (frame at a time for every animation mode, copies of
// shared and owned declarations, pixel access) and image instances (timers,
// source rectangles, copies, the rectangle drawn), with a pixel test of a
// declared animated image on the OpenGL device.

#include "graphics/DrawableImage.h"
#include "graphics/ImageInstance.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "platform/GlRenderDevice.h"
#include "RendererTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace kw::graphics;
using namespace kw::graphics::test;
using kw::core::CColor;
using kw::core::CRectF;

namespace {

// An owned declaration with the given delays (per frame) and frame map.
struct Decl {
    ImageDeclaration* d;
    // At least one part is allocated even for an empty delays list, because the allocator is given
    // max(size, 1) while frameCount stays 0. That lets the "no frames" case below have a valid
    // declaration with nothing to show.
    Decl(uint32_t type, std::vector<int16_t> delays, std::vector<uint8_t> map) {
        d = AllocImageDeclaration(uint32_t(std::max<size_t>(delays.size(), 1)));
        d->animType = type;
        d->frameCount = uint8_t(delays.size());
        d->frameMapLength = uint8_t(map.size());
        int total = 0;
        for (size_t i = 0; i < delays.size(); ++i) d->delays[i] = delays[i];
        // The total runs over the map, not over the delays, so a frame shown twice counts twice:
        // four frames of 50 with the map 0,1,2,3,2,1 give 300, not 200. Each map entry indexes
        // delays and so must be below its size.
        for (size_t i = 0; i < map.size(); ++i) d->frameMap[i] = map[i], total += delays[map[i]];
        d->totalDuration = uint16_t(total);
        // Part k covers the k-th eighth of the texture's width, so a test can tell parts apart by
        // U: part 2 runs from 0.25 to 0.375.
        for (uint16_t k = 0; k < d->partCount; ++k) d->GetParts()[k] = UVRect{float(k) / 8, 0, float(k + 1) / 8, 1};
        d->width = 8;
        d->height = 8;
    }
    // The struct keeps ownership of d, so the tests that give a declaration to an image pass a
    // clone; otherwise both would free the same one.
    ~Decl() { FreeImageDeclaration(d); }
};

// The expected frames follow from reducing the time to a position in the map and reading the frame
// there. For the loop, 450 wraps at 300 to 150, which is position 1. For the ping-pong, 250 is
// position 5, which maps to frame 1. The once mode holds its last frame from 300 on, a negative
// time gives the first frame, and no frames at all gives -1.
TEST(FrameAtTime, EveryModeWrapsOrStopsAsItsFrameMapSays) {
    Decl loop(AnimLoop, {100, 100, 100}, {0, 1, 2});
    Decl once(AnimOnce, {100, 100, 100}, {0, 1, 2});
    // The reversed order is in the map itself, so time 0 shows frame 2 and the wrap at 300 shows
    // frame 2 again.
    Decl backward(AnimBackwardLoop, {100, 100, 100}, {2, 1, 0});
    Decl pingpong(AnimPingPong, {50, 50, 50, 50}, {0, 1, 2, 3, 2, 1});
    // The single map entry names frame 1, so the result must be 1 and not the position 0, whatever
    // the time.
    Decl single(AnimLoop, {10, 10}, {1});
    Decl none(AnimLoop, {}, {});
    Decl oneFrame(AnimNone, {0}, {0});
    struct Case {
        const char* name;
        const ImageDeclaration* d;
        int t, frame;
    } cases[] = {
        {"loop", loop.d, 0, 0},       {"loop", loop.d, 99, 0},      {"loop", loop.d, 100, 1},
        {"loop", loop.d, 299, 2},     {"loop", loop.d, 300, 0},     {"loop", loop.d, 450, 1},
        {"loop", loop.d, -5, 0},      {"once", once.d, 300, 2},     {"once", once.d, 10000, 2},
        {"once", once.d, 150, 1},     {"backward", backward.d, 0, 2}, {"backward", backward.d, 300, 2},
        {"backward", backward.d, 150, 1}, {"pingpong", pingpong.d, 200, 2}, {"pingpong", pingpong.d, 250, 1},
        {"pingpong", pingpong.d, 300, 0}, {"one mapped", single.d, 0, 1}, {"one mapped", single.d, 12345, 1},
        {"no frames", none.d, 0, -1}, {"one frame", oneFrame.d, 777, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFrameAtTime(*c.d, c.t), c.frame) << c.name << " t=" << c.t;
    // Entry 3 begins after three delays of 50. Index 6 is one past the six map entries and gives 0
    // instead of reading beyond them.
    EXPECT_EQ(GetFrameStartTime(*pingpong.d, 3), 150);
    EXPECT_EQ(GetFrameStartTime(*pingpong.d, 6), 0);
    EXPECT_EQ(GetFrameStartTime(*loop.d, 0), 0);
}

TEST(DrawableImage, CopiesShareSharedDeclarationsAndCloneOwnedOnes) {
    CTextureSurface surface(16, 8, 0);
    CDrawableImage owned = CDrawableImage::FromSurface(&surface);
    // The one reference is the image's own; the surface on the stack does not count itself. The
    // later counts therefore equal the number of images that hold it.
    EXPECT_EQ(surface.GetRefCount(), 1);
    EXPECT_EQ(owned.GetWidth(), 16);
    EXPECT_FALSE(owned.IsAnimated());
    {
        // The copy adds a reference to the same surface but gets its own declaration, as the
        // differing pointers show, so each image can free the one it holds.
        CDrawableImage copy(owned);
        EXPECT_EQ(surface.GetRefCount(), 2);
        EXPECT_NE(copy.GetDeclaration(), owned.GetDeclaration());
        EXPECT_EQ(copy.GetHeight(), 8);
        // Assigning an image to itself must not release the declaration or surface before they are
        // copied; the height still being 8 shows that they survived.
        copy = copy;
        EXPECT_EQ(copy.GetHeight(), 8);
    }
    EXPECT_EQ(surface.GetRefCount(), 1);
    ImageDeclaration* sharedDecl = AllocImageDeclaration(1);
    // With this flag the images only point at the declaration: a copy gets the same pointer, and
    // freeing it stays with the test.
    sharedDecl->flags = ImageDeclaration::kFlagShared;
    {
        // This scope ends both images before the declaration they point at is freed, and returns
        // their two surface references.
        CDrawableImage shared;
        shared.SetSurface(&surface);
        shared.SetDeclaration(sharedDecl);
        CDrawableImage copy = shared;
        EXPECT_EQ(copy.GetDeclaration(), sharedDecl);
    }
    FreeImageDeclaration(sharedDecl);  // the images never freed it
    EXPECT_EQ(surface.GetRefCount(), 1);
}

TEST(DrawableImage, FrameUvOutOfRangeFallsBackToTheFirstPart) {
    Decl d(AnimLoop, {10, 10, 10}, {0, 1, 2});
    CDrawableImage image;
    // Without the shared flag the image owns what it is given, hence the clone.
    image.SetDeclaration(CloneImageDeclaration(d.d));
    EXPECT_FLOAT_EQ(image.GetFrameUV(2).U0, 0.25f);
    // This is the value that GetFrameAtTime's -1 for "no frames" takes once converted to unsigned.
    // Like 99, it lies past the three parts, so part 0 answers, with U from 0 to 0.125.
    EXPECT_FLOAT_EQ(image.GetFrameUV(unsigned(-1)).U0, 0.0f);
    EXPECT_FLOAT_EQ(image.GetFrameUV(99).U1, 0.125f);
    EXPECT_TRUE(image.IsAnimated());
    EXPECT_EQ(image.GetPixelPtr(0, 0, 0), nullptr);  // no surface
}

TEST(ImageInstance, UnknownNameDrawsNothingAndHasNoSizeOrTimer) {
    CImageInstance instance("no_such_image");
    EXPECT_EQ(instance.GetDrawableImage(), nullptr);
    EXPECT_EQ(instance.GetSize(), kw::core::CPoint(0, 0));
    EXPECT_FALSE(instance.HasTimer());
    EXPECT_FLOAT_EQ(instance.GetSpeed(), 1.0f);
}

TEST(ImageInstance, TimerExistsExactlyWhileTheImageIsAnimated) {
    Decl animated(AnimLoop, {100, 100, 100}, {0, 1, 2});
    CDrawableImage moving, still;
    moving.SetDeclaration(CloneImageDeclaration(animated.d));
    CTextureSurface surface(8, 8, 0);
    still = CDrawableImage::FromSurface(&surface);
    CImageInstance instance(&moving);
    ASSERT_TRUE(instance.HasTimer());
    // Setting a frame moves the timer to that frame's start: two delays of 100 give time 200,
    // which maps back to frame 2.
    instance.SetFrame(2);
    EXPECT_EQ(instance.GetTime(), 200);
    EXPECT_EQ(instance.GetCurrentFrame(), 2);
    instance.SetDrawableImage(&still, false);
    EXPECT_TRUE(instance.HasTimer());  // kept without reset
    // It is the second argument that drops the timer here, since the image is the same still one
    // as in the call before.
    instance.SetDrawableImage(&still, true);
    EXPECT_FALSE(instance.HasTimer());
    // No reset is asked for, yet the time is 0: the old timer went with the previous call, so an
    // animated image gets a new one.
    instance.SetDrawableImage(&moving, false);
    EXPECT_TRUE(instance.HasTimer());
    EXPECT_EQ(instance.GetTime(), 0);
}

TEST(ImageInstance, SourceRectIsRemovedByMinusOneIgnoredWhenAnimatedAndCopiedOwn) {
    CTextureSurface surface(64, 32, 0);
    CDrawableImage still = CDrawableImage::FromSurface(&surface);
    CImageInstance instance(&still);
    instance.SetSourceRect(1, 2, 3, 4);
    ASSERT_TRUE(instance.HasSourceRect());
    {
        // Both ways of copying are made before the original's rectangle changes. If the copies
        // shared it, they would read 5, 6, 7, 8 instead of 1, 2, 3, 4.
        CImageInstance copy(instance);
        CImageInstance assigned;
        assigned = instance;
        instance.SetSourceRect(5, 6, 7, 8);
        EXPECT_EQ(copy.GetSourceRect().X, 1);
        EXPECT_EQ(assigned.GetSourceRect().H, 4);
    }
    EXPECT_EQ(instance.GetSourceRect().W, 7);  // the copies went, this one stays
    // A width of -1 removes the rectangle whatever the other values are; here the height is 10.
    // GetSourceRect then falls back to the whole 64 by 32 image.
    instance.SetSourceRect(0, 0, -1, 10);
    EXPECT_FALSE(instance.HasSourceRect());
    EXPECT_EQ(instance.GetSourceRect().W, 64);  // computed from the first part
    EXPECT_EQ(instance.GetSourceRect().H, 32);

    Decl animated(AnimLoop, {100, 100}, {0, 1});
    CDrawableImage moving;
    moving.SetDeclaration(CloneImageDeclaration(animated.d));
    CImageInstance anim(&moving);
    // An animated image takes its source from the current frame's part, so the call leaves no
    // rectangle behind.
    anim.SetSourceRect(1, 2, 3, 4);
    EXPECT_FALSE(anim.HasSourceRect());
}

class InstanceDrawTest : public RecordingRendererTest {};

// Scaling multiplies the size: 100 by 40 at 0.5 becomes 50 by 20. Snapping drops the fraction of
// position and size separately: x 10.7 and width 20.9 become 10 and 20. Snapping the right edge,
// 31.6, to 31 would have given a width of 21.
TEST_F(InstanceDrawTest, ScaleAndSnapShapeTheDrawnRectangle) {
    StartFrame();
    CTextureSurface surface(16, 16, 0, "img.png");
    surface.SetTexture(m_Device->CreateTexture(16, 16, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    CDrawableImage image = CDrawableImage::FromSurface(&surface);
    struct Case {
        CRectF rect;
        float scale;
        uint32_t flags;
        CRectF drawn;
    } cases[] = {
        {{0.0f, 0.0f, 100.0f, 40.0f}, 0.5f, 0, {0.0f, 0.0f, 50.0f, 20.0f}},
        {{10.7f, 3.2f, 20.9f, 5.5f}, 1.0f, CImageInstance::kFlagSnap, {10.0f, 3.0f, 20.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        CImageInstance instance(&image);
        instance.SetScale(c.scale);
        instance.SetFlags(c.flags);
        instance.SetRect(c.rect);
        // Clearing the log leaves only this instance's vertices for DrawnVertices, so the previous
        // case cannot widen the box measured below.
        m_Device->ClearLog();
        instance.Render(*m_Renderer);
        auto v = DrawnVertices();
        ASSERT_FALSE(v.empty());
        // The box starts inside out, so the first vertex sets all four bounds. Taking minimum and
        // maximum makes the check independent of vertex order.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const auto& p : v) {
            minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        }
        // The renderer subtracts half a pixel.
        EXPECT_FLOAT_EQ(minX + 0.5f, c.drawn.X);
        EXPECT_FLOAT_EQ(minY + 0.5f, c.drawn.Y);
        EXPECT_FLOAT_EQ(maxX - minX, c.drawn.Width);
        EXPECT_FLOAT_EQ(maxY - minY, c.drawn.Height);
    }
    // Drops the image's reference while the surface and the device are still alive.
    image = CDrawableImage();
}

// ---- pixels on the OpenGL device ----

struct GlHost : TestHost {
    SDL_Window* SdlWindow = nullptr;
    // Returns the size in pixels of the GL drawable, which can differ from the window's size on
    // scaled displays. SdlWindow must be set before the renderer asks.
    CPoint GetClientSize() override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(SdlWindow, &w, &h);
        return {w, h};
    }
};

TEST(ImageInstancePixels, DeclaredAnimatedImageShowsTheFrameOfItsTime) {
    // Both variables must be set before SDL starts its video: SDL chooses the driver at that
    // point, and Mesa reads its software switch when it loads.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("pixels", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        // GTEST_SKIP returns from the test at once, so the subsystem has to be shut down before
        // it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no GL window: " << SDL_GetError();
    }
    GlHost host;
    host.SdlWindow = window;
    host.Window = window;
    CD3DDevice::Instance().SetBackEnd(std::make_unique<kw::platform::CGlRenderDevice>());
    auto renderer = std::make_unique<CRenderer>();
    renderer->SetHost(&host);
    renderer->SetKeepAspect(true);
    renderer->SetSourceSize(1024, 768);
    // A failure is only remembered here. The skip comes after the teardown, so the window and the
    // back end are released in either case.
    bool screen = renderer->SetScreenMode(false, true, 1024, 768);

    std::vector<uint32_t> first, second;
    int w = 0, h = 0;
    if (screen) {
        char old[4096];
        ASSERT_EQ(getcwd(old, sizeof old), old);
        // The declarations are read by relative path, so the working folder has to be the pack's
        // source folder; the old one is restored after drawing.
        ASSERT_EQ(chdir(KW_SOURCE_DIR "/data/pack"), 0);
        CTextureDeclarations decls;
        ASSERT_TRUE(decls.BuildFromXml());
        auto& manager = CTextureManager::Instance();
        // The manager is a singleton, so entries left by another test are removed before these
        // declarations are entered.
        manager.Clear();
        manager.CreateTextureInfo(decls);
        {
            // The instances live in their own scope so that they are gone before the manager is
            // cleared below.
            CImageInstance loop("anim_loop");
            CImageInstance pingpong("anim_pingpong");
            ASSERT_TRUE(loop.IsAnimated());
            ASSERT_EQ(loop.GetSize(), kw::core::CPoint(64, 64));
            // With zero width and height the image is drawn at its own 64 by 64 size, which puts
            // its centre at 132, 132.
            loop.SetRect(CRectF(100.0f, 100.0f, 0.0f, 0.0f));
            pingpong.SetRect(CRectF(300.0f, 100.0f, 0.0f, 0.0f));
            // Times 0 and 250 (loop frames 0 and 2); 1000 on the ping-pong
            // (map 0..7, 6..1 at 100 ms: position 10, frame 4).
            for (int pass = 0; pass < 2; ++pass) {
                ASSERT_TRUE(renderer->BeginFrame());
                loop.SetTime(pass == 0 ? 0 : 250);
                pingpong.SetTime(pass == 0 ? 0 : 1000);
                loop.Render(*renderer);
                pingpong.Render(*renderer);
                ASSERT_TRUE(renderer->ReadBackBuffer(pass == 0 ? first : second, w, h, kw::core::CRect()));
                renderer->EndFrame();
            }
        }
        manager.Clear();
        ASSERT_EQ(chdir(old), 0);
    }
    // Teardown runs in reverse of the setup: the renderer goes before the back end it draws with,
    // and the back end before the window that its GL context belongs to.
    renderer.reset();
    CD3DDevice::Instance().SetBackEnd(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!screen) GTEST_SKIP() << "no GL 3.3 core context";

    ASSERT_EQ(w, 1024);
    // Rows are 1024 pixels long, as checked just above. The mask removes the alpha byte, so only
    // the colour is compared.
    auto at = [&](const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * 1024 + size_t(x)] & 0xFFFFFFu; };
    // Frame colours of the demo grid: red, green, blue, yellow, cyan, ...
    EXPECT_EQ(at(first, 132, 132), 0xFF0000u);
    // Time 250 at 100 per frame is position 2, the third colour, blue. The ping-pong's frame 4
    // below is the fifth, cyan.
    EXPECT_EQ(at(second, 132, 132), 0x0000FFu);
    EXPECT_EQ(at(first, 332, 132), 0xFF0000u);
    EXPECT_EQ(at(second, 332, 132), 0x00FFFFu);
    // The frame's transparent corner shows the cleared background.
    EXPECT_EQ(at(second, 102, 102), 0x000000u);
    // One pixel left of the rectangle's edge at 100, so a drawing that is shifted or too wide
    // would show here.
    EXPECT_EQ(at(second, 99, 132), 0x000000u);
}

}  // namespace
