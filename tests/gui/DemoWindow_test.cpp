// The demo window from the demo's layout files, clicked through the GUI
// manager's message path: its event log must be the expected one.
#include <gtest/gtest.h>

#include <filesystem>

#include "GuiTestSupport.h"
#include "core/TextConvert.h"
#include "gui/ButtonWidget.h"
#include "gui/CheckboxWidget.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "platform/Window.h"

using namespace guitest;
using namespace kw::platform;

namespace {

// Runs the demo window and its modal dialog without drawing anything: messages enter the GUI
// manager, and the event callbacks append lines to one log. DemoDocs reads the layouts from the
// source tree, and DemoWindow goes back to them when the play button is pressed, to build a
// DemoDialog that writes into the window's own log. The documents must therefore outlive the
// window, and the window must outlive the dialog. The fixture declares docs first, so they are
// destroyed last.
class DemoDocs {
public:
    DemoDocs() {
        const std::filesystem::path dir = std::filesystem::path(KW_SOURCE_DIR) / "data/pack/properties";
        // LoadXml takes a wide path, hence the conversion. ok becomes true only when both files
        // load; a failure of the first means the second is not tried.
        ok = doc.LoadXml(kw::core::Utf8ToWide((dir / "gui.xml").string()).c_str()) &&
             doc.LoadXml(kw::core::Utf8ToWide((dir / "guitemplates.xml").string()).c_str());
    }
    // The group is dereferenced unchecked, so callers must have seen ok as true; SetUp asserts it
    // before using either accessor.
    const kw::core::CSettingsGroup& Gui() const { return *doc.GetChild(CFixedString("GUI")); }
    const kw::core::CSettingsGroup& Templates() const { return *doc.GetChild(CFixedString("GUITemplates")); }
    kw::core::CSettings doc;
    bool ok = false;
};

// Shares the opener's log by reference, so the events of both windows stay in one sequence. The
// "dialog " prefix tells them apart.
class DemoDialog : public kw::gui::CWindow {
public:
    explicit DemoDialog(std::vector<std::string>& log) : m_Log(log) {}
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override {
        m_Log.push_back(std::string("dialog ") + sender->GetName().c_str() + " " + name);
        // The dialog is still running its own callback here, so it only marks itself as removed.
        // The owner's handle is empty by the time Click has returned.
        if (std::string(name) == "pressed") AddFlags(kw::gui::kWidgetRemoved);
    }

private:
    std::vector<std::string>& m_Log;
};

class DemoWindow : public kw::gui::CWindow {
public:
    explicit DemoWindow(const DemoDocs& docs) : m_Docs(docs) {}
    void OnEvent(const char* name, kw::gui::CBaseWidget* sender) override {
        log.push_back(std::string(sender->GetName().c_str()) + " " + name);
        // The press is logged before the dialog opens, so "play_button pressed" always precedes
        // the dialog's lines.
        if (sender->GetName() == "play_button" && std::string(name) == "pressed") {
            boost::intrusive_ptr<DemoDialog> dialog(new DemoDialog(log));
            dialog->LoadFrom(m_Docs.Gui(), m_Docs.Templates(), "demo_dialog");
            // The local pointer ends with this block; the dialog lives on through the handle that
            // the window keeps, which the test reads back.
            ShowChildWindow(dialog);
        }
    }
    std::vector<std::string> log;

private:
    const DemoDocs& m_Docs;
};

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(docs.ok);
        ClearWindowMessages();
        // The widget kinds have to be registered before LoadFrom creates widgets from the layout.
        kw::gui::RegisterStandardWidgets();
        window = new DemoWindow(docs);
        ASSERT_TRUE(window->LoadFrom(docs.Gui(), docs.Templates(), "demo_window"));
        gui.SetViewport(kw::core::CRectF(0.0f, 0.0f, 1024.0f, 768.0f), kw::core::CVector2(1.0f, 1.0f));
        gui.SetActiveWindow(window);
        gui.Update();
    }
    // The centre of a widget in client pixels.
    CPoint Centre(kw::gui::CBaseWidget& root, const char* id) {
        kw::gui::WidgetHandle w = root.FindChild(CFixedString(id), true);
        EXPECT_TRUE(w) << id;
        // A missing widget is recorded as a failure and gives the point (0, 0), so the test
        // continues instead of dereferencing null.
        if (!w) return {};
        const kw::core::CVector2 a = w->GetAbsolutePosition(true);
        return CPoint(static_cast<int>(a.X + w->GetSize().X / 2), static_cast<int>(a.Y + w->GetSize().Y / 2));
    }
    // Moving first produces the hover events that the log expects before each press. The final
    // update lets a window marked as removed go before the next click.
    void Click(const CPoint& p) {
        gui.HandleMessage(nullptr, WM_MOUSEMOVE, 0, MakeLParam(p.X, p.Y));
        gui.HandleMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
        gui.HandleMessage(nullptr, WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y));
        gui.Update();
    }
    DemoDocs docs;
    kw::gui::CGuiManager gui;
    boost::intrusive_ptr<DemoWindow> window;
};

TEST_F(DemoWindowTest, LoadsItsWidgetsLaidOutInsideTheFrame) {
    EXPECT_FLOAT_EQ(window->GetPosition().X, 192);
    EXPECT_GE(window->GetSize().X, 640);
    for (const char* id : {"title", "intro", "play_button", "options_button", "locked_button", "music_check",
                           "hints_check", "timer_check", "help_button", "quit_button"})
        EXPECT_TRUE(window->FindChild(CFixedString(id), true)) << id;
    auto play = window->FindChild(CFixedString("play_button"), false);
    ASSERT_TRUE(play);
    EXPECT_FLOAT_EQ(play->GetSize().X, 200);
    // The left margin is half of what the 200-wide button leaves free: in a window 640 wide that
    // is (640 - 200) / 2 = 220.
    EXPECT_FLOAT_EQ(play->GetPosition().X, (window->GetSize().X - 200) / 2) << "centred by the vertical box";
    auto locked = boost::static_pointer_cast<kw::gui::CButtonWidget>(window->FindChild(CFixedString("locked_button"), false));
    EXPECT_EQ(locked->GetState(), kw::gui::CButtonWidget::kDisabled);
    auto music = boost::static_pointer_cast<kw::gui::CCheckboxWidget>(window->FindChild(CFixedString("music_check"), true));
    EXPECT_TRUE(music->IsChecked());
}

TEST_F(DemoWindowTest, ClickingThroughTheWindowGivesTheExpectedEventLog) {
    Click(Centre(*window, "options_button"));
    // The locked button is disabled, so it adds no line of its own; all this click brings is the
    // options button's "lost_over".
    Click(Centre(*window, "locked_button"));
    Click(Centre(*window, "music_check"));
    Click(Centre(*window, "play_button"));
    // Fatal on failure, since the next line dereferences the handle.
    ASSERT_TRUE(window->GetChildWindowHandle()) << "the dialog opened";
    kw::gui::CBaseWindow& dialog = *window->GetChildWindowHandle();
    EXPECT_FALSE(static_cast<kw::gui::CWindow&>(dialog).IsMoveable());
    Click(Centre(*window, "options_button"));  // swallowed by the modal dialog
    // dialog is a plain reference that keeps nothing alive, so it must not be used after this
    // click closes the window.
    Click(Centre(dialog, "cancel_button"));
    EXPECT_FALSE(window->GetChildWindowHandle()) << "the dialog closed itself";
    EXPECT_EQ(window->log, (std::vector<std::string>{
                               "options_button overed", "options_button pressed", "options_button lost_over",
                               "music_check overed", "music_check check_changed",
                               // phase 0 reaches the button under the pointer, then the broadcast the check box
                               "play_button overed", "music_check lost_over", "play_button pressed",
                               "dialog cancel_button overed", "dialog cancel_button pressed",
                           }));
    auto music = boost::static_pointer_cast<kw::gui::CCheckboxWidget>(window->FindChild(CFixedString("music_check"), true));
    // The layout starts this box checked, so the single click above must leave it unchecked.
    EXPECT_FALSE(music->IsChecked());
}

}  // namespace
