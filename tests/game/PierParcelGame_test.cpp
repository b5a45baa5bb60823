// The pier parcel through the mini-game harness: move sequences and the
// locks, state and finish they lead to, the three phases of a move, the
// selection, the hover, the parameters and their bad values (lock numbers,
// counts, third entries), missing objects and lock entries, and the skip.

#include "game/minigames/PierParcelGame.h"
#include "gui/CursorManager.h"
#include "MinigameHarness.h"
#include "quest/SceneObject.h"

#include <string>

namespace {

using game::CPierParcelGame;
using game::test::Argument;
using game::test::Box;
using game::test::ClipElement;
using game::test::Group;
using game::test::Picture;

// Plays the parcel puzzle through clicks, pointer moves and timed frames, and compares locks,
// caps, sounds and message boxes with what each sequence should give. ParcelObjects and
// ParcelArguments supply a scene and its parameters, MakeParcel joins them into a running puzzle,
// and ClickSlot and MoveCap act on it as a player would. Tests that need a broken puzzle change
// one of the two inputs before MakeParcel. Slot numbers handed to the helpers count from 1, while
// caps, locks and GetSlot count from 0, with -1 for an empty slot or no selection. Start comes
// before the first click or frame.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// 16 slots on their table places, caps 01-04 near slots 1-4, two locks
// with start objects, markers under the lower row.
std::string ParcelObjects(const std::string& skip = "") {
    std::string objects;
    // Leaves out the one element whose whole name equals skip. The default empty skip matches no
    // name used below, so the scene is then complete.
    auto add = [&](const std::string& name, const std::string& element) {
        if (name != skip) objects += element;
    };
    for (int i = 0; i < 16; ++i) {
        // The places come from the game's own table, the one ClickSlot reads too, so a click aimed
        // at a slot meets the box made here.
        const auto& p = CPierParcelGame::kSlotPositions[size_t(i)];
        add("slot_" + Two(i + 1), Box("slot_" + Two(i + 1), p.X, p.Y, 60, 60));
    }
    for (int i = 1; i <= 8; ++i) add("true_cap_0" + std::to_string(i), ClipElement("true_cap_0" + std::to_string(i)));
    std::string caps;
    // The caps are put slightly off their slots on purpose: cap 2 is made at x 250 while slot 2 is
    // at 258, which lets a test see that the puzzle moves it. They are children of the group, so
    // skip can only drop all four together, by "buttom_small".
    for (int c = 1; c <= 4; ++c) caps += Picture(Two(c), 150.0f + 100.0f * float(c - 1), 140.0f);
    add("buttom_small", Group("buttom_small", caps));
    add("selection_clip", ClipElement("selection_clip"));
    add("final_clip_cogwheels", ClipElement("final_clip_cogwheels"));
    for (int k = 1; k <= 2; ++k) {
        add("lock_" + Two(k), ClipElement("lock_" + Two(k)));
        add("anim_" + Two(k), ClipElement("anim_" + Two(k)));
        add("anim_" + Two(k) + "_start", Picture("anim_" + Two(k) + "_start"));
    }
    return objects;
}

// Lock 1: slots 9 and 10 with caps 1 and 2; lock 2: slots 11 and 12 with
// caps 3 and 4.
std::vector<Argument> ParcelArguments() {
    // Order matters here: the bad-values test overwrites entries 0 and 1 by index, so slots_count
    // and caps_count must stay first and second. A repeated key fills the lock's next place: 9 and
    // 10 for lock 1 become the zero-based slots 8 and 9.
    return {{"slots_count", "16"},       {"caps_count", "4"},         {"locks_count", "2"},
            {"hint_object", "slot_09"},  {"slot_for_lock_01", "9"},   {"slot_for_lock_01", "10"},
            {"cap_for_lock_01", "1"},    {"cap_for_lock_01", "2"},    {"slot_for_lock_02", "11"},
            {"slot_for_lock_02", "12"},  {"cap_for_lock_02", "3"},    {"cap_for_lock_02", "4"}};
}

class PierParcelTest : public game::test::MinigameTest {
protected:
    game::test::CProbe<CPierParcelGame>* MakeParcel(std::vector<Argument> args = ParcelArguments(),
                                                    const std::string& objects = ParcelObjects()) {
        game::test::PuzzleScene scene{objects, std::move(args)};
        return Make<CPierParcelGame>(scene, "minigame_pier_parcel");
    }
    // Takes a slot from 1 to 16; a 0 would wrap round to a huge index in the table. The result
    // tells whether the puzzle kept the click for itself.
    bool ClickSlot(game::CMinigame* g, int slot) {
        const auto& p = CPierParcelGame::kSlotPositions[size_t(slot - 1)];
        return Click(g, p.X, p.Y);
    }
    // A whole move from one slot (1-based) to another.
    void MoveCap(CPierParcelGame* parcel, int from, int to) {
        // The slot left must hold a movable cap and the target must be empty: a click on a second
        // capped slot only changes the selection, and the state check below then fails.
        EXPECT_FALSE(ClickSlot(parcel, from)) << "clicks go on to the scene";
        ClickSlot(parcel, to);
        ASSERT_EQ(parcel->GetState(), CPierParcelGame::kMoving) << from << "->" << to;
        // Steps of 50 ms, for 5 s at most, end as soon as the state leaves kMoving. A lock that
        // the move completes is therefore still in kLockOpening when this returns, which the hover
        // test relies on.
        for (int i = 0; i < 100 && parcel->GetState() == CPierParcelGame::kMoving; ++i) Frames(parcel, 1, 50);
        ASSERT_NE(parcel->GetState(), CPierParcelGame::kMoving);
    }
    int CapIn(CPierParcelGame* parcel, int slot) { return parcel->GetSlot(slot - 1).cap; }
};

// One route: pairs of 1-based slots, from and to, played in order, then the expected state of both
// locks and of the whole puzzle.
struct ParcelCase {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    bool lock1, lock2, solved;
};

class PierParcelMoves : public PierParcelTest, public ::testing::WithParamInterface<ParcelCase> {};

TEST_P(PierParcelMoves, OpenTheLocksTheyShould) {
    const ParcelCase& c = GetParam();
    auto* parcel = MakeParcel();
    ASSERT_TRUE(parcel->IsReady()) << LogText();
    Start(parcel);
    // After each move 4 s more are played (40 frames of 100 ms), because slots refuse clicks while
    // a lock opens: in BothLocksFinish the move from 3 to 11 follows directly on the opening of
    // lock 1.
    for (auto [from, to] : c.moves) {
        MoveCap(parcel, from, to);
        // A failed ASSERT inside MoveCap leaves only MoveCap, so the test has to stop itself here.
        if (HasFatalFailure()) return;
        // The lock animations and the final effect.
        Frames(parcel, 40, 100);
    }
    EXPECT_EQ(parcel->GetLock(0).opened, c.lock1);
    EXPECT_EQ(parcel->GetLock(1).opened, c.lock2);
    EXPECT_EQ(parcel->AreAllOpen(), c.lock1 && c.lock2);
    EXPECT_EQ(Solved(), c.solved);
    EXPECT_EQ(parcel->m_FinishCalls, c.solved ? 1 : 0);
    EXPECT_EQ(HintName(parcel), c.solved ? "" : "slot_09");
    // Index 8 is slot 9. In AWrongCapKeepsItShut it holds cap 1, which belongs to lock 1, and
    // still must not be fixed: caps are fixed when their lock opens, not one by one.
    EXPECT_EQ(parcel->GetSlot(8).fixed, c.lock1);
    EXPECT_EQ(Object("true_cap_01")->IsVisible(), c.lock1);
    EXPECT_EQ(Object("anim_01_start")->IsVisible(), !c.lock1);
}

// The last case sends cap 1 through slots 5 and 16 before 9, and puts caps 4 and 3 into 11 and 12,
// the reverse of the parameters' order; a lock asks for the right pair, in either arrangement.
INSTANTIATE_TEST_SUITE_P(
    PierParcel, PierParcelMoves,
    ::testing::Values(ParcelCase{"FirstPairOpensTheFirstLock", {{1, 9}, {2, 10}}, true, false, false},
                      ParcelCase{"EitherOrderOfTheCapsOpensIt", {{2, 9}, {1, 10}}, true, false, false},
                      ParcelCase{"AWrongCapKeepsItShut", {{1, 9}, {3, 10}}, false, false, false},
                      ParcelCase{"BothLocksFinish", {{1, 9}, {2, 10}, {3, 11}, {4, 12}}, true, true, true},
                      ParcelCase{"ARoundaboutWayFinishesToo",
                                 {{1, 5}, {5, 16}, {16, 9}, {2, 10}, {4, 11}, {3, 12}}, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PierParcelTest, CapsStartInTheNearestUpperSlots) {
    auto* parcel = MakeParcel();
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(CapIn(parcel, slot), slot - 1);
    EXPECT_EQ(CapIn(parcel, 5), -1);
    EXPECT_EQ(parcel->GetCap(1)->GetPos().X, 258.0f) << "moved onto its slot";
    EXPECT_FALSE(Object("selection_clip")->IsVisible());
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(Object(("true_cap_0" + std::to_string(i)).c_str())->IsVisible());
}

// Follows one move from slot 2 at (258, 123) to slot 5 at (562, 125): 400 ms up to the bar at y
// 222, 760 ms along it, 400 ms down. The frame lengths are chosen to land exactly on the phase
// changes, so a changed default time or speed shifts the checks below.
TEST_F(PierParcelTest, AMoveLiftsCarriesAndLowersWithItsSounds) {
    auto* parcel = MakeParcel();
    Start(parcel);
    ClickSlot(parcel, 1);
    EXPECT_EQ(parcel->GetSelected(), 0);
    EXPECT_TRUE(Object("selection_clip")->IsVisible());
    ClickSlot(parcel, 2);
    EXPECT_EQ(parcel->GetSelected(), 1) << "a second capped slot takes the selection";
    EXPECT_EQ(m_Audio.Count("minigame_parcel_select"), 2);
    ClickSlot(parcel, 5);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kMoving);
    EXPECT_EQ(CapIn(parcel, 5), 1) << "recorded in its new slot at once";
    EXPECT_EQ(CapIn(parcel, 2), -1);
    EXPECT_EQ(parcel->GetSelected(), -1);
    EXPECT_EQ(m_Audio.m_Log.back(), "minigame_parcel_move~");
    // Slot 3 holds a cap, so outside a move this click would select it.
    EXPECT_FALSE(ClickSlot(parcel, 3));
    EXPECT_EQ(parcel->GetSelected(), -1) << "no input while moving";

    qe::CSceneObject* cap = parcel->GetCap(1);
    Frames(parcel, 1, 100);
    // 100 of 400 ms is a quarter of the lift. The cosine easing gives (1 - cos 45°) / 2 = 0.146 of
    // the 99 units, so y is about 137.5, where a steady lift would be at 147.75.
    EXPECT_NEAR(cap->GetPos().Y, 123.0f + (222.0f - 123.0f) * (1.0f - std::cos(0.25f * 3.1415927f)) / 2.0f, 1e-3f)
        << "the lift starts slowly";
    Frames(parcel, 3, 100);
    ASSERT_EQ(parcel->GetPhase(), CPierParcelGame::kAlong);
    // 304 units at 0.4 per ms make 760 ms, so the two frames of 380 ms below show the halfway
    // point, x 410, and then the end of the phase.
    EXPECT_FLOAT_EQ(parcel->GetDuration(), (562.0f - 258.0f) / 0.4f);
    EXPECT_FLOAT_EQ(cap->GetPos().Y, 222.0f);
    Frames(parcel, 1, 380);
    EXPECT_FLOAT_EQ(cap->GetPos().X, 258.0f + 380.0f * 0.4f) << "along the bar at the bar speed";
    Frames(parcel, 1, 380);
    ASSERT_EQ(parcel->GetPhase(), CPierParcelGame::kDown);
    Frames(parcel, 4, 100);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kWaiting);
    EXPECT_FLOAT_EQ(cap->GetPos().X, 562.0f);
    EXPECT_FLOAT_EQ(cap->GetPos().Y, 125.0f);
    EXPECT_EQ(m_Audio.m_Log.back(), "stop minigame_parcel_move/500");
}

class PierParcelColumns : public PierParcelTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Slots 1 and 9 share their x, 3 and 11 differ by 2 (5 ms at the default
// speed): the travel along the bar is skipped.
TEST_P(PierParcelColumns, AMoveWithinAColumnSkipsTheBar) {
    auto [from, to] = GetParam();
    auto* parcel = MakeParcel();
    Start(parcel);
    ClickSlot(parcel, from);
    ClickSlot(parcel, to);
    // The 400 ms of the lift end directly in kDown; with a distance to travel the phase here would
    // be kAlong.
    Frames(parcel, 4, 100);
    EXPECT_EQ(parcel->GetPhase(), CPierParcelGame::kDown);
    Frames(parcel, 4, 100);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kWaiting);
    // Cap k starts in slot k, so its zero-based index is from - 1. This holds only for starting
    // slots 1 to 4.
    EXPECT_EQ(CapIn(parcel, to), from - 1);
}

// The first pair has no distance at all, the second a small one, so both a zero and a merely tiny
// travel time are covered.
INSTANTIATE_TEST_SUITE_P(PierParcel, PierParcelColumns, ::testing::Values(std::pair{1, 9}, std::pair{3, 11}));

TEST_F(PierParcelTest, AnOpenedLocksCapsAreFixedAndTheHoverShowsWhatMoves) {
    auto* parcel = MakeParcel();
    Start(parcel);
    auto& cursors = kw::gui::CCursorManager::Instance();
    // The cursor manager is one shared instance that keeps its last value. Setting 100 first makes
    // the 101 below the work of the hover.
    cursors.SetCursor(100);
    EXPECT_FALSE(Move(parcel, 161, 309)) << "an empty slot without a selection";
    EXPECT_TRUE(Move(parcel, 161, 123));
    EXPECT_EQ(cursors.GetCursor(), 101);
    MoveCap(parcel, 1, 9);
    MoveCap(parcel, 2, 10);
    EXPECT_EQ(m_Audio.Count("minigame_parcel_true"), 1);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kLockOpening);
    EXPECT_TRUE(static_cast<qe::CClipObject*>(Object("lock_01"))->IsPlaying());
    // Slot 3 still has its cap, so only the opening lock can keep it from being selected.
    EXPECT_FALSE(ClickSlot(parcel, 3));
    EXPECT_EQ(parcel->GetSelected(), -1) << "no input while the lock opens";
    // The opening runs in two stages, first the lock's clip and then the animation's. The 600 ms
    // here and the 1100 ms further down are long enough for each to end and hand over to the next
    // state.
    Frames(parcel, 6, 100);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kLockAnimation);
    EXPECT_TRUE(static_cast<qe::CClipObject*>(Object("anim_01"))->IsPlaying());
    Frames(parcel, 11, 100);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kWaiting);
    ClickSlot(parcel, 9);
    EXPECT_EQ(parcel->GetSelected(), -1) << "a fixed cap cannot be selected";
    // Back to the known value, so that the check after the hover over slot 9 shows that a fixed
    // cap leaves the cursor alone.
    cursors.SetCursor(100);
    EXPECT_FALSE(Move(parcel, 161, 309));
    EXPECT_EQ(cursors.GetCursor(), 100);
    ClickSlot(parcel, 3);
    // Slot 1 was emptied by the first move. With nothing selected an empty slot gave false above;
    // now it is a possible target.
    EXPECT_TRUE(Move(parcel, 161, 123)) << "an empty slot while one is selected";
}

// Difficulty 0 is comfort, the one where the skip button answers.
struct SkipCase {
    unsigned difficulty;
    bool skips;
};
class PierParcelSkip : public PierParcelTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(PierParcelSkip, SkipButtonWorksOnComfortOnlyAndFinishesOnce) {
    SetDifficulty(GetParam().difficulty);
    auto* parcel = MakeParcel();
    Start(parcel);
    EXPECT_EQ(Click(parcel, 958, 115), GetParam().skips);
    // The puzzle is already finished by the button, so this second skip must not add to
    // m_FinishCalls, checked below to be 1.
    if (GetParam().skips) parcel->Skip();  // the block's forced completion after the button
    Frames(parcel, 2);
    EXPECT_EQ(Solved(), GetParam().skips);
    EXPECT_EQ(parcel->m_FinishCalls, GetParam().skips ? 1 : 0);
    EXPECT_EQ(parcel->GetTargetObject() == nullptr, GetParam().skips);
}

INSTANTIATE_TEST_SUITE_P(PierParcel, PierParcelSkip, ::testing::Values(SkipCase{0, true}, SkipCase{1, false}));

TEST_F(PierParcelTest, ParametersMatchByPartOfTheKey) {
    std::vector<Argument> args = ParcelArguments();
    args.push_back({"my_bar_moving_speed", "0.8"});
    args.push_back({"to_bar_time_ms", "200"});
    args.push_back({"select_sound", "pick"});
    auto* parcel = MakeParcel(args);
    Start(parcel);
    ClickSlot(parcel, 1);
    EXPECT_EQ(m_Audio.m_Log.back(), "pick");
    ClickSlot(parcel, 5);
    // With the lift shortened to 200 ms two frames reach the bar; at the default 400 ms the cap
    // would still be rising.
    Frames(parcel, 2, 100);
    EXPECT_EQ(parcel->GetPhase(), CPierParcelGame::kAlong);
    // From x 161 to 562 at the doubled speed: 401 / 0.8 = 501.25 ms.
    EXPECT_FLOAT_EQ(parcel->GetDuration(), (562.0f - 161.0f) / 0.8f);
}

// Lock numbers come from the keys' characters and counts from the data:
// lock numbers outside 1 to 4, counts above 16, 8 and 4 and a third slot
// for one lock once reached past the arrays; they are ignored and logged.
TEST_F(PierParcelTest, BadLockNumbersCountsAndThirdEntriesAreIgnoredWithALogLine) {
    std::vector<Argument> args = ParcelArguments();
    // Each count is set one above its limit, 17 for 16 and 9 for 8, and is cut down to the limit
    // instead of being refused.
    args[0].value = "17";
    args[1].value = "9";
    args.push_back({"slot_for_lock_05", "3"});
    args.push_back({"cap_for_lock_00", "3"});
    args.push_back({"slot_for_lock_x", "3"});
    args.push_back({"slot_for_lock_01", "13"});
    // A second locks_count after the 2 already in the list: the later entry counts, and its 5 is
    // cut to 4.
    args.push_back({"locks_count", "5"});
    std::string objects = ParcelObjects();
    auto* parcel = MakeParcel(args, objects);
    EXPECT_EQ(parcel->GetSlotCount(), 16);
    EXPECT_EQ(parcel->GetLockCount(), 4);
    EXPECT_EQ(parcel->GetCapCount(), 8);
    EXPECT_TRUE(LogHas("slots_count above 16")) << LogText();
    EXPECT_TRUE(LogHas("caps_count above 8"));
    EXPECT_TRUE(LogHas("locks_count above 4"));
    EXPECT_TRUE(LogHas("'slot_for_lock_05' names no lock"));
    EXPECT_TRUE(LogHas("'cap_for_lock_00' names no lock"));
    EXPECT_TRUE(LogHas("'slot_for_lock_x' names no lock"));
    EXPECT_TRUE(LogHas("'slot_for_lock_01' is a third entry for lock 1"));
    // The third entry, 13, has pushed out neither of the first two: slots 9 and 10 stay, as 8 and
    // 9.
    EXPECT_EQ(parcel->GetLock(0).slots[0], 8);
    EXPECT_EQ(parcel->GetLock(0).slots[1], 9);
    // Four locks asked for, caps 05-08 absent: reported, the puzzle inert.
    EXPECT_FALSE(parcel->IsReady());
    // One box is shown although the objects of locks 3 and 4 are absent as well as the caps.
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find("buttom_small/05"), std::string::npos) << qe::test::g_Boxes[0];
}

// Either skip names an object to leave out or args replaces the parameters; an empty skip keeps
// all objects and empty args stand for ParcelArguments. The box text is a part of the message, not
// the whole.
struct MissingCase {
    const char* name;
    std::string skip;
    std::vector<Argument> args;
    const char* box;
};
class PierParcelMissing : public PierParcelTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PierParcelMissing, DataIsReportedAndOnlyTheSkipWorks) {
    // Comfort is needed because the skip button is the only way left to finish a puzzle that is
    // not ready.
    SetDifficulty(0);
    const MissingCase& c = GetParam();
    auto* parcel = MakeParcel(c.args.empty() ? ParcelArguments() : c.args, ParcelObjects(c.skip));
    EXPECT_FALSE(parcel->IsReady());
    ASSERT_EQ(qe::test::g_Boxes.size(), 1u);
    EXPECT_NE(qe::test::g_Boxes[0].find(c.box), std::string::npos) << qe::test::g_Boxes[0];
    Start(parcel);
    EXPECT_FALSE(ClickSlot(parcel, 1));
    EXPECT_FALSE(Move(parcel, 161, 123));
    // Slots 1 and 5 would make a valid move in a complete puzzle; the 2 s that follow would show
    // it if one had begun.
    ClickSlot(parcel, 5);
    Frames(parcel, 20, 100);
    EXPECT_EQ(parcel->GetState(), CPierParcelGame::kWaiting);
    EXPECT_TRUE(Click(parcel, 958, 115));
    Frames(parcel, 1);
    EXPECT_TRUE(Solved());
}

// Removes the first entry with this key and keeps a second one: without its first
// slot_for_lock_02, lock 2 is left with slot 12 alone, one short of its pair. A key that is not in
// the list changes nothing.
std::vector<Argument> WithoutEntry(const std::string& key) {
    std::vector<Argument> args = ParcelArguments();
    for (auto it = args.begin(); it != args.end(); ++it)
        if (it->key == key) {
            args.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            break;
        }
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    PierParcel, PierParcelMissing,
    ::testing::Values(MissingCase{"Slot", "slot_12", {}, "'slot_12'"},
                      MissingCase{"Caps", "buttom_small", {}, "'buttom_small'"},
                      MissingCase{"Selection", "selection_clip", {}, "'selection_clip'"},
                      MissingCase{"FinalClip", "final_clip_cogwheels", {}, "'final_clip_cogwheels'"},
                      MissingCase{"LockClip", "lock_02", {}, "'lock_02'"},
                      MissingCase{"AnimationClip", "anim_01", {}, "'anim_01'"},
                      MissingCase{"LockSlot", "", WithoutEntry("slot_for_lock_02"), "lock 2 needs"},
                      MissingCase{"LockCap", "", WithoutEntry("cap_for_lock_01"), "lock 1 needs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PierParcelTest, NoSavedRecord) {
    auto* parcel = MakeParcel();
    // The puzzle adds nothing to the saved game, so a reload has only the scene and its parameters
    // to start from and sets the caps on slots 1 to 4 again.
    EXPECT_TRUE(Record(parcel).empty());
    auto* again = SaveAndReload<CPierParcelGame>(parcel);
    ASSERT_NE(again, nullptr);
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(CapIn(again, slot), slot - 1) << "the start layout again";
}

}  // namespace
