// The map's world: a new game's states, unlocking by scene, clearing new
// marks, hover hysteresis between neighbours, travel by location, tunnel or
// portal (once per click), the close button, captured portals, capture
// indexes from scripts outside the seven portals, the dotted paths, and the
// 336-byte record with states out of range kept as they were.

#include "core/Log.h"
#include "game/window/Map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CMap reaches the game through this interface alone in these tests: a mode closed counts in pops
// and a scene travelled to lands in opened, so travel can be checked without real scenes.
struct Host : game::CMapHost {
    int pops = 0;
    std::vector<std::string> opened;
    void PopMode() override { ++pops; }
    void OpenScene(const char* name) override { opened.push_back(name); }
};

struct MapTest : ::testing::Test {
    // Keeps message boxes from halting an unattended run.
    MapTest() { kw::core::SetMessageBoxesSuppressed(true); }
    Host host;
    // Must stay declared after host, since it is built with a reference to it and members are
    // built in order of declaration.
    game::CMap map{host};
    void SetUp() override {
        // The first size is that of a location's picture. Two tests replace it to make hover boxes
        // overlap.
        map.SetPictureSizes({45, 45}, {84, 110}, {64, 64});
        map.Open();
    }
};

// UnlockEntry looks a scene name up among locations and portals, matching case, and makes the
// entry new. UnlockAll instead takes a locked entry straight to seen.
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
    // With false the marks stay, so new entries survive until a call with true turns them to seen.
    // Locked entries are left locked.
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

// At 80 by 80, Guestroom covers x 340 to 420 and y 380 to 460, Gallery x 403 to 483 and y 338 to
// 418. The points below fall in Guestroom alone, in both, then in Gallery alone.
TEST_F(MapTest, HoverKeepsTheFirstLocationUntilThePointLeavesIt) {
    map.SetPictureSizes({80, 80}, {84, 110}, {64, 64});
    map.UnlockEntry("Guestroom");  // (340, 380), overlapping Gallery (403, 338)
    map.UnlockEntry("Gallery");
    map.OnMouseMove({390, 430});
    EXPECT_EQ(map.GetHoveredLocation(), 4);
    map.OnMouseMove({410, 390});  // inside both
    EXPECT_EQ(map.GetHoveredLocation(), 4);
    // The move that leaves a location just drops the hover. It takes a second move, even to the
    // same point, to pick up the neighbour.
    map.OnMouseMove({450, 350});
    EXPECT_EQ(map.GetHoveredLocation(), -1) << "left the first one";
    map.OnMouseMove({450, 350});
    EXPECT_EQ(map.GetHoveredLocation(), 2);
}

TEST_F(MapTest, ClickTravelsToTheHoveredLocationClosingMapAndJournal) {
    map.UnlockEntry("Hall");
    // Hall is seen after this, so the new mark at the end can come only from the travel.
    map.ClearNewMarks(true);
    map.OnMouseMove({500, 260});
    ASSERT_TRUE(map.OnClick({500, 260}));
    EXPECT_EQ(host.opened, std::vector<std::string>{"Hall"});
    EXPECT_EQ(host.pops, 2);
    EXPECT_FALSE(map.IsShown());
    EXPECT_EQ(map.GetLocation(5).state, game::CMap::kNew) << "marked new again until the next clearing";
}

// With height 100 Garem reaches from y 550 to 650 and takes in the point at y 630; at the usual 45
// it would end at 595. The location wins, and its travel must keep the portal from popping two
// more modes.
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
    // 7 is one past the last portal. With -1 and 1 << 30 it covers both sides of the range, near
    // and far.
    map.CapturePortal(7);
    map.CapturePortal(-1);
    map.CapturePortal(1 << 30);
    EXPECT_TRUE(map.GetPortal(3).captured);
    for (int i = 0; i < game::CMap::kPortalCount; ++i)
        if (i != 3) EXPECT_FALSE(map.GetPortal(i).captured) << i;
    map.OnMouseMove({480, 630});
    ASSERT_EQ(map.GetHoveredPortal(), 3);
    EXPECT_EQ(map.GetPortal(3).state, game::CMap::kHovered);
    // The click is taken although nothing opens, so a captured portal still hovers but the map
    // stays up.
    EXPECT_TRUE(map.OnClick({480, 630}));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(map.IsShown());
    // Leaving a portal puts back the state it had before the hover, here new.
    map.OnMouseMove({10, 10});
    EXPECT_EQ(map.GetPortal(3).state, game::CMap::kNew);
}

TEST_F(MapTest, RecordRoundTripsEveryStateButTheWorkshopChoice) {
    map.UnlockEntry("Hall");
    map.UnlockEntry("PhotoStudy");
    map.CapturePortal(6);
    // PhotoStudy is already new and stays so, as the loaded portal 6 shows below.
    map.UnlockAll();
    map.SetWorkshopScene("Workshop1");
    qe::CSaveWriter w;
    w.GetBlock().Resize(game::CMap::kRecordSize);
    map.Save(w);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.GetLength(), 336);
    // The length is given because the record is binary: small integers hold zero bytes, where a C
    // string would end.
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), 336);

    Host other;
    game::CMap loaded(other);
    qe::CSaveReader r(record.data(), 336);
    ASSERT_TRUE(loaded.Load(r));
    for (int i = 0; i < game::CMap::kLocationCount; ++i) EXPECT_EQ(loaded.GetLocation(i).state, map.GetLocation(i).state);
    EXPECT_TRUE(loaded.GetPortal(6).captured);
    EXPECT_EQ(loaded.GetPortal(6).state, game::CMap::kNew);
    // The chosen workshop scene is not part of the record, so a loaded map has its default one.
    EXPECT_EQ(loaded.GetLocation(8).scene, "Workshop");

    qe::CSaveReader cut(record.data(), 300);
    EXPECT_FALSE(loaded.Load(cut));
}

}  // namespace

namespace {

TEST_F(MapTest, PathDotsAppearWithTheLocationAndTheTunnelHasFifteen) {
    // Bedroom is new here and still gives no dots, because it has no path; the others give none
    // because they are locked.
    for (int i = 0; i < game::CMap::kLocationCount; ++i) EXPECT_TRUE(map.GetPathDots(i).empty()) << i;
    EXPECT_TRUE(map.GetPathDots(game::CMap::kTunnel).empty());
    map.UnlockEntry("Hall");
    std::vector<kw::core::CVector2> dots = map.GetPathDots(5);
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front(), kw::core::CVector2(514, 276));
    // Left and down while either end is not yet passed.
    ASSERT_EQ(dots.size(), 15u);
    // Fifteen dots make 14 steps of 6.8 left and 6.2 down, ending near (418.8, 362.8). The
    // tolerance takes up the rounding of steps that binary floats cannot hold exactly.
    EXPECT_NEAR(dots.back().X, 514 - 14 * 6.8, 0.01);
    EXPECT_NEAR(dots.back().Y, 276 + 14 * 6.2, 0.01);
    map.ClearNewMarks(true);
    EXPECT_EQ(map.GetPathDots(5).size(), 15u) << "a seen location keeps its path";

    // Direction 4 runs from the path's end back to its start.
    map.UnlockEntry("Guestroom");
    dots = map.GetPathDots(4);
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front(), kw::core::CVector2(290, 385));
    EXPECT_TRUE(map.GetPathDots(0).empty()) << "Bedroom has no path";

    map.UnlockAll();
    dots = map.GetPathDots(game::CMap::kTunnel);
    ASSERT_EQ(dots.size(), 15u);
    EXPECT_EQ(dots.front().X, 538.0f);
    // From 538 to 412 is 126, or 14 steps of 9.
    EXPECT_NEAR(dots.back().X, 412.0f, 0.01);
}

TEST_F(MapTest, CloseButtonHoversAndClosesWithoutTravel) {
    map.OnMouseMove({900, 30});
    EXPECT_EQ(map.GetCloseFrame(), 1);
    map.OnMouseMove({870, 30});
    EXPECT_EQ(map.GetCloseFrame(), 0);
    // The last move left the button, yet this click closes the map: the close button is tested
    // against the click's own point, not the hover.
    ASSERT_TRUE(map.OnClick({900, 30}));
    EXPECT_FALSE(map.IsShown());
    EXPECT_EQ(host.pops, 1) << "the journal under the map stays open";
    EXPECT_TRUE(host.opened.empty());
    EXPECT_FALSE(map.OnClick({900, 30})) << "a closed map takes no clicks";
    EXPECT_FALSE(map.OnMouseMove({900, 30}));
}

TEST_F(MapTest, LoadKeepsStatesOutsideTheirRangeAndMarksBySceneMarkSeen) {
    map.UnlockEntry("Hall");
    qe::CSaveWriter w;
    w.GetBlock().Resize(game::CMap::kRecordSize);
    map.Save(w);
    std::string record(reinterpret_cast<const char*>(w.GetBuffer()), 336);
    // Writes a 32-bit value low byte first into the saved record. The shift is done unsigned so
    // that -1 comes out as four 0xFF bytes.
    auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) record[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    };
    // A location takes 12 bytes with its state at 8, a portal 16 with its state at 12, and the
    // tunnel the last 8 with its state at 4. So these land at 68, 228 and 332 of 336.
    put(5 * 12 + 8, 7);                 // Hall's state
    put(18 * 12 + 0 * 16 + 12, 4);      // portal 0's state
    put(18 * 12 + 7 * 16 + 4, -1);      // the tunnel's state
    game::CMap loaded(host);
    // Marking before the load tells a kept state from a default one. Unlike UnlockEntry, this call
    // also finds the tunnel by its scene.
    loaded.MarkLocationByScene("Tonnel_To_Atanor");
    loaded.MarkPortalByScene("Desertboudoir");
    loaded.MarkLocationByScene("Kuhnya");
    EXPECT_EQ(loaded.GetLocation(12).state, game::CMap::kSeen);
    qe::CSaveReader r(record.data(), 336);
    ASSERT_TRUE(loaded.Load(r));
    EXPECT_EQ(loaded.GetLocation(5).state, game::CMap::kLocked) << "an unknown state was taken";
    // Refusing the state does not drop the rest of the entry: the opened flag still comes from the
    // record.
    EXPECT_TRUE(loaded.GetLocation(5).opened);
    EXPECT_EQ(loaded.GetPortal(0).state, game::CMap::kSeen);
    EXPECT_EQ(loaded.GetTunnel().state, game::CMap::kSeen);
    EXPECT_EQ(loaded.GetLocation(12).state, game::CMap::kLocked) << "the record's state";
}

TEST_F(MapTest, TunnelTravelsToItsSceneAndPortalsTravelToTheirTargets) {
    map.UnlockAll();
    map.OnMouseMove({520, 520});
    ASSERT_EQ(map.GetHoveredLocation(), game::CMap::kTunnel);
    map.OnClick({520, 520});
    EXPECT_EQ(host.opened, std::vector<std::string>{"Tonnel_To_Atanor"});
    // Travel first clears the old new marks, then marks its target, so the place last travelled to
    // is the new one.
    EXPECT_EQ(map.GetTunnel().state, game::CMap::kNew);
    EXPECT_EQ(map.GetLocation(0).state, game::CMap::kSeen) << "new marks cleared";

    map.Open();
    map.OnMouseMove({780, 630});
    ASSERT_EQ(map.GetHoveredPortal(), 6);
    map.OnClick({780, 630});
    EXPECT_EQ(host.opened.back(), "PhotoStudy");
    EXPECT_EQ(map.GetPortal(6).state, game::CMap::kNew) << "the portal is new again";
    EXPECT_EQ(map.GetTunnel().state, game::CMap::kSeen);

    // A locked portal is hovered but takes no travel.
    Host other;
    game::CMap fresh(other);
    fresh.SetPictureSizes({45, 45}, {84, 110}, {64, 64});
    fresh.Open();
    fresh.OnMouseMove({180, 630});
    EXPECT_EQ(fresh.GetHoveredPortal(), 0);
    // Hovering does not overwrite the locked state, which is what keeps the click below from
    // travelling.
    EXPECT_EQ(fresh.GetPortal(0).state, game::CMap::kLocked);
    fresh.OnClick({180, 630});
    EXPECT_TRUE(other.opened.empty());
    EXPECT_TRUE(fresh.IsShown());
}

}  // namespace
