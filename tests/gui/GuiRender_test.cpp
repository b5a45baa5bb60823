// The GUI drawn by the OpenGL renderer on llvmpipe: a framed window with two
// buttons cut from one strip, the pointer over the second. The frame goes to
// a PNG in the build folder; a few pixels are checked.
#include <gtest/gtest.h>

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

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

TEST_F(GuiRender, ButtonUnderThePointerShowsItsOverFrame) {
    // Frame: a 48 x 48 tan square; strip: four 64 x 32 frames red, green, blue, gray.
    CDrawableImage frame = MakeImage(48, 48, std::vector<uint32_t>(48 * 48, 0xFFD2B48Cu));
    std::vector<uint32_t> strip(256 * 32);
    const uint32_t looks[4] = {0xFFC83232u, 0xFF32C832u, 0xFF3232C8u, 0xFF808080u};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) strip[y * 256 + x] = looks[x / 64];
    CDrawableImage buttons = MakeImage(256, 32, strip);

    boost::intrusive_ptr<kw::gui::CWindow> framed(new kw::gui::CWindow(CImageInstance(&frame), CFixedString("demo")));
    framed->SetSize(600, 400);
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
    const CPoint over(212 + 350 + 100, 184 + 100 + 24);
    gui.HandleMessage(nullptr, kw::platform::WM_MOUSEMOVE, 0, kw::platform::MakeLParam(over.X, over.Y));
    gui.Update();
    ASSERT_EQ(second->GetState(), kw::gui::CButtonWidget::kOver);

    ASSERT_TRUE(m_Renderer->BeginFrame());
    m_Renderer->Clear(kw::core::CColor::FromArgb(0xFF000000u));
    gui.Render(*m_Renderer);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(m_Renderer->ReadBackBuffer(px, w, h, kw::core::CRect()));
    m_Renderer->EndFrame();
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);

    std::string png;
    ASSERT_TRUE(EncodePng(px.data(), w, h, PngEncodeOptions(), png));
    const std::filesystem::path out = std::filesystem::path(KW_BIN_DIR).parent_path() / "gui_render";
    std::filesystem::create_directories(out);
    std::ofstream(out / "button_frames.png", std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));

    auto at = [&](int x, int y) { return Rgb(px[static_cast<size_t>(y) * 1024 + x]); };
    EXPECT_EQ(at(over.X, over.Y), 0x32C832u) << "over frame where the pointer is";
    EXPECT_EQ(at(212 + 50 + 100, 184 + 124), 0xC83232u) << "the other button shows its normal frame";
    EXPECT_EQ(at(212 + 300, 184 + 300), 0xD2B48Cu) << "window frame";
    EXPECT_EQ(at(100, 100), 0x000000u) << "outside the window";
}

}  // namespace
