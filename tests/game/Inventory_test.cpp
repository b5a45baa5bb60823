// The inventory's cells: adds in order, removal closing the gap, a full
// inventory refusing the 21st item (so the caller keeps it in its scene),
// picking a cell onto the cursor and back, the saved record; the bar:
// layout, paging, hit points, sliding and auto-hide, the gap animations,
// fly-in slots and the hint scroll.

#include "core/Log.h"
#include "game/window/HeldItem.h"
#include "game/window/Inventory.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the real cursors so that CHeldItem can run without a window. It reports custom
// cursors as on and ignores each change.
struct NoCursors : game::CHeldItemCursors {
    void SetPointerHidden(bool) override {}
    bool GetCustomCursors() const override { return true; }
    void SetCustomCursors(bool) override {}
};

// Holds a small quest world with 22 images, two more than the inventory has cells, and one group.
// The order of the members matters: data is declared before world and cursors before held, so each
// is built before, and destroyed after, what uses it.
struct InventoryTest : ::testing::Test {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    NoCursors cursors;
    game::CHeldItem held{cursors};
    game::CInventory inventory;
    std::vector<qe::CSceneObject*> items;
    void SetUp() override {
        // An error while the quest is compiled must not open a message box that would hold up the
        // test run.
        kw::core::SetMessageBoxesSuppressed(true);
        std::string objects;
        for (int i = 0; i < 22; ++i)
            objects += "<image id=\"item" + std::to_string(i) + "\" guid=\"" + std::to_string(100 + i) + "\" image_id=\"none\"/>";
        // The group has a child named __inv, the picture the inventory shows in the group's place.
        objects += "<group id=\"box\" guid=\"G\"><image id=\"__inv\" guid=\"H\" image_id=\"none\"/></group>";
        ASSERT_TRUE(data.CompileXmlText("<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/></level>"
                                        "</Structure><scene_content guid=\"R\"><objects>" + objects +
                                        "</objects></scene_content></q>"));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(world, nullptr);
        // Objects are found by scene id and object id, as in room/item0; items[i] is then the
        // object with id item i.
        for (int i = 0; i < 22; ++i) items.push_back(world->FindObject(("room/item" + std::to_string(i)).c_str()));
        inventory.SetHeldItem(&held);
    }
};

TEST_F(InventoryTest, AddsFillCellsInOrderAndTheTwentyFirstIsRefused) {
    // Even items fly in and odd ones are put straight into their cells, so both kinds of add are
    // mixed in one row.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], i % 2 == 0)) << i;
    EXPECT_EQ(inventory.GetItemCount(), 20);
    EXPECT_EQ(inventory.GetItem(19), items[19]);
    EXPECT_EQ(inventory.GetCell(3).x, 100 + 110 * 3);
    EXPECT_TRUE(inventory.GetCell(18).flying);
    // Ten items fly in but there are four slots, taken in turn: items 0, 2, 4 and 6 take them
    // first, item 8 takes the first again and item 10 the second, which lands item 2. Item 18 came
    // last and still flies.
    EXPECT_FALSE(inventory.GetCell(2).flying) << "landed when its fly-in slot was taken again";
    EXPECT_FALSE(inventory.GetCell(3).flying);
    // Taking the mark also clears it, so the second call must return false.
    EXPECT_TRUE(inventory.TakeChangedMark());
    EXPECT_FALSE(inventory.TakeChangedMark());
    EXPECT_FALSE(inventory.AddItem(items[20], false)) << "a full inventory reported the take as done";
    EXPECT_EQ(inventory.GetItemCount(), 20);
    // Indexes outside the cells, on either side, give null.
    EXPECT_EQ(inventory.GetItem(20), nullptr);
    EXPECT_EQ(inventory.GetItem(-1), nullptr);
}

// Removes the first, the middle and the last of five items, since each closes the gap differently:
// all later cells move, some move, or none does.
TEST_F(InventoryTest, RemoveAtEachPositionClosesTheGapInOrder) {
    for (int k : {0, 2, 4}) {
        inventory.Reset();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], false));
        ASSERT_TRUE(inventory.RemoveItem(items[size_t(k)]));
        EXPECT_EQ(inventory.GetRemovedIndex(), k);
        ASSERT_EQ(inventory.GetItemCount(), 4);
        // j counts cells and moves on only when an item is expected there. With k = 2 the cells 0
        // to 3 must hold items 0, 1, 3 and 4.
        for (int i = 0, j = 0; i < 5; ++i)
            if (i != k) EXPECT_EQ(inventory.GetItem(j++), items[size_t(i)]) << "k " << k << " i " << i;
        // The cell behind the last item must be emptied as well, or the item moved out of it would
        // be listed twice.
        EXPECT_EQ(inventory.GetCell(4).object, nullptr);
        EXPECT_FALSE(inventory.RemoveItem(items[size_t(k)]));
    }
}

// Picking another cell while an item is held swaps what the cursor holds; picking the held item's
// own cell lets go of it.
TEST_F(InventoryTest, PickPutsTheItemOnTheCursorAndAClickOnItsCellPutsItBack) {
    qe::CSceneObject* box = world->FindObject("room/box");
    ASSERT_TRUE(inventory.AddItem(items[0], false));
    ASSERT_TRUE(inventory.AddItem(box, false));
    // The cell keeps the group as its object and the child as its picture. What lands on the
    // cursor is the group, as the checks below show.
    EXPECT_EQ(inventory.GetCell(1).picture, static_cast<qe::CGroupObject*>(box)->FindChild("__inv"));
    inventory.PickCell(0);
    EXPECT_EQ(held.GetObject(), items[0]);
    inventory.PickCell(1);
    EXPECT_EQ(held.GetObject(), box);
    inventory.PickCell(1);
    EXPECT_TRUE(held.IsEmpty()) << "a click on the held item's own cell only puts it back";
    inventory.PickCell(0);
    ASSERT_TRUE(inventory.RemoveItem(items[0]));
    // Without this the cursor would go on holding an object that the inventory no longer has.
    EXPECT_TRUE(held.IsEmpty()) << "a removed item stayed on the cursor";
}

TEST_F(InventoryTest, RecordRoundTripAndRefusedCounts) {
    ASSERT_TRUE(inventory.AddItem(items[3], false));
    ASSERT_TRUE(inventory.AddItem(items[7], false));
    qe::CSaveWriter w;
    // The block is given its full size first; SaveState then writes into it and w.Ok() tells
    // whether it fitted.
    w.GetBlock().Resize(inventory.GetStateSize());
    inventory.SaveState(w);
    ASSERT_TRUE(w.Ok());
    // A count of 4 bytes, then 96 bytes for each item: 196 for two.
    EXPECT_EQ(w.GetLength(), 4 + 2 * 96);
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), size_t(w.GetLength()));

    game::CInventory loaded;
    qe::CSaveReader r(record.data(), int32_t(record.size()));
    // Loading looks the items up in the world, so the loaded inventory points at the very same
    // objects as the one that was saved.
    ASSERT_TRUE(loaded.LoadState(r, *world));
    ASSERT_EQ(loaded.GetItemCount(), 2);
    EXPECT_EQ(loaded.GetItem(1), items[7]);
    EXPECT_FALSE(loaded.GetCell(1).flying);

    // One more than the cells can hold, a negative count, and a count of 3 with data for only two
    // items.
    for (int32_t count : {21, -1, 3}) {
        std::string bad = record;
        // Writes the count over the first four bytes, lowest byte first: 21 becomes 15 00 00 00 in
        // hex, and -1 becomes four times FF.
        for (int i = 0; i < 4; ++i) bad[size_t(i)] = char((uint32_t(count) >> (8 * i)) & 0xFF);
        qe::CSaveReader br(bad.data(), int32_t(bad.size()));
        EXPECT_FALSE(loaded.LoadState(br, *world)) << count;
        // The inventory still holds the two items loaded above, so a record must be checked in
        // full before anything is replaced.
        EXPECT_EQ(loaded.GetItemCount(), 2) << "a refused record changed the inventory";
    }
}

}  // namespace

namespace {

// Keeps each value it is told, in order, so a test can see how often the flag was set as well as
// its last value.
struct Tutorial : game::CInventoryHost {
    std::vector<bool> flags;
    void SetTutorialInventoryFlag(bool on) override { flags.push_back(on); }
};

// The bar shown, with 56 x 50 buttons and a 700-wide background.
struct BarTest : InventoryTest {
    Tutorial tutorial;
    // Sets the owners and the picture sizes by hand, as no real pictures are loaded; the positions
    // of the bar and its buttons are worked out from these sizes.
    void SetUp() override {
        InventoryTest::SetUp();
        inventory.SetOwners(&tutorial, &held, nullptr);
        inventory.SetPictureSizes({56, 50}, {700, 110});
    }
    void Fill(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], false));
    }
    // Shows the bar as play does, not for a hint. The slide is over within 400 ms.
    void ShowBar() {
        inventory.Show(false);
        inventory.Update(400);
        ASSERT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    }
    // The middle of the button, 28 being half of its width of 56, and 10 below its top edge.
    kw::core::CPoint Right() const {
        const kw::core::CRect& r = inventory.GetRightRect();
        return {r.X + 28, r.Y + 10};
    }
    kw::core::CPoint Left() const {
        const kw::core::CRect& r = inventory.GetLeftRect();
        return {r.X + 28, r.Y + 10};
    }
    // Lets 100 ms pass after the click, enough for a scroll by one cell to end, so the next press
    // starts from rest.
    void Press(kw::core::CPoint p) {
        EXPECT_TRUE(inventory.OnClick(p));
        inventory.Update(100);
    }
};

// Also fixes the state after construction: hidden, with a bar offset of 90. Showing the bar brings
// the offset down to 21, so a smaller offset means a higher bar.
TEST_F(BarTest, LayoutPlacesTheBarOnTheDesignBottom) {
    EXPECT_EQ(inventory.GetOrigin(), kw::core::CPoint(142, 663));
    EXPECT_EQ(inventory.GetLeftRect(), kw::core::CRect(183, 663, 56, 70));
    EXPECT_EQ(inventory.GetRightRect(), kw::core::CRect(793, 663, 56, 70));
    EXPECT_EQ(inventory.GetLockRect().Y, 1123) << "below the design area";
    EXPECT_EQ(inventory.GetFlyTarget(), kw::core::CVector2(488, 718));
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kHidden);
    EXPECT_EQ(inventory.GetBarOffset(), 90);
}

// A number of items, a row of button presses and the state they should lead to. Frames 0 and 3 are
// the normal and the disabled picture.
struct PageCase {
    int count;
    const char* presses;  // R right, L left
    int first;
    int32_t offset;
    int32_t leftFrame, rightFrame;
};

class Paging : public BarTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Paging, ButtonsPageOneCellWithinTheItems) {
    const PageCase& c = GetParam();
    Fill(c.count);
    ShowBar();
    for (const char* p = c.presses; *p; ++p) Press(*p == 'R' ? Right() : Left());
    EXPECT_EQ(inventory.GetFirstVisible(), c.first);
    EXPECT_EQ(inventory.GetScrollOffset(), c.offset);
    // Moves the mouse off both buttons, so that the frames read below are those at rest and not
    // hover or pressed.
    inventory.OnMouseMove({500, 700});
    EXPECT_EQ(inventory.GetLeftFrame(), c.leftFrame);
    EXPECT_EQ(inventory.GetRightFrame(), c.rightFrame);
}

// The first visible cell stops at the item count less five, and the offset is -110 times that
// cell: 7 items give 2 and -220, 20 items give 15 and -1650. With five items or fewer it stays 0.
// Presses past either end change nothing, but Press still expects their clicks to be taken.
INSTANTIATE_TEST_SUITE_P(
    Inventory, Paging,
    ::testing::Values(PageCase{5, "RRL", 0, 0, 3, 3},                       // exactly five: both disabled
                      PageCase{7, "R", 1, -110, 0, 0},                      //
                      PageCase{7, "RRR", 2, -220, 0, 3},                    // the last two cells in view
                      PageCase{7, "RRLLL", 0, 0, 3, 0},                     //
                      PageCase{20, "RRRRRRRRRRRRRRRRRRRR", 15, -1650, 0, 3},  //
                      PageCase{0, "LR", 0, 0, 3, 3}));

// The second press comes 30 ms into the first scroll. It must add its cell to the target of -110,
// not to the place the bar has reached by then, or the bar would stop between two cells.
TEST_F(BarTest, PressesDuringAScrollPageFromItsTargetAndHoveredButtonsLight) {
    Fill(9);
    ShowBar();
    EXPECT_TRUE(inventory.OnClick(Right()));
    EXPECT_EQ(inventory.GetRightFrame(), game::CInventory::kPressed);
    inventory.Update(30);
    EXPECT_TRUE(inventory.OnClick(Right()));
    inventory.Update(200);
    EXPECT_EQ(inventory.GetScrollOffset(), -220) << "a press mid-scroll left the bar between cells";
    inventory.OnMouseMove(Left());
    EXPECT_EQ(inventory.GetLeftFrame(), game::CInventory::kHover);
    EXPECT_EQ(inventory.GetRightFrame(), game::CInventory::kNormal);
}

// A point, the pages to the right before it is tested, and the cell it should hit, -1 for none.
struct HitCase {
    int x, y;  // relative to the origin
    int presses;
    int cell;
};

class HitPoints : public BarTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitPoints, CellsAreHitInsideTheVisibleFive) {
    const HitCase& c = GetParam();
    Fill(8);
    ShowBar();
    for (int i = 0; i < c.presses; ++i) Press(Right());
    kw::core::CPoint p{142 + c.x, 663 + c.y};
    EXPECT_EQ(inventory.CellAt(p), c.cell);
    // The eight items fill cells 0 to 7, so a cell's number is also its item's index.
    EXPECT_EQ(inventory.ItemAt(p), c.cell >= 0 ? items[size_t(c.cell)] : nullptr);
}

// Cells are 110 wide from x 100 and are hit from y 30 to 109. So x 209 is still cell 0 and 210 is
// cell 1; 649 is the last pixel of the fifth and 650 is outside. Paging shifts the result: x 649
// is cell 4 at rest and 4 + 3 = 7 after three presses.
INSTANTIATE_TEST_SUITE_P(Inventory, HitPoints,
                         ::testing::Values(HitCase{100, 30, 0, 0}, HitCase{100, 29, 0, -1}, HitCase{99, 60, 0, -1},
                                           HitCase{209, 109, 0, 0}, HitCase{210, 60, 0, 1}, HitCase{100, 110, 0, -1},
                                           HitCase{649, 60, 0, 4}, HitCase{650, 60, 0, -1}, HitCase{100, 60, 1, 1},
                                           HitCase{649, 60, 3, 7}, HitCase{-1, 60, 0, -1}));

// Cells without an item are still part of the bar: CellAt gives their number, ItemAt gives null.
TEST_F(BarTest, EmptyCellsAreHitWithoutAnItem) {
    Fill(2);
    ShowBar();
    kw::core::CPoint third{142 + 100 + 2 * 110 + 5, 663 + 60};
    EXPECT_EQ(inventory.CellAt(third), 2);
    EXPECT_EQ(inventory.ItemAt(third), nullptr);
    inventory.PickCell(0);
    EXPECT_TRUE(inventory.OnClick(third)) << "a click on an empty cell still belongs to the bar";
    EXPECT_TRUE(held.IsEmpty()) << "the held item goes back";
}

// Takes the bar once through its states: hidden, showing, shown, hiding and hidden again. Times
// are chosen to fall inside each slide and after its end.
TEST_F(BarTest, HoverSlidesTheBarUpAndLeavingHidesItAfterACountdown) {
    Fill(1);
    kw::core::CPoint cell{142 + 150, 663 + 60};
    EXPECT_FALSE(inventory.OnClick(cell)) << "a hidden bar took a click";
    // The hidden bar reacts only to a strip at its bottom: y 740 is in it, y 700 is not, although
    // 700 lies on the bar once it is shown.
    EXPECT_FALSE(inventory.OnMouseMove({300, 700})) << "above the hidden bar's strip";
    EXPECT_TRUE(inventory.OnMouseMove({300, 740}));
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShowing);
    EXPECT_FALSE(inventory.OnMouseMove({300, 740})) << "a bar sliding up is never hovered";
    inventory.Update(100);
    int32_t mid = inventory.GetBarOffset();
    EXPECT_LT(mid, 90);
    EXPECT_GT(mid, 21);
    inventory.Update(250);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    EXPECT_EQ(inventory.GetBarOffset(), 21);
    EXPECT_TRUE(inventory.OnMouseMove({300, 700}));
    // The tutorial is told once, when the mouse is on the fully shown bar; sliding up has not set
    // the flag.
    EXPECT_EQ(tutorial.flags, std::vector<bool>{true});
    EXPECT_TRUE(inventory.OnClick(cell));
    EXPECT_EQ(held.GetObject(), items[0]);

    EXPECT_FALSE(inventory.OnMouseMove({300, 300}));
    EXPECT_EQ(tutorial.flags.back(), false);
    // Leaving starts a countdown of 100 ms. The first 60 ms leave 40 and the bar stays; the next
    // 60 use them up and it begins to hide.
    EXPECT_EQ(inventory.GetAutoHideCountdown(), 100);
    inventory.Update(60);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    inventory.Update(60);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kHiding);
    inventory.Update(150);
    EXPECT_GT(inventory.GetBarOffset(), 20);
    EXPECT_LT(inventory.GetBarOffset(), 90);
    inventory.Update(200);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kHidden);
    EXPECT_EQ(inventory.GetBarOffset(), 90);
}

// Show(true) differs from the Show(false) of ShowBar: moving the mouse away starts no countdown
// and tells the tutorial nothing, so only Hide takes the bar down.
TEST_F(BarTest, ABarShownForAHintStaysUpUntilHidden) {
    inventory.Show(true);
    inventory.Update(400);
    EXPECT_FALSE(inventory.OnMouseMove({300, 300}));
    EXPECT_EQ(inventory.GetAutoHideCountdown(), 0);
    EXPECT_TRUE(tutorial.flags.empty());
    inventory.Update(500);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    inventory.Hide();
    inventory.Update(400);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kHidden);
}

// A removal is animated in one of two ways. If the later items can fill the view, they slide left
// to close the gap; if the view would run past the last item, the bar scrolls back by a cell
// instead. The cells themselves are already in their new order; only the places where they are
// drawn lag behind.
TEST_F(BarTest, RemovalClosesTheGapOrScrollsBackAndRefusesClicksMeanwhile) {
    Fill(5);
    ShowBar();
    ASSERT_TRUE(inventory.RemoveItem(items[1]));
    EXPECT_EQ(inventory.GetGapMode(), game::CInventory::kCloseGap);
    // Draw positions are cell centres: 100 + 110 * cell + 55, plus the scroll offset. Cell 1 now
    // holds item 2, so it starts at 375 and slides to 265.
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(1), float(100 + 2 * 110 + 55)) << "starts where item 2 was";
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(0), float(100 + 55));
    // A click during the slide would meet cells drawn away from where they are hit, so it is
    // refused.
    EXPECT_FALSE(inventory.OnClick({142 + 150, 663 + 60}));
    inventory.Update(45);
    EXPECT_GT(inventory.GetCellDrawX(1), float(100 + 110 + 55));
    EXPECT_LT(inventory.GetCellDrawX(1), float(100 + 2 * 110 + 55));
    inventory.Update(50);
    EXPECT_EQ(inventory.GetGapMode(), game::CInventory::kNoGap);
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(1), float(100 + 110 + 55));

    inventory.Reset();
    // Reset emptied the cells but left the bar up, which the presses below need.
    Fill(7);
    Press(Right());
    Press(Right());
    ASSERT_EQ(inventory.GetFirstVisible(), 2);
    ASSERT_TRUE(inventory.RemoveItem(items[3]));
    EXPECT_EQ(inventory.GetGapMode(), game::CInventory::kScrollBack) << "four left in view of six";
    // Cell 3 starts at 100 + 440 + 55 - 220 = 375 and ends at 100 + 330 + 55 - 110 = 375, so it
    // does not move on screen. Cell 2 goes from 155 to 265 and fills the gap from the left.
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(3), float(100 + 4 * 110 + 55 - 220)) << "starts where item 4 was";
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(2), float(100 + 2 * 110 + 55 - 220));
    inventory.Update(100);
    EXPECT_EQ(inventory.GetFirstVisible(), 1);
    EXPECT_EQ(inventory.GetScrollOffset(), -110);
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(3), float(100 + 3 * 110 + 55 - 110)) << "the later items stay put";
    EXPECT_FLOAT_EQ(inventory.GetCellDrawX(2), float(100 + 2 * 110 + 55 - 110)) << "the earlier ones slid right";

    // Two removals in a row: the first scroll back is not lost.
    ASSERT_TRUE(inventory.RemoveItem(items[5]));
    ASSERT_EQ(inventory.GetGapMode(), game::CInventory::kScrollBack);
    // The second removal comes while the first scroll back has not moved yet. Both count: six
    // items become four, and the view must end at cell 0, not between cells.
    ASSERT_TRUE(inventory.RemoveItem(items[4]));
    inventory.Update(100);
    EXPECT_EQ(inventory.GetItemCount(), 4);
    EXPECT_EQ(inventory.GetFirstVisible(), 0);
    EXPECT_EQ(inventory.GetScrollOffset(), 0);
}

// Starts the items hidden, as objects taken from a scene may be, to show that a fly-in clears the
// flag: a hidden object would not be seen flying.
TEST_F(BarTest, FlyInsTakeTheSlotsInTurnAndAFifthLandsTheOldest) {
    for (int i = 0; i < 5; ++i) items[size_t(i)]->AddFlags(2);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], true));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(inventory.GetCell(i).flying) << i;
        EXPECT_EQ(inventory.GetSlot(i).object, items[size_t(i)]);
        EXPECT_EQ(items[size_t(i)]->GetFlags() & 2, 0) << "the flying object keeps its hidden flag";
    }
    inventory.Update(100);
    kw::core::CVector2 moved = inventory.GetSlot(1).position;
    // Flights start at (0, 0), so the length of the position is the distance flown: 700 * 0.1 s =
    // 70.
    EXPECT_NEAR(std::sqrt(moved.X * moved.X + moved.Y * moved.Y), 70.0, 0.5) << "700 pixels a second";
    ASSERT_TRUE(inventory.AddItem(items[4], true));
    EXPECT_FALSE(inventory.GetCell(0).flying) << "the oldest slot's item lands at once";
    EXPECT_EQ(inventory.GetSlot(0).object, items[4]);
    EXPECT_TRUE(inventory.GetCell(1).flying);
    // Two seconds are more than enough: the target (488, 718) is about 868 pixels from the start,
    // or 1.24 s of flight.
    for (int i = 0; i < 20; ++i) inventory.Update(100);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(inventory.GetCell(i).flying) << i;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inventory.GetSlot(i).object, nullptr);
        // A slot that has landed its item is empty and rests at the target until it is taken
        // again.
        EXPECT_EQ(inventory.GetSlot(i).position, inventory.GetFlyTarget());
    }
    // A removed item still flying leaves its slot.
    ASSERT_TRUE(inventory.AddItem(items[5], true));
    ASSERT_TRUE(inventory.RemoveItem(items[5]));
    for (int i = 0; i < 4; ++i) EXPECT_NE(inventory.GetSlot(i).object, items[5]);
}

TEST_F(BarTest, HintScrollBringsACellIntoViewAndReportsItsCentre) {
    Fill(10);
    // Cell 8 is outside the five in view, which an X of -1 reports.
    EXPECT_EQ(inventory.GetCellCenter(8).X, -1);
    // The bar is still hidden here, but the centre is given for the shown bar: the 21 is its
    // offset when it is up.
    EXPECT_EQ(inventory.GetCellCenter(2), kw::core::CPoint(142 + 100 + 220 + 55, 663 - 10 + 55 + 21));
    inventory.Show(true);
    inventory.Update(400);
    inventory.TakeChangedMark();
    inventory.AddItem(items[10], false);
    kw::core::CPoint centre = inventory.ScrollToCell(8);
    // ScrollToCell also clears the changed mark that AddItem has just set.
    EXPECT_FALSE(inventory.TakeChangedMark());
    // The centre is where the cell will be after the scroll: showing cell 8 as the last of five
    // makes cell 4 the first, so the offset becomes -440 and X is 737.
    EXPECT_EQ(centre.X, 142 + 100 + 880 + 55 - 440);
    EXPECT_TRUE(inventory.IsHintScrolling());
    EXPECT_FALSE(inventory.OnClick(Right())) << "clicks wait for the hint scroll";
    // 75 ms fall inside the hint scroll; the further 80 end it.
    inventory.Update(75);
    EXPECT_LT(inventory.GetScrollOffset(), 0);
    EXPECT_GT(inventory.GetScrollOffset(), -440);
    inventory.Update(80);
    EXPECT_EQ(inventory.GetFirstVisible(), 4);
    EXPECT_EQ(inventory.GetScrollOffset(), -440);
    EXPECT_EQ(inventory.GetCellCenter(8).X, centre.X);
    inventory.ScrollToCell(2);
    inventory.Update(200);
    // The view began at cell 4, so cell 2 lay to its left. The scroll goes all the way to cell 0
    // and not just to cell 2.
    EXPECT_EQ(inventory.GetFirstVisible(), 0) << "a cell before the view scrolls to the start";
    // Numbers outside the 20 cells give X -1.
    EXPECT_EQ(inventory.ScrollToCell(20).X, -1);
    EXPECT_EQ(inventory.ScrollToCell(-1).X, -1);
}

// Loads into the same inventory, which is shown and paged by one cell, so anything left over from
// before would be seen. The bar's slide and scroll start afresh; only the items come from the
// record.
TEST_F(BarTest, ALoadedGameShowsItsItemsAtRestWithTheBarHidden) {
    Fill(7);
    ShowBar();
    Press(Right());
    qe::CSaveWriter w;
    w.GetBlock().Resize(inventory.GetStateSize());
    inventory.SaveState(w);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    ASSERT_TRUE(inventory.LoadState(r, *world));
    EXPECT_EQ(inventory.GetItemCount(), 7);
    EXPECT_EQ(inventory.GetSlideState(), game::CInventory::kHidden);
    EXPECT_EQ(inventory.GetScrollOffset(), 0);
    EXPECT_EQ(inventory.GetFirstVisible(), 0);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(inventory.GetCell(i).flying);
}

}  // namespace
