// The journal, the say bubble and the generic dialog drawn by the OpenGL
// renderer on llvmpipe from the demo pack: the frames go to PNGs in the
// build folder and a few pixels are checked (the book, the note's ink, the
// shown and the hidden page arrow, the bubble's white text on its dark
// frame, the dialog's two buttons side by side on its frame).

#include <gtest/gtest.h>

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "core/Settings.h"
#include "game/menus/GenericDialog.h"
#include "game/menus/GuiLayouts.h"
#include "game/window/Notepad.h"
#include "gui/WidgetFactory.h"
#include "game/window/SayBubble.h"
#include "graphics/ImageDecoders.h"
#include "graphics/TextRender.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
kw::platform::CSteppedClock* g_Clock = nullptr;

// The static local makes the pack open and the clips load once per process, at the first call, and
// every later call returns that same result, failure included. The && chain stops at the first
// failure, so the book picture is asked for only when the pack and the clips are there.
bool PackReady() {
    static const bool ready = kw::graphics::test::OpenDemoPack(g_Clock) && kw::misc::anim::ClipsLoader::Instance().Load() &&
                              kw::graphics::CTextureManager::Instance().GetImage("gui_notepad_book01");
    return ready;
}

// Stands in for the play screen, so the journal can be opened by direct calls. Pushed and popped
// modes are dropped: GetMode answers 1 even after the journal has opened.
class CQuietHost : public game::CNotepadHost {
public:
    void PlaySound(const char*) override {}
    void PushMode(int) override {}
    void PopMode() override {}
    int GetMode() const override { return 1; }
    void SetMapFlag(bool) override {}
    void OnNotepadOpened() override {}
    void OnNotepadClosed() override {}
    void OnMapOpened() override {}
    void ShowMap() override {}
    std::string GetShownSceneName() const override { return "Hall"; }
};

// Sum of the three colour channels with alpha ignored, from 0 to 765. White gives 765, and the
// clear colour 0x102030 gives 16 + 32 + 48 = 96.
int Brightness(uint32_t argb) { return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF); }

class JournalRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PackReady()) GTEST_SKIP() << "game.pack with the journal pictures not built (build the demo_data target)";
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "journal");
        if (!why.empty()) GTEST_SKIP() << why;
    }
    // This runs after a skipped SetUp too. The textures are released while the GL context that
    // holds them still exists, so the window closes last.
    void TearDown() override {
        kw::graphics::CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }
    // Draws one frame and keeps its pixels; the picture goes to name.png.
    template <class DrawFn>
    void Frame(const char* name, DrawFn draw) {
        // The clear colour is the 0x102030 that the tests look for where nothing should be drawn.
        // The ASSERT macros return from the function they stand in, so this helper has to stay
        // void.
        kw::graphics::test::DrawnFrame frame = kw::graphics::test::DrawFrame(*m_Gl.Renderer(), 0xFF102030u, draw);
        ASSERT_EQ(frame.width * frame.height, 1024 * 768);
        m_Pixels = std::move(frame.pixels);
        ASSERT_TRUE(kw::graphics::test::WriteFramePng(m_Pixels, 1024, 768, "game_render", std::string(name) + ".png"));
    }
    // Rows lie one after another, 1024 pixels each: (24, 400) is index 400 * 1024 + 24 = 409624.
    // Alpha is masked off so the result compares directly with 0x102030. The coordinates are not
    // checked, and Frame must have run first.
    uint32_t At(int x, int y) const { return m_Pixels[size_t(y) * 1024 + size_t(x)] & 0xFFFFFFu; }

    kw::graphics::test::GlRenderHarness m_Gl;
    std::vector<uint32_t> m_Pixels;
};

TEST_F(JournalRender, OpenJournalShowsTheBookTheNoteAndOnlyTheArrowThatCanTurn) {
    CQuietHost host;
    game::CNotepad notepad(host);
    game::CNotepadButton button(notepad, host);
    notepad.SetButton(&button);
    // Two notes are needed for an arrow to have somewhere to turn. The journal stands on the last
    // one, so only the left arrow can be used.
    notepad.AddEntry("note_tower", "notes");
    notepad.AddEntry("note_castle", "notes");
    notepad.Open();
    notepad.OnMouseMove(300, 300);  // the arrows appear
    // Checked before drawing, so that a dark arrow pixel further down points at the drawing and
    // not at the arrow's state.
    ASSERT_EQ(notepad.GetNotes().GetArrow(0).state, game::CNotesNotepadTab::kArrowNormal);
    notepad.Update();
    Frame("journal", [&](kw::graphics::CRenderer& r) {
        notepad.Draw(r);
        button.Draw(r);
    });
    // The note starts at x = 217, so x = 24 lies on the book beside it.
    const uint32_t cover = At(24, 400);
    EXPECT_NE(cover, 0x102030u) << "the book covers the screen";
    EXPECT_GT(int((cover >> 16) & 0xFF), int(cover & 0xFF)) << "leather: more red than blue " << std::hex << cover;
    // The note's title ink is dark on light paper (note 590 x 410 centred on (512, 384)).
    int ink = 0, paper = 0;
    // The note's corner is (512 - 295, 384 - 205) = (217, 179). The box starts 40 pixels in and 45
    // down and holds 160 x 30 = 4800 pixels. Each one counts as ink or paper, so the two checks
    // together want between 101 and 2399 dark ones.
    for (int y = 179 + 45; y < 179 + 75; ++y)
        for (int x = 217 + 40; x < 217 + 200; ++x) (Brightness(At(x, y)) < 300 ? ink : paper)++;
    EXPECT_GT(ink, 100) << "the title's letters";
    EXPECT_GT(paper, ink) << "on paper";
    // The left arrow's cream glyph on the first frame; no right arrow on the last page.
    EXPECT_GT(Brightness(At(385 + 32, 623 + 24)), 500) << std::hex << At(417, 647);
    // Same offset into the arrow's place as for the left one. The limits 500 and 400 leave a gap,
    // so a half-bright pixel passes neither check.
    EXPECT_LT(Brightness(At(527 + 32, 623 + 24)), 400) << "the plate shows where the right arrow is hidden";
}

TEST_F(JournalRender, TopLineDrawsWhiteTextOnItsDarkFrame) {
    game::CSayBubble bubble;
    bubble.SetText(u"The gate is locked.");
    Frame("say_top", [&](kw::graphics::CRenderer& r) { bubble.Draw(r); });
    const kw::core::CRect text = bubble.GetTextRect();
    int white = 0, dark = 0;
    for (int y = text.Y; y < text.Y + text.Height; ++y)
        for (int x = text.X; x < text.X + text.Width; ++x) {
            const int b = Brightness(At(x, y));
            // Blended letter edges between 250 and 600 count for neither side.
            if (b > 600) ++white;
            else if (b < 250) ++dark;
        }
    EXPECT_GT(white, 50) << "letters";
    EXPECT_GT(dark, white) << "on the dark frame";
    EXPECT_EQ(At(10, 300), 0x102030u) << "below the frame";
    // The first letter is drawn too.
    kw::graphics::CTextRender measure;
    kw::core::CRect first;
    // Measures the character at index 0 with the bubble's own text and rectangle, so the box found
    // is where that letter should have been drawn. The font and flags have to match what the
    // bubble draws with.
    ASSERT_TRUE(measure.GetCharPosition(kw::core::CFontManager::Instance().FindFont("font_24"), bubble.GetText().c_str(), text,
                                        0x48, 0, 0, first));
    int lit = 0;
    for (int y = first.Y; y < first.Y + first.Height; ++y)
        for (int x = first.X; x < first.X + first.Width; ++x) lit += Brightness(At(x, y)) > 600;
    EXPECT_GT(lit, 5) << "the T of the line";
}

TEST_F(JournalRender, BubbleDrawsItsArrowAtThePointAndItsFrameAbove) {
    game::CSayBubble bubble;
    bubble.ShowTextAt(u"Someone has been here before me.", 400, 500);
    Frame("say_bubble", [&](kw::graphics::CRenderer& r) { bubble.Draw(r); });
    // The rectangles come from the bubble itself, so the sampled points follow the layout if the
    // text wraps differently.
    const kw::core::CRect arrow = bubble.GetArrowRect(), frame = bubble.GetFrameRect();
    EXPECT_NE(At(arrow.X + 14, arrow.Y + arrow.Height / 2), 0x102030u) << "the tail";
    EXPECT_NE(At(frame.X + frame.Width / 2, frame.Y + 4), 0x102030u) << "the frame's top edge";
    // The column is the frame's centre and the row is 10 pixels under the arrow's lower edge,
    // where the clear colour must remain.
    EXPECT_EQ(At(frame.X + frame.Width / 2, arrow.Y + arrow.Height + 10), 0x102030u) << "nothing below the point";
    int white = 0;
    const kw::core::CRect text = bubble.GetTextRect();
    for (int y = text.Y; y < text.Y + text.Height; ++y)
        for (int x = text.X; x < text.X + text.Width; ++x) white += Brightness(At(x, y)) > 600;
    EXPECT_GT(white, 50);
}

TEST_F(JournalRender, YesNoDialogDrawsBothButtonsCentredOnItsFrame) {
    // Built once per process and kept until exit. The widget types are registered before the
    // layouts are loaded, and both files go into one document.
    static kw::core::CSettings* docs = [] {
        kw::gui::RegisterStandardWidgets();
        auto* d = new kw::core::CSettings();
        d->LoadXml("properties/guitemplates.xml");
        d->LoadXml("properties/gui.xml");
        return d;
    }();
    // The layout document has to be set before the dialog is created. It is a global setting, so
    // it is put back to null once the frame is drawn and later tests don't inherit it.
    game::SetLayoutDocument(docs);
    boost::intrusive_ptr<kw::gui::CWindow> screen(new kw::gui::CWindow());
    screen->SetSize(1024, 768);
    auto dialog = game::CGenericDialog::CreateWithTitle(game::CGenericDialog::kYesNo);
    dialog->SetTitle(1201).SetMessage(1200);
    screen->ShowChildWindow(dialog);
    // The tree is updated once before rendering and before any position is read for the samples.
    screen->UpdateTree();
    Frame("generic_dialog", [&](kw::graphics::CRenderer& r) { screen->Render(r); });
    game::SetLayoutDocument(nullptr);
    const kw::core::CVector2 at = dialog->GetAbsolutePosition(true), size = dialog->GetSize();
    EXPECT_EQ(At(int(at.X) - 10, int(at.Y + size.Y / 2)), 0x102030u) << "outside the dialog";
    const uint32_t frame = At(int(at.X + size.X / 2), int(at.Y + size.Y - 12));
    EXPECT_NE(frame, 0x102030u) << "the frame";
    for (kw::gui::CBaseWidget* button : {dialog->GetYesButton(), dialog->GetNoButton()}) {
        // A point 10 pixels in from the button's left edge at half its height, clear of a centred
        // caption.
        const kw::core::CVector2 b = button->GetAbsolutePosition(true) + kw::core::CVector2(10, button->GetSize().Y / 2);
        EXPECT_NE(At(int(b.X), int(b.Y)), frame) << "a button face";
    }
    // The gap between the two buttons shows the frame again.
    const float gapX = at.X + size.X / 2;
    const float rowY = dialog->GetYesButton()->GetAbsolutePosition(true).Y + dialog->GetYesButton()->GetSize().Y / 2;
    // Both samples share one row, the middle of the Yes button. One lies halfway across the dialog
    // and the other on the button, so buttons that met in the middle would give equal colours.
    EXPECT_NE(At(int(gapX), int(rowY)), At(int(dialog->GetYesButton()->GetAbsolutePosition(true).X + 10), int(rowY)));
}

}  // namespace
