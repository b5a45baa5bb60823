// The map's world: a new game's states, unlocking by scene, clearing new
// marks, hover hysteresis between neighbours, travel by location or portal
// (once per click), captured portals, capture indexes from scripts outside
// the seven portals, and the 336-byte record.

#include "game/window/Map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Host : game::CMapHost {
    int pops = 0;
    std::vector<std::string> opened;
    void PopMode() override { ++pops; }
    void OpenScene(const char* name) override { opened.push_back(name); }
};

struct MapTest : ::testing::Test {
    Host host;
    game::CMap map{host};
    void SetUp() override {
        map.SetPictureSizes({45, 45}, {84, 110}, {64, 64});
        map.Open();
    }
};

TEST_F(MapTest, NewGameShowsBedroomOnlyAndUnlockingMarksNew) {
    EXPECT_EQ(map.GetLocation(0).state, game::CMap::kNew);
    for (int i = 1; i < game::CMap::kLocationCount; ++i) EXPECT_EQ(map.GetLocation(i).state, game::CMap::kLocked);
    EXPECT_TRUE(map.UnlockEntry("Hall"));
    EXPECT_EQ(map.GetLocation(5).state, game::CMap::kNew);
    EXPECT_TRUE(map.GetLocation(5).opened);
    EXPECT_TRUE(map.UnlockEntry("Kabare"));
    EXPECT_EQ(map.GetPortal(2).state, game::CMap::kNew);
    EXPECT_FALSE(map.UnlockEntry("Tonnel_To_Atanor")) << "the tunnel is not matched";
    EXPECT_FALSE(map.UnlockEntry("hall"));
    map.ClearNewMarks(false);
    EXPECT_EQ(map.GetLocation(5).state, game::CMap::kNew);
    map.ClearNewMarks(true);
    EXPECT_EQ(map.GetLocation(5).state, game::CMap::kSeen);
    EXPECT_EQ(map.GetPortal(2).state, game::CMap::kSeen);
    EXPECT_EQ(map.GetLocation(1).state, game::CMap::kLocked);
    map.UnlockAll();
    EXPECT_EQ(map.GetLocation(1).state, game::CMap::kSeen);
    EXPECT_EQ(map.GetTunnel().state, game::CMap::kSeen);
}

TEST_F(MapTest, HoverKeepsTheFirstLocationUntilThePointLeavesIt) {
    map.SetPictureSizes({80, 80}, {84, 110}, {64, 64});
    map.UnlockEntry("Guestroom");  // (340, 380), overlapping Gallery (403, 338)
    map.UnlockEntry("Gallery");
    map.OnMouseMove({390, 430});
    EXPECT_EQ(map.GetHoveredLocation(), 4);
    map.OnMouseMove({410, 390});  // inside both
    EXPECT_EQ(map.GetHoveredLocation(), 4);
    map.OnMouseMove({450, 350});
    EXPECT_EQ(map.GetHoveredLocation(), -1) << "left the first one";
    map.OnMouseMove({450, 350});
    EXPECT_EQ(map.GetHoveredLocation(), 2);
}

TEST_F(MapTest, ClickTravelsToTheHoveredLocationClosingMapAndJournal) {
    map.UnlockEntry("Hall");
    map.ClearNewMarks(true);
    map.OnMouseMove({500, 260});
    ASSERT_TRUE(map.OnClick({500, 260}));
    EXPECT_EQ(host.opened, std::vector<std::string>{"Hall"});
    EXPECT_EQ(host.pops, 2);
    EXPECT_FALSE(map.IsShown());
    EXPECT_EQ(map.GetLocation(5).state, game::CMap::kNew) << "marked new again until the next clearing";
}

TEST_F(MapTest, LocationAndPortalBothHoveredTravelOnce) {
    map.SetPictureSizes({45, 100}, {84, 110}, {64, 64});  // Garem (280, 550) reaches down over portal 1
    map.UnlockEntry("Garem");
    map.UnlockEntry("Rockgarden");
    map.OnMouseMove({285, 630});
    ASSERT_EQ(map.GetHoveredLocation(), 3);
    ASSERT_EQ(map.GetHoveredPortal(), 1);
    map.OnClick({285, 630});
    EXPECT_EQ(host.opened, std::vector<std::string>{"Garem"});
    EXPECT_EQ(host.pops, 2) << "popped for both the location and the portal";
}

TEST_F(MapTest, CapturedPortalIgnoresClicksAndBadIndexesAreIgnored) {
    map.UnlockEntry("Forest");
    map.CapturePortal(3);
    map.CapturePortal(7);
    map.CapturePortal(-1);
    map.CapturePortal(1 << 30);
    EXPECT_TRUE(map.GetPortal(3).captured);
    for (int i = 0; i < game::CMap::kPortalCount; ++i)
        if (i != 3) EXPECT_FALSE(map.GetPortal(i).captured) << i;
    map.OnMouseMove({480, 630});
    ASSERT_EQ(map.GetHoveredPortal(), 3);
    EXPECT_EQ(map.GetPortal(3).state, game::CMap::kHovered);
    EXPECT_TRUE(map.OnClick({480, 630}));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(map.IsShown());
    map.OnMouseMove({10, 10});
    EXPECT_EQ(map.GetPortal(3).state, game::CMap::kNew);
}

TEST_F(MapTest, RecordRoundTripsEveryStateButTheWorkshopChoice) {
    map.UnlockEntry("Hall");
    map.UnlockEntry("PhotoStudy");
    map.CapturePortal(6);
    map.UnlockAll();
    map.SetWorkshopScene("Workshop1");
    qe::CSaveWriter w;
    w.GetBlock().Resize(game::CMap::kRecordSize);
    map.Save(w);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.GetLength(), 336);
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), 336);

    Host other;
    game::CMap loaded(other);
    qe::CSaveReader r(record.data(), 336);
    ASSERT_TRUE(loaded.Load(r));
    for (int i = 0; i < game::CMap::kLocationCount; ++i) EXPECT_EQ(loaded.GetLocation(i).state, map.GetLocation(i).state);
    EXPECT_TRUE(loaded.GetPortal(6).captured);
    EXPECT_EQ(loaded.GetPortal(6).state, game::CMap::kNew);
    EXPECT_EQ(loaded.GetLocation(8).scene, "Workshop");

    qe::CSaveReader cut(record.data(), 300);
    EXPECT_FALSE(loaded.Load(cut));
}

}  // namespace
