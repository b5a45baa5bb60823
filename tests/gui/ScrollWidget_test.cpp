// Scroll bar: values, range and page rules, thumb size, page and arrow
// steps, drag with grab offset, wheel, thickness kept, and a range read as
// NaN or a track squeezed below its arrows (no division by zero).
#include <gtest/gtest.h>

#include <cmath>

#include "GuiTestSupport.h"
#include "graphics/DrawableImage.h"
#include "gui/ButtonWidget.h"
#include "gui/ImageWidget.h"
#include "gui/ScrollWidget.h"

using namespace guitest;
using kw::graphics::CDrawableImage;
using kw::graphics::CImageInstance;
using kw::graphics::UVRect;
using kw::gui::CScrollWidget;

namespace {

// The returned document owns the parsed groups, so the caller must keep it for as long as it uses
// pointers got from GetChild.
std::unique_ptr<kw::core::CSettings> Parse(const std::string& xml) {
    auto doc = std::make_unique<kw::core::CSettings>();
    EXPECT_TRUE(doc->ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    return doc;
}

// Vertical: arrows 20 x 20, thumb 20 x 10, track 20 x 100 (strips of four frames).
class ScrollTest : public ::testing::Test {
protected:
    // Events sent while the bar is being set up are dropped, so the tests count only their own.
    void SetUp() override {
        win = MakeWindow("win", 800, 600);
        scroll = new CScrollWidget(CImageInstance(&track), CImageInstance(&thumb), CImageInstance(&arrow),
                                   CImageInstance(&arrow), true, CFixedString("bar"), 0, 0);
        win->AddChild(scroll);
        win->events.clear();
    }
    // Down, Up and Move send both phases, false and then true, through the window, so that the
    // input takes the same path to the bar's children as in use.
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
    float ThumbLength() const { return scroll->GetThumb()->GetSize().Y; }
    float ThumbTop() const { return scroll->GetThumb()->GetPosition().Y; }
    // Declared before the window and the bar, so that the images are destroyed after the widgets
    // that point to them.
    CDrawableImage arrow{nullptr, 80, 20, {UVRect{0, 0, 1, 1}}};
    CDrawableImage thumb{nullptr, 80, 10, {UVRect{0, 0, 1, 1}}};
    CDrawableImage track{nullptr, 20, 100, {UVRect{0, 0, 1, 1}}};
    boost::intrusive_ptr<EventWindow> win;
    boost::intrusive_ptr<CScrollWidget> scroll;
};

// The natural length is arrow, track, arrow: 20 + 100 + 20 = 140. The track therefore starts at 20
// and the second arrow at 120.
TEST_F(ScrollTest, ChildrenArePlacedAlongTheAxisBetweenTheArrows) {
    EXPECT_EQ(scroll->GetSize(), kw::core::CVector2(20, 140));
    EXPECT_EQ(scroll->GetTrack()->GetPosition(), kw::core::CVector2(0, 20));
    EXPECT_EQ(scroll->GetTrack()->GetSize(), kw::core::CVector2(20, 100));
    EXPECT_EQ(scroll->GetSecondArrow()->GetPosition(), kw::core::CVector2(0, 120));
    EXPECT_EQ(scroll->GetPreferredSize(), kw::core::CVector2(20, 140));
}

// The highest value is 10 - 4 = 6, so 8 is cut to 6 and -1 to 0. Setting 0 again changes nothing
// but still sends, which makes three events; changing the maximum or the page sends none.
TEST_F(ScrollTest, ValueIsClampedToMaxMinusPageAndEverySetSends) {
    scroll->SetMaxValue(10);
    scroll->SetPageSize(4);
    EXPECT_TRUE(win->events.empty());
    scroll->SetValue(8);
    EXPECT_EQ(scroll->GetValue(), 6);
    scroll->SetValue(-1);
    EXPECT_EQ(scroll->GetValue(), 0);
    scroll->SetValue(0);
    EXPECT_EQ(win->events, (std::vector<std::string>{"bar:value_changed", "bar:value_changed", "bar:value_changed"}));
}

struct RangeRow {
    float max, page;
    float storedMax, storedPage;
};
// ScrollTest is already a test fixture, so the parameter comes in through WithParamInterface and
// not through TestWithParam, which would add a second Test base.
class ScrollRange : public ScrollTest, public ::testing::WithParamInterface<RangeRow> {};
TEST_P(ScrollRange, MaxAtLeastOneAndPageWithinOneToMax) {
    // The maximum goes first because the page is limited by it: a page of 20 with a maximum of 10
    // becomes 10. NaN and values below 1 become 1 for both.
    scroll->SetMaxValue(GetParam().max);
    scroll->SetPageSize(GetParam().page);
    EXPECT_EQ(scroll->GetMaxValue(), GetParam().storedMax);
    EXPECT_EQ(scroll->GetPageSize(), GetParam().storedPage);
    EXPECT_TRUE(std::isfinite(ThumbLength()));
    EXPECT_LE(ThumbLength(), 100);
}
INSTANTIATE_TEST_SUITE_P(Rows, ScrollRange,
                         ::testing::Values(RangeRow{0.5f, 1, 1, 1}, RangeRow{10, 0, 10, 1}, RangeRow{10, 20, 10, 10},
                                           RangeRow{0, 0, 1, 1}, RangeRow{-5, -5, 1, 1},
                                           RangeRow{NAN, NAN, 1, 1}));

// The value keeps its place relative to the maximum: 5 of 10 becomes 10 of 20.
TEST_F(ScrollTest, RaisingTheMaxKeepsTheValuesProportionWithoutAnEvent) {
    scroll->SetMaxValue(10);
    scroll->SetValue(5);
    win->events.clear();
    scroll->SetMaxValue(20);
    EXPECT_EQ(scroll->GetValue(), 10);
    EXPECT_TRUE(win->events.empty());
}

// A page of 3 out of 10 on a track of 100 gives a thumb of 30 and leaves 70 to travel. Value 7 is
// the last one (10 - 3), so the thumb sits at the end: 20 for the arrow plus 70.
TEST_F(ScrollTest, ThumbLengthIsPageShareOfTrackRoundedUpAndPlacedByValue) {
    scroll->SetMaxValue(10);
    scroll->SetPageSize(3);
    EXPECT_EQ(ThumbLength(), 30);
    scroll->SetValue(7);
    EXPECT_EQ(ThumbTop(), 20 + 70);
}

// The thumb is 20 long and moves 80 pixels over 8 values, so value 4 puts it at 20 + 40 = 60. A
// press at 90 adds one page of 2, and one at 30, before the thumb, takes it off again.
TEST_F(ScrollTest, TrackPressStepsOnePageTowardThePoint) {
    scroll->SetMaxValue(10);
    scroll->SetPageSize(2);
    scroll->SetValue(4);  // thumb 60..80
    Down(10, 90);         // after the leading edge: adds
    Up(10, 90);
    EXPECT_EQ(scroll->GetValue(), 6);
    Down(10, 30);
    Up(10, 30);
    EXPECT_EQ(scroll->GetValue(), 4);
}

// The second arrow covers y from 120 to 140. Its press alone leaves the value at 0 and the release
// adds the step of 3; the first arrow then takes it back.
TEST_F(ScrollTest, ArrowStepsOnceOnTheReleaseNotThePress) {
    scroll->SetMaxValue(10);
    scroll->SetButtonStep(3);
    Down(10, 130);
    EXPECT_EQ(scroll->GetValue(), 0);
    Up(10, 130);
    EXPECT_EQ(scroll->GetValue(), 3);
    Down(10, 5);
    Up(10, 5);
    EXPECT_EQ(scroll->GetValue(), 0);
}

TEST_F(ScrollTest, DragKeepsTheGrabOffsetAndEndsOnAReleaseOutside) {
    scroll->SetMaxValue(10);
    scroll->SetPageSize(2);  // thumb 20 long at 20
    Down(10, 25);
    // The press is at 25 and the thumb starts at 20. The offset of 5 is taken off during the drag,
    // so the thumb does not jump to put its edge under the pointer.
    EXPECT_EQ(scroll->GetGrabOffset(), 5);
    Move(10, 65);  // (65 - 5 - 20) * 8 / 80
    EXPECT_FLOAT_EQ(scroll->GetValue(), 4);
    // Far outside the bar the drag goes on, and the value stops at the end of its range, 10 - 2 =
    // 8.
    Move(500, 500);
    EXPECT_FLOAT_EQ(scroll->GetValue(), 8);
    Up(500, 500);
    EXPECT_NE(scroll->GetThumb()->GetState(), kw::gui::CButtonWidget::kPressed);
    // The release outside has ended the drag, so a move back over the bar must leave the value
    // alone.
    Move(10, 30);
    EXPECT_FLOAT_EQ(scroll->GetValue(), 8);
}

// When the page equals the maximum, the value range and the thumb's travel are both zero. A drag
// has nothing to divide by, and the value must stay at 0.
TEST_F(ScrollTest, NoTravelStopsDragging) {
    scroll->SetMaxValue(3);
    scroll->SetPageSize(3);  // thumb fills the track
    Down(10, 50);
    Move(10, 90);
    EXPECT_EQ(scroll->GetValue(), 0);
}

// The step is multiplied by the factor and subtracted: 10 - 1 * 2 = 8, then 8 + 3 * 2 = 14.
TEST_F(ScrollTest, WheelAwayFromTheUserLowersTheValue) {
    scroll->SetMaxValue(20);
    scroll->SetValue(10);
    scroll->SetWheelFactor(2);
    EXPECT_TRUE(win->OnMouseWheel(CPoint(10, 70), 1, 0, false));
    EXPECT_EQ(scroll->GetValue(), 8);
    win->OnMouseWheel(CPoint(10, 70), -3, 0, false);
    EXPECT_EQ(scroll->GetValue(), 14);
}

// Only the length follows the new size; the width of 50 is ignored. The track gets what the arrows
// leave: 200 - 40 = 160.
TEST_F(ScrollTest, VerticalBarKeepsItsWidthOnceSized) {
    scroll->SetSize(50, 200);
    EXPECT_EQ(scroll->GetSize(), kw::core::CVector2(20, 200));
    EXPECT_EQ(scroll->GetTrack()->GetSize().Y, 160);
}

// The track would come out at 30 - 40 = -10. The thumb's length must not go negative, and setting
// a value or dragging must still give finite numbers.
TEST_F(ScrollTest, TrackSqueezedBelowItsArrowsGivesAnEmptyThumb) {
    scroll->SetMaxValue(10);
    scroll->SetPageSize(5);
    scroll->SetSize(20, 30);  // arrows need 40
    EXPECT_GE(ThumbLength(), 0);
    scroll->SetValue(3);
    EXPECT_TRUE(std::isfinite(ThumbTop()));
    Down(10, 15);
    Move(10, 25);
    EXPECT_TRUE(std::isfinite(scroll->GetValue()));
}

// NaN in all three numbers must end as maximum 1, page 1 and value 0. Wheel factor and button step
// are not in the XML and come out as 1.
TEST(ScrollLoad, NumbersOutsideTheRangeAndNaNAreKeptInRange) {
    auto doc = Parse(
        "<gui><templates><scroll_template id=\"s\" vertical=\"false\"/></templates>"
        "<scroll_widget scroll_template=\"s\" max_value=\"nan\" page_size=\"nan\" value=\"nan\"/></gui>");
    const auto* root = doc->GetChild(CFixedString("gui"));
    const auto* templates = root->GetChild(CFixedString("templates"));
    const auto* node = root->GetChild(CFixedString("scroll_widget"));
    // Built as vertical, so IsVertical being false after loading shows that the template named in
    // the element was applied.
    boost::intrusive_ptr<CScrollWidget> s(new CScrollWidget(CImageInstance(), CImageInstance(), CImageInstance(),
                                                            CImageInstance(), true, CFixedString(), 0, 0));
    s->LoadFromSettings(*node, *templates);
    EXPECT_FALSE(s->IsVertical());
    EXPECT_EQ(s->GetMaxValue(), 1);
    EXPECT_EQ(s->GetPageSize(), 1);
    EXPECT_EQ(s->GetValue(), 0);
    EXPECT_EQ(s->GetWheelFactor(), 1);
    EXPECT_EQ(s->GetButtonStep(), 1);
}

}  // namespace
