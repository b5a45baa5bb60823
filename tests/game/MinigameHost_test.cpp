// The mini-game host over a real scripted level: which games start with the
// shown scene, the order clicks and moves reach them, removal once their
// block is solved, the saved count, the registry's one callback slot, the
// once-only Finish and the skip button's difficulty gate.

#include "../core/TestFolder.h"
#include "../quest/ScriptTestSupport.h"

#include "core/TextConvert.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameHost.h"
#include "quest/Block.h"
#include "quest/QuestData.h"
#include "quest/SaveStream.h"
#include "quest/SceneView.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace qe;
using namespace qe::test;
using game::CMinigameHost;
using kw::core::CVector2;
using Log = std::vector<std::string>;

// One log shared by all probes, so an expectation compares the order of calls across games and not
// only within one. Destructors write to it too, so it is cleared just before the step under test.
Log g_Calls;

// Logs every host call as "<name> <call>"; takes clicks and moves when told.
class CProbeGame : public game::CMinigame {
public:
    // Logged so that a test can tell a plain deletion from one preceded by a stop.
    ~CProbeGame() override { g_Calls.push_back(Name() + " deleted"); }
    // The probe keeps its own copy of the name. Until Init runs it is called "free".
    void Init() override { m_Name = std::string(GetMinigameName()); }
    CSceneObject* GetHintObject(std::string_view) override { return nullptr; }
    // Solves the game at once, so a test can finish it through the same call a player's skip
    // makes.
    void Skip() override { Finish(); }
    // The view is kept and never reset, not even by Stop, so a null m_View proves that the probe
    // was never started.
    void Start(CSceneView* view) override {
        m_View = view;
        g_Calls.push_back(Name() + " start");
    }
    void Stop() override { g_Calls.push_back(Name() + " stop"); }
    void Update() override { g_Calls.push_back(Name() + " update"); }
    void Draw(kw::graphics::CRenderer&) override {}
    // The call is logged before the answer is given, so a game that was offered the click but
    // refused it still shows in the log.
    bool Click(const CVector2&) override {
        g_Calls.push_back(Name() + " click");
        return m_Takes;
    }
    bool MouseMove(const CVector2&) override {
        g_Calls.push_back(Name() + " move");
        return m_Takes;
    }
    void Layout() override { g_Calls.push_back(Name() + " layout"); }
    // Four bytes per game, which makes the offsets in the saved record easy to work out.
    void Save(CSaveWriter& writer) override { writer.WriteInt(m_Value); }
    // Logged before the read, so a rejected load is still visible. Any negative value is refused,
    // which lets a test force a failure by planting -1 in the bytes.
    bool Load(CSaveReader& reader) override {
        g_Calls.push_back(Name() + " load");
        m_Value = reader.ReadInt();
        return m_Value >= 0;
    }
    std::string Name() const { return m_Name; }

    std::string m_Name = "free";
    bool m_Takes = false;
    int32_t m_Value = 7;
    CSceneView* m_View = nullptr;
};

std::string Game(const char* guid, const char* name) {
    return std::string("<minigame_block guid=\"") + guid + "\" minigame=\"" + name + "\"/>";
}

// The three kinds share one probe class and differ only by name. The creator returns a raw
// pointer, so each test must see its games freed, through the host or by owning them itself.
class MinigameHostTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_Calls.clear();
        for (const char* name : {"one", "two", "three"})
            RegisterMinigame(name, [](std::string_view) -> CMinigameBase* { return new CProbeGame(); });
    }
    void TearDown() override {
        // The registry outlives the test, so a user pointer left in its slot could refer to a host
        // that is already gone.
        GetMinigameRegistry().SetCreatedCallback(nullptr, nullptr);
        ScriptTest::TearDown();
    }
    // Scene "a" holds games one and two, scene "b" game three.
    std::string TwoScenes() {
        // The order of the blocks matters: expectations on created order and on record offsets
        // rely on one, two, three.
        return Level({{"a", "A", "1", "", Game("M1", "one") + Game("M2", "two")}, {"b", "B", "1", "", Game("M3", "three")}});
    }
    // Both casts are unchecked: the guid must name a mini-game block whose game came from this
    // fixture's creator. The pointer is not owned and dangles once the host deletes the game.
    CProbeGame* Probe(CScriptLevel& level, const char* guid) {
        return static_cast<CProbeGame*>(static_cast<scripts::CMinigameBlock*>(level.Block(guid))->GetMinigame());
    }
    // Returned by value. The caller must keep it in a local that outlives its use by the games,
    // because Start stores its address.
    CSceneView Show(CScriptLevel& level, const char* scene) {
        CSceneView view;
        view.SetSceneRaw(level.Scene(scene));
        return view;
    }
};

TEST_F(MinigameHostTest, SceneChangeStopsTheOldGamesAndStartsThoseOfTheShownSceneInCreatedOrder) {
    // The host comes before the level because its constructor takes the registry's created
    // callback; games made earlier would not reach it.
    CMinigameHost host;
    CScriptLevel level(TwoScenes());
    level.Frame();
    ASSERT_EQ(host.GetCreatedCount(), 3);
    EXPECT_EQ(host.GetActiveCount(), 0) << "created games wait for a scene change";
    CSceneView a = Show(level, "a"), b = Show(level, "b");
    host.OnSceneChanged(&a);
    // Each game is laid out right after its own start, before the next one starts.
    EXPECT_EQ(g_Calls, (Log{"one start", "one layout", "two start", "two layout"}));
    EXPECT_EQ(Probe(level, "M1")->m_View, &a);
    EXPECT_TRUE(host.HasActiveInScene(level.Scene("a")));
    EXPECT_FALSE(host.HasActiveInScene(level.Scene("b")));
    g_Calls.clear();
    host.OnSceneChanged(&b);
    EXPECT_EQ(g_Calls, (Log{"one stop", "two stop", "three start", "three layout"}));
    EXPECT_EQ(host.GetActiveCount(), 1);
    // Locals are destroyed in reverse order, so the level would go before the host. Freeing the
    // games here deletes them while their blocks still exist.
    host.DestroyAll();
}

TEST_F(MinigameHostTest, ClicksAndMovesReachTheActiveGamesInOrderUntilOneTakesThem) {
    CMinigameHost host;
    CScriptLevel level(TwoScenes());
    level.Frame();
    CSceneView a = Show(level, "a");
    host.OnSceneChanged(&a);
    g_Calls.clear();
    EXPECT_FALSE(host.OnClick(kw::core::CPoint{10, 10}));
    EXPECT_EQ(std::string(host.GetLastClickedName()), "two") << "the last game offered the click, though it did not take it";
    EXPECT_FALSE(host.OnMouseMove(CVector2{10, 10}));
    EXPECT_EQ(g_Calls, (Log{"one click", "two click", "one move", "two move"}));

    // Only the first game takes events now, so a call logged for "two" would mean the host went on
    // too far.
    Probe(level, "M1")->m_Takes = true;
    g_Calls.clear();
    EXPECT_TRUE(host.OnClick(kw::core::CPoint{10, 10}));
    EXPECT_TRUE(host.OnMouseMove(CVector2{10, 10}));
    EXPECT_EQ(g_Calls, (Log{"one click", "one move"})) << "the second game never sees a taken event";
    EXPECT_EQ(std::string(host.GetLastClickedName()), "one");
    host.DestroyAll();
}

TEST_F(MinigameHostTest, SolvedGamesAreDeletedWithoutStopActiveOrNot) {
    CMinigameHost host;
    CScriptLevel level(TwoScenes());
    level.Frame();
    CSceneView a = Show(level, "a");
    host.OnSceneChanged(&a);
    Probe(level, "M1")->Skip();
    Probe(level, "M3")->Skip();  // inactive
    host.Update();
    EXPECT_EQ(host.GetCreatedCount(), 3) << "kept until the block marks itself done";
    // The script's frame is what lets the block notice Finish and mark itself done; only then may
    // the host remove the game.
    level.Frame();
    g_Calls.clear();
    host.Update();
    // "three" gets no update because its scene is not shown, yet it is removed as well. No stop is
    // logged for either.
    EXPECT_EQ(g_Calls, (Log{"one update", "two update", "one deleted", "three deleted"})) << "updated, then removed";
    ASSERT_EQ(host.GetCreatedCount(), 1);
    ASSERT_EQ(host.GetActiveCount(), 1);
    // The created and the active list must drop the same games and still agree on the one that
    // remains.
    EXPECT_EQ(host.GetActive(0), host.GetCreated(0));
    EXPECT_EQ(static_cast<CProbeGame*>(host.GetActive(0))->Name(), "two");
    // A click also removes what its game finished.
    Probe(level, "M2")->Skip();
    level.Frame();
    g_Calls.clear();
    // The click is not taken, yet the solved game goes: removal does not depend on the answer.
    EXPECT_FALSE(host.OnClick(kw::core::CPoint{0, 0}));
    EXPECT_EQ(g_Calls, (Log{"two click", "two deleted"}));
    EXPECT_EQ(host.GetCreatedCount(), 0);
    EXPECT_EQ(host.GetActiveCount(), 0);
}

TEST_F(MinigameHostTest, SavedRecordIsTheCountThenEachGameAndAMismatchedCountReadsNoGame) {
    CMinigameHost host;
    // 7684 is 4 bytes for the count plus 30 games of 256 bytes each (7680).
    EXPECT_EQ(host.GetStateSize(), 7684);
    {
        CSaveWriter w;
        w.GetBlock().Resize(host.GetStateSize());
        host.SaveState(w);
        EXPECT_EQ(w.GetLength(), 4) << "no games: the count 0 only";
    }
    CScriptLevel level(TwoScenes());
    level.Frame();
    Probe(level, "M1")->m_Value = 11;
    Probe(level, "M3")->m_Value = 33;
    CSaveWriter w;
    w.GetBlock().Resize(host.GetStateSize());
    host.SaveState(w);
    // 4 + 3 x 4 bytes: the count at 0, then "one" at 4, "two" at 8 and "three" at 12.
    ASSERT_EQ(w.GetLength(), 16);
    std::vector<uint8_t> record(w.GetBuffer(), w.GetBuffer() + w.GetLength());
    // Overwritten so that the 11 below can only come from the record.
    Probe(level, "M1")->m_Value = 0;
    {
        CSaveReader r(record.data(), int32_t(record.size()));
        EXPECT_TRUE(host.LoadState(r));
        EXPECT_EQ(Probe(level, "M1")->m_Value, 11);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Log loads;
    };
    // Nine bytes hold the count, all of "one" and a single byte of "two".
    std::vector<uint8_t> more = record, rejecting = record, cut(record.begin(), record.begin() + 9);
    // The low byte of the count comes first, so this turns 3 into 4 while only three games exist.
    more[0] = 4;
    rejecting[8] = 0xFF, rejecting[9] = 0xFF, rejecting[10] = 0xFF, rejecting[11] = 0xFF;  // two reads -1
    // A bad count must fail before any game reads. When "two" fails, "three" must not be asked, so
    // its load is missing from the expected logs.
    for (const Case& c : {Case{"count above the running games", more, {}},
                          Case{"count of nothing", {}, {}},
                          Case{"second game rejects", rejecting, {"one load", "two load"}},
                          Case{"record cut inside the second game", cut, {"one load", "two load"}}}) {
        g_Calls.clear();
        CSaveReader r(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_FALSE(host.LoadState(r)) << c.what;
        EXPECT_EQ(g_Calls, c.loads) << c.what;
    }
    host.DestroyAll();
}

TEST_F(MinigameHostTest, ExcessGamesAreNeitherListedNorStartedAndStillFreed) {
    CMinigameHost host;
    CScriptLevel level(Level({{"a", "A", "1", "", Game("M1", "one")}}));
    level.Frame();
    CProbeGame* first = Probe(level, "M1");
    // With the level's own game this makes 31 created, one more than the list holds.
    for (int i = 1; i < 31; ++i) host.AddCreated(new CProbeGame());
    EXPECT_EQ(host.GetCreatedCount(), 30);
    CSceneView view = Show(level, "a");
    // The test owns these, as they are only activated and never passed to AddCreated. The scene
    // change below drops them from the active list before they are freed.
    std::vector<std::unique_ptr<CProbeGame>> extra;
    for (int i = 0; i < 6; ++i) {
        extra.push_back(std::make_unique<CProbeGame>());
        host.Activate(extra.back().get(), &view);
    }
    EXPECT_EQ(host.GetActiveCount(), 5);
    EXPECT_EQ(extra[5]->m_View, nullptr) << "a sixth is not started";
    host.OnSceneChanged(&view);
    // The five extras are gone and only the level's game belongs to the shown scene; the probes
    // added by hand are not started.
    EXPECT_EQ(host.GetActiveCount(), 1);
    EXPECT_EQ(host.GetActive(0), first);
    host.DestroyAll();  // the 31st is freed too (the leak check sees it)
    EXPECT_EQ(host.GetCreatedCount(), 0);
    extra.clear();
}

TEST_F(MinigameHostTest, AHostGivesBackTheCreatedCallbackOnlyWhileItIsStillItsOwn) {
    MinigameRegistry& registry = GetMinigameRegistry();
    // Held by pointer so that it can be destroyed before the newer host, the reverse of the usual
    // scope order.
    auto older = std::make_unique<CMinigameHost>();
    EXPECT_EQ(registry.GetCreatedCallbackUser(), older.get());
    {
        CMinigameHost newer;
        EXPECT_EQ(registry.GetCreatedCallbackUser(), &newer);
        older.reset();
        EXPECT_EQ(registry.GetCreatedCallbackUser(), &newer) << "the older host left the newer one's slot alone";
        CScriptLevel level(Level({{"a", "A", "1", "", Game("M1", "one")}}));
        // The newer host must still receive games after the older one has gone.
        level.Frame();
        EXPECT_EQ(newer.GetCreatedCount(), 1);
    }
    EXPECT_EQ(registry.GetCreatedCallback(), nullptr);
    EXPECT_EQ(registry.GetCreatedCallbackUser(), nullptr);
    // A game created after the last host went is only known to its block.
    CScriptLevel level(Level({{"a", "A", "1", "", Game("M1", "one")}}));
    level.Frame();
    // No host took this game, so the test must free it. Declared after the level, it is deleted
    // first.
    std::unique_ptr<CProbeGame> owned(Probe(level, "M1"));
    ASSERT_NE(owned, nullptr);
}

// A second Finish (a skip in the finishing frame) must not raise the busy
// count again: the script would stay busy for good.
TEST_F(MinigameHostTest, FinishReportsOnceSoTheScriptBecomesIdleAgain) {
    CMinigameHost host;
    CScriptLevel level(Level({{"a", "A", "1", "", Game("M1", "one")}}));
    level.Frame();
    CProbeGame* game = Probe(level, "M1");
    game->Finish();
    game->Skip();
    EXPECT_TRUE(game->IsFinished());
    // Finish and Skip both ran, but the count went up by one only, so the single decrease at the
    // next frame brings it to 0.
    EXPECT_EQ(level.Script().GetBusyCount(), 1);
    level.Frame();
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    // The pointer is still valid here only because the host has not updated since the block was
    // done; the Update below deletes the game.
    game->Finish();
    level.Frame();
    EXPECT_EQ(level.Script().GetBusyCount(), 0);
    EXPECT_EQ(level.IdleCalls(), 1);
    host.Update();
    EXPECT_EQ(host.GetCreatedCount(), 0);
}

TEST(MinigameSkipButton, TakesClicksOnlyOnComfortDifficultyInsideItsRectangle) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("KW_TEST_TMP");
    fs::path folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("skip_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // The manager is a single instance, so one left by another test is dropped before this test's
    // folder is used.
    game::CProfileManager::DestroyInstanceForTests();
    game::CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
    game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
    game::CMinigame::SkipButton button;
    EXPECT_FALSE(button.HitTest(958, 115)) << "no profile";
    profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
    struct Case {
        unsigned difficulty;
        float x, y;
        bool hit;
    };
    // The left and top edges (903, 95) count as inside, the right and bottom ones (1013, 135) do
    // not. That is 110 x 40 with its centre at (958, 115). Difficulty 1 misses even at the centre.
    for (const Case& c : {Case{0, 958, 115, true}, Case{1, 958, 115, false}, Case{0, 903, 95, true},
                          Case{0, 1013, 115, false}, Case{0, 958, 135, false}, Case{0, 902.9f, 100, false}}) {
        profiles.SetDifficulty(c.difficulty);
        EXPECT_EQ(button.HitTest(c.x, c.y), c.hit) << c.difficulty << " at " << c.x << "," << c.y;
    }
    game::CProfileManager::DestroyInstanceForTests();
    fs::remove_all(folder);
}

TEST(MinigameKinds, EveryListedKindIsRegisteredAndCreatesItsGame) {
    game::RegisterMinigames();
    std::vector<std::string> names;
    for (const game::MinigameKind& kind : game::GetMinigameKinds()) {
        names.push_back(kind.name);
        std::unique_ptr<CMinigameBase> made(CreateMinigame(nullptr, kind.name));
        // A kind that creates nothing fails here too, since the cast of a null pointer is null.
        EXPECT_NE(dynamic_cast<game::CMinigame*>(made.get()), nullptr) << kind.name;
    }
    // The comparison is exact, so adding, removing or reordering a kind means changing this list
    // as well.
    const std::vector<std::string> order = {"hog",           "minigame_pier_parcel", "minigame_musicbox",
                                            "minigame_stones",      "minigame_safe",        "minigame_portrait",
                                            "minigame_tumba",       "minigame_switchboard", "minigame_clock",
                                            "minigame_book"};
    EXPECT_EQ(names, order);
}

// The game window's own host gets the games of its level: a close-up's game
// starts when the close-up opens, takes a click before the scene and is
// deleted once solved.
TEST_F(MinigameHostTest, TheGameWindowsHostRunsTheGamesOfItsLevel) {
    const std::filesystem::path folder = kw::test::MakeTestFolder() / "saves";
    game::CProfileManager::DestroyInstanceForTests();
    game::CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
    game::CProfileManager& profiles = *game::CProfileManager::GetInstance();
    profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
    const std::string doc = Level({{"a", "A", "1", "", ""}, {"c", "C", "2", "", Game("M1", "one")}});
    // Quest data and scripts are separate single instances. Both are filled from the same document
    // before the window starts a game.
    ASSERT_TRUE(CQuestData::GetInstance().CompileXmlText(doc));
    kw::core::CSettings settings;
    ASSERT_TRUE(settings.ParseXmlString(kProlog + doc));
    ASSERT_TRUE(scripts::CScriptData::Instance().Compile(settings));
    {
        // The inner scope destroys the window before the profile manager goes.
        boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow());
        ASSERT_TRUE(window->NewGame());
        for (int i = 0; i < 3; ++i) window->Update();
        CMinigameHost& host = window->GetMinigameHost();
        ASSERT_EQ(host.GetCreatedCount(), 1);
        EXPECT_EQ(host.GetActiveCount(), 0) << "its close-up is not shown";
        window->GetSceneStack().OpenScene("c");
        // Opening takes a number of frames, and the game becomes active only once its scene is
        // shown.
        for (int i = 0; i < 40; ++i) window->Update();
        ASSERT_EQ(host.GetActiveCount(), 1);
        auto& script = static_cast<scripts::CQuestScript&>(window->GetQuestWorld()->GetScript());
        auto* block = static_cast<scripts::CMinigameBlock*>(script.FindSceneScript("c")->GetBlock(0));
        auto* game = static_cast<CProbeGame*>(block->GetMinigame());
        ASSERT_NE(game, nullptr);
        game->m_Takes = true;
        g_Calls.clear();
        window->OnMouseDown({500, 400}, 0, 0, false);
        // Searched for rather than compared as a whole log, since the window may make other calls
        // to the game.
        EXPECT_NE(std::find(g_Calls.begin(), g_Calls.end(), "one click"), g_Calls.end());
        EXPECT_STREQ(host.GetLastClickedName(), "one");
        game->Skip();
        // More than one update is allowed for, because the block must first mark itself done
        // before the host deletes the game. The game pointer must not be used after this.
        for (int i = 0; i < 3; ++i) window->Update();
        EXPECT_EQ(host.GetCreatedCount(), 0);
        EXPECT_NE(std::find(g_Calls.begin(), g_Calls.end(), "one deleted"), g_Calls.end());
    }
    game::CProfileManager::DestroyInstanceForTests();
}

}  // namespace
