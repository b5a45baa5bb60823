// The GUI drawn by the OpenGL renderer on llvmpipe: a framed window with two
// buttons cut from one strip, the pointer over the second. The frame goes to
// a PNG in the build folder; a few pixels are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../graphics/RendererTestSupport.h"
#include "GuiTestSupport.h"
#include "graphics/ImageDecoders.h"
#include "graphics/TextureSurface.h"
#include "gui/ButtonWidget.h"
#include "gui/GuiManager.h"
#include "platform/Window.h"

using namespace kw::graphics;
using kw::graphics::test::GlRenderHarness;
using kw::misc::imagelib::EncodePng;
using kw::misc::imagelib::PngEncodeOptions;
using kw::core::CFixedString;
using kw::core::CPoint;

namespace {

// Open returns an empty string on success and otherwise the reason, which becomes the skip message
// on a machine without a usable GL context. A skip in SetUp keeps the test body from running, but
// gtest still calls TearDown, so Close also runs after a failed Open. m_Renderer is borrowed from
// m_Gl and must not be used once the harness is closed.
class GuiRender : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "gui");
        if (!why.empty()) GTEST_SKIP() << why;
        m_Renderer = m_Gl.Renderer();
    }
    void TearDown() override { m_Gl.Close(); }
    CDrawableImage MakeImage(int width, int height, const std::vector<uint32_t>& texels) {
        return m_Gl.MakeImage(width, height, texels);
    }
    GlRenderHarness m_Gl;
    CRenderer* m_Renderer = nullptr;
};

// Drops the alpha byte so that the checks compare colour alone: 0xFF32C832 becomes 0x32C832.
uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

TEST_F(GuiRender, ButtonUnderThePointerShowsItsOverFrame) {
    // Frame: a 48 x 48 tan square; strip: four 64 x 32 frames red, green, blue, gray.
    CDrawableImage frame = MakeImage(48, 48, std::vector<uint32_t>(48 * 48, 0xFFD2B48Cu));
    std::vector<uint32_t> strip(256 * 32);
    const uint32_t looks[4] = {0xFFC83232u, 0xFF32C832u, 0xFF3232C8u, 0xFF808080u};
    // Texels are row-major, 256 to a row, and x / 64 picks the frame: x = 70 gives 1, the green
    // one.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) strip[y * 256 + x] = looks[x / 64];
    // Both buttons are handed the address of this image. Locals are destroyed in reverse order, so
    // declaring the images before the widgets keeps them alive for as long as the widgets can
    // refer to them.
    CDrawableImage buttons = MakeImage(256, 32, strip);

    boost::intrusive_ptr<kw::gui::CWindow> framed(new kw::gui::CWindow(CImageInstance(&frame), CFixedString("demo")));
    framed->SetSize(600, 400);
    // Children are placed relative to this corner, so the sample points further down add 212 and
    // 184 to a child's own position.
    framed->SetPosition(212, 184);
    boost::intrusive_ptr<kw::gui::CButtonWidget> first(
        new kw::gui::CButtonWidget(CImageInstance(&buttons), nullptr, CFixedString("first"), 0, 0));
    boost::intrusive_ptr<kw::gui::CButtonWidget> second(
        new kw::gui::CButtonWidget(CImageInstance(&buttons), nullptr, CFixedString("second"), 0, 0));
    first->SetSize(200, 48);
    second->SetSize(200, 48);
    first->SetPosition(50, 100);
    second->SetPosition(350, 100);
    framed->AddChild(first);
    framed->AddChild(second);

    kw::gui::CGuiManager gui;
    gui.SetViewport(m_Renderer->GetViewportRect(), m_Renderer->GetAspectK());
    gui.SetActiveWindow(framed);
    gui.Update();
    // The centre of the second button: half of its 200 x 48 size is added to its corner, which
    // gives (662, 308).
    const CPoint over(212 + 350 + 100, 184 + 100 + 24);
    gui.HandleMessage(nullptr, kw::platform::WM_MOUSEMOVE, 0, kw::platform::MakeLParam(over.X, over.Y));
    gui.Update();
    // The state is checked before anything is drawn, so a wrong hit test is reported as such and
    // not as a wrong colour.
    ASSERT_EQ(second->GetState(), kw::gui::CButtonWidget::kOver);

    ASSERT_TRUE(m_Renderer->BeginFrame());
    m_Renderer->Clear(kw::core::CColor::FromArgb(0xFF000000u));
    gui.Render(*m_Renderer);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The pixels are read while the frame is still open, after the GUI has drawn and before
    // EndFrame.
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, kw::core::CRect()));
    m_Renderer->EndFrame();
    // These two are fatal because the lookup below uses a fixed row length of 1024; with another
    // size it would read the wrong pixels or run past the end.
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);

    std::string png;
    ASSERT_TRUE(EncodePng(px.data(), w, h, PngEncodeOptions(), png));
    const std::filesystem::path out = std::filesystem::path(KW_BIN_DIR).parent_path() / "gui_render";
    std::filesystem::create_directories(out);
    // Written before the colour checks, so the picture is there to look at when one of them fails.
    // The temporary stream closes the file at the end of the statement.
    std::ofstream(out / "button_frames.png", std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));

    auto at = [&](int x, int y) { return Rgb(px[static_cast<size_t>(y) * 1024 + x]); };
    EXPECT_EQ(at(over.X, over.Y), 0x32C832u) << "over frame where the pointer is";
    // The centre of the first button, (362, 308).
    EXPECT_EQ(at(212 + 50 + 100, 184 + 124), 0xC83232u) << "the other button shows its normal frame";
    // Window-local (300, 300) lies below both buttons, which end at y = 148, so the 48 x 48 image
    // has to cover the whole 600 x 400 window for this to be tan.
    EXPECT_EQ(at(212 + 300, 184 + 300), 0xD2B48Cu) << "window frame";
    EXPECT_EQ(at(100, 100), 0x000000u) << "outside the window";
}

// A widget whose drawing is counted: an image over its rectangle.
class CountedImage : public kw::gui::CWidget {
public:
    CountedImage(const CDrawableImage* image, uint32_t layer)
        : CWidget(CFixedString("counted"), layer, 0), m_Image(image) {}
    // Draws in the widget's own coordinates, from (0, 0) to its size. The counter goes up once per
    // call, which shows whether the window called this child at all, something the pixels alone
    // cannot tell.
    void Render(CRenderer& renderer) override {
        ++renders;
        renderer.DrawImageRect(m_Image, kw::core::CRectF{0, 0, GetSize().X, GetSize().Y}, 0, kw::core::CColor());
    }
    // Not reset between frames, so the expected values in the test add up over both of them.
    int renders = 0;

private:
    // Borrowed: the image must outlive the widget.
    const CDrawableImage* m_Image;
};

// Opaque black over its whole rectangle, a half-faded picture at its natural
// size in the middle (as the logo splash draws).
class BlackCover : public kw::gui::CWidget {
public:
    // The largest possible layer puts the cover above the counted image on layer 1. SetOpaque is a
    // promise that the whole rectangle gets covered, and Render keeps it with the black fill.
    explicit BlackCover(const CDrawableImage* image) : CWidget(CFixedString("cover"), 0xFFFFFFFFu, 0), m_Image(image) {
        SetOpaque(true);
    }
    void Render(CRenderer& renderer) override {
        renderer.SetColor(kw::core::CColor());
        renderer.FillQuad(kw::core::CQuad(kw::core::CRectF{0, 0, GetSize().X, GetSize().Y}),
                          kw::core::CColor::FromArgb(0xFF000000u));
        // Alpha 0x80 lets about half of the black show through. The rectangle is repeated in the
        // test's inPicture check, so the two must change together.
        renderer.DrawImageRect(m_Image, kw::core::CRectF{300, 200, 64, 64}, 0, kw::core::CColor::FromArgb(0x80FFFFFFu));
    }

private:
    const CDrawableImage* m_Image;
};

// Draws each window twice, first with the cover marked opaque and then not, and compares the two
// pictures and the number of times the hidden widget was drawn.
TEST_F(GuiRender, OpaqueCoverSkipsDrawingWhatItHidesWithoutChangingThePicture) {
    std::vector<uint32_t> texels(64 * 64);
    // The multiplication scatters the bits so that neighbouring texels differ and a shifted
    // picture would be noticed; the OR keeps alpha full. Texel 1 becomes 0xFF9E3779.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    CDrawableImage picture = MakeImage(64, 64, texels);
    struct Case {
        float x, y, width, height;
        uint32_t flags;
        bool culled;
    } const cases[] = {
        {0, 0, 1024, 768, 0, true},                     // top-level over the design space
        {100, 50, 600, 400, kw::gui::kWidgetClip, true}, // clips its children
        {100, 50, 600, 400, 0, false},                  // a child reaching outside would show
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<kw::gui::CWindow> window(new kw::gui::CWindow(CImageInstance(), CFixedString("w")));
        window->SetPosition(c.x, c.y);
        window->SetSize(c.width, c.height);
        window->AddFlags(c.flags);
        boost::intrusive_ptr<CountedImage> under(new CountedImage(&picture, 1));
        // Reaches past the 600-wide window by 40 on the left and 60 on the right (-40 + 700 =
        // 660). In the unclipped case those strips stay visible beside the cover, so this widget
        // must still be drawn.
        under->SetPosition(-40, 30);
        under->SetSize(700, 300);
        window->AddChild(under);
        boost::intrusive_ptr<BlackCover> cover(new BlackCover(&picture));
        window->AddChild(cover);
        cover->SetSize(c.width, c.height);
        kw::gui::CGuiManager gui;
        gui.SetViewport(m_Renderer->GetViewportRect(), m_Renderer->GetAspectK());
        gui.SetActiveWindow(window);
        gui.Update();
        // Uses EXPECT because the fatal ASSERT macros return without a value and so cannot stand
        // in a lambda that returns the pixels.
        auto frame = [&] {
            std::vector<uint32_t> px;
            int w = 0, h = 0;
            EXPECT_TRUE(m_Renderer->BeginFrame());
            gui.Render(*m_Renderer);
            EXPECT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, kw::core::CRect()));
            m_Renderer->EndFrame();
            return px;
        };
        const std::vector<uint32_t> covered = frame();
        // With culling the count is 0 after this frame and 1 after the next; without it, 1 and
        // then 2.
        EXPECT_EQ(under->renders, c.culled ? 0 : 1) << c.width;
        EXPECT_EQ(window->IsCoveredByChild(*m_Renderer), c.culled) << c.width;
        cover->SetOpaque(false);
        const std::vector<uint32_t> everything = frame();
        EXPECT_EQ(under->renders, c.culled ? 1 : 2) << c.width;
        ASSERT_EQ(covered.size(), everything.size());
        // llvmpipe rounds a blend one step differently depending on what else
        // a tile holds: the half-faded picture may differ by one, nothing else.
        int worst = 0, outside = 0;
        for (size_t i = 0; i < covered.size(); ++i) {
            // Turns the index into window-local coordinates. For the window at (100, 50), i =
            // 256400 is screen (400, 250) and so local (300, 200), the picture's first pixel.
            const int x = int(i % 1024) - int(c.x), y = int(i / 1024) - int(c.y);
            const bool inPicture = x >= 300 && x < 364 && y >= 200 && y < 264;
            // Compares the four bytes of a pixel one by one: inside the picture the largest
            // difference is kept, elsewhere the differing bytes are counted.
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(int((covered[i] >> shift) & 0xFF) - int((everything[i] >> shift) & 0xFF));
                if (inPicture) worst = std::max(worst, d);
                else outside += d != 0;
            }
        }
        EXPECT_LE(worst, 1) << "window width " << c.width;
        EXPECT_EQ(outside, 0) << "window width " << c.width;
        // In additive blending black hides nothing.
        cover->SetOpaque(true);
        // The cover is opaque again, so only the blend mode can turn the answer to false in the
        // culled cases. Normal blending is restored because the renderer is shared with the next
        // case.
        m_Renderer->SetBlendMode(kw::graphics::BlendAdditive);
        EXPECT_FALSE(window->IsCoveredByChild(*m_Renderer));
        m_Renderer->SetBlendMode(kw::graphics::BlendNormal);
    }
}

}  // namespace
