// The cursor table and the current id: defaults, the 32-slot limit, resets
// on moves, the hourglass and hidden pointer, unknown ids.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/ButtonWidget.h"
#include "gui/CursorManager.h"

using kw::gui::CCursorEntry;
using kw::gui::CCursorManager;
using kw::gui::CCursorSet;

namespace {

// Exercises the fixed-size cursor table and the current cursor id. The manager is one shared
// instance, so entries, id and hidden state carry over from test to test; the tests therefore
// measure counts against an earlier reading and set the id they need before acting. A mouse move
// first resets the id, and widgets under the pointer may then choose another.
TEST(CursorTable, DefaultsComeFirstAndGameCursorsLiveBesideThem) {
    CCursorManager& m = CCursorManager::Instance();
    // Only a lower bound is checked because the table is shared. It is an assertion since the loop
    // reads slots 0 to 3.
    ASSERT_GE(m.GetTable().GetCount(), 4);
    const int32_t ids[4] = {100, 101, 102, 103};
    const char* names[4] = {"gui_cursors_pointer", "gui_cursors_hand", "gui_cursors_text", "gui_cursors_hourglass"};
    const uint32_t system[4] = {kw::platform::IDC_ARROW, kw::platform::IDC_HAND, kw::platform::IDC_IBEAM,
                                kw::platform::IDC_WAIT};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.GetTable().Get(i).id, ids[i]);
        EXPECT_STREQ(m.GetTable().Get(i).imageName.c_str(), names[i]);
        EXPECT_EQ(m.GetTable().Get(i).systemCursor.id, system[i]);
    }
    CCursorSet game;
    for (int id = 0; id < 4; ++id) {
        CCursorEntry e;
        e.id = id;
        e.imageName = "game_cursor";
        game.Add(e);
    }
    // The added ids 0 to 3 do not collide with 100 to 103, so the count must grow by exactly four.
    const int before = m.GetTable().GetCount();
    m.AddCursors(game);
    EXPECT_EQ(m.GetTable().GetCount(), before + 4);
    EXPECT_TRUE(m.FindEntry(0) && m.FindEntry(103));
    EXPECT_STREQ(m.FindEntry(0)->GetDeviceTextureName().c_str(), "game_cursor_acc");
}

TEST(CursorTable, ThirtyThirdEntryIsRefusedNotWrittenPastTheTable) {
    CCursorSet set;
    CCursorEntry e;
    for (int i = 0; i < CCursorSet::kCapacity; ++i) {
        e.id = i;
        EXPECT_TRUE(set.Add(e));
    }
    e.id = 999;
    EXPECT_FALSE(set.Add(e));
    EXPECT_EQ(set.GetCount(), 32);
    // The refused entry with id 999 must leave the last slot as it was, still holding 31.
    EXPECT_EQ(set.Get(31).id, 31);
}

TEST(CursorId, MovesResetToThePointerExceptTheHourglassAndWhileHidden) {
    CCursorManager& m = CCursorManager::Instance();
    m.SetCursor(CCursorManager::kHand);
    m.OnMouseMoved(kw::core::CPoint(5, 6));
    EXPECT_EQ(m.GetCursor(), CCursorManager::kPointer);
    EXPECT_EQ(m.GetCursorPosition(), kw::core::CPoint(5, 6));
    m.SetCursor(CCursorManager::kHourglass);
    m.OnMouseMoved(kw::core::CPoint(1, 1));
    EXPECT_EQ(m.GetCursor(), CCursorManager::kHourglass);
    m.SetCursor(CCursorManager::kText);
    m.SetHidden(true);
    m.OnMouseMoved(kw::core::CPoint(1, 1));
    EXPECT_EQ(m.GetCursor(), CCursorManager::kText);
    m.SetHidden(false);
    m.SetCursor(55);
    EXPECT_EQ(m.FindEntry(55), nullptr);
    m.ApplyCursor();  // an id without an entry changes nothing
    // Puts the shared manager back on the pointer, so id 55 does not leak into later tests.
    m.SetCursor(CCursorManager::kPointer);
}

TEST(CursorId, HandOverAButtonPointerOffIt) {
    // Declared before the window and the button, so it is destroyed after them; the button's image
    // instance refers to it by address.
    kw::graphics::CDrawableImage strip(nullptr, 400, 40, {kw::graphics::UVRect{0, 0, 1, 1}});
    auto win = guitest::MakeWindow("w", 500, 500);
    boost::intrusive_ptr<kw::gui::CButtonWidget> b(
        new kw::gui::CButtonWidget(kw::graphics::CImageInstance(&strip), nullptr, kw::core::CFixedString("b"), 0, 0));
    win->AddChild(b);
    CCursorManager& m = CCursorManager::Instance();
    auto move = [&](int x, int y) {
        // The manager has to see the move first: it resets the id to the pointer, and the button
        // then sets the hand. In the opposite order the reset would wipe out the hand.
        m.OnMouseMoved(kw::core::CPoint(x, y));
        win->OnMouseMove(kw::core::CPoint(x, y), 0, false);
        win->OnMouseMove(kw::core::CPoint(x, y), 0, true);
    };
    move(10, 10);
    EXPECT_EQ(m.GetCursor(), CCursorManager::kHand);
    move(300, 300);
    EXPECT_EQ(m.GetCursor(), CCursorManager::kPointer);
}

}  // namespace
