// The hidden-object scene through the mini-game harness, with a recording
// host and a stepped game time: the item list and its labels, finds and
// their flights, misses and the punishment, leaving by the strip, the
// carry-away panel and the carried items, Finish once, the saved record;
// and the game's own host over a real game window and its inventory.

#include "game/minigames/Hog.h"
#include "MinigameHarness.h"

#include "core/StringTable.h"
#include "game/GameWindow.h"
#include "graphics/DrawableImage.h"
#include "gui/CursorManager.h"
#include "quest/QuestData.h"

#include <set>

namespace {

using game::CHog;
using game::CHogItemList;
using game::test::Argument;
using game::test::Box;
using qe::CSceneObject;

// The game time CHog reads through SetTimeSource. SetUp puts it back to 1000, so no test depends
// on the time another one left behind.
int32_t g_Now = 1000;
int32_t Now() { return g_Now; }

// Splices a hint attribute in behind the id. This works only while Box starts its text with
// exactly <area id="..."; the rest of the area is kept by cutting off as many characters as the
// head has. An empty hint leaves the attribute out altogether, which is a different case from hint
// "0".
std::string Hinted(const std::string& id, float x, float y, const std::string& hint) {
    std::string area = Box(id, x, y);
    if (hint.empty()) return area;
    std::string head = "<area id=\"" + id + "\"";
    return head + " hint=\"" + hint + "\"" + area.substr(head.size());
}

// An object's name and a point where a click finds it; the index in Spots() is the item number
// that ClickItem takes.
struct ItemSpot {
    std::string name;
    float x, y;
};

// Item 0 an image found through its own "*" area, item 1 a group with its
// "object" child, items 2-11 plain areas.
std::vector<ItemSpot> Spots() {
    std::vector<ItemSpot> s = {{"hog1_cup", 100, 100}, {"hog1_box", 200, 100}};
    // The areas stand in one row 80 apart: item 2 at x 100, item 11 at 100 + 80 * 9 = 820.
    for (int i = 2; i < 12; ++i) s.push_back({"hog1_a" + std::to_string(i), 100.0f + 80.0f * float(i - 2), 300});
    return s;
}

// Builds the scene's objects. A smaller count drops areas from the end, so 11 leaves out hog1_a11
// alone; the cup and the box are there whatever the count.
std::string HogObjects(int items = 12) {
    std::vector<ItemSpot> s = Spots();
    std::string o = game::test::Picture("hog1_cup", 100, 100) + Box("hog1_cup*", 100, 100) +
                    game::test::Group("hog1_box", Box("object", 200, 100));
    // Indexed by item number. The loop starts at 2, so the first two entries are not read; items 5
    // and 2 to 4 cover a valid string number, zero, text that is no number, and no hint.
    const char* hints[12] = {"101", "", "0", "abc", "", "101", "", "", "", "", "", ""};
    for (int i = 2; i < items; ++i) o += Hinted(s[size_t(i)].name, s[size_t(i)].x, s[size_t(i)].y, hints[i]);
    // Decoys for the item list: an object with another number in its name, and the area named by
    // leave_area.
    o += Box("hog2_other", 900, 100) + Box("exit", 900, 500);
    o += game::test::Group("key_group", game::test::Picture("__inv", 0, 0));
    o += game::test::Group("ring_group", game::test::Picture("__inv", 0, 0));
    return o;
}

// The order matters to MissingPreviousSceneIsReported, which erases the entry at position 2 to
// drop prev_scene.
std::vector<Argument> HogArguments() {
    return {{"index", "1"}, {"leave_area", "exit"}, {"prev_scene", "P"}, {"item1", "key_group"}, {"item2", "ring_group"}};
}

// Writes each call to one log in order, so a test can check the sequence of calls as well as their
// number.
struct RecordingHost : game::CHogHost {
    std::vector<std::string> log;
    // Names of objects the inventory turns down; empty by default, so each add succeeds.
    std::set<std::string> refused;
    void PushMode(int32_t mode) override { log.push_back("push " + std::to_string(mode)); }
    void PopMode() override { log.push_back("pop"); }
    void SetHintBlocked(bool b) override { log.push_back(b ? "hint off" : "hint on"); }
    void OpenScene(const char* name) override { log.push_back(std::string("open ") + name); }
    // Logs before deciding, so a refused add is counted in the log too.
    bool AddToInventory(CSceneObject* o) override {
        log.push_back(std::string("add ") + o->GetName().c_str());
        return !refused.count(o->GetName().c_str());
    }
    int Count(const std::string& e) const {
        int n = 0;
        for (const auto& x : log) n += x == e;
        return n;
    }
};

// Runs CHog with the recording host and the stepped clock. Both are static in CHog and the cursor
// manager is a singleton, so SetUp and TearDown each put them into a known state; otherwise a test
// that stops in the middle of a punishment would leave the cursor hidden and input blocked for the
// next.
class HogTest : public game::test::MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        g_Now = 1000;
        CHog::SetHost(&m_Host);
        CHog::SetTimeSource(&Now);
        ResetCursors();
    }
    void TearDown() override {
        CHog::SetHost(nullptr);
        CHog::SetTimeSource(nullptr);
        ResetCursors();
        MinigameTest::TearDown();
    }
    static void ResetCursors() {
        kw::gui::CCursorManager& c = kw::gui::CCursorManager::Instance();
        c.SetCustomCursors(false);
        c.SetHidden(false);
        c.SetInputBlocked(false);
    }
    // Starts the scene only when it is ready, but returns it either way: the tests of missing
    // items and arguments need the object that failed to set itself up. The menu images are set
    // before Start.
    game::test::CProbe<CHog>* MakeHog(const std::string& objects = HogObjects(),
                                      std::vector<Argument> args = HogArguments()) {
        auto* hog = Make<CHog>({objects, std::move(args)}, "hog");
        if (hog && hog->IsReady()) {
            hog->GetItems().SetMenuImages(&m_Background, &m_Button);
            Start(hog);
        }
        return hog;
    }
    // Moves the clock before Update, so the hog sees the new time in this very call. The level
    // then runs a frame of a fixed 16 ms, whatever ms is; flights and punishments follow g_Now.
    void Step(CHog* hog, int32_t ms) {
        g_Now += ms;
        hog->Update();
        Level().Frame(16);
    }
    bool ClickItem(CHog* hog, int i) {
        ItemSpot s = Spots()[size_t(i)];
        return Click(hog, s.x, s.y);
    }
    // Lets each flight land before the next click. The last step lands the twelfth object, so the
    // scene is left with nothing in the air. An ASSERT that fails here ends only this helper, not
    // the calling test.
    void FindAll(CHog* hog) {
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(ClickItem(hog, i)) << i;
            Step(hog, 1001);
        }
    }
    // Moves the mouse first, since the button must be hovered before it is clicked. Click returns
    // false even when the button works, so callers judge by what follows.
    void ClickButton(CHog* hog) {
        kw::core::CRect b = hog->GetItems().GetButtonRect();
        Move(hog, float(b.X + 2), float(b.Y + 2));
        ASSERT_TRUE(hog->GetItems().IsButtonHovered());
        EXPECT_FALSE(Click(hog, float(b.X + 2), float(b.Y + 2))) << "the button's click is not taken";
    }

    RecordingHost m_Host;
    // A 300 x 200 panel background and a button of four 40 x 30 frames.
    kw::graphics::CDrawableImage m_Background{nullptr, 300, 200, {}};
    kw::graphics::CDrawableImage m_Button{nullptr, 160, 30, {}};
};

// Names are compared as a set and labels looked up by name, so the test does not fix the order in
// which the list holds its items.
TEST_F(HogTest, ItemListTakesTheTwelveObjectsOfItsNumberWithTheirLabelsAndSlots) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady()) << LogText();
    const CHogItemList& items = hog->GetItems();
    ASSERT_EQ(items.GetItemCount(), 12);
    std::set<std::string> names;
    for (int i = 0; i < 12; ++i) names.insert(Name(items.GetItem(i).object));
    std::set<std::string> expected;
    for (const ItemSpot& s : Spots()) expected.insert(s.name);
    EXPECT_EQ(names, expected) << "neither the \"*\" area, another number's object nor the carried items";
    std::u16string table = kw::core::StringTable::Instance().Get(101);
    for (int i = 0; i < 12; ++i) {
        std::string n = Name(items.GetItem(i).object);
        std::u16string label = items.GetItem(i).text;
        if (n == "hog1_a5") {
            EXPECT_EQ(label, table);
        } else if (n == "hog1_a2" || n == "hog1_a3" || n == "hog1_a4") {
            EXPECT_EQ(label, u"<empty_label>") << n << ": hint 0, not a number, none";
        }
    }
    // The three slots checked lie in three rows 30 pixels apart: 685, 715 and 745.
    EXPECT_EQ(CHogItemList::Slot(0), kw::core::CPoint(250, 685));
    EXPECT_EQ(CHogItemList::Slot(7), kw::core::CPoint(740, 715));
    EXPECT_EQ(CHogItemList::Slot(9), kw::core::CPoint(360, 745));
    EXPECT_EQ(m_Host.log, std::vector<std::string>{"push 3"}) << "Start pushes the hidden-object mode";
    EXPECT_EQ(items.GetCarriedCount(), 2);
    // The 300-wide background is centred on the 1024-wide screen: (1024 - 300) / 2 = 362.
    EXPECT_EQ(items.GetMenuPosition(), kw::core::CPoint(362, 189));
    // Carried items start in a row 100 apart, 150 below the panel's top, which is y 339; the
    // flight test further down counts on that height.
    EXPECT_EQ(items.GetCarried(0).start, kw::core::CPoint(362 + 10 + 100, 189 + 150));
    EXPECT_EQ(items.GetCarried(1).start, kw::core::CPoint(362 + 10 + 200, 189 + 150));
    EXPECT_EQ(Name(hog->GetLeaveArea()), "exit");
}

// With eleven objects the scene is not ready and is never started, yet clicks, updates and hint
// requests must still be harmless: nothing is taken, nothing is hinted at.
TEST_F(HogTest, MissingItemsOrPreviousSceneAreReportedAndTheSceneStaysInert) {
    auto* few = MakeHog(HogObjects(11));
    ASSERT_NE(few, nullptr);
    EXPECT_FALSE(few->IsReady());
    EXPECT_FALSE(ClickItem(few, 0));
    few->Update();
    EXPECT_EQ(few->GetHintObject(""), nullptr);
    EXPECT_TRUE(LogHas("12 are needed")) << LogText();
}

TEST_F(HogTest, MissingPreviousSceneIsReported) {
    auto args = HogArguments();
    // Entry 2 is prev_scene; see HogArguments.
    args.erase(args.begin() + 2);
    auto* hog = MakeHog(HogObjects(), args);
    ASSERT_NE(hog, nullptr);
    EXPECT_FALSE(hog->IsReady());
    EXPECT_TRUE(LogHas("prev_scene")) << LogText();
}

// Follows one find of each kind. Images and groups get kFound at the click, while a plain area
// gets its flags only when its flight ends.
TEST_F(HogTest, AFindStrikesTheItemPlaysItsSoundAndFliesTheObjectOutOfTheScene) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    CSceneObject* cup = Object("hog1_cup");
    int before = Level().IdleCalls();
    EXPECT_FALSE(Click(hog, 130, 100)) << "beside the cup's own area: a miss, though the picture is there";
    EXPECT_EQ(Level().IdleCalls(), before) << "a miss is not taken";
    int saves = Level().IdleCalls();
    ASSERT_TRUE(ClickItem(hog, 0));
    EXPECT_EQ(Level().IdleCalls(), saves + 1) << "a taken click lets the game save";
    EXPECT_TRUE(cup->HasFlags(CSceneObject::kFound)) << "an image leaves the scene at once";
    EXPECT_EQ(hog->GetItems().GetFoundCount(), 1);
    // The flight starts at the time of the click, not at the next Update.
    EXPECT_EQ(hog->GetItems().GetFlight().start, g_Now);
    EXPECT_EQ(m_Audio.Count("ispy@sound"), 1);
    ASSERT_TRUE(ClickItem(hog, 1));
    EXPECT_TRUE(Object("hog1_box")->HasFlags(CSceneObject::kFound)) << "a group too";

    CSceneObject* area = Object("hog1_a2");
    ASSERT_TRUE(ClickItem(hog, 2));
    EXPECT_FALSE(ClickItem(hog, 2)) << "a found item is not found twice";
    // Mask 6 covers two flag bits: both stay clear during the flight and both are set when it
    // lands.
    EXPECT_EQ(area->GetFlags() & 6, 0) << "an area stays until its flight lands";
    Step(hog, 999);
    EXPECT_EQ(area->GetFlags() & 6, 0);
    // 999 + 2 = 1001 ms since the click: the first step ends just inside the one-second flight,
    // the second just past it.
    Step(hog, 2);
    EXPECT_EQ(area->GetFlags() & 6, 6);
    // A start of -1 means that no flight is under way.
    EXPECT_EQ(hog->GetItems().GetFlight().start, -1);

    // An inactive object cannot be found: its click is a miss.
    CSceneObject* inactive = Object("hog1_a3");
    // The flag goes straight onto the object, after the list was built, so the click itself must
    // look at the object's present state.
    inactive->AddFlags(CSceneObject::kInactive);
    EXPECT_FALSE(ClickItem(hog, 3));
    EXPECT_EQ(m_Audio.Count("ispy_wrong@sound"), 3) << "the beside click, the found item, the inactive one";
    // Three wrong sounds but a count of 1: the finds in between reset the count, and the last miss
    // comes 1001 ms after the one before, beyond the 500 ms that keep a count going.
    EXPECT_EQ(hog->GetItems().GetMissCount(), 1);
    // A hint points at an unfound item's object.
    for (int k = 0; k < 20; ++k) {
        std::string hint = HintName(hog);
        EXPECT_TRUE(hint.rfind("hog1_a", 0) == 0) << hint;
        EXPECT_NE(hint, "hog1_a2");
    }
}

// There is one flight at a time. A find 300 ms into the first one must finish it at once, setting
// both flags on its object, before the flight is given to the new item; otherwise the first area
// would never leave the scene.
TEST_F(HogTest, ASecondFindWithinTheFlightLandsTheFirstObjectBeforeFlyingTheNext) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    CSceneObject* first = Object("hog1_a2");
    ASSERT_TRUE(ClickItem(hog, 2));
    Step(hog, 300);
    ASSERT_TRUE(ClickItem(hog, 4));
    EXPECT_EQ(first->GetFlags() & 6, 6) << "the first flight was abandoned half-flown, its object still in view";
    // The flight's item is an index into the item list, not a number from Spots(), so the object
    // is looked up through the list.
    EXPECT_EQ(Name(hog->GetItems().GetItem(hog->GetItems().GetFlight().item).object), "hog1_a4");
    Step(hog, 1001);
    EXPECT_EQ(Object("hog1_a4")->GetFlags() & 6, 6);
}

// One sequence of misses and what it should lead to.
struct MissCase {
    const char* name;
    // A negative entry stands for a find at the current time instead of a miss.
    std::vector<int32_t> gaps;  // ms before each miss
    bool punished;
    int count;                  // the miss count after the last
};

// googletest calls this to print the parameter in its messages; the name reads better than a dump
// of the struct's bytes.
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class HogMisses : public HogTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(HogMisses, FiveQuickMissesPunish) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    for (int32_t gap : GetParam().gaps) {
        // A find does not move the clock, so the gap after it still counts from the last miss.
        if (gap < 0) {
            ASSERT_TRUE(ClickItem(hog, 5)) << "a find between the misses";
            continue;
        }
        g_Now += gap;
        EXPECT_FALSE(Click(hog, 600, 600));
    }
    EXPECT_EQ(hog->GetItems().IsPunishing(), GetParam().punished);
    EXPECT_EQ(hog->GetItems().GetMissCount(), GetParam().count);
}

// A gap of 500 ms still belongs to the count and 501 does not. In the first row four misses 400
// apart reach 4, then the gap of 600 starts again at 1. In the last row three misses, a find that
// sets the count to 0 and three more misses end at 3, although six misses came in quick
// succession. The names become part of the test names, so they must be unique and hold letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, HogMisses,
    ::testing::Values(MissCase{"FourAt400ThenOneAt600", {0, 400, 400, 400, 600}, false, 1},
                      MissCase{"FiveEach500Apart", {0, 500, 500, 500, 500}, true, 5},
                      MissCase{"A501GapStartsANewCount", {0, 500, 500, 500, 501}, false, 1},
                      MissCase{"AFindResetsTheCount", {0, 100, 100, -1, 100, 100, 100}, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers both ends of a punishment: what it switches on at the fifth miss, and that each of these
// is switched back when it is over.
TEST_F(HogTest, PunishmentBlocksInputForFiveSecondsAndForcesCursorsInTheCursorManagerOnly) {
    SetDifficulty(0);
    // Custom cursors start switched off, so the test can tell the cursor manager's forced value
    // from the profile's own.
    game::CProfileManager::GetInstance()->SetCustomCursors(false);
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    // The misses are 100 ms apart, well within the 500 ms that keep the count going, so the fifth
    // one punishes.
    for (int i = 0; i < 5; ++i) {
        g_Now += 100;
        Click(hog, 600, 600);
    }
    ASSERT_TRUE(hog->GetItems().IsPunishing());
    kw::gui::CCursorManager& cursors = kw::gui::CCursorManager::Instance();
    EXPECT_TRUE(cursors.IsHidden());
    EXPECT_TRUE(cursors.IsInputBlocked());
    EXPECT_TRUE(cursors.GetCustomCursors());
    EXPECT_FALSE(game::CProfileManager::GetInstance()->GetCustomCursors())
        << "the profile's option was switched on: a quit within the punishment saves it";
    EXPECT_EQ(m_Host.Count("hint off"), 1);
    EXPECT_EQ(m_Audio.Count("ispy_crash@sound"), 1);
    EXPECT_FALSE(ClickItem(hog, 2)) << "no finds while punished";
    EXPECT_FALSE(hog->GetItems().GetItem(0).found);
    // The time is still that of the fifth miss, so this step ends at exactly 5000 ms, which is
    // still punished; one more millisecond ends it.
    Step(hog, 5000);
    EXPECT_TRUE(hog->GetItems().IsPunishing());
    Step(hog, 1);
    EXPECT_FALSE(hog->GetItems().IsPunishing());
    EXPECT_FALSE(cursors.IsHidden());
    EXPECT_FALSE(cursors.IsInputBlocked());
    EXPECT_FALSE(cursors.GetCustomCursors());
    EXPECT_EQ(m_Host.Count("hint on"), 1);
    EXPECT_TRUE(ClickItem(hog, 2));
}

// Leaving by the strip is not solving: the mode is popped and the previous scene opened, but
// Finish is not called, and the finds are there when the scene is shown again.
TEST_F(HogTest, TheStripLeavesWithoutFinishingAndTheArrowShowsOverIt) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    kw::core::CRect strip = hog->GetStripRect();
    // Without a picture the panel's height counts as 0, so the strip's top is 768 - 0 + 5 = 773,
    // below the 768 rows of the scene. Clicks there still reach it.
    EXPECT_EQ(strip, kw::core::CRect(0, 768 + 5, 1024, 35)) << "no panel picture in the harness";
    Move(hog, 10, float(strip.Y + 1));
    EXPECT_TRUE(hog->GetItems().IsArrowShown());
    Move(hog, 10, 10);
    EXPECT_FALSE(hog->GetItems().IsArrowShown());
    ASSERT_TRUE(ClickItem(hog, 2));
    EXPECT_TRUE(Click(hog, 10, float(strip.Y + 1)));
    // The whole log is compared: the mode must be popped before the other scene is opened, and the
    // find before it makes no host call.
    EXPECT_EQ(m_Host.log, (std::vector<std::string>{"push 3", "pop", "open P"}));
    Step(hog, 2000);
    EXPECT_FALSE(Solved());
    EXPECT_EQ(FinishCalls<CHog>(hog), 0);
    // Shown again: the mode is pushed again and the finds are kept.
    Start(hog);
    EXPECT_EQ(m_Host.Count("push 3"), 2);
    EXPECT_EQ(hog->GetItems().GetFoundCount(), 1);
}

// Walks through the end of the scene: the panel waits for its button, the button hands over the
// items and starts their flight, and only the landing finishes the game.
TEST_F(HogTest, AllFoundShowsTheCarryAwayPanelAndItsButtonCarriesTheItemsOffAndFinishesOnce) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    FindAll(hog);
    // The last find plays the win sound in place of the usual one, hence 11 and 1.
    EXPECT_EQ(m_Audio.Count("win@sound"), 1) << "the twelfth find";
    EXPECT_EQ(m_Audio.Count("ispy@sound"), 11);
    ASSERT_TRUE(hog->GetItems().IsAllFound());
    // With no item left to find, the hint points at the leave area.
    EXPECT_EQ(HintName(hog), "exit");
    // Anywhere but the button: nothing, and no miss.
    EXPECT_FALSE(Click(hog, 600, 600));
    EXPECT_FALSE(Click(hog, 10, 780)) << "not even the strip";
    EXPECT_EQ(hog->GetItems().GetMissCount(), 0);
    EXPECT_EQ(m_Audio.Count("ispy_wrong@sound"), 0);
    Step(hog, 5000);
    EXPECT_FALSE(Solved()) << "the panel waits for its button";

    ClickButton(hog);
    EXPECT_EQ(m_Audio.Count("button_press@sound"), 2);
    // The items go to the inventory at the click on the button, before their flight has ended.
    EXPECT_EQ(m_Host.Count("add key_group"), 1);
    EXPECT_EQ(m_Host.Count("add ring_group"), 1);
    EXPECT_TRUE(Object("key_group")->HasFlags(CSceneObject::kHidden));
    // IsAllFound turns false again once the button is pressed, so it tells that the panel is up,
    // not that the scene was ever completed.
    EXPECT_FALSE(hog->GetItems().IsAllFound());
    Step(hog, 500);
    // The flight goes from y 339 to 818, which is 50 below the 768-high screen. After 500 of 1000
    // ms it is at 1157 / 2 = 578 in whole pixels.
    EXPECT_EQ(hog->GetItems().GetCarried(0).current.Y, (339 + 818) / 2) << "halfway to below the screen";
    EXPECT_FALSE(Solved());
    // 500 + 501 = 1001 ms: the flight is over, and this same step solves the game, pops the mode
    // and opens the previous scene.
    Step(hog, 501);
    EXPECT_TRUE(Solved());
    EXPECT_EQ(m_Host.log.back(), "open P");
    EXPECT_EQ(m_Host.Count("pop"), 1);
    Step(hog, 2000);
    EXPECT_FALSE(Click(hog, 600, 600));
    EXPECT_EQ(FinishCalls<CHog>(hog), 1) << "Finish told once however many frames follow";
}

// Only an item the host accepts is hidden and marked as taken. A refusal does not hold up the
// ending: the scene is still solved when the flight is over.
TEST_F(HogTest, ACarriedItemThatDoesNotFitTheInventoryStaysInTheScene) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    m_Host.refused.insert("ring_group");
    FindAll(hog);
    ClickButton(hog);
    EXPECT_TRUE(Object("key_group")->HasFlags(CSceneObject::kHidden));
    EXPECT_TRUE(Object("ring_group")->IsVisible()) << "the item went neither to the inventory nor stayed in view";
    EXPECT_FALSE(hog->GetItems().GetCarried(1).taken);
    Step(hog, 1001);
    EXPECT_TRUE(Solved());
}

// The layout the test relies on: the tag as zero-ended text at offset 8 and the version at offset
// 96. Changing the size or these places breaks existing records.
TEST_F(HogTest, RecordIs152BytesAndALoadRestoresTheFindsAndRefusesOtherVersions) {
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    ASSERT_TRUE(ClickItem(hog, 2));
    ASSERT_TRUE(ClickItem(hog, 6));
    std::vector<uint8_t> record = Record(hog);
    ASSERT_EQ(record.size(), 152u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 8), "Hog");

    bool loaded = false;
    auto* fresh = SaveAndReload<CHog>(hog, &loaded);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(fresh->GetItems().GetFoundCount(), 2);
    int found = 0;
    for (int i = 0; i < 12; ++i)
        if (fresh->GetItems().GetItem(i).found) {
            ++found;
            // No Step runs between the finds and the save, yet after loading both objects must be
            // hidden: a load does not resume a flight, it puts found objects out of view.
            EXPECT_TRUE(fresh->GetItems().GetItem(i).object->HasFlags(CSceneObject::kHidden));
        }
    EXPECT_EQ(found, 2);
    // Saving the loaded scene gives the same bytes, so a load loses nothing that the record holds.
    EXPECT_EQ(Record(fresh), record);

    std::vector<uint8_t> v3 = record;
    v3[96] = 3;
    EXPECT_FALSE(LoadRecord(fresh, v3)) << "version 3";
    std::vector<uint8_t> other = record;
    other[8] = 'J';
    EXPECT_FALSE(LoadRecord(fresh, other)) << "another tag";
    // Tag and version are intact in the first 120 bytes, so it is the length alone that makes this
    // one fail.
    EXPECT_FALSE(LoadRecord(fresh, std::vector<uint8_t>(record.begin(), record.begin() + 120))) << "truncated";
}

// The game's host: the real game window's screen mode and inventory.
TEST_F(HogTest, TheGameHostReachesTheWindowsModeAndInventoryAndAFullInventoryKeepsTheItem) {
    CHog::SetHost(nullptr);
    SetDifficulty(0);
    // Declared before the window, so it outlives it even when an ASSERT leaves the test early.
    qe::CQuestData data;
    boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow(&data));
    auto* hog = MakeHog();
    ASSERT_TRUE(hog->IsReady());
    EXPECT_EQ(window->GetGameScreen().GetMode(), 3);
    FindAll(hog);
    game::CInventory& inventory = window->GetGameScreen().GetInventory();
    // Fills all cells but one, with the same object each time, as the inventory does not refuse
    // duplicates. key_group then takes the last cell and ring_group finds none.
    for (int i = 0; i < game::CInventory::kCellCount - 1; ++i) ASSERT_TRUE(inventory.AddItem(Object("hog2_other"), false));
    ClickButton(hog);
    EXPECT_EQ(inventory.GetItemCount(), game::CInventory::kCellCount);
    EXPECT_EQ(inventory.GetItem(game::CInventory::kCellCount - 1), Object("key_group"));
    EXPECT_TRUE(Object("key_group")->HasFlags(CSceneObject::kHidden));
    EXPECT_TRUE(Object("ring_group")->IsVisible()) << "the full inventory refused it: it stays in view";
    Step(hog, 1001);
    EXPECT_TRUE(Solved());
    // Mode 3 was pushed on top of mode 1, so the pop brings back 1.
    EXPECT_EQ(window->GetGameScreen().GetMode(), 1) << "the mode popped";
    window.reset();
}

}  // namespace
