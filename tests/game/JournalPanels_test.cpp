// The journal's panels in the play screen's slots: the button opens the
// journal in its own mode, the open journal swallows clicks, the compass
// opens the map above it, the close button returns, the bubble goes away
// on a click, and the screen's record carries the journal.

#include <gtest/gtest.h>

#include "../graphics/DemoPackSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "game/window/JournalPanels.h"
#include "quest/QuestWorld.h"

#include <string>
#include <vector>

namespace {

using game::CGameScreen;
using game::CJournalPanels;

kw::platform::CSteppedClock* g_Clock = nullptr;

bool PackReady() {
    static const bool ready = kw::graphics::test::OpenDemoPack(g_Clock) && kw::misc::anim::ClipsLoader::Instance().Load() &&
                              kw::graphics::CTextureManager::Instance().GetImage("gui_notepad_close_button");
    return ready;
}

struct Audio : game::CGameAudio {
    std::vector<std::string> played;
    int PlayInGroup(const char* name, const char* group) override {
        played.push_back(std::string(group) + ":" + name);
        return int(played.size());
    }
    void Stop(int, int) override {}
    bool IsPlaying(int) const override { return false; }
};

struct Host : game::CGameScreenHost {
    int32_t GetFrameDelta() const override { return 16; }
};

class JournalPanelsTest : public ::testing::Test {
protected:
    // Before the screen and the journal are built: they load their pictures.
    static void SetUpTestSuite() { PackReady(); }
    void SetUp() override {
        if (!PackReady()) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
        journal.Install();
        // Without the tutorial, which would hold clicks to its own steps.
        screen.SetPanel(game::PanelId::Tutorial, &noTutorial);
    }
    game::CGamePanel noTutorial;
    Host host;
    Audio audio;
    CGameScreen screen{host, &audio};
    CJournalPanels journal{screen, &audio};
};

TEST_F(JournalPanelsTest, ButtonOpensTheJournalWhichSwallowsClicksUntilItsCloseButton) {
    journal.GetNotepad().AddEntry("note_castle", "notes");
    ASSERT_EQ(screen.GetMode(), 1);
    EXPECT_TRUE(screen.OnClick({40, 700}));
    EXPECT_EQ(screen.GetMode(), 4);
    EXPECT_TRUE(journal.GetNotepad().IsShown());
    EXPECT_FALSE(journal.GetNotepadButton().IsUnread());
    EXPECT_EQ(audio.played.back(), "sound:journal_open");
    EXPECT_TRUE(screen.OnClick({700, 500})) << "a click inside the open journal never reaches the scene";
    EXPECT_TRUE(screen.OnMouseMove({700, 500}));

    EXPECT_TRUE(screen.OnClick({515, 100}));
    EXPECT_EQ(screen.GetMode(), 5) << "the map over the journal";
    EXPECT_TRUE(screen.GetMap().IsShown());
    screen.PopMode();  // the map closes
    EXPECT_TRUE(journal.GetNotepad().IsShown());
    EXPECT_TRUE(screen.OnClick({910, 20}));
    EXPECT_EQ(screen.GetMode(), 1);
    EXPECT_FALSE(journal.GetNotepad().IsShown());
}

TEST_F(JournalPanelsTest, ScreenSaysThroughTheBubbleAndASceneClickClearsItAndGoesOn) {
    screen.GetPanel(game::PanelId::SayBubble).Say(1202);
    ASSERT_EQ(journal.GetSayBubble().GetText(), std::u16string(kw::core::StringTable::Instance().Get(1202)));
    EXPECT_FALSE(screen.OnClick({600, 300}));
    EXPECT_FALSE(journal.GetSayBubble().HasText());
}

TEST_F(JournalPanelsTest, ScreenRecordCarriesTheJournalAndItsUnreadMark) {
    journal.GetNotepad().AddEntry("note_castle", "notes");
    journal.GetNotepad().AddEntry("note_tower", "notes");
    qe::CSaveWriter w;
    w.GetBlock().Resize(screen.GetStateSize());
    screen.SaveState(w);
    ASSERT_TRUE(w.Ok());

    Host otherHost;
    Audio otherAudio;
    CGameScreen other{otherHost, &otherAudio};
    CJournalPanels otherJournal{other, &otherAudio};
    otherJournal.Install();
    other.SetPanel(game::PanelId::Tutorial, &noTutorial);
    qe::CQuestWorld world(nullptr);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    ASSERT_TRUE(other.LoadState(r, world));
    EXPECT_EQ(otherJournal.GetNotepad().GetNotes().GetNoteCount(), 2);
    EXPECT_EQ(otherJournal.GetNotepad().GetNotes().GetPage(), 1);
    EXPECT_TRUE(otherJournal.GetNotepadButton().IsUnread());
}

}  // namespace
