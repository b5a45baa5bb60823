// Flash widget: with no movie (and no Flash player here) it loads, updates
// and draws nothing on the GL renderer without failing.
#include <gtest/gtest.h>

#include "../graphics/RendererTestSupport.h"
#include "GuiTestSupport.h"
#include "gui/FlashWidget.h"
#include "gui/WidgetFactory.h"

using namespace guitest;
using kw::gui::CFlashWidget;

namespace {

// Creates the widget by name through the factory, which needs the standard widgets registered
// first, then draws it over a cleared frame and reads the pixels back.
TEST(FlashWidget, ShowsNothingWithoutAMovie) {
    kw::gui::RegisterStandardWidgets();
    boost::intrusive_ptr<kw::gui::CWidget> w(kw::gui::CWidgetFactory::Instance().Create(CFixedString("flash_widget")));
    auto* flash = dynamic_cast<CFlashWidget*>(w.get());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetSize(), kw::core::CVector2());
    // The load fails, yet the requested size of 64 by 32 is kept.
    EXPECT_FALSE(flash->LoadMovie(u"", 64, 32, CFixedString()));
    EXPECT_EQ(flash->GetSize(), kw::core::CVector2(64, 32));
    kw::graphics::test::GlRenderHarness gl;
    const std::string why = gl.Open(64, 64, 64, 64, "flash");
    // Skipped only here, so the checks above also run without GL.
    if (!why.empty()) GTEST_SKIP() << why;
    kw::graphics::CRenderer& r = *gl.Renderer();
    ASSERT_TRUE(r.BeginFrame());
    r.Clear(kw::core::CColor::FromArgb(0xFF000000u));
    flash->Update();
    flash->Draw(r);
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    ASSERT_TRUE(r.ReadBackBuffer(px, width, height, kw::core::CRect()));
    r.EndFrame();
    // The frame was cleared to black, so any coloured pixel would come from the widget; the mask
    // leaves out alpha.
    for (uint32_t p : px) ASSERT_EQ(p & 0xFFFFFFu, 0u);
    gl.Close();
}

}  // namespace
