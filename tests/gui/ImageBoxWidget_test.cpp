// Image box: presses, moves and wheel steps are swallowed ("on_mouse_down"
// to the parent, nothing to children or widgets behind); frame and stretch
// keys; hosted content is centred.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/ImageBoxWidget.h"

using namespace guitest;
using kw::gui::CImageBoxWidget;

namespace {

// The point (20, 20) lies inside all three widgets, so either probe would log something if the box
// let the input through. The box is on layer 1, above the probe behind it.
TEST(ImageBoxWidget, SwallowsThePointerAndTellsTheParentOfPresses) {
    auto win = MakeWindow("win", 800, 600);
    auto behind = MakeProbe("behind", 0, 0, 200, 200, 0);
    boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(CFixedString(), CFixedString("box"), 1, 0));
    box->SetSize(100, 100);
    auto inner = MakeProbe("inner", 10, 10, 50, 50);
    box->AddChild(inner);
    win->AddChild(behind);
    win->AddChild(box);
    Log().clear();
    win->OnMouseDown(CPoint(20, 20), 0, 0, false);
    win->OnMouseMove(CPoint(20, 20), 0, false);
    EXPECT_TRUE(win->OnMouseWheel(CPoint(20, 20), 1, 0, false));
    // After a press, a move and a wheel step, only the press has reached the window as an event.
    EXPECT_EQ(win->events, std::vector<std::string>{"box:on_mouse_down"});
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(Log().empty()) << Log().front();
    EXPECT_TRUE(box->OnMouseDown(CPoint(20, 20), 2, 0, true)) << "either phase";
}

TEST(ImageBoxWidget, StretchTakesOnlyTheFiveNamesAndContentIsCentred) {
    CImageBoxWidget box(CFixedString(), CFixedString(), 0, 0);
    EXPECT_EQ(box.GetStretch(), CImageBoxWidget::kFit);
    // A value outside the known ones is ignored and the previous setting stays.
    box.SetStretch(7);
    EXPECT_EQ(box.GetStretch(), CImageBoxWidget::kFit);
    box.SetStretch(CImageBoxWidget::kFill);
    EXPECT_EQ(box.GetStretch(), CImageBoxWidget::kFill);
    box.SetSize(100, 60);
    EXPECT_EQ(box.GetFrame().GetRect().Width, 100);
    auto content = MakeProbe("content", 0, 0, 40, 20);
    box.SetContent(content.get());
    // Half of the space left over: (100 - 40) / 2 = 30 and (60 - 20) / 2 = 20.
    EXPECT_EQ(content->GetPosition(), kw::core::CVector2(30, 20));
}

}  // namespace
