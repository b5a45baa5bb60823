// The generic dialog on the demo layouts: the buttons each kind keeps and
// where it places them, centring over its parent, texts from the string
// table, and presses (by real mouse input) calling at most one callback
// before the dialog closes.

#include <gtest/gtest.h>

#include "../graphics/DemoPackSupport.h"
#include "core/Settings.h"
#include "game/menus/GenericDialog.h"
#include "game/menus/GuiLayouts.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

#include <string>
#include <vector>

namespace {

using game::CGenericDialog;
using kw::core::CVector2;

kw::platform::CSteppedClock* g_Clock = nullptr;
// Made once by PackReady and never deleted, because each fixture lends this same document to
// game::SetLayoutDocument.
kw::core::CSettings* g_Docs = nullptr;

// The static is initialised on the first call only, so the pack is opened, the widgets registered
// and the XML loaded once per process. A failure is remembered too: later tests skip without
// trying again.
bool PackReady() {
    static const bool ready = [] {
        if (!kw::graphics::test::OpenDemoPack(g_Clock)) return false;
        kw::gui::RegisterStandardWidgets();
        g_Docs = new kw::core::CSettings();
        return g_Docs->LoadXml("properties/guitemplates.xml") && g_Docs->LoadXml("properties/gui.xml");
    }();
    return ready;
}

// One callback as it was received. The dialog pointer is not owned and may outlive its dialog, so
// it is only good for comparing addresses.
struct Call {
    std::string which;
    CGenericDialog* dialog;
    int32_t user;
};
// Global because the callbacks are plain functions with no object to write to. It must be emptied
// before each case, or calls from an earlier one would be counted.
std::vector<Call> g_Calls;
void OnAccept(CGenericDialog* d, int32_t user) { g_Calls.push_back({"accept", d, user}); }
void OnReject(CGenericDialog* d, int32_t user) { g_Calls.push_back({"reject", d, user}); }

class GenericDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so the parent stays null. TearDown still runs after
        // a skip and copes with that.
        if (!PackReady()) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
        game::SetLayoutDocument(g_Docs);
        g_Calls.clear();
        parent = new kw::gui::CWindow();
        parent->SetSize(600, 400);
        // Away from the origin on purpose: the centring check can then tell a position relative to
        // the parent from an absolute one.
        parent->SetPosition(100, 50);
    }
    void TearDown() override {
        parent.reset();
        game::SetLayoutDocument(nullptr);
    }
    // A null widget counts as not shown. Only the widget's own flag is read, so a visible button
    // in a hidden window still counts as shown.
    static bool Shown(kw::gui::CBaseWidget* w) { return w && !(w->GetFlags() & kw::gui::kWidgetHidden); }
    boost::intrusive_ptr<kw::gui::CWindow> parent;
};

// A dialog kind and which of its four buttons must be visible once it is shown.
struct KindCase {
    int32_t kind;
    bool ok, cancel, yes, no;
};

class GenericDialogKinds : public GenericDialogTest, public ::testing::WithParamInterface<KindCase> {};

// The template positions are read before ShowChildWindow, since the expected places are worked out
// from them and showing the dialog may move the buttons.
TEST_P(GenericDialogKinds, KindKeepsItsButtonsCentredOnTheYesRowWithTheTemplatesGap) {
    const KindCase c = GetParam();
    auto dialog = CGenericDialog::Create(c.kind);
    ASSERT_TRUE(dialog->GetOkButton() && dialog->GetCancelButton() && dialog->GetYesButton() && dialog->GetNoButton());
    // The template's places, before showing.
    const CVector2 yes = dialog->GetYesButton()->GetPosition(), no = dialog->GetNoButton()->GetPosition();
    const CVector2 ok = dialog->GetOkButton()->GetPosition(), cancel = dialog->GetCancelButton()->GetPosition();
    // Half the space between the right edge of Yes and the left edge of No. With Yes at 100, 80
    // wide, and No at 220, it is (220 - 180) / 2 = 20.
    const float gap = (no.X - (yes.X + dialog->GetYesButton()->GetSize().X)) / 2;
    ASSERT_GT(gap, 0.0f);
    parent->ShowChildWindow(dialog);

    EXPECT_EQ(Shown(dialog->GetOkButton()), c.ok);
    EXPECT_EQ(Shown(dialog->GetCancelButton()), c.cancel);
    EXPECT_EQ(Shown(dialog->GetYesButton()), c.yes);
    EXPECT_EQ(Shown(dialog->GetNoButton()), c.no);
    const float w = dialog->GetSize().X, half = w / 2;
    auto at = [](kw::gui::CBaseWidget* b) { return b->GetPosition(); };
    switch (c.kind) {
    case CGenericDialog::kOk:
        // A lone button is centred: 100 wide in a dialog of 400, it starts at 150. Its Y comes
        // from the Yes button, not from its own template place.
        EXPECT_EQ(at(dialog->GetOkButton()), CVector2((w - dialog->GetOkButton()->GetSize().X) / 2, yes.Y));
        break;
    case CGenericDialog::kOkCancel:
        // The pair stands one gap either side of the middle. In a dialog 400 wide with a gap of 20
        // and an OK button of 100, OK starts at 80 and Cancel at 220.
        EXPECT_EQ(at(dialog->GetOkButton()), CVector2(half - dialog->GetOkButton()->GetSize().X - gap, yes.Y));
        EXPECT_EQ(at(dialog->GetCancelButton()), CVector2(half + gap, yes.Y));
        break;
    // Both kinds that show Yes and No come here; the one with all four buttons also has to leave
    // OK and Cancel where the template put them.
    default:
        EXPECT_EQ(at(dialog->GetYesButton()), CVector2(half - dialog->GetYesButton()->GetSize().X - gap, yes.Y));
        EXPECT_EQ(at(dialog->GetNoButton()), CVector2(half + gap, yes.Y));
        if (c.kind != CGenericDialog::kYesNo) {
            EXPECT_EQ(at(dialog->GetOkButton()), ok) << "kept in its template place";
            EXPECT_EQ(at(dialog->GetCancelButton()), cancel);
        }
    }
    // Centred on the design area, relative to the parent.
    const CVector2 size = dialog->GetSize();
    // The parent's position is taken off because a child's position is relative to it. A 400 x 300
    // dialog goes to (312 - 100, 234 - 50) = (212, 184), which is (312, 234) on the screen.
    EXPECT_EQ(dialog->GetPosition(), CVector2((1024 - size.X) / 2 - 100, (768 - size.Y) / 2 - 50));
}

INSTANTIATE_TEST_SUITE_P(Kinds, GenericDialogKinds,
                         ::testing::Values(KindCase{0, true, false, false, false}, KindCase{1, true, true, false, false},
                                           KindCase{2, false, false, true, true}, KindCase{3, true, true, true, true}),
                         [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST_F(GenericDialogTest, TextsComeFromTheStringTableAndTheTitleOnlyInTheTitledVariant) {
    const auto& strings = kw::core::StringTable::Instance();
    auto plain = CGenericDialog::Create(CGenericDialog::kOk);
    EXPECT_EQ(plain->GetTitleLabel(), nullptr);
    // This variant has no title label, so SetTitle must do nothing harmful and still return the
    // dialog for the chained call.
    plain->SetTitle(1201).SetMessage(1200);
    ASSERT_NE(plain->GetMessageLabel(), nullptr);
    EXPECT_EQ(plain->GetMessageLabel()->GetText(), std::u16string(strings.Get(1200)));
    // An empty prefix still brings its line break, so the text starts with a newline.
    plain->SetMessageWithPrefix(1200, u"");
    EXPECT_EQ(plain->GetMessageLabel()->GetText(), u"\n" + std::u16string(strings.Get(1200)));

    auto titled = CGenericDialog::CreateWithTitle(CGenericDialog::kYesNo);
    ASSERT_NE(titled->GetTitleLabel(), nullptr);
    titled->SetTitle(1201).SetMessageWithPrefix(1200, u"Castle");
    EXPECT_EQ(titled->GetTitleLabel()->GetText(), u"Question");
    EXPECT_EQ(titled->GetMessageLabel()->GetText(), u"Castle\n" + std::u16string(strings.Get(1200)));
    // The id is not in the table; the label must show whatever the table itself returns for such
    // an id.
    titled->SetMessage(99999);
    EXPECT_EQ(titled->GetMessageLabel()->GetText(), std::u16string(strings.Get(99999))) << "the table's missing text";
}

// A press by mouse through the GUI manager: down and up on the button.
void Press(kw::gui::CGuiManager& gui, kw::gui::CBaseWidget* button) {
    // The middle of the button in absolute coordinates: at (500, 300) with size 100 x 40 the press
    // lands on (550, 320).
    const CVector2 p = button->GetAbsolutePosition(true) + button->GetSize() * 0.5f;
    const auto lp = kw::platform::MakeLParam(int(p.X), int(p.Y));
    gui.HandleMessage(nullptr, kw::platform::WM_MOUSEMOVE, 0, lp);
    gui.HandleMessage(nullptr, kw::platform::WM_LBUTTONDOWN, 1, lp);
    gui.HandleMessage(nullptr, kw::platform::WM_LBUTTONUP, 0, lp);
}

TEST_F(GenericDialogTest, NoCallsTheRejectCallbackOnceThenTheDialogClosesAndShowsItsParent) {
    kw::gui::CGuiManager gui;
    gui.SetActiveWindow(parent);
    gui.Update();
    auto dialog = CGenericDialog::Create(CGenericDialog::kYesNo);
    dialog->SetYesCallback(OnAccept).SetNoCallback(OnReject).SetUserData(77);
    parent->ShowChildWindow(dialog);
    // Hidden by hand, so that finding the parent visible after the press proves that closing the
    // dialog showed it.
    parent->AddFlags(kw::gui::kWidgetHidden);
    Press(gui, dialog->GetNoButton());
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].which, "reject");
    EXPECT_EQ(g_Calls[0].dialog, dialog.get());
    EXPECT_EQ(g_Calls[0].user, 77);
    // Both bits of the mask must be set, hence the comparison with the whole mask and not just
    // with zero.
    EXPECT_EQ(dialog->GetFlags() & 0xA, 0xAu) << "disabled and removed";
    EXPECT_FALSE(parent->GetFlags() & kw::gui::kWidgetHidden);
    // A second press before the parent's next update does nothing.
    Press(gui, dialog->GetYesButton());
    // Sent straight to the dialog, past the manager's own hit testing, so the dialog itself has to
    // ignore a press once it is closing.
    dialog->OnEvent("pressed", dialog->GetYesButton());
    EXPECT_EQ(g_Calls.size(), 1u);
    // The press only marks the dialog as removed. The parent lets go of it here, when the manager
    // updates its active window.
    gui.Update();
    EXPECT_FALSE(parent->GetChildWindowHandle()) << "closed at the parent's update";
}

TEST_F(GenericDialogTest, PressesWithoutCallbacksOrFromOtherSendersStillClose) {
    struct Case {
        int32_t kind;
        const char* button;
        const char* expected;
    };
    // An empty expected name means no callback. The first case sets none; the last presses a
    // label, which calls nothing although callbacks are set, yet still closes the dialog.
    for (const Case& c : {Case{0, "ok_button", ""}, Case{3, "ok_button", "accept"}, Case{1, "cancel_button", "reject"},
                          Case{2, "yes_button", "accept"}, Case{2, "message_label", ""}}) {
        g_Calls.clear();
        auto dialog = CGenericDialog::Create(c.kind);
        // Only the OK and Cancel setters are used, yet the Yes case expects "accept": Yes and OK
        // share one callback.
        if (c.kind != 0) dialog->SetOkCallback(OnAccept).SetCancelCallback(OnReject);
        parent->ShowChildWindow(dialog);
        dialog->OnEvent("check_changed", dialog->GetOkButton());
        EXPECT_EQ(dialog->GetFlags() & kw::gui::kWidgetRemoved, 0u) << "only presses count";
        kw::gui::WidgetHandle sender = dialog->FindChild(kw::core::CFixedString(c.button), false);
        ASSERT_TRUE(sender) << c.button;
        dialog->OnEvent("pressed", sender.get());
        EXPECT_EQ(g_Calls.empty() ? "" : g_Calls[0].which, std::string(c.expected)) << c.kind << " " << c.button;
        EXPECT_LE(g_Calls.size(), 1u);
        EXPECT_EQ(dialog->GetFlags() & kw::gui::kWidgetRemoved, kw::gui::kWidgetRemoved);
        // Drops the closed dialog, so the next case starts with a parent that has no child window.
        parent->Update();
        EXPECT_FALSE(parent->GetChildWindowHandle());
    }
}

}  // namespace
