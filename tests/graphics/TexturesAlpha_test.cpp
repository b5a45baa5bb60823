// Alpha masks: run walks in row and column order, uniform entries, the
// binary search edge cases, the demo file against its pictures, and damaged
// files refused at load.

#include "core/ByteReader.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TexturesAlpha.h"
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kw::graphics;
using kw::graphics::test::LogCapture;

namespace {

// A file of entries given by hand (runs already coded).
struct RawEntry {
    std::string name;
    uint16_t width, height;
    std::vector<uint16_t> runs;
    // The defaults describe an entry with runs in row order; an order of 0 means column order.
    // With uniform set, value answers for the whole image and runs stays empty.
    uint8_t uniform = 0, value = 0, order = 1;
};

// Writes the header, a table of 112-byte entries and then the runs of all entries. Entries are
// written in the order given, so callers must list them by ascending name for the file to load.
std::string MakeFile(const std::vector<RawEntry>& entries) {
    kw::core::CByteWriter w;
    w.WriteU32(CTexturesAlpha::kMagic);
    w.WriteU32(uint32_t(entries.size()));
    // Run offsets count from the start of the file, so the first is just past the table: with two
    // entries 8 + 2 * 112 = 232.
    uint32_t offset = 8 + 112 * uint32_t(entries.size());
    for (const auto& e : entries) {
        w.WriteFixedString(kw::core::CFixedString(e.name));
        w.WriteU16(e.width);
        w.WriteU16(e.height);
        w.WriteU32(offset);
        // The length is in bytes, two for each run.
        w.WriteU32(uint32_t(e.runs.size() * 2));
        w.WriteU8(e.uniform);
        w.WriteU8(e.value);
        w.WriteU8(e.order);
        w.WriteU8(0);
        offset += uint32_t(e.runs.size() * 2);
    }
    // The same entry order as above, since the offsets were added up in it.
    for (const auto& e : entries)
        for (uint16_t r : e.runs) w.WriteU16(r);
    return w.Buffer();
}

// A view into the string, valid only while that string lives and is not changed.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(TexturesAlpha, RunsAreWalkedInRowAndColumnOrder) {
    CTexturesAlpha alpha;
    // A run has its top bit set for opaque and its length in the other bits: 0x0005 is five clear
    // texels and 0x8003 three opaque ones, so indexes 5 to 7 are opaque. In row order the index is
    // x + y * 4, in column order y + x * 4.
    std::string file = MakeFile({{"col", 4, 4, {0x0005, 0x8003}, 0, 0, 0}, {"row", 4, 4, {0x0005, 0x8003}}});
    ASSERT_TRUE(alpha.LoadFromMemory(Bytes(file), file.size()));
    struct Case {
        const char* name;
        int x, y;
        bool opaque;
    } cases[] = {
        {"row", 0, 0, false}, {"row", 0, 1, false}, {"row", 1, 1, true}, {"row", 3, 1, true},
        {"row", 0, 2, false},  // index 8 is past the runs
        {"row", -1, 0, false},  // wraps to a huge index
        {"col", 1, 0, false}, {"col", 1, 1, true}, {"col", 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alpha.IsOpaqueByName(c.name, c.x, c.y), c.opaque) << c.name << " " << c.x << "," << c.y;
}

TEST(TexturesAlpha, UniformEntryAnswersEverywhereEvenOutsideItsSize) {
    CTexturesAlpha alpha;
    std::string file = MakeFile({{"clear", 2, 2, {}, 1, 0}, {"solid", 2, 2, {}, 1, 1}});
    ASSERT_TRUE(alpha.LoadFromMemory(Bytes(file), file.size()));
    EXPECT_TRUE(alpha.IsOpaqueByName("solid", 0, 0));
    // A uniform entry has no runs to walk, so the position is never checked against the 2x2 size.
    EXPECT_TRUE(alpha.IsOpaqueByName("solid", 500, -3));
    EXPECT_FALSE(alpha.IsOpaqueByName("clear", 1, 1));
}

TEST(TexturesAlpha, SearchFindsEveryEntryOfAnySizeAndNothingElse) {
    // Empty, single, odd and even tables, to catch a binary search that misses an end or does not
    // stop.
    for (int n : {0, 1, 2, 3, 7, 16}) {
        SCOPED_TRACE(n);
        std::vector<RawEntry> entries;
        // Starting at 100 keeps all numbers at three digits, so counting order is also the name
        // order the file needs.
        for (int i = 0; i < n; ++i) entries.push_back({"img" + std::to_string(100 + i), 1, 1, {}, 1, 1});
        std::string file = MakeFile(entries);
        CTexturesAlpha alpha;
        ASSERT_TRUE(alpha.LoadFromMemory(Bytes(file), file.size()));
        for (int i = 0; i < n; ++i) EXPECT_TRUE(alpha.IsOpaqueByName(("img" + std::to_string(100 + i)).c_str(), 0, 0));
        // "img099" sorts just before the first entry and "zzz" after the last, so the search runs
        // off each end once.
        EXPECT_FALSE(alpha.IsOpaqueByName("img099", 0, 0));
        EXPECT_FALSE(alpha.IsOpaqueByName("zzz", 0, 0));
        EXPECT_FALSE(alpha.IsOpaqueByName("", 0, 0));
        // 120 characters do not fit the 96 bytes an entry has for its name.
        EXPECT_FALSE(alpha.IsOpaqueByName(std::string(120, 'i').c_str(), 0, 0));
    }
}

TEST(TexturesAlpha, WriterRoundTripsMasksInBothOrders) {
    CTexturesAlpha::MaskSource rows{"b", 3, 2, 1, {1, 0, 1, 1, 1, 0}};
    CTexturesAlpha::MaskSource cols{"a", 3, 2, 0, {1, 0, 0, 1, 1, 1}};  // index y + x * height
    std::vector<uint8_t> big(40000, 1);
    // A run has 15 bits for its length, at most 32767, so the 39999 opaque texels need more than
    // one run before the final clear one.
    big[39999] = 0;
    CTexturesAlpha::MaskSource longRun{"c", 200, 200, 1, big};
    std::string file;
    // The masks are passed as b, a, c. Loading refuses names out of order, so Write has to sort
    // them.
    ASSERT_TRUE(CTexturesAlpha::Write({rows, cols, longRun}, file));
    CTexturesAlpha alpha;
    ASSERT_TRUE(alpha.LoadFromMemory(Bytes(file), file.size()));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(alpha.IsOpaqueByName("b", x, y), rows.opaque[size_t(x + y * 3)] != 0) << x << "," << y;
            EXPECT_EQ(alpha.IsOpaqueByName("a", x, y), cols.opaque[size_t(y + x * 2)] != 0) << x << "," << y;
        }
    // Index 199 * 200 + 198 = 39998 is the last opaque texel and lies beyond the first run; the
    // next one, 39999, is the clear one.
    EXPECT_TRUE(alpha.IsOpaqueByName("c", 198, 199));
    EXPECT_FALSE(alpha.IsOpaqueByName("c", 199, 199));
    EXPECT_FALSE(CTexturesAlpha::Write({rows, rows}, file));  // duplicate names
}

TEST(TexturesAlpha, DamagedFilesAreRefusedWithTheCorruptedLine) {
    std::string good = MakeFile({{"a", 4, 4, {0x0005, 0x8003}}, {"b", 4, 4, {0x8010}}});
    // Writes the number with its lowest byte first, as the file stores it.
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
    };
    // The good file is 232 + 6 = 238 bytes long. A count of 3 needs a table up to byte 344. Runs
    // moved to 236 with 4 bytes end at 240. Three bytes are not a whole number of runs. The offset
    // 0xFFFFFFFE plus 4 wraps to 2 in 32 bits and would seem to fit. Byte 3 holds the revision
    // that the log line reports.
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* revision;
    } cases[] = {
        {"other version", [](std::string& b) { b[3] = 7; }, "revision7"},
        {"count past the end", [&](std::string& b) { put32(b, 4, 3); }, "revision1"},
        {"runs past the end", [&](std::string& b) { put32(b, 8 + 100, uint32_t(b.size()) - 2); }, "revision1"},
        {"odd run length", [&](std::string& b) { put32(b, 8 + 104, 3); }, "revision1"},
        {"offset overflowing", [&](std::string& b) { put32(b, 8 + 100, 0xFFFFFFFEu); }, "revision1"},
        {"names out of order", [&](std::string& b) { b[8 + 8] = 'c'; }, "revision1"},
        {"truncated header", [](std::string& b) { b.resize(6); }, "revision"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("AlphaCorrupted");
        // Each case damages its own copy, so the faults do not add up.
        std::string bad = good;
        c.damage(bad);
        CTexturesAlpha alpha;
        EXPECT_FALSE(alpha.LoadFromMemory(Bytes(bad), bad.size()));
        EXPECT_FALSE(alpha.IsLoaded());
        // Texel (1, 1) has index 5 and is opaque in the good file, so false shows that a refused
        // load keeps no entries.
        EXPECT_FALSE(alpha.IsOpaqueByName("a", 1, 1));
        EXPECT_EQ(log.Count(std::string("[textures_alpha][3]: Textures alpha bindump is corrupted or has another "
                                        "version. Current revision: 1, bindump's ") + c.revision),
                  1);
    }
}

TEST(TexturesAlpha, DemoMasksMatchTheAlphaOfTheirPictures) {
    char old[4096];
    ASSERT_EQ(getcwd(old, sizeof old), old);
    ASSERT_EQ(chdir(KW_SOURCE_DIR "/data/pack"), 0);
    CTexturesAlpha alpha;
    // The committed file is what the mask tool makes of the demo pictures.
    kw::graphics::CTextureDeclarations decls;
    std::string rebuilt;
    // Results are only collected while the working directory is the pack. An assertion that fails
    // here would leave the test, and the tests after it would run in the wrong folder.
    bool built = decls.BuildFromXml() && CTexturesAlpha::BuildFromDeclarations(decls, rebuilt);
    std::ifstream committed("properties/texturesalpha.bindump", std::ios::binary);
    std::stringstream committedBytes;
    committedBytes << committed.rdbuf();
    bool loaded = alpha.Load();
    bool missing = alpha.Load("properties/none.bindump");
    // Loaded again after the missing file, so the masks checked below do not depend on what a
    // failed load leaves behind.
    loaded = alpha.Load() && loaded;
    kw::misc::imagelib::DecodedImage objects, grid;
    bool decoded = kw::misc::imagelib::DecodeImageFile("textures/objects.png", &objects) &&
                   kw::misc::imagelib::DecodeImageFile("textures/anim_grid.png", &grid);
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(missing);
    ASSERT_TRUE(built);
    EXPECT_EQ(rebuilt, committedBytes.str());
    ASSERT_TRUE(decoded);
    // obj_frame is the second object of the strip (column order in the file);
    // anim_loop's mask is its first frame (row order).
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The strip is 256 pixels wide and the second object starts at column 64. The alpha is
            // the top byte, and any value above zero counts as opaque.
            ASSERT_EQ(alpha.IsOpaqueByName("obj_frame", x, y), (objects.pixels[size_t(y) * 256 + 64 + size_t(x)] >> 24) != 0)
                << x << "," << y;
            ASSERT_EQ(alpha.IsOpaqueByName("anim_loop", x, y), (grid.pixels[size_t(y) * 256 + size_t(x)] >> 24) != 0)
                << x << "," << y;
        }
    // A position far outside the picture is opaque only because the entry is uniform; an entry
    // with runs would answer false.
    EXPECT_TRUE(alpha.IsOpaqueByName("bg_menu", 5000, 5000));  // a JPEG: uniformly opaque
    EXPECT_FALSE(alpha.IsOpaqueByName("no_such_image", 1, 1));
}

}  // namespace
