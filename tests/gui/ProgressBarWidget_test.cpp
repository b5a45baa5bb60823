// Progress bar: fill width, clamps, the image laid out over the whole bar
// and cut at the fill, and the natural size when the layout gives none.
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ImageWidget.h"
#include "gui/ProgressBarWidget.h"

using namespace guitest;
using kw::graphics::CDrawableImage;
using kw::graphics::CImageInstance;
using kw::graphics::UVRect;
using kw::gui::CProgressBarWidget;

namespace {

// A quarter of 200 makes the fill widget 50 wide, while its image stays laid out over 200. The
// clip flag cuts off the rest, so the picture is uncovered and not squeezed as the bar grows.
TEST(ProgressBarWidget, FillIsCutFromTheFullWidthImage) {
    CDrawableImage frame(nullptr, 200, 20, {UVRect{0, 0, 1, 1}});
    CDrawableImage fill(nullptr, 180, 16, {UVRect{0, 0, 1, 1}});
    CProgressBarWidget bar(CFixedString(), 0, 0);
    bar.SetImages(CImageInstance(&frame), CImageInstance(&fill));
    bar.SetSize(200, 20);
    bar.SetProgress(0.25f);
    EXPECT_EQ(bar.GetProgressImage()->GetSize().X, 50);
    EXPECT_EQ(bar.GetProgressImage()->GetImage().GetRect().Width, 200);
    EXPECT_TRUE(bar.GetProgressImage()->GetFlags() & kw::gui::kWidgetClip);
    EXPECT_EQ(bar.GetFrame()->GetSize().X, 200);
    // NaN fails both comparisons below if it is stored, so passing them means it was replaced by a
    // number from 0 to 1.
    for (float v : {-1.0f, 3.0f, NAN}) {
        bar.SetProgress(v);
        EXPECT_GE(bar.GetProgress(), 0);
        EXPECT_LE(bar.GetProgress(), 1);
    }
    bar.SetProgress(-1);
    EXPECT_EQ(bar.GetProgress(), 0);
    bar.SetProgress(3);
    EXPECT_EQ(bar.GetProgress(), 1);
    EXPECT_EQ(bar.GetProgressImage()->GetSize().X, 200);
}

// With no images to take a natural size from and no size in the element, the bar stays at zero
// size; the id is still read as its name.
TEST(ProgressBarWidget, LoadedWithoutImagesOrSizeStaysEmpty) {
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<progress_bar_widget id=\"p\"/>"));
    CProgressBarWidget bar(CFixedString(), 0, 0);
    bar.LoadFromSettings(*doc.GetChild(CFixedString("progress_bar_widget")), *kw::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(bar.GetSize(), kw::core::CVector2());
    EXPECT_STREQ(bar.GetName().c_str(), "p");
}

}  // namespace
