// The map, the inventory bar and the held item drawn from the demo pack on
// llvmpipe: a new game's map and one with Hall open and hovered (its button,
// path, picture, frame and name), the bar shown with its items, a held
// item's cell dimmed and its picture at the injected cursor (kept inside the
// viewport), the bar hidden again, and a held clip drawn at the cursor. The
// frames go to PNGs in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DemoPackRender.h"
#include "graphics/ImageDecoders.h"
#include "game/window/HeldItem.h"
#include "game/window/Inventory.h"
#include "game/window/Map.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"

namespace fs = std::filesystem;
using kw::core::CPoint;

namespace {

struct Host : game::CMapHost {
    void PopMode() override {}
    void OpenScene(const char*) override {}
};

// Reports whatever pixel the test has set, including points outside the window, so no real mouse
// is involved.
struct Cursor : game::CHeldItemCursors {
    CPoint pixel{600, 300};
    void SetPointerHidden(bool) override {}
    bool GetCustomCursors() const override { return true; }
    void SetCustomCursors(bool) override {}
    bool GetCursorPixel(CPoint& p) const override {
        p = pixel;
        return true;
    }
};

struct Rgb {
    int r, g, b;
    // Distance between the strongest and the weakest channel: 0 for any grey, 255 for a pure
    // colour. The clear colour (16, 32, 48) gives 32.
    int Saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

class MapInventoryRender : public game::test::DemoPackRenderTest {
protected:
    void SetUp() override { OpenPackAndWindow("gui_map_back", "map"); }
    template <typename Draw>
    void Frame(Draw draw, const char* png) {
        // Each call replaces the pixels of the frame before. A test that compares two frames must
        // copy its colours out with At before drawing the next.
        kw::graphics::test::DrawnFrame frame = kw::graphics::test::DrawFrame(*m_Gl.Renderer(), 0xFF102030u, draw);
        ASSERT_EQ(frame.width * frame.height, 1024 * 768);
        m_Pixels = std::move(frame.pixels);
        ASSERT_TRUE(kw::graphics::test::WriteFramePng(m_Pixels, 1024, 768, "game_render", png));
    }
    Rgb At(int x, int y) const {
        uint32_t p = m_Pixels[size_t(y) * 1024 + size_t(x)];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    // The right and lower bounds are left out of the scan. All three channels must pass 215, so a
    // bright yellow or a cream with weak blue doesn't count as white.
    bool AnyNearWhite(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = At(x, y);
                if (c.r > 215 && c.g > 215 && c.b > 215) return true;
            }
        return false;
    }
    std::vector<uint32_t> m_Pixels;
};

TEST_F(MapInventoryRender, MapShowsOnlyOpenLocationsAndTheHoveredOnesPicture) {
    Host host;
    game::CMap map(host);
    map.Open();
    map.Update();
    Frame([&](kw::graphics::CRenderer& r) { map.Draw(r); }, "map_new_game.png");
    // Taken from the new game's map and kept by value, as the next frame overwrites the pixels.
    // They are the measure for the map with Hall open.
    Rgb bedroom = At(302, 390), hall = At(517, 279), offPortal = At(218, 690);
    EXPECT_GT(bedroom.g, bedroom.r + 20) << "Bedroom's green button";
    EXPECT_LT(hall.g, hall.r) << "a locked location shows no button";
    EXPECT_LT(offPortal.Saturation(), 60) << "a locked portal is faded";
    // Bare paper at the very point where the path's dot appears once Hall is open.
    Rgb paper = At(470, 323);

    map.UnlockEntry("Hall");
    map.UnlockEntry("Kabare");
    map.Update();
    Frame([&](kw::graphics::CRenderer& r) { map.Draw(r); }, "map_hall_open.png");
    Rgb button = At(517, 279), dot = At(470, 323), portal = At(418, 690);
    EXPECT_GT(button.g, button.r + 20) << "Hall's button";
    EXPECT_GT(dot.r, dot.g + 30) << "the path's dot";
    // The limit applies to the sum of the channels, so the dot must be on average 40 darker per
    // channel than the paper was.
    EXPECT_LT(dot.r + dot.g + dot.b, paper.r + paper.g + paper.b - 120) << "the dot is darker than the paper";
    EXPECT_GT(portal.Saturation(), offPortal.Saturation() + 40) << "an open portal is in colour";

    map.OnMouseMove({500, 262});
    // The hover is checked before drawing, so a missing picture below can't be blamed on a mouse
    // point that hit nothing.
    ASSERT_EQ(map.GetHoveredLocation(), 5);
    Frame([&](kw::graphics::CRenderer& r) { map.Draw(r); }, "map.png");
    // The samples are offsets from the location's own label point, so they follow the label if the
    // map data moves it.
    const CPoint label = map.GetLocation(5).label;
    Rgb frame = At(label.X - 6, label.Y + 50);
    EXPECT_GT(frame.r, 150) << "the gold frame left of the picture";
    EXPECT_GT(frame.r, frame.b + 40);
    EXPECT_TRUE(AnyNearWhite(label.X + 20, label.Y + 7, label.X + 300, label.Y + 40)) << "the name in white";
    // The name's band is scanned from 7 to 40 pixels below the label point and the picture from 50
    // to 80. White found here would mean that the band or the name reaches too far down.
    EXPECT_FALSE(AnyNearWhite(label.X + 20, label.Y + 50, label.X + 100, label.Y + 80)) << "the picture below the band";
    Rgb below = At(517, 279);
    EXPECT_GT(below.g, below.r + 20) << "the picture stands above the hovered button";
    // The whole name, centred: a first letter left out shifts it right.
    int left = 1024, right = -1;
    // Finds the outermost near-white columns by testing one pixel at a time. With letters from
    // label.X + 100 to + 220 the middle is + 160. If a first letter 16 pixels wide were missing,
    // the left edge would be + 116 and the middle + 168, outside the tolerance of 4.
    for (int y = label.Y + 7; y < label.Y + 40; ++y)
        for (int x = label.X + 20; x < label.X + 300; ++x)
            if (AnyNearWhite(x, y, x + 1, y + 1)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR((left + right) / 2, label.X + 160, 4) << "from " << left << " to " << right;
}

TEST_F(MapInventoryRender, InventoryDrawsItsItemsTheHeldOneDimmedAndOnTheCursor) {
    qe::CQuestData data;
    // A one-room quest with three plain images and a group. The group has no picture of its own,
    // so the bar has to find the child called __inv.
    ASSERT_TRUE(data.CompileXmlText(
        "<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/></level></Structure>"
        "<scene_content guid=\"R\"><objects>"
        "<image id=\"roses\" guid=\"A\" image_id=\"Roses_inv__inv\" offset=\"300 200\"/>"
        "<image id=\"oil\" guid=\"B\" image_id=\"Table_Ether_Oil_inv__inv\" offset=\"400 200\"/>"
        "<group id=\"letter\" guid=\"C\"><image id=\"__inv\" guid=\"D\" image_id=\"hog1_candle__inv\"/></group>"
        "<image id=\"key\" guid=\"E\" image_id=\"hog1_key__inv\" offset=\"100 100\"/>"
        "</objects></scene_content></q>"));
    // Declared before the held item and the inventory, which refer to its objects, so it is
    // destroyed after them.
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld("L", nullptr, nullptr));
    ASSERT_NE(world, nullptr);
    Cursor cursor;
    game::CHeldItem held(cursor);
    game::CInventory inventory;
    inventory.SetOwners(nullptr, &held, nullptr);
    for (const char* name : {"room/roses", "room/oil", "room/letter"})
        ASSERT_TRUE(inventory.AddItem(world->FindObject(name), false)) << name;
    // Added with true, unlike the other three, so the key flies to the bar. It is still on its way
    // when the frame is drawn, and its cell must look empty.
    ASSERT_TRUE(inventory.AddItem(world->FindObject("room/key"), true));
    inventory.Show(false);
    // The bar slides in over time. Two steps of 200 bring it fully up, and the state is checked
    // before any pixel is.
    inventory.Update(200);
    inventory.Update(200);
    ASSERT_EQ(inventory.GetSlideState(), game::CInventory::kShown);
    // The held item is drawn after the bar, so it lies on top when the two overlap.
    auto draw = [&](kw::graphics::CRenderer& r) {
        inventory.Draw(r);
        held.Render(r);
    };
    Frame(draw, "inventory.png");
    Rgb bar = At(165, 700), roses = At(270, 722), oil = At(407, 720);
    EXPECT_GT(bar.r, bar.b + 20) << "the walnut bar";
    EXPECT_GT(roses.r, roses.g + 80) << "the roses in the first cell";
    EXPECT_GT(oil.r, oil.b + 60) << "the amber ether oil bottle in the second";
    EXPECT_GT(At(515, 735).b, 180) << "the candle's wax, the group's __inv picture";
    Rgb emptyCell = At(627, 729);
    EXPECT_LT(emptyCell.r + emptyCell.g + emptyCell.b, 200) << "the key still flies: its cell is empty";
    // The cursor's place with nothing held, for comparison once the oil is picked up.
    Rgb cursorSpot = At(600, 300);

    // Cells count from 0, so this is the oil. It stays in its cell while held and is only drawn
    // fainter there.
    inventory.PickCell(1);
    ASSERT_EQ(held.GetObject(), world->FindObject("room/oil"));
    Frame(draw, "inventory_held.png");
    Rgb dimmed = At(407, 720), carried = At(600, 300);
    EXPECT_LT(dimmed.r, oil.r - 20) << "the held item's cell is drawn faint";
    EXPECT_GT(carried.r, carried.b + 60) << "the oil at the cursor";
    EXPECT_NE(carried.r, cursorSpot.r);

    // The system mouse far outside the window: the picture stays at the corner.
    cursor.pixel = {-300, 5000};
    Frame(draw, "inventory_held_corner.png");
    // From (-300, 5000) the picture is pushed back to the lower left corner, so a point 5 pixels
    // from the left edge and 8 above the bottom must show the oil.
    Rgb corner = At(5, 760);
    EXPECT_GT(corner.r, corner.b + 40) << "the picture clamped into the viewport";

    held.Clear();
    inventory.Hide();
    // A single step of 400 covers the whole slide out, as the two steps of 200 did for the slide
    // in.
    inventory.Update(400);
    Frame(draw, "inventory_hidden.png");
    Rgb gone = At(270, 722);
    EXPECT_LT(gone.r, roses.r - 60) << "the hidden bar's items are below the screen";
}

TEST_F(MapInventoryRender, AHeldClipIsDrawnAtTheCursorNotAtItsPlaceInTheScene) {
    qe::CQuestData data;
    ASSERT_TRUE(data.CompileXmlText(
        "<q><Structure><level id=\"L\"><scene id=\"room\" guid=\"R\" flags=\"1\"/></level></Structure>"
        "<scene_content guid=\"R\"><objects>"
        "<clip id=\"badge\" guid=\"A\" clip_id=\"demo_badge\" color=\"#255 255 255 255\" offset=\"800 200\" size=\"80 80\"/>"
        "</objects></scene_content></q>"));
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld("L", nullptr, nullptr));
    ASSERT_NE(world, nullptr);
    Cursor cursor;
    // Far from the clip's own place around (800, 200), so the two areas searched below can't
    // overlap.
    cursor.pixel = {300, 500};
    game::CHeldItem held(cursor);
    qe::CSceneObject* badge = world->FindObject("room/badge");
    ASSERT_TRUE(held.Take(badge, true));
    held.Update();
    Frame([&](kw::graphics::CRenderer& r) { held.Render(r); }, "held_clip.png");
    // The channels of the clear colour that Frame uses; the two must be changed together.
    const Rgb clear{0x10, 0x20, 0x30};
    // Looks at every second pixel of a square reaching 20 to each side, 21 x 21 = 441 samples. A
    // single one off the clear colour is enough, so the clip's exact colours and outline don't
    // matter.
    auto differs = [&](int x0, int y0) {
        for (int y = y0 - 20; y <= y0 + 20; y += 2)
            for (int x = x0 - 20; x <= x0 + 20; x += 2) {
                Rgb c = At(x, y);
                if (c.r != clear.r || c.g != clear.g || c.b != clear.b) return true;
            }
        return false;
    };
    EXPECT_TRUE(differs(300, 500)) << "the clip at the cursor";
    kw::core::CVector2 own = badge->GetPos();
    // The scene itself is not drawn, so this area must have kept the clear colour. A held clip
    // rendered at its scene offset would show up here.
    EXPECT_FALSE(differs(int(own.X), int(own.Y))) << "drawn at the clip's own place";
    EXPECT_EQ(badge->GetPos(), own) << "the clip was moved";
}

}  // namespace
