// Slider: thumb placement over the travel, values from presses and drags,
// clamps, zero travel, a release outside ending the drag, fixed height.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ImageWidget.h"
#include "gui/SliderWidget.h"

using namespace guitest;
using kw::graphics::CDrawableImage;
using kw::graphics::CImageInstance;
using kw::graphics::UVRect;
using kw::gui::CSliderWidget;

namespace {

// Track 200 x 10, thumb 20 x 30, insets left and right 10: travel 160.
class SliderTest : public ::testing::Test {
protected:
    // The events are cleared last, so anything logged while the slider is built and attached stays
    // out of the lists the cases compare.
    void SetUp() override {
        win = MakeWindow("win", 800, 600);
        slider = new CSliderWidget(CImageInstance(&track), CImageInstance(&thumb), CFixedString("vol"), 0, 0);
        slider->SetInsets(10, 10, 0, 0);
        slider->SetValue(0, false);
        win->AddChild(slider);
        win->events.clear();
    }
    // Down, Up and Move each send their event twice, with the last argument false and then true. A
    // case that expects a single entry in win->events therefore also checks that the second pass
    // adds none.
    void Down(int x, int y) {
        win->OnMouseDown(CPoint(x, y), 0, 0, false);
        win->OnMouseDown(CPoint(x, y), 0, 0, true);
    }
    void Up(int x, int y) {
        win->OnMouseUp(CPoint(x, y), 0, 0, false);
        win->OnMouseUp(CPoint(x, y), 0, 0, true);
    }
    void Move(int x, int y) {
        win->OnMouseMove(CPoint(x, y), 0, false);
        win->OnMouseMove(CPoint(x, y), 0, true);
    }
    // The images are declared before win and slider, so they are destroyed after them; the
    // slider's image instances are built from pointers to these two.
    CDrawableImage track{nullptr, 200, 10, {UVRect{0, 0, 1, 1}}};
    CDrawableImage thumb{nullptr, 20, 30, {UVRect{0, 0, 1, 1}}};
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CSliderWidget> slider;
};

TEST_F(SliderTest, SizedToTheImagesAndTheThumbCentredVertically) {
    EXPECT_EQ(slider->GetSize(), kw::core::CVector2(200, 30));
    EXPECT_EQ(slider->GetThumb()->GetPosition().Y, 0);
    // The taller image gives the height of 30, so the 10 high track sits at (30 - 10) / 2 = 10.
    EXPECT_EQ(slider->GetTrack()->GetPosition().Y, 10);
    slider->SetSize(300, 90);
    EXPECT_EQ(slider->GetSize(), kw::core::CVector2(300, 30)) << "height follows the images";
}

TEST_F(SliderTest, ValuePlacesTheThumbOverTheTravel) {
    slider->SetValue(0.5f, false);
    // Left inset plus value times travel: 10 + 0.5 * 160 = 90, and 10 + 160 = 170 for the value 1.
    EXPECT_EQ(slider->GetThumb()->GetPosition().X, 90);
    slider->SetValue(1, false);
    EXPECT_EQ(slider->GetThumb()->GetPosition().X, 170);
}

struct PressRow {
    int x;
    float value;
};
class SliderPress : public SliderTest, public ::testing::WithParamInterface<PressRow> {};
TEST_P(SliderPress, TrackPressCentresTheThumbOnThePointClamped) {
    // At 0.9 the thumb covers 154 to 174, so each x in the rows misses it and lands on the bare
    // track. The start value also differs from each expected one, so a change event is due.
    slider->SetValue(0.9f, false);
    Down(GetParam().x, 15);
    EXPECT_FLOAT_EQ(slider->GetValue(), GetParam().value);
    EXPECT_EQ(win->events, std::vector<std::string>{"vol:value_changed"});
}
// Half the thumb and the left inset come off the point before dividing by the travel: (50 - 10 -
// 10) / 160 = 0.1875. For x = 5 this gives -15, clamped to 0, and for x = 199 it gives 179 / 160,
// clamped to 1.
INSTANTIATE_TEST_SUITE_P(Rows, SliderPress,
                         ::testing::Values(PressRow{50, 0.1875f}, PressRow{5, 0}, PressRow{150, 0.8125f},
                                           PressRow{199, 1}));

TEST_F(SliderTest, SetValueClampsAndNotifiesOnlyWhenAsked) {
    slider->SetValue(1.5f, false);
    EXPECT_EQ(slider->GetValue(), 1);
    EXPECT_TRUE(win->events.empty());
    slider->SetValue(-0.2f, true);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(win->events, std::vector<std::string>{"vol:value_changed"});
}

TEST_F(SliderTest, ZeroTravelSetsZero) {
    slider->SetSize(40, 0);  // insets 20 + thumb 20
    // With 40 - 20 - 20 = 0 left to travel, both a set value and a press must end at 0 instead of
    // dividing by zero.
    slider->SetValue(1, false);
    Down(30, 15);
    EXPECT_EQ(slider->GetValue(), 0);
}

TEST_F(SliderTest, ThumbPressWaitsForMoveAndReleaseOutsideEndsTheDrag) {
    slider->SetValue(0.5f, false);  // thumb 90..110
    // Taking hold of the thumb changes no value, although the point is 5 left of its centre at
    // 100.
    Down(95, 5);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_TRUE(win->events.empty());
    // The drag goes on at y = 100, below the slider, and centres the thumb on the pointer: (50 -
    // 20) / 160. Keeping the grip offset would give 35 / 160 instead.
    Move(50, 100);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.1875f);
    // The release applies its own point before the drag ends, which clamps to 1 and makes the
    // second event; the later Move must then do nothing.
    Up(700, 400);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FLOAT_EQ(slider->GetValue(), 1);
    EXPECT_EQ(win->events.size(), 2u);
    Move(20, 15);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1);
}

TEST_F(SliderTest, PressOutsideTheTrackBandIsNotTaken) {
    // The value is 0, so the thumb covers 10 to 30 and x = 150 misses it, while y = 2 lies above
    // the track's band of 10 to 20.
    EXPECT_FALSE(slider->OnMouseDown(CPoint(150, 2), 0, 0, false));
    EXPECT_TRUE(win->events.empty());
}

}  // namespace
