// The inventory's cells: adds in order, removal closing the gap, a full
// inventory refusing the 21st item (so the caller keeps it in its scene),
// picking a cell onto the cursor and back, and the saved record.

#include "core/Log.h"
#include "game/window/HeldItem.h"
#include "game/window/Inventory.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct NoCursors : game::CHeldItemCursors {
    void SetPointerHidden(bool) override {}
    bool GetCustomCursors() const override { return true; }
    void SetCustomCursors(bool) override {}
};

struct InventoryTest : ::testing::Test {
    qe::CQuestData data;
    std::unique_ptr<qe::CQuestWorld> world;
    NoCursors cursors;
    game::CHeldItem held{cursors};
    game::CInventory inventory;
    std::vector<qe::CSceneObject*> items;
    void SetUp() override {
        kw::core::SetMessageBoxesSuppressed(true);
        std::string objects;
        for (int i = 0; i < 22; ++i)
            objects += "<image id=\"item" + std::to_string(i) + "\" guid=\"" + std::to_string(100 + i) + "\" image_id=\"none\"/>";
        objects += "<group id=\"box\" guid=\"G\"><image id=\"__inv\" guid=\"H\" image_id=\"none\"/></group>";
        ASSERT_TRUE(data.CompileXmlText("<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/></level>"
                                        "</Structure><scene_content guid=\"R\"><objects>" + objects +
                                        "</objects></scene_content></q>"));
        world.reset(data.CreateQuestWorld("L", nullptr, nullptr));
        ASSERT_NE(world, nullptr);
        for (int i = 0; i < 22; ++i) items.push_back(world->FindObject(("room/item" + std::to_string(i)).c_str()));
        inventory.SetHeldItem(&held);
    }
};

TEST_F(InventoryTest, AddsFillCellsInOrderAndTheTwentyFirstIsRefused) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], i % 2 == 0)) << i;
    EXPECT_EQ(inventory.GetItemCount(), 20);
    EXPECT_EQ(inventory.GetItem(19), items[19]);
    EXPECT_EQ(inventory.GetCell(3).x, 100 + 110 * 3);
    EXPECT_TRUE(inventory.GetCell(2).flying);
    EXPECT_FALSE(inventory.GetCell(3).flying);
    EXPECT_TRUE(inventory.TakeChangedMark());
    EXPECT_FALSE(inventory.TakeChangedMark());
    EXPECT_FALSE(inventory.AddItem(items[20], false)) << "a full inventory reported the take as done";
    EXPECT_EQ(inventory.GetItemCount(), 20);
    EXPECT_EQ(inventory.GetItem(20), nullptr);
    EXPECT_EQ(inventory.GetItem(-1), nullptr);
}

TEST_F(InventoryTest, RemoveAtEachPositionClosesTheGapInOrder) {
    for (int k : {0, 2, 4}) {
        inventory.Reset();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(inventory.AddItem(items[size_t(i)], false));
        ASSERT_TRUE(inventory.RemoveItem(items[size_t(k)]));
        EXPECT_EQ(inventory.GetRemovedIndex(), k);
        ASSERT_EQ(inventory.GetItemCount(), 4);
        for (int i = 0, j = 0; i < 5; ++i)
            if (i != k) EXPECT_EQ(inventory.GetItem(j++), items[size_t(i)]) << "k " << k << " i " << i;
        EXPECT_EQ(inventory.GetCell(4).object, nullptr);
        EXPECT_FALSE(inventory.RemoveItem(items[size_t(k)]));
    }
}

TEST_F(InventoryTest, PickPutsTheItemOnTheCursorAndAClickOnItsCellPutsItBack) {
    qe::CSceneObject* box = world->FindObject("room/box");
    ASSERT_TRUE(inventory.AddItem(items[0], false));
    ASSERT_TRUE(inventory.AddItem(box, false));
    EXPECT_EQ(inventory.GetCell(1).picture, static_cast<qe::CGroupObject*>(box)->FindChild("__inv"));
    inventory.PickCell(0);
    EXPECT_EQ(held.GetObject(), items[0]);
    inventory.PickCell(1);
    EXPECT_EQ(held.GetObject(), box);
    inventory.PickCell(1);
    EXPECT_TRUE(held.IsEmpty()) << "a click on the held item's own cell only puts it back";
    inventory.PickCell(0);
    ASSERT_TRUE(inventory.RemoveItem(items[0]));
    EXPECT_TRUE(held.IsEmpty()) << "a removed item stayed on the cursor";
}

TEST_F(InventoryTest, RecordRoundTripAndRefusedCounts) {
    ASSERT_TRUE(inventory.AddItem(items[3], false));
    ASSERT_TRUE(inventory.AddItem(items[7], false));
    qe::CSaveWriter w;
    w.GetBlock().Resize(inventory.GetStateSize());
    inventory.SaveState(w);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.GetLength(), 4 + 2 * 96);
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), size_t(w.GetLength()));

    game::CInventory loaded;
    qe::CSaveReader r(record.data(), int32_t(record.size()));
    ASSERT_TRUE(loaded.LoadState(r, *world));
    ASSERT_EQ(loaded.GetItemCount(), 2);
    EXPECT_EQ(loaded.GetItem(1), items[7]);
    EXPECT_FALSE(loaded.GetCell(1).flying);

    for (int32_t count : {21, -1, 3}) {
        std::string bad = record;
        for (int i = 0; i < 4; ++i) bad[size_t(i)] = char((uint32_t(count) >> (8 * i)) & 0xFF);
        qe::CSaveReader br(bad.data(), int32_t(bad.size()));
        EXPECT_FALSE(loaded.LoadState(br, *world)) << count;
        EXPECT_EQ(loaded.GetItemCount(), 2) << "a refused record changed the inventory";
    }
}

}  // namespace
