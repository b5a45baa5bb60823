// The journal over the demo pack's pictures and clips: pages and their
// arrows, the compass opening the map, the close button, the journal
// button's unread mark and refusals, and the saved record with its
// rejections (a shown-tab count above the registered tabs among them).

#include <gtest/gtest.h>

#include "../graphics/DemoPackSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "core/Log.h"
#include "game/window/Notepad.h"
#include "quest/SaveStream.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using game::CNotepad;
using game::CNotepadButton;
using game::CNotepadHost;
using game::CNotesNotepadTab;
using Log = std::vector<std::string>;

// Set once for the suite and read by each SetUp, so a missing pack skips the tests instead of
// failing them.
bool g_PackReady = false;
kw::platform::CSteppedClock* g_Clock = nullptr;
std::vector<std::string> g_Boxes;

int CaptureBox(const char* caption, const char* text) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 0;
}

// Records the journal's calls to its host in one list, so a test can check their order as well as
// their presence. Modes are kept as a real stack, because the button's decisions depend on what
// GetMode returns.
class CHostLog : public CNotepadHost {
public:
    void PlaySound(const char* name) override { calls.push_back(std::string("sound ") + name); }
    void PushMode(int mode) override {
        modes.push_back(mode);
        calls.push_back("push " + std::to_string(mode));
    }
    void PopMode() override {
        // Popping an empty vector is undefined, so an unmatched pop is logged and changes nothing
        // else.
        if (!modes.empty()) modes.pop_back();
        calls.push_back("pop");
    }
    // An empty stack reads as mode 1, in which the button may open the journal. The tests below
    // use 3 for a hidden-object scene, 4 for the open journal and 5 for the map.
    int GetMode() const override { return modes.empty() ? 1 : modes.back(); }
    void SetMapFlag(bool on) override { calls.push_back(on ? "map flag on" : "map flag off"); }
    void OnNotepadOpened() override { calls.push_back("tutorial notepad opened"); }
    void OnNotepadClosed() override { calls.push_back("tutorial notepad closed"); }
    void OnMapOpened() override { calls.push_back("tutorial map opened"); }
    void ShowMap() override { calls.push_back("show map"); }
    std::string GetShownSceneName() const override { return scene; }

    Log calls;
    std::vector<int> modes;
    std::string scene = "Hall";
};

class NotepadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the clips are loaded after the pack has opened, and && stops at the
        // first step that fails. The picture looked up last shows whether the pack holds the
        // journal's art at all.
        g_PackReady = kw::graphics::test::OpenDemoPack(g_Clock) && kw::misc::anim::ClipsLoader::Instance().Load() &&
                      kw::graphics::CTextureManager::Instance().GetImage("gui_notepad_arrow_left");
    }
    void SetUp() override {
        if (!g_PackReady) GTEST_SKIP() << "game.pack with the journal pictures not built (build the demo_data target)";
        g_Boxes.clear();
        kw::core::SetMessageBoxesSuppressed(false);
        kw::core::SetMessageBoxPresenter(CaptureBox);
        // The button needs the journal at construction, and the journal learns of the button
        // afterwards through SetButton. The host is declared before both and so outlives them.
        notepad = std::make_unique<CNotepad>(host);
        button = std::make_unique<CNotepadButton>(*notepad, host);
        notepad->SetButton(button.get());
    }
    void TearDown() override {
        kw::core::SetMessageBoxPresenter(nullptr);
        kw::core::SetMessageBoxesSuppressed(true);
    }
    // Opens the journal through its button, as the player does.
    void OpenByButton() { ASSERT_TRUE(button->OnClick({40, 700})); }
    CNotesNotepadTab& Notes() { return notepad->GetNotes(); }
    // Centres of the arrows and the compass.
    static constexpr float kLeftX = 385 + 32, kRightX = 527 + 32, kArrowY = 623 + 24;
    // A point inside the compass, whose rectangle covers x from 415 up to 620 and y from 0 up to
    // 175.
    static constexpr float kCompassX = 515, kCompassY = 100;

    CHostLog host;
    std::unique_ptr<CNotepad> notepad;
    std::unique_ptr<CNotepadButton> button;
};

TEST_F(NotepadTest, EmptyJournalOpensOnBlankPaperWithNothingReacting) {
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(g_Boxes.empty()) << g_Boxes.front();
    OpenByButton();
    // The tutorial hears of the opening first, and mode 4 is pushed last, after the sound and the
    // map flag.
    EXPECT_EQ(host.calls, (Log{"tutorial notepad opened", "sound journal_open", "map flag on", "push 4"}));
    EXPECT_TRUE(notepad->IsShown());
    // Page -1 stands for a journal without notes.
    EXPECT_EQ(Notes().GetPage(), -1);
    host.calls.clear();
    EXPECT_TRUE(notepad->OnMouseMove(kCompassX, kCompassY)) << "the open journal takes every move";
    EXPECT_FALSE(Notes().IsCompassHovered());
    EXPECT_TRUE(notepad->OnClick(kCompassX, kCompassY)) << "and every click";
    EXPECT_TRUE(notepad->OnClick(kRightX, kArrowY));
    EXPECT_TRUE(host.calls.empty()) << host.calls.front();
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowHidden);
    EXPECT_EQ(Notes().GetArrow(1).state, CNotesNotepadTab::kArrowHidden);
}

TEST_F(NotepadTest, PagesTurnWithTheArrowsAndStopAtBothEnds) {
    // The same note may be added twice. The three entries become pages 0, 1 and 2.
    for (const char* note : {"note_castle", "note_tower", "note_castle"}) notepad->AddEntry(note, "notes");
    OpenByButton();
    EXPECT_EQ(Notes().GetPage(), 2) << "the newest note is shown";
    EXPECT_EQ(Notes().GetNoteClip().GetName().View(), "note_castle");
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowHidden) << "until the mouse moves";
    notepad->OnMouseMove(10, 300);
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowNormal);
    EXPECT_EQ(Notes().GetArrow(1).state, CNotesNotepadTab::kArrowHidden) << "on the last page";

    host.calls.clear();
    notepad->OnMouseMove(kLeftX, kArrowY);
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowOver);
    notepad->OnClick(kLeftX, kArrowY);
    EXPECT_EQ(Notes().GetPage(), 1);
    EXPECT_EQ(Notes().GetNoteClip().GetName().View(), "note_tower");
    // The paper alternates with the page being left: leaving page 2 shows the second paper, and
    // leaving page 1 shows the first again.
    EXPECT_TRUE(Notes().IsSecondPaper()) << "turned from an even page";
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowPressed);
    notepad->OnClick(kLeftX, kArrowY);
    EXPECT_EQ(Notes().GetPage(), 0);
    EXPECT_FALSE(Notes().IsSecondPaper());
    // Still clickable until the next move refreshes the arrows: no page before the first.
    notepad->OnClick(kLeftX, kArrowY);
    EXPECT_EQ(Notes().GetPage(), 0);
    // Three sounds for two turns: the click on page 0 found the arrow still pressed and played its
    // sound, though the page could not move.
    EXPECT_EQ(host.calls, (Log{"sound journal_nextpage", "sound journal_nextpage", "sound journal_nextpage"}));
    notepad->OnMouseMove(kLeftX, kArrowY);
    EXPECT_EQ(Notes().GetArrow(0).state, CNotesNotepadTab::kArrowHidden);
    EXPECT_EQ(Notes().GetArrow(1).state, CNotesNotepadTab::kArrowNormal);
    host.calls.clear();
    notepad->OnClick(kLeftX, kArrowY);
    EXPECT_TRUE(host.calls.empty()) << "a hidden arrow takes no click";
    // The first two rounds go from page 0 to 2, and the move that follows hides the right arrow.
    // The other three clicks then meet a hidden arrow and leave no call in the log.
    for (int i = 0; i < 5; ++i) {
        notepad->OnClick(kRightX, kArrowY);
        notepad->OnMouseMove(kRightX, kArrowY);
    }
    EXPECT_EQ(Notes().GetPage(), 2);
    EXPECT_EQ(Notes().GetArrow(1).state, CNotesNotepadTab::kArrowHidden);
    EXPECT_EQ(host.calls.size(), 2u) << "two turns, then the right arrow is gone";
}

TEST_F(NotepadTest, CompassHoverAndClickOpensTheMapOverTheJournal) {
    notepad->AddEntry("note_castle", "notes");
    OpenByButton();
    const kw::core::CRectF compass = Notes().GetCompassRect();
    EXPECT_EQ(compass, kw::core::CRectF(415, 0, 205, 175));
    // The left and top edges belong to the compass, while x = 620, tried next, does not.
    notepad->OnMouseMove(compass.X, compass.Y);
    EXPECT_TRUE(Notes().IsCompassHovered());
    EXPECT_FALSE(Notes().IsCompassIdle());
    notepad->OnMouseMove(compass.X + 205, 100);
    EXPECT_FALSE(Notes().IsCompassHovered()) << "right edge excluded";
    // Hovers the compass again, so that the click has a hover to clear, as checked below.
    notepad->OnMouseMove(500, 100);
    host.calls.clear();
    EXPECT_TRUE(notepad->OnClick(500, 100));
    // The map is shown before its mode is pushed. Mode 5 goes on top of the journal's 4, so
    // popping it brings the journal back.
    EXPECT_EQ(host.calls, (Log{"tutorial map opened", "show map", "push 5"}));
    EXPECT_EQ(host.modes, (std::vector<int>{4, 5}));
    EXPECT_TRUE(Notes().IsCompassIdle());
    EXPECT_FALSE(Notes().IsCompassHovered());
    EXPECT_TRUE(notepad->IsShown()) << "the journal stays open beneath the map";
}

TEST_F(NotepadTest, CloseButtonHoversAndClosesTheJournal) {
    OpenByButton();
    const kw::core::CPoint frame = notepad->GetCloseButton().FrameSize();
    // A frame of no width would make the edge checks below meaningless.
    ASSERT_GT(frame.X, 0);
    notepad->OnMouseMove(908 + 5, 15 + 5);
    EXPECT_EQ(notepad->GetCloseFrame(), 1);
    // The first x past the picture no longer counts as the button, so its frame returns to 0.
    notepad->OnMouseMove(908 + float(frame.X), 20);
    EXPECT_EQ(notepad->GetCloseFrame(), 0);
    host.calls.clear();
    EXPECT_TRUE(notepad->OnClick(910, 20));
    // Closing pops the journal's mode before the tutorial and the map flag are told.
    EXPECT_EQ(host.calls, (Log{"pop", "tutorial notepad closed", "map flag off"}));
    EXPECT_FALSE(notepad->IsShown());
    EXPECT_TRUE(host.modes.empty());
    EXPECT_FALSE(notepad->OnClick(910, 20)) << "a closed journal takes nothing";
    EXPECT_FALSE(notepad->OnMouseMove(910, 20));
}

TEST_F(NotepadTest, UnreadMarkFollowsNotesAndTheButtonRefusesWhereItMust) {
    // The states run as 1 normal, 2 hovered, 3 unread and 4 unread and hovered: hovering adds 1
    // and an unread note adds 2.
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_EQ(button->GetClip().GetName().View(), "notepad_normal");
    notepad->AddEntry("note_castle", "nosuchtab");
    EXPECT_EQ(g_Boxes, (Log{"Error|Notepad: can't find tab with id 'nosuchtab'."}));
    EXPECT_TRUE(button->IsUnread()) << "also for an unknown tab";
    EXPECT_EQ(Notes().GetNoteCount(), 0);
    EXPECT_FALSE(button->OnMouseMove({300, 300}));
    EXPECT_EQ(button->GetState(), 3);
    EXPECT_TRUE(button->OnMouseMove({10, 700}));
    EXPECT_EQ(button->GetState(), 4);
    EXPECT_EQ(button->GetClip().GetName().View(), "notepad_unread_over");
    // Its lower-left corner at (0, 768).
    const kw::core::CVector2 size = button->GetClip().GetDrawnSize();
    // The clip's position is its centre, so half its size is added from the left edge and taken
    // off the bottom one.
    EXPECT_FLOAT_EQ(button->GetClip().GetPosition().X, size.X / 2);
    EXPECT_FLOAT_EQ(button->GetClip().GetPosition().Y, 768 - size.Y / 2);

    host.scene = "Gallery1";
    // In this scene the button takes a click within its rectangle without opening the journal, so
    // the click does not reach what lies beneath. A click elsewhere is passed on as usual.
    EXPECT_TRUE(button->OnClick({40, 700})) << "swallowed";
    EXPECT_FALSE(button->OnClick({400, 300}));
    EXPECT_FALSE(notepad->IsShown());
    host.scene = "Hall";
    host.modes = {3};
    // In mode 3 the click is refused outright and returns false, unlike in the gallery, where it
    // is taken.
    EXPECT_FALSE(button->OnClick({40, 700})) << "not in a hidden-object scene";
    EXPECT_FALSE(notepad->IsShown());
    host.modes.clear();
    EXPECT_FALSE(button->OnClick({40, 619})) << "above its rectangle";
    OpenByButton();
    // Opening the journal clears the unread mark, so hovering now gives state 2 and not 4.
    EXPECT_FALSE(button->IsUnread());
    button->OnMouseMove({10, 700});
    EXPECT_EQ(button->GetState(), 2);
}

// The record: the counts, the shown headers, then each tab's record.
std::vector<uint8_t> Record(const CNotepad& notepad) {
    qe::CSaveWriter w;
    // The block must have its size before anything is written. GetStateSize is the most a record
    // can need, so the bytes actually used come from GetLength, and the returned vector is cut to
    // them.
    w.GetBlock().Resize(notepad.GetStateSize());
    notepad.SaveState(w);
    EXPECT_TRUE(w.Ok());
    return {w.GetBuffer(), w.GetBuffer() + w.GetLength()};
}

// Copied byte by byte because the offsets need not be multiples of four: the note count sits at
// 194.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

TEST_F(NotepadTest, SavedRecordRoundTripsAndBadCountsAreRefused) {
    // The declared size allows for a full journal: 290 is two count bytes and three names of 96,
    // then comes one name of 96, and 8648 is 4 + 90 * 96 + 4 for the count, ninety notes and the
    // page.
    EXPECT_EQ(notepad->GetStateSize(), 290 + 96 + 8648);
    for (const char* note : {"note_castle", "note_tower", "note_castle"}) notepad->AddEntry(note, "notes");
    OpenByButton();
    notepad->OnMouseMove(10, 300);
    // Turning back to page 1 makes the saved page differ from the newest one, so a load that just
    // showed the last note would be caught.
    notepad->OnClick(kLeftX, kArrowY);
    const std::vector<uint8_t> record = Record(*notepad);
    // 490 bytes: the tab count, the shown count, one shown header, the tab's id, the note count,
    // three notes and the page.
    ASSERT_EQ(record.size(), 1 + 1 + 96 + 96 + 4 + 3 * 96 + 4u);

    CHostLog otherHost;
    CNotepad loaded(otherHost);
    {
        qe::CSaveReader r(record.data(), int32_t(record.size()));
        ASSERT_TRUE(loaded.LoadState(r));
    }
    EXPECT_EQ(loaded.GetShownCount(), 1);
    EXPECT_EQ(loaded.GetCurrentIndex(), 0);
    EXPECT_EQ(loaded.GetNotes().GetNoteCount(), 3);
    EXPECT_EQ(loaded.GetNotes().GetNote(1).View(), "note_tower");
    EXPECT_EQ(loaded.GetNotes().GetPage(), 1);
    EXPECT_EQ(Record(loaded), record);

    // These come to 98, 194 and 486, counted from the start of the record with its one shown
    // header.
    const size_t notesAt = 2 + 96, countAt = notesAt + 96, pageAt = countAt + 4 + 3 * 96;
    struct Damage {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing. The offsets arrive
        // in the order tab id, note count, page, and each lambda names just the one it uses.
        void (*apply)(std::vector<uint8_t>&, size_t, size_t, size_t);
    };
    // Several cases sit right at a limit: 91 is one above the ninety notes allowed, and page 3 is
    // one past the last of three. The cut keeps the count of 3 but ends within the first note's
    // name.
    const Damage damages[] = {
        {"tab count above the registered", [](auto& b, size_t, size_t, size_t) { b[0] = 2; }},
        {"shown headers above the registered tabs", [](auto& b, size_t, size_t, size_t) { b[1] = 200; }},
        {"91 notes", [](auto& b, size_t, size_t c, size_t) { PutI32(b, c, 91); }},
        {"negative note count", [](auto& b, size_t, size_t c, size_t) { PutI32(b, c, -1); }},
        {"page equal to the note count", [](auto& b, size_t, size_t, size_t p) { PutI32(b, p, 3); }},
        {"page -1 with notes", [](auto& b, size_t, size_t, size_t p) { PutI32(b, p, -1); }},
        {"another tab's id", [](auto& b, size_t n, size_t, size_t) { b[n + 8] = 'm'; }},
        {"cut inside the notes", [](auto& b, size_t, size_t c, size_t) { b.resize(c + 50); }},
    };
    for (const Damage& d : damages) {
        // Each case damages a fresh copy and loads into a fresh journal, so no damage carries over
        // to the next.
        std::vector<uint8_t> bad = record;
        d.apply(bad, notesAt, countAt, pageAt);
        CHostLog h;
        CNotepad target(h);
        qe::CSaveReader r(bad.data(), int32_t(bad.size()));
        EXPECT_FALSE(target.LoadState(r)) << d.what;
    }
    {
        // Five well-formed header ids for the one registered tab.
        qe::CSaveWriter w;
        // The 200 spare bytes hold the tab's id and two integers, 104 bytes in all, so the record
        // is complete and can be refused for its header count alone.
        w.GetBlock().Resize(2 + 5 * 96 + 200);
        w.WriteByte(1);
        w.WriteByte(5);
        for (int i = 0; i < 5; ++i) w.WriteName(kw::core::CFixedString("notes"));
        w.WriteName(kw::core::CFixedString("notes"));
        w.WriteInt(0);
        w.WriteInt(-1);
        CHostLog h;
        CNotepad target(h);
        qe::CSaveReader r(w.GetBuffer(), w.GetLength());
        EXPECT_FALSE(target.LoadState(r)) << "more shown headers than registered tabs";
        // The refused load leaves the one shown tab as it was.
        EXPECT_EQ(target.GetShownCount(), 1);
    }
    // An empty journal's record: page -1 with no notes loads.
    CHostLog h;
    CNotepad empty(h);
    const std::vector<uint8_t> blank = Record(empty);
    qe::CSaveReader r(blank.data(), int32_t(blank.size()));
    // Loaded into the journal that holds three notes, so the count of 0 below proves that a load
    // replaces the notes and does not add to them.
    EXPECT_TRUE(loaded.LoadState(r));
    EXPECT_EQ(loaded.GetNotes().GetNoteCount(), 0);

    qe::CSaveWriter w;
    // The button's record fits in four bytes.
    w.GetBlock().Resize(4);
    button->SetUnread(true);
    button->SaveState(w);
    CNotepadButton other(loaded, h);
    qe::CSaveReader br(w.GetBuffer(), w.GetLength());
    EXPECT_TRUE(other.LoadState(br));
    EXPECT_TRUE(other.IsUnread());
}

TEST_F(NotepadTest, ANinetyFirstNoteIsRefusedAndRemovingMovesThePageBack) {
    // The notes alternate, castle at even and tower at odd positions. The last call, with i = 90,
    // is the one refused.
    for (int i = 0; i < 91; ++i) Notes().AddNote(i % 2 ? "note_tower" : "note_castle");
    EXPECT_EQ(Notes().GetNoteCount(), 90);
    EXPECT_EQ(Notes().GetPage(), 89);
    // The declared size has room for three shown headers and this journal shows one, so two names
    // of 96 go unused even when the notes are full.
    EXPECT_EQ(int(Record(*notepad).size()), notepad->GetStateSize() - 2 * 96) << "the declared size holds 90 notes";
    notepad->RemoveEntry("note_castle", "notes");
    // Of the 45 castle notes one goes, the first, which brings a tower note to position 0. The
    // page was the last, 89, and follows the shorter list to 88.
    EXPECT_EQ(Notes().GetNoteCount(), 89);
    EXPECT_EQ(Notes().GetNote(0).View(), "note_tower");
    EXPECT_EQ(Notes().GetPage(), 88);
}

TEST_F(NotepadTest, AMissingNoteClipIsReportedAndTheTabCannotBeRegisteredTwice) {
    notepad->AddEntry("note_nosuch", "notes");
    OpenByButton();
    // Adding and opening together give a single message for the missing clip.
    EXPECT_EQ(g_Boxes, (Log{"Error|NotesNotepadTab can't load note clip 'note_nosuch'."}));
    notepad->RegisterTab(&Notes());
    EXPECT_EQ(g_Boxes.back(), "Error|Can't register tab 'notes'. It is already registered.");
    CHostLog h;
    CNotesNotepadTab twin(h);
    // The two refusals differ in their test: the same object again is already registered, while
    // another object with an id in use is not unique. Neither raises the tab count.
    notepad->RegisterTab(&twin);
    EXPECT_EQ(g_Boxes.back(), "Error|Can't register tab 'notes'. Its id is not unique.");
    EXPECT_EQ(notepad->GetTabCount(), 1);
}

}  // namespace
