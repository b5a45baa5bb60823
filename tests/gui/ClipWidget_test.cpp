// Clip widget: attaching to a parent restarts the clip every time; an
// unknown clip name leaves it empty and sized 0.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/ClipWidget.h"

using namespace guitest;
using kw::gui::CClipWidget;

namespace {

TEST(ClipWidget, EveryAttachRestartsTheClip) {
    auto win = MakeWindow("win", 800, 600);
    boost::intrusive_ptr<CClipWidget> clip(new CClipWidget(CFixedString("c"), 0, 0));
    win->AddChild(clip);
    EXPECT_EQ(clip->GetRestartCount(), 1);
    win->RemoveChild(clip);
    win->UpdateTree();
    win->AddChild(clip);
    EXPECT_EQ(clip->GetRestartCount(), 2);
}

TEST(ClipWidget, UnknownClipLeavesAnEmptyWidget) {
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<clip_widget clip=\"no_such_clip\"/>"));
    CClipWidget clip(CFixedString(), 0, 0);
    clip.LoadFromSettings(*doc.GetChild(CFixedString("clip_widget")), *kw::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(clip.GetClip().GetLayerCount(), 0);
    EXPECT_EQ(clip.GetSize(), kw::core::CVector2());
}

}  // namespace
