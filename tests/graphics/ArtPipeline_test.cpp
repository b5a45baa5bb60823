// The demo's pictures: kwart renders SVG into PNGs with alpha at the SVG's
// own size, and the GUI pictures the build renders into the staged pack
// match their declarations, their alpha masks and the looks the widgets
// expect of them.
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TexturesAlpha.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using kw::graphics::CTextureDeclarations;
using kw::graphics::CTexturesAlpha;
namespace img = kw::misc::imagelib;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

fs::path Scratch(const char* name) {
    fs::path dir = fs::path(KW_BIN_DIR).parent_path() / "tests" / "art" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

int RunKwArt(const fs::path& out, const fs::path& svg) {
    std::string command = "'" KW_BIN_DIR "/kwart' '" + out.string() + "' '" + svg.string() + "' 2>/dev/null";
    return std::system(command.c_str());
}

// Pictures are read through the file layer, relative to the current folder.
bool DecodeIn(const fs::path& dir, const char* name, img::DecodedImage* out) {
    char old[4096];
    if (getcwd(old, sizeof old) != old || chdir(dir.c_str()) != 0) return false;
    bool decoded = img::DecodeImageFile(name, out);
    return chdir(old) == 0 && decoded;
}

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
    EXPECT_EQ(Pixel(picture, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(picture, 20, 20) >> 24, 0u);
    EXPECT_EQ(Pixel(picture, 8, 8), 0xFFFF0000u);
    uint32_t half = Pixel(picture, 30, 8);
    EXPECT_NEAR(double(half >> 24), 128.0, 2.0);
    EXPECT_EQ(half & 0x00FFFFFFu, 0x0000FFu);  // stored unpremultiplied
}

TEST(KwArt, RefusesPicturesItCannotRenderAndWritesNothing) {
    fs::path dir = Scratch("refused");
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
        EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + ".png")));
    }
    EXPECT_NE(RunKwArt(dir, dir / "missing.svg"), 0);
}

// The staged pack of the build, with the GUI pictures rendered by kwart.
class DemoArt : public ::testing::Test {
protected:
    void SetUp() override {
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
        for (int y = strip.height / 4; y < strip.height * 3 / 4; ++y)
            for (int x = frame * frameWidth + frameWidth / 4; x < frame * frameWidth + frameWidth * 3 / 4; ++x) {
                uint32_t p = Pixel(strip, x, y);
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
        if (path.rfind("textures/gui_", 0) != 0) continue;
        SCOPED_TRACE(path);
        img::DecodedImage picture;
        ASSERT_TRUE(img::DecodeImageFile(path.c_str(), &picture));
        EXPECT_EQ(picture.width, s.width);
        EXPECT_EQ(picture.height, s.height);
        ++checked;
    }
    EXPECT_EQ(checked, 39);  // 29 of the widgets, 10 of the journal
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
    EXPECT_EQ(ReadAll("properties/texturesalpha.bindump"), rebuilt);
    CTexturesAlpha alpha;
    ASSERT_TRUE(alpha.Load());
    img::DecodedImage button, pointer;
    ASSERT_TRUE(img::DecodeImageFile("textures/gui_button.png", &button));
    ASSERT_TRUE(img::DecodeImageFile("textures/gui_cursors_pointer.png", &pointer));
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        img::DecodedImage strip;
        ASSERT_TRUE(img::DecodeImageFile(c.path, &strip));
        ASSERT_EQ(strip.width, 4 * c.frameWidth);
        double normal = Brightness(strip, 0, c.frameWidth), over = Brightness(strip, 1, c.frameWidth),
               pressed = Brightness(strip, 2, c.frameWidth);
        EXPECT_GT(over, normal + 15);
        EXPECT_LT(pressed, normal - 10);
        // Every look is opaque where the caption goes.
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_EQ(Pixel(strip, frame * c.frameWidth + c.frameWidth / 2, strip.height / 2) >> 24, 255u) << frame;
    }
}

}  // namespace
