// The demo level's story on the real pack: the intro at the start, the
// tutorial rooms played with clicks (the letter, the roses in the vase that
// hid the ether oil, the fireplace's hidden objects, the music box whose key
// the oil frees, each with its clue, note and line), Martha and the inspector
// in the gallery and its door to the hall, the map entries the rooms
// unlock, a save and load in the middle, and the ending in the secret
// corridor up to the credits. Without a window: the hatch in the gallery
// opens only once all ten clues are in, also through a saved game, and the
// shipped script uses every block kind and the game's commands.

#include "../quest/ScriptTestSupport.h"
#include "DemoGameFixture.h"
#include "core/Settings.h"
#include "game/GameRegistries.h"
#include "game/minigames/Hog.h"
#include "game/minigames/MusicBoxGame.h"
#include "game/window/Map.h"
#include "quest/MiniGame.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using kw::core::CPoint;

namespace {

// The ten clues the hatch waits for.
const char* const kClues[] = {"HogFirDn", "MusBoxDn", "ClockDn", "BookDn", "PortrDn",
                              "SafeDn",   "StoneDn",  "SwitcDn", "PierDn",  "TumbaDn"};

qe::scripts::CBlockBase* FindBlock(qe::CQuestWorld& world, const char* guid) {
    auto& script = static_cast<qe::scripts::CQuestScript&>(world.GetScript());
    for (int s = 0; s < script.GetSceneScriptCount(); ++s) {
        qe::scripts::CSceneScript* scene = script.GetSceneScript(s);
        for (int b = 0; b < scene->GetBlockCount(); ++b)
            if (scene->GetBlock(b)->GetGuid() == qe::ParseGuid(guid)) return scene->GetBlock(b);
    }
    return nullptr;
}

bool IsDone(const qe::scripts::CBlockBase* block) {
    return block && (block->GetFlags() & qe::scripts::block_flags::kDone) != 0;
}

std::string ReadSource(const char* path) {
    std::ifstream in(std::string(KW_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------- the window

class DemoStory : public game::test::DemoGame {
protected:
    // A new game that keeps its intro.
    game::CGameWindow* StartNewGame() {
        m_KeepIntro = true;
        return NewGame();
    }
    void Step(int frames) { Frames(m_Gui, frames); }
    // Frames until the top scene is the one named (at most limit frames).
    bool WaitFor(const char* scene, int limit = 300) {
        for (int i = 0; i < limit && Top() != scene; ++i) Step(1);
        return Top() == scene;
    }
    qe::scripts::CBlockBase* Block(const char* guid) { return FindBlock(*m_Window->GetQuestWorld(), guid); }
    // Skips the first video of a playing cut-scene and plays the second out.
    void PlayCutsceneThrough() {
        game::CCutscenePlayer& player = m_Window->GetCutscenePlayer();
        const kw::core::CRect skip = player.GetSkipRect();
        Click({skip.X + skip.Width / 2, skip.Y + skip.Height / 2}, 2);
        for (int i = 0; i < 1500 && m_Window->IsCutscenePlaying(); ++i) Step(1);
        Step(2);
    }
    // Clicks through every line of the replica window until it has slid out.
    int ClickThroughDialog() {
        int clicks = 0;
        game::CReplicaWindow& replica = m_Window->GetGameScreen().GetReplicaWindow();
        while (replica.HasPendingText() && clicks < 20) {
            Step(60);
            Click({512, 500}, 1);
            ++clicks;
        }
        for (int i = 0; i < 120 && replica.IsShown(); ++i) Step(1);
        Step(2);
        return clicks;
    }
    int32_t MapState(int location) { return m_Window->GetGameScreen().GetMap().GetLocation(location).state; }
};

TEST_F(DemoStory, TheTutorialRoomsPlayAsAStoryFromTheIntroToTheHall) {
    ASSERT_NE(StartNewGame(), nullptr);
    ASSERT_EQ(Top(), "Bedroom");
    ASSERT_TRUE(m_Window->IsCutscenePlaying()) << "the level starts with the intro";
    PlayCutsceneThrough();
    EXPECT_FALSE(m_Window->IsCutscenePlaying());
    ASSERT_TRUE(AnswerTutorial(*m_Window, m_Gui, "no")) << "the manor's note asks for the tutorial";
    EXPECT_TRUE(HasNote("note_castle"));
    EXPECT_EQ(Said(), Line(3404));
    EXPECT_TRUE(IsDone(Block("BedIntEv")));

    // The letter, the roses, the table: the roses go into the vase, the oil is taken.
    Click({624, 456});
    ASSERT_EQ(Top(), "Bedroom_Letter");
    EXPECT_EQ(Said(), Line(700));
    Draw(m_Gui, "story_bedroom_letter.png");
    Click({40, 300});
    ASSERT_EQ(Top(), "Bedroom") << "a click beside the letter closes it";
    Click({207, 511}, 30);
    game::CInventory& inventory = m_Window->GetGameScreen().GetInventory();
    ASSERT_EQ(inventory.GetItemCount(), 1);
    Click({900, 300});
    ASSERT_EQ(Top(), "Bedroom_Closeup_Table");
    inventory.PickCell(0);
    ASSERT_FALSE(m_Window->GetGameScreen().GetHeldItem().IsEmpty());
    EXPECT_TRUE(Object("Bedroom_Closeup_Table/Table_Ether_Oil_inv")->HasFlags(qe::CSceneObject::kHidden))
        << "the vase hides the oil";
    Click(InCloseUp(112, 228));
    EXPECT_FALSE(Object("Bedroom_Closeup_Table/Table_Roses")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_FALSE(Object("Bedroom_Closeup_Table/Table_Ether_Oil_inv")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_EQ(inventory.GetItemCount(), 0);
    Click(InCloseUp(372, 256), 30);
    ASSERT_EQ(inventory.GetItemCount(), 1) << "the ether oil";
    EXPECT_EQ(Said(), Line(3406));
    ASSERT_TRUE(WaitFor("Bedroom", 60)) << "taking the oil closes the close-up";

    // The guest room: the fireplace opens its hidden objects at once.
    Click({365, 298});
    ASSERT_TRUE(WaitFor("Guestroom"));
    EXPECT_NE(MapState(4), game::CMap::kLocked) << "entering the guest room unlocks it on the map";
    Click({886, 305});
    EXPECT_EQ(Top(), "Guestroom") << "the gallery door is locked";
    EXPECT_EQ(Said(), Line(3405));
    EXPECT_FALSE(Object("HOG_Fireplace/hog1_ring")->HasFlags(qe::CSceneObject::kInactive));
    Click({572, 418});
    ASSERT_TRUE(WaitFor("HOG_Fireplace"));
    EXPECT_EQ(MapState(2), game::CMap::kLocked);

    // The twelve things, each clicked where its picture takes the click.
    Step(30);
    for (int i = 100; i < 112; ++i) {
        std::string name;
        for (int k = 0; k < m_Window->GetQuestWorld()->FindScene("HOG_Fireplace")->GetObjectCount(); ++k) {
            qe::CSceneObject* o = m_Window->GetQuestWorld()->FindScene("HOG_Fireplace")->GetObject(k);
            if (o->GetGuid() == qe::ParseGuid("Hog" + std::to_string(i))) name = o->GetName().c_str();
        }
        qe::CSceneObject* item = Object(("HOG_Fireplace/" + name).c_str());
        ASSERT_NE(item, nullptr) << i;
        CPoint at;
        ASSERT_TRUE(HitPoint(item, at)) << name;
        Click(at, 40);
    }
    // All found: the carry-away panel's button takes them and leads back.
    auto* hogBlock = static_cast<qe::scripts::CMinigameBlock*>(Block("HogFirMg"));
    auto* hog = dynamic_cast<game::CHog*>(hogBlock->GetMinigame());
    ASSERT_NE(hog, nullptr);
    Step(60);
    ASSERT_TRUE(hog->GetItems().IsAllFound());
    const kw::core::CRect button = hog->GetItems().GetButtonRect();
    const CPoint press(button.X + button.Width / 2, button.Y + button.Height / 2);
    m_Window->OnMouseMove(press, 0, false);
    Step(2);
    const std::vector<uint32_t> found = Draw(m_Gui, "story_hog_found.png");
    ASSERT_EQ(found.size(), size_t(1024 * 768));
    const uint32_t beside = At(found, {button.X + button.Width + 40, button.Y + button.Height / 2});
    EXPECT_LT((beside >> 16) & 0xFF, 0x90u) << std::hex << beside << ": one frame of the button strip, the panel beside it";
    Click(press, 5);
    ASSERT_TRUE(WaitFor("Guestroom", 600)) << "the found list leads back";
    Step(5);
    EXPECT_TRUE(IsDone(Block("HogFirDn")));
    EXPECT_TRUE(HasNote("note_hog"));
    EXPECT_EQ(Said(), Line(3400));
    Draw(m_Gui, "story_guestroom_lit.png");

    // The music box: its key rusted fast until the oil frees it, then its
    // tune played back on the buttons.
    Click({312, 425}, 20);
    EXPECT_EQ(Top(), "Guestroom");
    EXPECT_EQ(Said(), Line(3403));
    EXPECT_TRUE(Object("Guestroom_Closeup_Musicbox/button_key")->HasFlags(qe::CSceneObject::kInactive));
    inventory.PickCell(0);
    Click({312, 425}, 20);
    EXPECT_EQ(Said(), Line(3402));
    EXPECT_EQ(inventory.GetItemCount(), 0);
    EXPECT_FALSE(Object("Guestroom_Closeup_Musicbox/button_key")->HasFlags(qe::CSceneObject::kInactive));
    Click({312, 425}, 20);
    ASSERT_EQ(Top(), "Guestroom_Closeup_Musicbox");
    auto* box = dynamic_cast<game::CMusicBoxGame*>(static_cast<qe::scripts::CMinigameBlock*>(Block("MusBoxMg"))->GetMinigame());
    ASSERT_NE(box, nullptr);
    for (int button : {3, 1, 4, 2, 1, 4}) Click(InCloseUp(110 + 80 * (button - 1), 296), 15);
    EXPECT_EQ(box->GetProgress(), 6) << "each button takes the click drawn over it";
    ASSERT_TRUE(WaitFor("Guestroom", 600)) << "the solved box closes";
    Step(5);
    EXPECT_TRUE(IsDone(Block("MusBoxDn")));
    EXPECT_TRUE(HasNote("note_musicbox"));
    EXPECT_EQ(Said(), Line(3401));

    // The gallery: Martha and the inspector talk, then the hall door opens.
    Click({886, 305});
    ASSERT_TRUE(WaitFor("Gallery"));
    ASSERT_TRUE(m_Window->GetGameScreen().IsReplicaShown());
    Step(60);
    Draw(m_Gui, "story_gallery_dialog.png");
    EXPECT_EQ(ClickThroughDialog(), 5);
    EXPECT_TRUE(IsDone(Block("GalMeetEv")));
    Draw(m_Gui, "story_gallery.png");
    Click({700, 450});
    EXPECT_EQ(Said(), Line(3436));
    m_Window->GetJournalPanels().GetSayBubble().Clear();
    Click({700, 450});
    EXPECT_EQ(Said(), Line(3436)) << "the bust answers every time";
    EXPECT_TRUE(Object("Gallery/Gallery_Hatch")->HasFlags(qe::CSceneObject::kHidden));

    Click({839, 527});
    ASSERT_TRUE(WaitFor("Hall"));
    EXPECT_NE(MapState(5), game::CMap::kLocked);
    EXPECT_NE(MapState(2), game::CMap::kLocked);
    EXPECT_EQ(MapState(6), game::CMap::kLocked) << "the secret corridor stays off the map";

    // A saved game keeps the clues and the opened doors (the loading
    // window becomes the game's current one, so this comes last).
    m_Window->WriteSaveFile();
    boost::intrusive_ptr<game::CGameWindow> loaded(new game::CGameWindow());
    ASSERT_TRUE(loaded->LoadGame());
    qe::CQuestWorld& world = *loaded->GetQuestWorld();
    EXPECT_TRUE(IsDone(FindBlock(world, "HogFirDn")));
    EXPECT_TRUE(IsDone(FindBlock(world, "MusBoxDn")));
    EXPECT_TRUE(IsDone(FindBlock(world, "GalMeetEv")));
    EXPECT_FALSE(loaded->IsCutscenePlaying()) << "the intro is not played again";
    EXPECT_EQ(loaded->GetJournalPanels().GetNotepad().GetNotes().GetNoteCount(),
              m_Window->GetJournalPanels().GetNotepad().GetNotes().GetNoteCount());
    loaded.reset();

}

TEST_F(DemoStory, TheHatchLeadsToTheCorridorWhereAuntVeraEndsTheLevel) {
    ASSERT_NE(StartNewGame(), nullptr);
    PlayCutsceneThrough();
    ASSERT_TRUE(AnswerTutorial(*m_Window, m_Gui, "no"));
    // The ten clues, run as the puzzles' endings run them; the hatch opens
    // with the last.
    std::vector<std::string> missing;
    for (const char* clue : kClues) {
        qe::scripts::CBlockBase* block = Block(clue);
        if (!block) {
            missing.push_back(clue);
            continue;
        }
        EXPECT_FALSE(IsDone(Block("GalHatAa"))) << "before " << clue;
        block->Run();
        for (int i = 0; i < 400 && !IsDone(block); ++i) Step(1);
        EXPECT_TRUE(IsDone(block)) << clue;
    }
    m_Window->GetSceneStack().OpenScene("Gallery");
    Step(5);
    ClickThroughDialog();
    if (missing.empty()) {
        ASSERT_TRUE(IsDone(Block("GalHatAa")));
        EXPECT_FALSE(Object("Gallery/Gallery_Hatch")->HasFlags(qe::CSceneObject::kHidden));
        Draw(m_Gui, "story_gallery_hatch.png");
        Click({512, 582});
        ASSERT_TRUE(WaitFor("Secretcorridor"));
    } else {
        EXPECT_FALSE(IsDone(Block("GalHatAa")));
        EXPECT_TRUE(Object("Gallery/Gallery_Hatch")->HasFlags(qe::CSceneObject::kHidden));
        // The puzzle rooms without their endings: the corridor is opened directly.
        m_Window->GetSceneStack().OpenScene("Secretcorridor");
        Step(5);
    }
    ASSERT_EQ(Top(), "Secretcorridor");
    EXPECT_EQ(Said(), Line(3450));
    // Down the ladder the candle comes off its bracket into the hand.
    game::CHeldItem& held = m_Window->GetGameScreen().GetHeldItem();
    for (int i = 0; i < 200 && held.IsEmpty(); ++i) Step(1);
    ASSERT_EQ(held.GetObject(), Object("Secretcorridor/Corridor_Candle"));
    EXPECT_EQ(Said(), Line(3451));
    Draw(m_Gui, "story_secretcorridor.png");
    // Used on nothing it goes back to its bracket; taken again it goes
    // into the inventory; without it the passage is too dark.
    Click({150, 650});
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_FALSE(Object("Secretcorridor/Corridor_Candle")->HasFlags(qe::CSceneObject::kHidden));
    Click({530, 400});
    EXPECT_EQ(Said(), Line(3452)) << "too dark without a light";
    game::CInventory& inventory = m_Window->GetGameScreen().GetInventory();
    const int items = inventory.GetItemCount();
    Click({752, 300}, 30);
    ASSERT_EQ(inventory.GetItemCount(), items + 1);
    EXPECT_EQ(Said(), Line(3451));
    inventory.PickCell(items);
    ASSERT_EQ(held.GetObject(), Object("Secretcorridor/Corridor_Candle"));
    Click({530, 400}, 2);
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_EQ(inventory.GetItemCount(), items);
    EXPECT_FALSE(Object("Secretcorridor/Corridor_Vera")->HasFlags(qe::CSceneObject::kHidden));
    EXPECT_EQ(Said(), Line(3453));
    for (int i = 0; i < 200 && !m_Window->GetGameScreen().IsReplicaShown(); ++i) Step(1);
    ASSERT_TRUE(m_Window->GetGameScreen().IsReplicaShown());
    Step(60);
    EXPECT_EQ(std::u16string(m_Window->GetGameScreen().GetReplicaWindow().GetText()), Line(3454));
    EXPECT_EQ(m_Window->GetGameScreen().GetReplicaWindow().GetLeftPicture().name.View(), "replica_vera");
    Draw(m_Gui, "story_ending_dialog.png");
    EXPECT_EQ(ClickThroughDialog(), 5);
    EXPECT_EQ(Said(), Line(3459));
    EXPECT_FALSE(m_Window->IsLevelComplete());
    for (int i = 0; i < 400 && !m_Window->IsLevelComplete(); ++i) Step(1);
    EXPECT_TRUE(m_Window->IsLevelComplete());
    EXPECT_EQ(m_Window->GetGameScreen().GetMode(), 6) << "the credits play";
    Step(30);
    Draw(m_Gui, "story_credits.png");
    // Without the puzzles' endings the corridor was opened directly; the
    // gate itself is checked without a window (DemoStoryScript).
    for (const auto& m : missing) std::printf("no ending block %s yet\n", m.c_str());
}

// ---------------------------------------------------------------- no window

class DemoStoryScript : public qe::test::ScriptTest {
protected:
    void SetUp() override {
        qe::test::ScriptTest::SetUp();
        kw::core::SetMessageBoxesSuppressed(true);
        game::RegisterGameCommands();
        qe::SetQuestScriptFactory(&qe::scripts::CreateQuestScriptForWorld);
        // Without a window no host owns the mini-games the blocks create:
        // the test keeps them.
        qe::MinigameRegistry& registry = qe::GetMinigameRegistry();
        m_Callback = registry.GetCreatedCallback();
        m_CallbackUser = registry.GetCreatedCallbackUser();
        registry.SetCreatedCallback(
            [](std::string_view, qe::CMinigameBase* game, void* user) {
                static_cast<DemoStoryScript*>(user)->m_Games.emplace_back(game);
            },
            this);
        // The document without its prolog: the level builder adds one.
        const std::string xml = ReadSource("data/pack/properties/quest.xml");
        const size_t root = xml.find("<quest>");
        ASSERT_NE(root, std::string::npos);
        m_Xml = xml.substr(root);
        // A clue whose puzzle room has not landed yet gets a stand-in: a
        // block of that guid in the corridor's script, run like the others.
        std::string standIns;
        for (const char* clue : kClues)
            if (m_Xml.find(std::string("_block guid=\"") + clue + "\"") == std::string::npos) {
                standIns += std::string("<action_block guid=\"") + clue +
                            "\" object=\"Kotel_area\"><correct_commands><say text=\"3400\"/></correct_commands></action_block>";
                m_StandIns.push_back(clue);
            }
        const std::string at = "<scene_content guid=\"Secr0001\">";
        const size_t corridor = m_Xml.find(at);
        ASSERT_NE(corridor, std::string::npos);
        const size_t scripts = m_Xml.find("<scripts>", corridor);
        ASSERT_NE(scripts, std::string::npos);
        m_Xml.insert(scripts + 9, standIns);
    }
    void TearDown() override {
        qe::GetMinigameRegistry().SetCreatedCallback(m_Callback, m_CallbackUser);
        qe::test::ScriptTest::TearDown();
    }
    std::string m_Xml;
    std::vector<std::string> m_StandIns;
    std::vector<std::unique_ptr<qe::CMinigameBase>> m_Games;
    qe::MinigameCreatedCallback m_Callback = nullptr;
    void* m_CallbackUser = nullptr;
};

// Runs the clues from first to before last; each must finish.
void RunClues(qe::test::CScriptLevel& level, int first, int last) {
    for (int i = first; i < last; ++i) {
        qe::scripts::CBlockBase* clue = level.Block(kClues[i]);
        ASSERT_NE(clue, nullptr) << kClues[i];
        clue->Run();
        // An ending may wait a moment (a "sleep") before it is done.
        for (int f = 0; f < 600 && !IsDone(clue); ++f) level.Frame();
        EXPECT_TRUE(IsDone(clue)) << kClues[i];
    }
}

bool HatchOpen(qe::test::CScriptLevel& level) {
    auto* door = static_cast<qe::scripts::CSceneBlock*>(level.Block("GalSecSc"));
    const bool shown = !level.Object("Gallery", "Gallery_Hatch")->HasFlags(qe::CSceneObject::kHidden);
    EXPECT_EQ(shown, door->IsActive()) << "the hatch shows when its passage opens";
    EXPECT_EQ(shown, IsDone(level.Block("GalHatAa")));
    return shown;
}

TEST_F(DemoStoryScript, TheHatchOpensOnlyAfterAllTenCluesAlsoFromASavedGame) {
    qe::test::CScriptLevel level(m_Xml, true, "Level1");
    level.Frame();
    ASSERT_NE(level.Block("GalHatAa"), nullptr);
    ASSERT_NE(level.Block("GalSecSc"), nullptr);
    // The gate lists exactly the ten clues (the wiring reaches them in any scene).
    const std::vector<qe::scripts::GuidList> inputs = level.Block("GalHatAa")->GetInputLists();
    ASSERT_EQ(inputs.size(), 1u);
    std::set<qe::Guid> listed, expected;
    for (int i = 0; i < inputs[0].count; ++i) listed.insert(inputs[0].At(i));
    for (const char* clue : kClues) expected.insert(qe::ParseGuid(clue));
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(HatchOpen(level));

    // Nine clues: shut, and shut again in a game saved then.
    RunClues(level, 0, 9);
    EXPECT_FALSE(HatchOpen(level));
    const std::vector<uint8_t> nine = level.Save();
    {
        qe::test::CScriptLevel restored(m_Xml, false, "Level1");
        ASSERT_TRUE(restored.Load(nine));
        restored.Frame();
        EXPECT_FALSE(HatchOpen(restored));
    }
    // Each clue counts once: running one again opens nothing.
    qe::scripts::CBlockBase* first = level.Block(kClues[0]);
    first->Reset();
    first->Run();
    for (int f = 0; f < 600 && !IsDone(first); ++f) level.Frame();
    EXPECT_FALSE(HatchOpen(level));
    RunClues(level, 9, 10);
    EXPECT_TRUE(HatchOpen(level));
    const std::vector<uint8_t> ten = level.Save();
    qe::test::CScriptLevel restored(m_Xml, false, "Level1");
    ASSERT_TRUE(restored.Load(ten));
    restored.Frame();
    EXPECT_TRUE(HatchOpen(restored)) << "a game saved after the last clue has the hatch open";
    for (const std::string& clue : m_StandIns) std::printf("stand-in for the clue %s\n", clue.c_str());
}

// Every block kind and every game command appear in the shipped script.
TEST(DemoStoryCoverage, TheShippedScriptUsesEveryBlockKindAndTheGamesCommands) {
    kw::core::CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(ReadSource("data/pack/properties/quest.xml")));
    std::set<std::string> kinds, keywords;
    const std::set<std::string> holders = {"correct_commands", "incorrect_commands", "commands", "preopen_commands",
                                           "postopen_commands"};
    std::function<void(const kw::core::CSettingsGroup&, bool)> walk = [&](const kw::core::CSettingsGroup& g, bool tree) {
        for (const auto& child : g.GetChildren()) {
            std::string name(child->GetName().View());
            if (tree && name != "sequence" && name != "parallel") keywords.insert(name);
            for (const char* kind : qe::scripts::kBlockElements)
                if (name == kind) kinds.insert(name);
            walk(*child, tree || holders.count(name) > 0);
        }
    };
    const kw::core::CSettingsGroup* root = doc.GetFirstChild();
    ASSERT_NE(root, nullptr);
    for (const auto& content : root->GetChildren()) {
        if (content->GetName().View() != "scene_content") continue;
        // The workshop's rooms are the engine's own checks, not the game.
        const std::string guid = content->GetAttribute(kw::core::CFixedString("guid"));
        if (guid == "Hall0001" || guid == "Gard0001" || guid == "Desk0001" || guid == "Attic001") continue;
        if (const kw::core::CSettingsGroup* scripts = content->FindChild(kw::core::CFixedString("scripts")))
            walk(*scripts, false);
    }
    for (const char* kind : qe::scripts::kBlockElements) EXPECT_TRUE(kinds.count(kind)) << kind;
    for (const char* keyword : {"dialog", "take", "say_bubble", "say", "add_note", "hog_toggle", "cut_scene", "remove",
                                "open_scene", "close_miniscene", "complete_level", "take_to_cursor", "tea",
                                "close_capture"})
        EXPECT_TRUE(keywords.count(keyword)) << keyword;
    for (const char* builtin : {"show", "hide", "sleep", "play_sound"}) EXPECT_TRUE(keywords.count(builtin)) << builtin;
}

}  // namespace
