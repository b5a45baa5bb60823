// kwimages: the demo pictures, the PVR and ".pvrlzo" containers, the compiled
// texture declarations and the alpha masks of the demo data.
//
//   kwimages pictures <pack folder>           writes textures/* of the demo
//   kwimages bindump <pack folder> <out>      resources.xml -> resources.bindump
//   kwimages masks <pack folder> <out>        texturesalpha.bindump from the PNGs' alpha

#include "core/FileHelpers.h"
#include "core/GamePack.h"
#include "graphics/ImageDecoders.h"
#include "graphics/PvrImageContainer.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TexturesAlpha.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kw::graphics;
namespace img = kw::misc::imagelib;

namespace {

// Generates the demo's pictures from formulas, and turns a pack's resource declarations into a
// binary dump or into alpha masks. Pictures fills pixel or texel buffers, encodes them and saves
// them through WriteFile, stopping at the first failure. The other two commands share
// LoadDeclarations, which moves the process into the pack folder, so main makes the output path
// absolute before calling it. The loaded declarations then go to Masks or to their own
// SaveBindump.
bool WriteFile(const std::string& path, const std::string& bytes) {
    if (kw::core::WriteFileAtomic(path.c_str(), bytes)) return true;
    std::fprintf(stderr, "kwimages: cannot write %s\n", path.c_str());
    return false;
}

// Each channel is cut to its low 8 bits and not clamped, so 256 would turn into 0; callers keep
// their values within 0 to 255.
uint32_t Argb(int a, int r, int g, int b) {
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// The colours of the animated grid's frames (the pixel test reads them).
const uint32_t kGridColors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080};

bool Pictures(const std::string& pack) {
    std::string dir = pack + "/textures/";
    std::string bytes;
    // Backgrounds: a JPEG sky and a PNG room.
    {
        const int w = 1024, h = 768;
        std::vector<uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The sun is a disc of radius 90 around (700, 200), tested with squared distances
                // to do without a square root.
                float dx = float(x - 700), dy = float(y - 200);
                bool sun = dx * dx + dy * dy < 90.0f * 90.0f;
                // The sky's gradient stays in range down to the last row: y = 767 gives 135, 207,
                // 105.
                px[size_t(y) * w + x] = sun ? Argb(255, 250, 220, 90) : Argb(255, 40 + y / 8, 80 + y / 6, 200 - y / 8);
            }
        if (!img::EncodeJpeg(px.data(), w, h, 85, false, bytes) || !WriteFile(dir + "bg_menu.jpg", bytes)) return false;
        // The sky's buffer is used again, which works because both pictures have the same size and
        // this loop sets every pixel.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool floor = y > 500;
                bool board = ((x / 64) + (y / 64)) % 2 == 0;
                px[size_t(y) * w + x] = floor ? (board ? Argb(255, 120, 80, 40) : Argb(255, 100, 64, 30))
                                              : Argb(255, 180, 170, 140);
            }
        if (!img::EncodePng(px.data(), w, h, {}, bytes) || !WriteFile(dir + "bg_room.png", bytes)) return false;
    }
    // An object strip: four 64x64 objects on a transparent background.
    {
        const int w = 256, h = 64;
        // Starts fully transparent, and the loop writes only the pixels inside a shape.
        std::vector<uint32_t> px(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // k picks the object by 64-pixel column and lx, ly are the coordinates inside its
                // cell: x = 130 is k = 2, lx = 2.
                int k = x / 64, lx = x % 64, ly = y;
                bool in = false;
                uint32_t c = 0;
                switch (k) {
                // A disc of radius 28 about the cell's centre. The comma lets one statement set
                // both the test and the colour.
                case 0: in = (lx - 32) * (lx - 32) + (ly - 32) * (ly - 32) < 28 * 28, c = Argb(255, 230, 190, 40); break;
                // A 48-pixel square with a 16-pixel square cut out of its middle.
                case 1: in = lx >= 8 && lx < 56 && ly >= 8 && ly < 56 && !(lx >= 24 && lx < 40 && ly >= 24 && ly < 40),
                        c = Argb(255, 60, 160, 220); break;
                // A triangle with its tip at the top: the half-width grows by one every two rows,
                // from 0 at ly = 8 to 23 at ly = 55.
                case 2: in = ly >= 8 && ly < 56 && std::abs(lx - 32) <= (ly - 8) / 2, c = Argb(255, 200, 60, 60); break;
                // A diamond, since the sum of the two distances from the centre is bounded.
                default: in = std::abs(lx - 32) + std::abs(ly - 32) < 26, c = Argb(255, 90, 200, 90); break;
                }
                if (in) px[size_t(y) * w + x] = c;
            }
        if (!img::EncodePng(px.data(), w, h, {}, bytes) || !WriteFile(dir + "objects.png", bytes)) return false;
    }
    // The animated grid: 4 x 2 frames of 64x64, each one colour with a hole.
    {
        const int w = 256, h = 128;
        std::vector<uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Frames are numbered along the rows: the pixel (130, 70) lies in frame 1 * 4 + 2
                // = 6, which is white.
                int frame = (y / 64) * 4 + x / 64;
                int lx = x % 64, ly = y % 64;
                // The transparent 8x8 corner gives each frame see-through pixels at a known place.
                bool hole = lx < 8 && ly < 8;
                px[size_t(y) * w + x] = hole ? 0u : kGridColors[frame];
            }
        if (!img::EncodePng(px.data(), w, h, {}, bytes) || !WriteFile(dir + "anim_grid.png", bytes)) return false;
    }
    // A PVR of 32-bit texels and a ".pvrlzo" of 16-bit R5G6B5 texels.
    {
        const int w = 64, h = 64;
        std::vector<uint8_t> texels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = ((x / 16) + (y / 16)) % 2 ? 0xFF2060A0u : 0xFFE0C080u;
                // The texel is copied in the machine's byte order, so on a little-endian one
                // 0xFFE0C080 is stored as 80 C0 E0 FF.
                std::memcpy(&texels[(size_t(y) * w + x) * 4], &c, 4);
            }
        std::string pvr = pvrimagecontainer::MakePvr(w, h, 5, 32, texels.data(), uint32_t(texels.size()));
        if (!WriteFile(dir + "tiles.pvr", pvr)) return false;
    }
    {
        const int w = 128, h = 128;
        std::vector<uint8_t> texels(size_t(w) * h * 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The divisors keep r and b within 0..31 and g within 0..63 for this 128x128 size,
                // so the fields can be joined without masks. A larger picture would make them
                // spill into each other.
                uint16_t r = uint16_t(x / 4), g = uint16_t(y / 2), b = uint16_t(((x + y) / 8) % 32);
                uint16_t c = uint16_t(r << 11 | g << 5 | b);
                // The low byte goes first on any machine. At (64, 32) the fields are 16, 16 and
                // 12, the texel is 0x820C and the bytes are 0C 82.
                texels[(size_t(y) * w + x) * 2] = uint8_t(c);
                texels[(size_t(y) * w + x) * 2 + 1] = uint8_t(c >> 8);
            }
        std::string pvr = pvrimagecontainer::MakePvr(w, h, 2, 16, texels.data(), uint32_t(texels.size()));
        std::string lzo;
        if (!pvrimagecontainer::CompressLzo(pvr, lzo) || !WriteFile(dir + "stone.pvrlzo", lzo)) return false;
    }
    return true;
}

// Changes the working folder of the whole process, so relative paths used after this call resolve
// inside the pack.
bool LoadDeclarations(const std::string& pack, CTextureDeclarations& decls) {
    if (chdir(pack.c_str()) != 0) {
        std::fprintf(stderr, "kwimages: no folder %s\n", pack.c_str());
        return false;
    }
    if (!decls.BuildFromXml("properties/resources.xml")) {
        std::fprintf(stderr, "kwimages: cannot build the declarations of %s\n", pack.c_str());
        return false;
    }
    return true;
}

bool Masks(CTextureDeclarations& decls, const std::string& out) {
    std::string bytes;
    if (!CTexturesAlpha::BuildFromDeclarations(decls, bytes)) {
        std::fprintf(stderr, "kwimages: cannot make the masks\n");
        return false;
    }
    return WriteFile(out, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "pictures") == 0) return Pictures(argv[2]) ? 0 : 1;
    if (argc >= 4 && (std::strcmp(argv[1], "masks") == 0 || std::strcmp(argv[1], "bindump") == 0)) {
        // The output path is taken before the folder change.
        std::string out = argv[3];
        // Run from /work, "out/a.bindump" becomes "/work/out/a.bindump"; a path that already
        // starts with '/' is kept.
        if (!out.empty() && out[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) out = std::string(cwd) + "/" + out;
        }
        CTextureDeclarations decls;
        if (!LoadDeclarations(argv[2], decls)) return 1;
        if (std::strcmp(argv[1], "masks") == 0) return Masks(decls, out) ? 0 : 1;
        return decls.SaveBindump(out.c_str()) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: kwimages pictures <pack folder> | bindump <pack folder> <out> | masks <pack folder> <out>\n");
    return 2;
}
