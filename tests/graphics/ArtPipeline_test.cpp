// The demo's pictures: kwart renders SVG into PNGs with alpha at the SVG's
// own size, and the GUI pictures the build renders into the staged pack
// match their declarations, their alpha masks and the looks the widgets
// expect of them; the first level's pictures fit the places the table of
// data/art/level1/README.md gives them, and compose into its rooms.
#include "Level1Layout.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TexturesAlpha.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kw::graphics::CTextureDeclarations;
using kw::graphics::CTexturesAlpha;
namespace img = kw::misc::imagelib;

namespace {

// A file that cannot be opened gives an empty string and no error, so the comparison in the
// calling test has to catch it.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream is closed on return, so the text is on disk before kwart is started on it.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Empties the folder first, so a picture left by an earlier run cannot make a test pass. The tests
// use different names and do not clear each other's results.
fs::path Scratch(const char* name) {
    fs::path dir = fs::path(KW_BIN_DIR).parent_path() / "tests" / "art" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The output folder comes first, then the picture; the PNG takes the name of the SVG, as
// sample.svg gives sample.png. The quotes keep paths with blanks together. Error text is dropped,
// since some tests provoke it, and the exit status is what counts.
int RunKwArt(const fs::path& out, const fs::path& svg) {
    std::string command = "'" KW_BIN_DIR "/kwart' '" + out.string() + "' '" + svg.string() + "' 2>/dev/null";
    return std::system(command.c_str());
}

// Pictures are read through the file layer, relative to the current folder.
bool DecodeIn(const fs::path& dir, const char* name, img::DecodedImage* out) {
    char old[4096];
    if (getcwd(old, sizeof old) != old || chdir(dir.c_str()) != 0) return false;
    bool decoded = img::DecodeImageFile(name, out);
    // The folder is changed back before the decode result is looked at, so a picture that fails to
    // decode does not leave later tests in the wrong place.
    return chdir(old) == 0 && decoded;
}

// Pixels are stored row by row with alpha in the top byte, then red, green and blue. Nothing is
// checked here, so the caller must stay inside the picture.
uint32_t Pixel(const img::DecodedImage& image, int x, int y) {
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

TEST(KwArt, RendersAnSvgAtItsOwnSizeKeepingTransparency) {
    fs::path dir = Scratch("render");
    WriteAll(dir / "sample.svg",
             "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='24'>"
             "<rect x='4' y='4' width='12' height='8' fill='#ff0000'/>"
             "<rect x='24' y='4' width='12' height='8' fill='#0000ff' fill-opacity='0.5'/>"
             "</svg>");
    ASSERT_EQ(RunKwArt(dir, dir / "sample.svg"), 0);
    img::DecodedImage picture;
    ASSERT_TRUE(DecodeIn(dir, "sample.png", &picture));
    EXPECT_EQ(picture.width, 40);
    EXPECT_EQ(picture.height, 24);
    // The first two points lie outside both rectangles. (8, 8) is inside the red one, which covers
    // x 4 to 16 and y 4 to 12, and (30, 8) is inside the blue one from x 24 to 36.
    EXPECT_EQ(Pixel(picture, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(picture, 20, 20) >> 24, 0u);
    EXPECT_EQ(Pixel(picture, 8, 8), 0xFFFF0000u);
    uint32_t half = Pixel(picture, 30, 8);
    // Half of 255 is 127.5, so either rounding is accepted. The colour has no such margin:
    // premultiplied, the blue would be about 0x80 and not 0xFF.
    EXPECT_NEAR(double(half >> 24), 128.0, 2.0);
    EXPECT_EQ(half & 0x00FFFFFFu, 0x0000FFu);  // stored unpremultiplied
}

TEST(KwArt, RefusesPicturesItCannotRenderAndWritesNothing) {
    fs::path dir = Scratch("refused");
    // Three ways to fail: no size to render at, a document cut off in the middle of a tag, and a
    // width far beyond a sensible picture.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"no_size", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/></svg>"},
        {"not_xml", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect"},
        {"too_large", "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='8'/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path svg = dir / (std::string(c.name) + ".svg");
        WriteAll(svg, c.text);
        EXPECT_NE(RunKwArt(dir, svg), 0);
        // The exit status alone is not enough; an empty or partial PNG left behind could be picked
        // up later as a real picture.
        EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + ".png")));
    }
    EXPECT_NE(RunKwArt(dir, dir / "missing.svg"), 0);
}

// The staged pack of the build, with the GUI pictures rendered by kwart.
class DemoArt : public ::testing::Test {
protected:
    void SetUp() override {
        // Declarations, masks and textures are opened by relative path, so the tests of this class
        // run inside the staged pack. The button picture is looked for first, to give a clear
        // message when the data was not built.
        fs::path stage = fs::path(KW_BIN_DIR).parent_path() / "pack_source";
        ASSERT_TRUE(fs::exists(stage / "textures" / "gui_button.png")) << "demo data not built";
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(stage.c_str()), 0);
        ASSERT_TRUE(m_Decls.BuildFromXml());
    }
    void TearDown() override { ASSERT_EQ(chdir(m_Old), 0); }

    // Mean brightness of a frame's middle, where a caption sits.
    static double Brightness(const img::DecodedImage& strip, int frame, int frameWidth) {
        double sum = 0;
        int n = 0;
        // Takes the middle half of the frame in both directions, away from borders and rounded
        // corners. For the second frame of a 200 wide strip that is x 250 to 349, and with a
        // height of 48, y 12 to 35.
        for (int y = strip.height / 4; y < strip.height * 3 / 4; ++y)
            for (int x = frame * frameWidth + frameWidth / 4; x < frame * frameWidth + frameWidth * 3 / 4; ++x) {
                uint32_t p = Pixel(strip, x, y);
                // The usual luma weights, which add up to 1, so the mean stays between 0 and 255.
                // Alpha is ignored here.
                sum += 0.299 * double((p >> 16) & 255) + 0.587 * double((p >> 8) & 255) + 0.114 * double(p & 255);
                ++n;
            }
        return sum / n;
    }

    char m_Old[4096];
    CTextureDeclarations m_Decls;
};

TEST_F(DemoArt, EveryRenderedGuiPictureHasItsDeclaredSize) {
    int checked = 0;
    for (uint32_t i = 0; i < m_Decls.GetSurfaceCount(); ++i) {
        const kw::graphics::SurfaceRecord& s = m_Decls.GetSurfaces()[i];
        std::string path = s.path.c_str();
        // Finding the prefix at position 0 is a starts-with test; other surfaces are passed over.
        if (path.rfind("textures/gui_", 0) != 0) continue;
        SCOPED_TRACE(path);
        img::DecodedImage picture;
        ASSERT_TRUE(img::DecodeImageFile(path.c_str(), &picture));
        EXPECT_EQ(picture.width, s.width);
        EXPECT_EQ(picture.height, s.height);
        ++checked;
    }
    // The fixed count keeps the loop from passing with nothing checked. It changes whenever a GUI
    // picture is added or removed.
    EXPECT_EQ(checked, 52);  // 29 of the widgets, 10 of the journal, 12 of the map and the inventory, the hint button
    for (const char* name : {"gui_frame", "gui_tooltip", "gui_button", "gui_button_small", "gui_checkbox",
                             "gui_checkbox_gray_box", "gui_checkbox_gray_check",
                             "gui_cursors_pointer", "gui_cursors_hand", "gui_cursors_text", "gui_cursors_hourglass",
                             "gui_cursors_magnifier", "gui_cursors_pointer_gear", "gui_edit_frame", "gui_list_frame",
                             "gui_caret", "gui_slider_track", "gui_slider_thumb", "gui_scroll_up", "gui_scroll_down",
                             "gui_scroll_thumb", "gui_scroll_track", "gui_combo_arrow", "gui_tab",
                             "gui_progress_frame", "gui_progress_fill", "gui_table_lines", "gui_cell_select",
                             "gui_table_header", "gui_combo_face"})
        EXPECT_NE(m_Decls.FindImage(name), nullptr) << name;
}

TEST_F(DemoArt, StagedMasksCoverTheRenderedPicturesAndMatchTheMaskTool) {
    std::string rebuilt;
    ASSERT_TRUE(CTexturesAlpha::BuildFromDeclarations(m_Decls, rebuilt));
    // Compared byte for byte, so masks built from older pictures or declarations fail even where
    // the few points tested below would still agree.
    EXPECT_EQ(ReadAll("properties/texturesalpha.bindump"), rebuilt);
    CTexturesAlpha alpha;
    ASSERT_TRUE(alpha.Load());
    img::DecodedImage button, pointer;
    ASSERT_TRUE(img::DecodeImageFile("textures/gui_button.png", &button));
    ASSERT_TRUE(img::DecodeImageFile("textures/gui_cursors_pointer.png", &pointer));
    // The whole strip is compared, four frames of 200 by 48. A mask point is opaque as soon as
    // alpha is not zero, so the soft edge of a picture also takes clicks.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(alpha.IsOpaqueByName("gui_button", x, y), (Pixel(button, x, y) >> 24) != 0) << x << "," << y;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(alpha.IsOpaqueByName("gui_cursors_pointer", x, y), (Pixel(pointer, x, y) >> 24) != 0)
                << x << "," << y;
    // Rounded corners are see-through, the faces are solid.
    EXPECT_FALSE(alpha.IsOpaqueByName("gui_button", 0, 0));
    EXPECT_TRUE(alpha.IsOpaqueByName("gui_button", 100, 24));
    EXPECT_FALSE(alpha.IsOpaqueByName("gui_cursors_pointer", 2, 2));
}

TEST_F(DemoArt, ButtonStripsAreLighterWhenOverAndDarkerWhenPressed) {
    struct Case {
        const char* path;
        int frameWidth;
    } cases[] = {{"textures/gui_button.png", 200}, {"textures/gui_button_small.png", 48}};
    // Frame 0 is the normal look, 1 the one under the mouse and 2 the pressed one. The fourth is
    // not compared for brightness, just for being opaque in its middle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        img::DecodedImage strip;
        ASSERT_TRUE(img::DecodeImageFile(c.path, &strip));
        ASSERT_EQ(strip.width, 4 * c.frameWidth);
        double normal = Brightness(strip, 0, c.frameWidth), over = Brightness(strip, 1, c.frameWidth),
               pressed = Brightness(strip, 2, c.frameWidth);
        // The margins, on a scale of 0 to 255, ask for a difference that can be seen and not
        // merely measured.
        EXPECT_GT(over, normal + 15);
        EXPECT_LT(pressed, normal - 10);
        // Every look is opaque where the caption goes.
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_EQ(Pixel(strip, frame * c.frameWidth + c.frameWidth / 2, strip.height / 2) >> 24, 255u) << frame;
    }
}

using kw::test::FindPlaced;
using kw::test::Placed;
using kw::test::ReadLevel1Layout;

TEST_F(DemoArt, Level1PicturesAreDeclaredAndRenderedAtTheirPlacesSizes) {
    std::vector<Placed> rows = ReadLevel1Layout();
    ASSERT_GE(rows.size(), 40u) << "the layout table was not read";
    std::map<std::string, std::pair<int, int>> sizes;
    for (const Placed& p : rows)
        if (p.picture != "-") sizes[p.picture] = {p.w, p.h};
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        std::string path = "textures/" + name + ".png";
        const kw::graphics::SurfaceRecord* declared = nullptr;
        for (uint32_t i = 0; i < m_Decls.GetSurfaceCount(); ++i)
            if (path == m_Decls.GetSurfaces()[i].path.c_str()) declared = &m_Decls.GetSurfaces()[i];
        ASSERT_NE(declared, nullptr);
        EXPECT_NE(m_Decls.FindImage(name.c_str()), nullptr);
        img::DecodedImage picture;
        ASSERT_TRUE(img::DecodeImageFile(path.c_str(), &picture));
        EXPECT_EQ(picture.width, size.first);
        EXPECT_EQ(picture.height, size.second);
        EXPECT_EQ(declared->width, size.first);
        EXPECT_EQ(declared->height, size.second);
        // A picture is taken for a room when a scene of the same name has a background row; the
        // others are judged as sprites.
        bool room = FindPlaced(rows, name, "background") != nullptr;
        int solid = 0, clear = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                uint32_t a = Pixel(picture, x, y) >> 24;
                solid += a == 255;
                // Partly transparent pixels count as clear, so a soft edge is enough to satisfy
                // the check for sprites.
                clear += a < 255;
            }
        if (room) {
            // Backgrounds are opaque to the edges.
            EXPECT_EQ(solid, picture.width * picture.height);
        } else {
            // Sprites are cut out with a soft edge around a solid body.
            EXPECT_GT(clear, 0);
            // At least a twentieth of the picture must be solid, which a nearly empty or wholly
            // faint rendering would miss.
            EXPECT_GT(solid, picture.width * picture.height / 20);
        }
    }
    // The items to carry and the hidden objects have inventory pictures.
    std::vector<std::string> carried = {"Roses_inv", "Table_Ether_Oil_inv"};
    for (const Placed& p : rows)
        if (p.object.rfind("hog1_", 0) == 0) carried.push_back(p.picture);
    EXPECT_EQ(carried.size(), 14u);
    for (const std::string& name : carried) {
        SCOPED_TRACE(name);
        img::DecodedImage inv;
        ASSERT_TRUE(img::DecodeImageFile(("textures/" + name + "__inv.png").c_str(), &inv));
        EXPECT_EQ(inv.width, 90);
        EXPECT_EQ(inv.height, 90);
        EXPECT_NE(m_Decls.FindImage((name + "__inv").c_str()), nullptr);
    }
}

// The tutorial's steps let clicks through only inside fixed screen
// rectangles, so the things they point at must lie inside them.
TEST_F(DemoArt, Level1TutorialTargetsLieInsideTheirStepRectangles) {
    std::vector<Placed> rows = ReadLevel1Layout();
    struct Rect {
        int x, y, w, h;
        // The edges count as inside: the rectangle {325, 193, 81, 211} accepts a box that ends
        // exactly at x 406 and y 404.
        bool Holds(int px, int py, int pw, int ph) const { return px >= x && py >= y && px + pw <= x + w && py + ph <= y + h; }
    };
    struct Case {
        const char* scene;
        const char* object;
        Rect step;
    } cases[] = {
        {"Bedroom", "Roses_inv", {95, 455, 216, 114}},
        {"Bedroom", "Bedroom_Table_area", {791, 85, 233, 443}},
        {"Bedroom", "Bedroom_Door_area", {325, 193, 81, 211}},
        {"Bedroom", "Bedroom_Door", {325, 193, 81, 211}},
        {"Guestroom", "area_HOG", {475, 303, 195, 219}},
        {"Bedroom_Closeup_Table", "background", {261, 108, 498, 508}},
        {"Bedroom_Closeup_Table", "Table_Vase_area", {261, 108, 498, 508}},
        {"Bedroom_Closeup_Table", "Table_Ether_Oil_inv", {261, 108, 498, 508}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + "/" + c.object);
        const Placed* p = FindPlaced(rows, c.scene, c.object);
        ASSERT_NE(p, nullptr);
        int x = p->x, y = p->y;
        const Placed* scene = FindPlaced(rows, c.scene, "background");
        ASSERT_NE(scene, nullptr);
        // Rows give positions inside their scene, while the steps use screen positions. A close-up
        // of 600 x 400, for example, would shift its objects by (1024 - 600) / 2 = 212 across and
        // (618 - 400) / 2 + 50 = 159 down. Full-width scenes need no shift.
        if (scene->w < 1024) {
            // A close-up is centred above the bottom band, 50 lower.
            x += (1024 - scene->w) / 2;
            y += (768 - 150 - scene->h) / 2 + 50;
        }
        // The whole box has to fit, not just its middle, or part of the object would look
        // clickable while the tutorial blocks the click.
        EXPECT_TRUE(c.step.Holds(x, y, p->w, p->h)) << x << "," << y << " " << p->w << "x" << p->h;
    }
}

// Twelve hidden objects, each inside the scene above the item list, each
// clickable through its alpha mask and transparent around it.
TEST_F(DemoArt, Level1HiddenObjectsAreTwelveClickableItemsAboveTheList) {
    std::vector<Placed> rows = ReadLevel1Layout();
    CTexturesAlpha alpha;
    ASSERT_TRUE(alpha.Load());
    std::set<std::string> names;
    for (const Placed& p : rows) {
        if (p.scene != "HOG_Fireplace" || p.object.rfind("hog1_", 0) != 0) continue;
        SCOPED_TRACE(p.object);
        // A set, so an object listed twice counts once and cannot make up for a missing one.
        names.insert(p.object);
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.x + p.w, 1024);
        // The lowest 150 units belong to the item list, so an object must end at 618 or above.
        EXPECT_LE(p.y + p.h, 768 - 150);
        int opaque = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) opaque += alpha.IsOpaqueByName(p.picture.c_str(), x, y);
        // For an object of 80 x 80 the mask must hold more than 800 and fewer than 5760 of the
        // 6400 points: enough to hit, but not a full block that takes clicks beside the drawing.
        EXPECT_GT(opaque, p.w * p.h / 8);
        EXPECT_LT(opaque, p.w * p.h * 9 / 10);
        EXPECT_FALSE(alpha.IsOpaqueByName(p.picture.c_str(), 0, 0));
    }
    EXPECT_EQ(names.size(), 12u);
}

// Each scene composed from its background and its sprites by kwart, as a
// contact sheet under the build (tests/art/level1/<scene>.png) to look at.
TEST_F(DemoArt, Level1ScenesComposeFromTheirBackgroundsAndSprites) {
    std::vector<Placed> rows = ReadLevel1Layout();
    fs::path dir = Scratch("level1");
    fs::path stage = fs::current_path();
    // The lists hold pointers into the rows, which therefore must not be changed while the scenes
    // are composed.
    std::map<std::string, std::vector<const Placed*>> scenes;
    // The order of the table is kept, and SVG paints later images over earlier ones. A background
    // therefore has to stand before its sprites, or it would hide them.
    for (const Placed& p : rows) scenes[p.scene].push_back(&p);
    for (const auto& [scene, placed] : scenes) {
        SCOPED_TRACE(scene);
        const Placed* background = FindPlaced(rows, scene, "background");
        ASSERT_NE(background, nullptr);
        std::ostringstream svg;
        svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" << background->w
            << "' height='" << background->h << "'>";
        for (const Placed* p : placed) {
            if (p->picture == "-") continue;
            // The SVG names its pictures without a folder, so they are copied next to it.
            // Overwriting is allowed because a picture can be placed more than once.
            fs::copy_file(stage / "textures" / (p->picture + ".png"), dir / (p->picture + ".png"),
                          fs::copy_options::overwrite_existing);
            svg << "<image x='" << p->x << "' y='" << p->y << "' width='" << p->w << "' height='" << p->h
                << "' xlink:href='" << p->picture << ".png'/>";
        }
        svg << "</svg>";
        // The suffix keeps the sheet apart from the background, which can carry the name of its
        // scene and is copied into the same folder.
        WriteAll(dir / (scene + "_sheet.svg"), svg.str());
        ASSERT_EQ(RunKwArt(dir, dir / (scene + "_sheet.svg")), 0);
        img::DecodedImage sheet, back;
        ASSERT_TRUE(DecodeIn(dir, (scene + "_sheet.png").c_str(), &sheet));
        ASSERT_TRUE(DecodeIn(dir, (background->picture + ".png").c_str(), &back));
        ASSERT_EQ(sheet.width, back.width);
        ASSERT_EQ(sheet.height, back.height);
        // Where a sprite is solid the sheet shows it, not the background.
        for (const Placed* p : placed) {
            if (p->picture == "-" || p == background) continue;
            img::DecodedImage sprite;
            ASSERT_TRUE(DecodeIn(dir, (p->picture + ".png").c_str(), &sprite));
            int shown = 0, solid = 0;
            for (int y = 0; y < sprite.height; ++y)
                for (int x = 0; x < sprite.width; ++x) {
                    uint32_t s = Pixel(sprite, x, y);
                    if ((s >> 24) != 255) continue;
                    ++solid;
                    // A pixel counts when the sheet has exactly the sprite's colour and the
                    // background has another, so a missing sprite over a similar background earns
                    // nothing. The sprite must lie wholly inside the scene, since the pixel
                    // lookups are not checked.
                    shown += Pixel(sheet, p->x + x, p->y + y) == s && Pixel(back, p->x + x, p->y + y) != s;
                }
            // Half is enough, because other sprites may cover part of this one and some of its
            // pixels may match the background. A sprite with no solid pixel fails, as 0 is not
            // greater than 0.
            EXPECT_GT(shown, solid / 2) << p->object;
        }
    }
}

}  // namespace
