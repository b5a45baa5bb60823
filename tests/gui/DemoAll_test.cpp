// The "demo_all" window from the game's pack (layout files, pictures, fonts):
// every widget kind loads, a few frames update, the interactive ones are
// driven through the GUI manager's message path and the window's event log
// is compared; then the window is drawn on llvmpipe into a PNG in the build
// folder and the caret, the selected list line and the progress fill are
// checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "GuiTestSupport.h"
#include "core/GamePack.h"
#include "core/Settings.h"
#include "core/StringTable.h"
#include "core/TimeManager.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "gui/ButtonWidget.h"
#include "gui/ComboBoxWidget.h"
#include "gui/EditWidget.h"
#include "gui/GuiManager.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/ListWidget.h"
#include "gui/ProgressBarWidget.h"
#include "gui/ScrollWidget.h"
#include "gui/SliderWidget.h"
#include "gui/TabWidget.h"
#include "gui/TableWidget.h"
#include "gui/WidgetFactory.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Window.h"

using namespace kw::graphics;
using namespace kw::platform;
using kw::core::CFixedString;
using kw::core::CPoint;
namespace fs = std::filesystem;

namespace {

// Loads the game pack once per process and gives each test a fresh window run by its own GUI
// manager. LoadPackOnce fills these globals, and SetUp skips the test while g_PackReady is false.
// Game time moves only when Frames advances the stepped clock. Find and At supply widgets and
// client pixels to aim at, and Send, Move, Click and Drag turn those points into window messages.
// One test compares the resulting event log, the other reads pixels of a drawn frame.
bool g_PackReady = false;
kw::platform::CSteppedClock* g_Clock = nullptr;
kw::core::CSettings* g_Docs = nullptr;

void LoadPackOnce() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a failed load is not repeated; later tests find g_PackReady still
    // false and skip.
    done = true;
    if (!kw::graphics::test::OpenDemoPack(g_Clock)) return;
    g_Docs = new kw::core::CSettings();
    // Both layout files go into the same document, which is why SetUp can take the GUI and
    // GUITemplates groups from it. Looking up one picture and one font makes a pack without the
    // GUI resources count as not ready.
    g_PackReady = g_Docs->LoadXml("properties/gui.xml") && g_Docs->LoadXml("properties/guitemplates.xml") &&
                  CTextureManager::Instance().GetImage("gui_slider_thumb") &&
                  kw::core::CFontManager::Instance().FindFont("font_14");
}

// Returns null when the name is missing or the widget is of another type. The expectation only
// records the failure and carries on, so callers must assert the result before using it.
template <class T>
boost::intrusive_ptr<T> Find(kw::gui::CWindow& w, const char* name) {
    auto found = boost::dynamic_pointer_cast<T>(w.FindChild(CFixedString(name), true));
    EXPECT_TRUE(found) << name;
    return found;
}

// Offsets count from the widget's top left corner. The sum is cut to whole pixels, so 100.5 + 10
// gives 110.
CPoint At(const kw::gui::CBaseWidget& w, float dx, float dy) {
    const kw::core::CVector2 p = w.GetAbsolutePosition(true);
    return CPoint(static_cast<int>(p.X + dx), static_cast<int>(p.Y + dy));
}

class DemoAll : public ::testing::Test {
protected:
    void SetUp() override {
        LoadPackOnce();
        if (!g_PackReady) GTEST_SKIP() << "game.pack with the GUI pictures not built (build the demo_data target)";
        kw::gui::RegisterStandardWidgets();
        window = new guitest::EventWindow();
        ASSERT_TRUE(window->LoadFrom(*g_Docs->GetChild(CFixedString("GUI")),
                                     *g_Docs->GetChild(CFixedString("GUITemplates")), "demo_all"));
        // With a 1024 by 768 viewport and a scale of 1, the pixels sent in messages match the
        // widget positions that At reads.
        gui.SetViewport(kw::core::CRectF{0, 0, 1024, 768}, kw::core::CVector2(1, 1));
        gui.SetActiveWindow(window);
        Frames(3);
    }
    // googletest calls this after a skip in SetUp too, so it must not rely on the window having
    // been loaded.
    void TearDown() override { CTextureManager::Instance().ReleaseAllTextures(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The order matters: the clock moves by 20 ms, the time manager picks that up, and
            // only then do the widgets update. Updating them first would leave them one step
            // behind.
            g_Clock->Advance(20);
            kw::core::CTimeManager::Instance().Update();
            gui.Update();
        }
    }
    void Send(uint32_t message, WPARAM w, const CPoint& p) { gui.HandleMessage(nullptr, message, w, MakeLParam(p.X, p.Y)); }
    void Move(const CPoint& p) { Send(WM_MOUSEMOVE, 0, p); }
    // The move comes first so that the widget is hovered before it is pressed, which is why
    // "overed" precedes "pressed" in the log. The closing frame lets the window settle before the
    // next action.
    void Click(const CPoint& p) {
        Move(p);
        Send(WM_LBUTTONDOWN, 1, p);
        Send(WM_LBUTTONUP, 0, p);
        Frames(1);
    }
    // Passes through the midpoint, so the dragged thumb sees two moves with the button held. The
    // number of value_changed events in the expected log depends on these steps.
    void Drag(const CPoint& from, const CPoint& to) {
        Move(from);
        Send(WM_LBUTTONDOWN, 1, from);
        Move(CPoint((from.X + to.X) / 2, (from.Y + to.Y) / 2));
        Move(to);
        Send(WM_LBUTTONUP, 0, to);
        Frames(1);
    }
    boost::intrusive_ptr<guitest::EventWindow> window;
    kw::gui::CGuiManager gui;
};

TEST_F(DemoAll, EveryKindLoadsAndTheInteractiveOnesAnswerTheMessagePath) {
    for (const char* name : {"corner_note", "all_check", "all_button", "photo_box", "badge_clip", "intro_flash"})
        EXPECT_TRUE(window->FindChild(CFixedString(name), true)) << name;
    auto edit = Find<kw::gui::CEditWidget>(*window, "name_edit");
    auto slider = Find<kw::gui::CSliderWidget>(*window, "music_slider");
    auto list = Find<kw::gui::CListWidget>(*window, "profile_list");
    auto scroll = Find<kw::gui::CScrollWidget>(*window, "page_scroll");
    auto combo = Find<kw::gui::CComboBoxWidget>(*window, "mode_combo");
    auto tabs = Find<kw::gui::CTabWidget>(*window, "all_tabs");
    auto table = Find<kw::gui::CTableWidget>(*window, "score_table");
    auto bar = Find<kw::gui::CProgressBarWidget>(*window, "load_bar");
    ASSERT_TRUE(edit && slider && list && scroll && combo && tabs && table && bar);
    EXPECT_EQ(list->GetLineCount(), 6);
    EXPECT_FALSE(list->GetScroll()->IsHidden()) << "six lines, four shown";
    EXPECT_EQ(combo->GetLabel()->GetText(), u"Normal");
    EXPECT_EQ(table->GetRowCount(), 6);
    EXPECT_FALSE(table->GetScroll()->IsHidden());
    EXPECT_EQ(tabs->GetTabCount(), 2);
    // Tab buttons of the 120-wide strip frame, 16 in and overlapping by -4 (a gap of 4).
    EXPECT_EQ(tabs->GetTabButton(0)->GetPosition().X, 16);
    EXPECT_EQ(tabs->GetTabButton(1)->GetPosition().X, 16 + 120 + 4);
    EXPECT_EQ(tabs->GetPanel(0)->GetPosition().Y, tabs->GetTabButton(0)->GetSize().Y);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    // Loading and the first frames may have logged events; the comparison at the end starts from
    // here.
    window->events.clear();

    // Clicking 10 pixels inside the right edge puts the caret after the text, so the typed 's'
    // ends up last. The '.' is refused: it is not in the text, and the log holds a single
    // text_changed for the two characters.
    Click(At(*edit, edit->GetSize().X - 10, edit->GetSize().Y / 2));
    gui.HandleMessage(nullptr, WM_CHAR, 's', 0);
    gui.HandleMessage(nullptr, WM_CHAR, '.', 0);
    EXPECT_EQ(edit->GetText(), u"Players");

    const kw::gui::CWidget& thumb = *slider->GetThumb();
    const CPoint grip = At(thumb, thumb.GetSize().X / 2, thumb.GetSize().Y / 2);
    // The pointer also goes 40 pixels down, so the thumb must keep following after the pointer has
    // left it. Moving left has to bring the value below its starting 0.5.
    Drag(grip, CPoint(grip.X - 50, grip.Y + 40));
    EXPECT_LT(slider->GetValue(), 0.5f);

    const kw::gui::CWidget& sthumb = *scroll->GetThumb();
    // Grips the thumb 4 pixels below its top edge; dragging 30 pixels down must lift the value
    // above zero.
    const CPoint sgrip = At(sthumb, sthumb.GetSize().X / 2, 4);
    Drag(sgrip, CPoint(sgrip.X, sgrip.Y + 30));
    EXPECT_GT(scroll->GetValue(), 0);

    // The line's position is relative to the list, so adding half a line height to it aims at the
    // middle of the third line.
    Click(At(*list, 30, list->GetLine(2)->GetPosition().Y + list->GetLineHeight() / 2));
    EXPECT_EQ(list->GetSelectedLine(), 2);

    Click(At(*combo->GetLabel(), 20, combo->GetLabel()->GetSize().Y / 2));
    // Fatal on failure, because the next click aims at a line of the open list.
    ASSERT_TRUE(combo->IsListOpen());
    kw::gui::CListWidget& drop = *combo->GetList();
    Click(At(drop, 30, drop.GetLine(2)->GetPosition().Y + drop.GetLineHeight() / 2));
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetLabel()->GetText(), u"Hard");

    Click(At(*tabs->GetTabButton(1), 30, 15));
    EXPECT_EQ(tabs->GetSelectedTab(), 1);

    // The click lands on a cell, yet the table must answer with the selection of the whole row 2.
    Click(At(*table->GetCellWidget(2, 0), 20, 10));
    EXPECT_EQ(table->GetSelectedRow(), 2);

    // The slider's drag passes over the check box; the scroll thumb is a
    // button of its own (unnamed), and a move over the scroll bar reaches it
    // in both phases.
    const std::vector<std::string> expected = {
        "name_edit:got_focus",
        "name_edit:text_changed",
        "music_slider:value_changed",
        "all_check:overed",
        "music_slider:value_changed",
        "music_slider:value_changed",
        ":overed",
        "all_check:lost_over",
        "page_scroll:value_changed",
        "page_scroll:value_changed",
        "page_scroll:value_changed",
        "page_scroll:value_changed",
        ":pressed",
        ":lost_over",
        "profile_list:line_selected",
        "mode_combo:list_showed",
        "demo_combo:line_selected",
        "mode_combo:line_selected",
        "demo_tabs:overed",
        "demo_tabs:pressed",
        "all_tabs:panel_selected",
        "score_table:row_selected",
    };
    // The log is compared whole and in order, so one extra hover fails the test. Changing a click
    // or drag point above can change which widgets the pointer crosses, and with that this list.
    EXPECT_EQ(window->events, expected);
}

TEST_F(DemoAll, SnapshotShowsTheCaretTheSelectedLineAndTheFill) {
    kw::graphics::test::GlRenderHarness gl;
    // Open returns an empty string on success and otherwise the reason, which becomes the skip
    // message where no GL frame can be made.
    const std::string why = gl.Open(1024, 768, 1024, 768, "demo_all");
    if (!why.empty()) GTEST_SKIP() << why;
    auto edit = Find<kw::gui::CEditWidget>(*window, "name_edit");
    auto list = Find<kw::gui::CListWidget>(*window, "profile_list");
    auto bar = Find<kw::gui::CProgressBarWidget>(*window, "load_bar");
    ASSERT_TRUE(edit && list && bar);
    window->SetFocus(edit.get());
    list->SelectLine(1, false);
    bar->SetProgress(0.5f);
    Frames(2);

    CRenderer& renderer = *gl.Renderer();
    // Replaces the fixed viewport from SetUp with the renderer's own, so that widget positions and
    // drawn pixels agree.
    gui.SetViewport(renderer.GetViewportRect(), renderer.GetAspectK());
    kw::graphics::test::DrawnFrame drawn =
        kw::graphics::test::DrawFrame(renderer, 0xFF203040u, [&](CRenderer& r) { gui.Render(r); });
    const std::vector<uint32_t>& px = drawn.pixels;
    const int w = drawn.width, h = drawn.height;
    // The lookup below multiplies rows by 1024 with no bounds check, so the frame size has to be
    // certain first. Point (10, 2) reads index 2 * 1024 + 10 = 2058.
    ASSERT_EQ(w * h, 1024 * 768);
    ASSERT_TRUE(kw::graphics::test::WriteFramePng(px, w, h, "gui_render", "demo_all.png"));

    auto at = [&](const CPoint& q) { return px[static_cast<size_t>(q.Y) * 1024 + static_cast<size_t>(q.X)]; };
    // Pixels are read as 0xAARRGGBB: the clear colour 0xFF203040 splits into red 32, green 48 and
    // blue 64.
    auto r = [](uint32_t c) { return int((c >> 16) & 0xFF); };
    auto g = [](uint32_t c) { return int((c >> 8) & 0xFF); };
    auto b = [](uint32_t c) { return int(c & 0xFF); };

    const kw::gui::CWidget& caret = *edit->GetCaretImage();
    // A hidden caret would leave only the edit's background at this spot, so this is settled
    // before the colour is judged.
    ASSERT_FALSE(caret.IsHidden());
    const uint32_t c = at(At(caret, 1, caret.GetSize().Y / 2));
    EXPECT_GT(r(c), 200) << std::hex << c << " the caret is pale gold";
    EXPECT_GT(g(c), 180) << std::hex << c;

    const kw::gui::CLabelWidget& line = *list->GetLine(1);
    const uint32_t band = at(At(*list, 12, line.GetPosition().Y + line.GetSize().Y / 2));
    EXPECT_GT(r(band), 200) << std::hex << band << " the selection band";
    EXPECT_GT(g(band), 160) << std::hex << band;
    EXPECT_LT(b(band), 160) << std::hex << band;

    // At progress 0.5 the boundary is mid-bar, so a quarter of the width lies well inside the fill
    // and three quarters well past it.
    const uint32_t fill = at(At(*bar, bar->GetSize().X / 4, bar->GetSize().Y / 2));
    const uint32_t empty = at(At(*bar, bar->GetSize().X * 3 / 4, bar->GetSize().Y / 2));
    EXPECT_GT(g(fill), r(fill) + 30) << std::hex << fill << " the fill is green";
    EXPECT_LT(g(empty), 80) << std::hex << empty << " past the fill the frame's dark groove shows";
    gl.Close();
}

}  // namespace
