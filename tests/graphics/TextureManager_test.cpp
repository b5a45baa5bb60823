// Texture surfaces and the texture manager on the recording device: lazy
// creation and filling of declared textures, the budget, the LRU list, size
// checks of fills, half-size images, device loss and created surfaces.

#include "core/GamePack.h"
#include "core/TimeManager.h"
#include "graphics/ImageDecoders.h"
#include "graphics/PvrImageContainer.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "RendererTestSupport.h"
#include "../core/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

using namespace kw::graphics;
using kw::graphics::test::LogCapture;
namespace pvr = kw::graphics::pvrimagecontainer;

namespace {

// Fixture that puts the process-wide device and manager into a known state before each test: a
// fresh recording device, no surfaces, everything on demand and the default budget marks. The
// tests read relative paths, so the working directory is saved here too and put back at the end.
class TexManTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
        // The raw pointer is taken before the move below: the device singleton owns the back end
        // afterwards and m_Device only borrows it, until TearDown replaces the back end with null.
        m_Device = device.get();
        m_Device->SetLogging(false);
        CD3DDevice::Instance().SetBackEnd(std::move(device));
        ASSERT_TRUE(CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 64, 64, false));
        // The manager outlives a single test, so surfaces and marks left by an earlier one would
        // change the counts and byte sums checked here.
        Manager().Clear();
        Manager().SetAllOnDemand(true);
        Manager().SetHighMark(CTextureManager::kDefaultHighMark);
        Manager().SetLowMark(CTextureManager::kDefaultLowMark);
        // getcwd returns the buffer it was given on success and null on failure, so comparing with
        // m_Old is the success check.
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(m_Old), 0);
        // Surfaces are cleared while the recording device still exists; dropping the back end
        // first would leave their textures without the device that made them.
        Manager().Clear();
        CD3DDevice::Instance().SetBackEnd(nullptr);
    }
    static CTextureManager& Manager() { return CTextureManager::Instance(); }
    // Locked bytes of the surface's texture (the recording device keeps them).
    static std::vector<uint8_t> Texels(CTextureSurface* s, size_t bytes) {
        kw::platform::LockedRect r;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The surface must already have a texture, since PeekTexture does not
        // create one.
        EXPECT_EQ(s->PeekTexture()->Lock(r), kw::platform::kDeviceOk);
        // One contiguous copy, which is right only while the pitch equals the row size. The pitch
        // test below walks the rows itself.
        std::vector<uint8_t> out(static_cast<uint8_t*>(r.Bits), static_cast<uint8_t*>(r.Bits) + bytes);
        s->PeekTexture()->Unlock();
        return out;
    }
    void UseDemoData() {
        // Paths such as "textures/bg_room.png" are relative to the pack folder, so this has to
        // come before the declarations are built and before any texture is filled.
        ASSERT_EQ(chdir(KW_SOURCE_DIR "/data/pack"), 0);
        ASSERT_TRUE(m_Decls.BuildFromXml());
        Manager().CreateTextureInfo(m_Decls);
    }

    kw::platform::CRecordingRenderDevice* m_Device = nullptr;
    // A member rather than a local of UseDemoData, so the declarations stay alive until after
    // TearDown has cleared the manager.
    CTextureDeclarations m_Decls;
    char m_Old[4096];
};

TEST_F(TexManTest, OnDemandStartCreatesNoTextureAndFirstDrawFillsFromTheFile) {
    UseDemoData();
    EXPECT_EQ(m_Device->LiveTextures(), 0);
    CDrawableImage* room = Manager().GetImage("bg_room");
    ASSERT_NE(room, nullptr);
    CTextureSurface* s = room->GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFlags() & 6, 6);
    // PeekTexture only looks, while GetTexture creates and fills. The order of these checks
    // matters, as one GetTexture call earlier would hide an eager load.
    EXPECT_EQ(s->PeekTexture(), nullptr);
    ASSERT_NE(s->GetTexture(), nullptr);
    EXPECT_EQ(s->GetFlags() & CTextureSurface::kFlagUnloaded, 0);
    EXPECT_EQ(m_Device->LiveTextures(), 1);
    // The background is the only live texture, so the total is exactly its 1024 * 768 * 4 =
    // 3145728 bytes.
    EXPECT_EQ(Manager().GetVideoMemory(), 1024u * 768 * 4);
    kw::misc::imagelib::DecodedImage picture;
    ASSERT_TRUE(kw::misc::imagelib::DecodeImageFile("textures/bg_room.png", &picture));
    auto texels = Texels(s, 1024 * 768 * 4);
    EXPECT_EQ(std::memcmp(texels.data(), picture.pixels, texels.size()), 0);
    EXPECT_EQ(room->GetWidth(), 1024);
    // Two images cut from the same file share one surface, and so one texture.
    EXPECT_EQ(Manager().GetImage("obj_gem")->GetSurface(), Manager().GetImage("obj_coin")->GetSurface());
}

TEST_F(TexManTest, PvrAndPvrLzoSurfacesUploadTheStoredTexels) {
    UseDemoData();
    struct Case {
        const char* image;
        const char* file;
        uint8_t format;
        size_t bytes;
    } cases[] = {{"tiles", "textures/tiles.pvr", 1, 64 * 64 * 4}, {"stone", "textures/stone.pvrlzo", 5, 128 * 128 * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CTextureSurface* s = Manager().GetImage(c.image)->GetSurface();
        // The format decides the bytes per texel in the table above: format 1 takes 4, so tiles
        // has 16384 bytes, and format 5 takes 2, so stone has 32768.
        EXPECT_EQ(s->GetFormat(), c.format);
        ASSERT_NE(s->GetTexture(), nullptr);
        uint32_t size = 0;
        const uint8_t* file = kw::core::CGamePack::Instance().LoadFile(c.file, &size);
        ASSERT_NE(file, nullptr);
        // The bytes are copied because the pack's buffer is given back on the next line.
        std::string plain(reinterpret_cast<const char*>(file), size);
        kw::core::CGamePack::Instance().FreeFile(file);
        if (c.format == 5) {
            // n goes in as the packed size and comes back as the unpacked size, which the assign
            // below relies on.
            size_t n = plain.size();
            uint8_t* buffer = nullptr;
            bool owned = false;
            ASSERT_TRUE(pvr::DecompressLzo(reinterpret_cast<const uint8_t*>(plain.data()), n, buffer, owned));
            plain.assign(reinterpret_cast<const char*>(buffer), n);
            // The unpacked bytes may sit in a buffer that the caller has to free; the owned flag
            // tells which, and the copy into plain must be made first.
            if (owned) std::free(buffer);
        }
        auto texels = Texels(s, c.bytes);
        // In the unpacked file the texels follow the first 52 bytes, and they must arrive on the
        // device unchanged.
        EXPECT_EQ(std::memcmp(texels.data(), plain.data() + 52, c.bytes), 0);
    }
}

TEST_F(TexManTest, PvrTexelsPastTheEndOfTheFileAreNotUploaded) {
    CTextureSurface* s = Manager().CreateSurface(4, 4);
    ASSERT_NE(s, nullptr);
    // A 4x4 picture at 32 bits per texel needs exactly these 64 bytes.
    std::vector<uint8_t> texels(64, 0x5A);
    std::string file = pvr::MakePvr(4, 4, 5, 32, texels.data(), 64);
    EXPECT_TRUE(pvr::UploadData(reinterpret_cast<const uint8_t*>(file.data()), file.size(), s));
    // The same file is declared one byte shorter: 52 + 63 = 115 bytes cannot hold the 64 texel
    // bytes, so nothing may be read past the end.
    EXPECT_FALSE(pvr::UploadData(reinterpret_cast<const uint8_t*>(file.data()), 52 + 63, s));
    // 16x16 texels at 4 bits each need 128 bytes, but only 8 follow the header.
    std::string pvrtc = pvr::MakePvr(16, 16, 25, 4, texels.data(), 8);
    EXPECT_FALSE(pvr::UploadData(reinterpret_cast<const uint8_t*>(pvrtc.data()), pvrtc.size(), s));
}

TEST_F(TexManTest, LookupsOfEmptyNullUnknownAndBeforeInformationGiveNull) {
    // Asked before CreateTextureInfo has run, so even a valid name must give null rather than
    // fail.
    EXPECT_EQ(Manager().GetImage("bg_room"), nullptr);
    UseDemoData();
    EXPECT_EQ(Manager().GetImage(""), nullptr);
    // The cast gives the null pointer the type of a name, so the call is the lookup by string.
    EXPECT_EQ(Manager().GetImage(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Manager().GetImage("nothing"), nullptr);
    // A known name followed by 90 spaces, 97 characters in all, must not match on its beginning.
    EXPECT_EQ(Manager().GetImage(("bg_room" + std::string(90, ' ')).c_str()), nullptr);
    // Shows that the catalogue is filled, so the nulls above come from the names and not from an
    // empty manager.
    EXPECT_NE(Manager().GetImage("bg_room"), nullptr);
}

TEST_F(TexManTest, BudgetReleasesOldestEvictableDownToTheLowMarkAndKeepsOthers) {
    // Eight 16 MiB textures: 0-5 evictable, 6 and 7 not; drawn in order.
    std::vector<CTextureSurface*> s;
    for (int i = 0; i < 8; ++i) {
        s.push_back(Manager().CreateSurface(2048, 2048));
        ASSERT_NE(s.back(), nullptr);
        // The flag alone decides whether the budget may take a texture; 6 and 7 get none.
        s.back()->SetFlags(i < 6 ? CTextureSurface::kFlagEvictable : 0);
    }
    // 6 and 7 are drawn before the others, and the checks below still expect them to keep their
    // textures.
    s[6]->GetTexture();
    s[7]->GetTexture();
    for (int i = 0; i < 6; ++i) s[size_t(i)]->GetTexture();
    // Eight times 2048 * 2048 * 4 bytes is 128 MiB, and nothing has been released yet: reaching
    // this total does not start a release, only passing it does.
    EXPECT_EQ(Manager().GetVideoMemory(), 128u << 20);
    // One more MiB passes the high mark.
    ASSERT_NE(Manager().CreateSurface(512, 512), nullptr);
    EXPECT_LE(Manager().GetVideoMemory(), 96u << 20);
    // The new surface brings the total to 129 MiB. Releasing 0, 1 and 2 gives 113, 97 and 81; 97
    // is still above the low mark of 96, so the third has to go as well.
    EXPECT_EQ(Manager().GetVideoMemory(), 81u << 20);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s[size_t(i)]->PeekTexture() == nullptr, i < 3) << i;
    // A released texture leaves its surface in place with the unloaded flag set, so a later draw
    // can bring it back.
    EXPECT_TRUE(s[0]->GetFlags() & CTextureSurface::kFlagUnloaded);
    EXPECT_FALSE(s[6]->GetFlags() & CTextureSurface::kFlagUnloaded);
}

TEST_F(TexManTest, BudgetNeverReleasesNonEvictableEvenAboveTheLowMark) {
    std::vector<CTextureSurface*> s;
    for (int i = 0; i < 9; ++i) {
        // No flags are set here, so these surfaces count as not evictable.
        s.push_back(Manager().CreateSurface(2048, 2048));
        s.back()->GetTexture();
    }
    // Nine times 16 MiB is above both marks, yet the total stays: the budget is exceeded rather
    // than a texture lost that may not be released.
    EXPECT_EQ(Manager().GetVideoMemory(), 144u << 20);
    for (auto* surface : s) EXPECT_NE(surface->PeekTexture(), nullptr);
}

TEST_F(TexManTest, SurfaceDrawnTwiceInOneUpdateMovesInTheListOnce) {
    CTextureSurface* a = Manager().CreateSurface(4, 4);
    CTextureSurface* b = Manager().CreateSurface(4, 4);
    // The frame time stands for the current update. A surface compares it with its last use to
    // tell whether it has already been moved in the list.
    kw::core::g_FrameGameTime = 1000;
    a->GetTexture();
    b->GetTexture();
    a->GetTexture();  // same update: stays where it is
    EXPECT_EQ(CTextureSurface::LruOldest(), a);
    EXPECT_EQ(CTextureSurface::LruNewest(), b);
    // A different time makes this a new update, so the next draw moves a from the oldest end to
    // the newest.
    kw::core::g_FrameGameTime = 1016;
    a->GetTexture();
    EXPECT_EQ(CTextureSurface::LruOldest(), b);
    EXPECT_EQ(CTextureSurface::LruNewest(), a);
    EXPECT_EQ(a->GetLastUse(), 1016u);
    a->ReleaseTexture();
    EXPECT_EQ(CTextureSurface::LruNewest(), b);
    // Releasing a texture also takes its surface out of the list. a was the newer neighbour of b,
    // so that link must be null now.
    EXPECT_EQ(b->LruNewer(), nullptr);
}

TEST_F(TexManTest, FillOfAnotherSizeOrTooFewBytesIsRefusedAndLeavesTheTexels) {
    CTextureSurface* s = Manager().CreateSurface(2, 2);
    const uint32_t good[4] = {1, 2, 3, 4};
    const uint32_t other[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(s->Upload(good));
    // 36 bytes would be more than enough for a 2x2 surface; the fill is refused because its size
    // is 3x3.
    EXPECT_FALSE(s->Fill(other, sizeof other, 3, 3, 1));
    // The size matches here but 2 * 2 * 4 = 16 bytes are needed and 15 are given, so a fill is
    // refused as a whole and never done in part.
    EXPECT_FALSE(s->Fill(other, 15, 2, 2, 1));
    auto texels = Texels(s, 16);
    EXPECT_EQ(std::memcmp(texels.data(), good, 16), 0);
}

// One surface size and format for the block test. DXT formats store blocks of 4x4 texels, so a
// size that is no multiple of four still takes whole blocks.
struct BlockFillCase {
    const char* name;
    uint8_t format;
    uint16_t width, height;
    uint32_t levelBytes;  // the whole level as the device locks it
};

class TexManBlockFillTest : public TexManTest, public ::testing::WithParamInterface<BlockFillCase> {};

TEST_P(TexManBlockFillTest, PartialBlocksAtTheEdgesAreFilledAndShortDataRefused) {
    const BlockFillCase& c = GetParam();
    // A surface made directly, not through the manager; it is destroyed at the end of the test
    // body, while the device still exists.
    CTextureSurface s(c.width, c.height, 0);
    s.SetFormat(c.format);
    std::vector<uint8_t> data(c.levelBytes);
    // The step 7 shares no factor with 256, so no value repeats within these small levels and a
    // misplaced block or row shows up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    // One byte less than the level needs must be refused, which pins the rounding up to whole
    // blocks from below; the next line pins it from above.
    EXPECT_FALSE(s.Fill(data.data(), c.levelBytes - 1, c.width, c.height, 1));
    ASSERT_TRUE(s.Fill(data.data(), c.levelBytes, c.width, c.height, 1));
    // GetTexture is not called in this test, so a successful Fill has to leave the surface with a
    // texture.
    EXPECT_EQ(Texels(&s, c.levelBytes), data);
    EXPECT_EQ(s.GetVideoBytes(), c.levelBytes);
}

// Bytes are blocks across times blocks down times block size, 8 for DXT1 and 16 for DXT3 and DXT5.
// For 10x5 in DXT5 that is 3 * 2 * 16 = 96, and one texel in DXT1 still takes 8. The 565 case has
// no blocks: 3 * 2 * 2 = 12. The names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexManBlockFillTest,
    ::testing::Values(BlockFillCase{"Dxt1_6x6", 11, 6, 6, 2 * 2 * 8},
                      BlockFillCase{"Dxt5_10x5", 15, 10, 5, 3 * 2 * 16},
                      BlockFillCase{"Dxt3LowerThanOneBlock", 13, 8, 2, 2 * 1 * 16},
                      BlockFillCase{"Dxt1OneTexel", 11, 1, 1, 8},
                      BlockFillCase{"Rgb565_3x2", 5, 3, 2, 3 * 2 * 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TexManTest, FillCopiesRowByRowWhenTheLockedPitchIsWiderThanARow) {
    const uint32_t padding = 24;
    // Has to be set before the surfaces below get their textures, so that their locks report the
    // wider pitch.
    m_Device->SetLockPitchPadding(padding);
    struct Case {
        uint8_t format;
        uint16_t width, height;
        uint32_t rowBytes, rows;  // packed rows (of blocks for DXT)
    } cases[] = {{11, 10, 6, 3 * 8, 2}, {15, 5, 9, 2 * 16, 3}, {1, 3, 4, 3 * 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        CTextureSurface s(c.width, c.height, 0);
        s.SetFormat(c.format);
        std::vector<uint8_t> data(size_t(c.rowBytes) * c.rows);
        // The largest case has 96 bytes, so the values run from 1 to 96 and are never zero. Data
        // written into the padding would therefore differ from the zeros expected there.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
        ASSERT_TRUE(s.Fill(data.data(), uint32_t(data.size()), c.width, c.height, 1));
        kw::platform::LockedRect r;
        ASSERT_EQ(s.PeekTexture()->Lock(r), kw::platform::kDeviceOk);
        // For 10x6 in format 11 a packed row is 3 blocks * 8 = 24 bytes and the pitch 48. A single
        // copy of all the data would put the second row into the padding of the first.
        ASSERT_EQ(uint32_t(r.Pitch), c.rowBytes + padding);
        const auto* bits = static_cast<const uint8_t*>(r.Bits);
        for (uint32_t row = 0; row < c.rows; ++row) {
            const uint8_t* locked = bits + size_t(row) * uint32_t(r.Pitch);
            EXPECT_EQ(std::memcmp(locked, data.data() + size_t(row) * c.rowBytes, c.rowBytes), 0) << row;
            EXPECT_EQ(std::vector<uint8_t>(locked + c.rowBytes, locked + r.Pitch), std::vector<uint8_t>(padding, 0))
                << "padding of row " << row << " untouched";
        }
        s.PeekTexture()->Unlock();
    }
    // A 32-bit copy reads back through the same pitch.
    CTextureSurface s(3, 2, 0);
    const uint32_t px[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(s.Fill(px, sizeof px, 3, 2, 1));
    // The pixel buffer must be allocated before ReadPixels can fill it.
    s.AllocPixels();
    s.ReadPixels();
    ASSERT_NE(s.GetPixels(), nullptr);
    // The pixel copy is packed: rows of 12 bytes follow each other directly although the locked
    // rows lie 36 bytes apart.
    EXPECT_EQ(std::memcmp(s.GetPixels(), px, sizeof px), 0);
}

TEST_F(TexManTest, CreatedSurfaceWithoutDeviceIsNullAndItsRecordIsRemovedLater) {
    // With the device gone the texture cannot be made, so creation fails, but the surface's record
    // has already been added to the manager.
    CD3DDevice::Instance().Release(false);
    int before = Manager().GetSurfaceCount();
    EXPECT_EQ(Manager().CreateSurface(8, 8), nullptr);
    EXPECT_EQ(Manager().GetSurfaceCount(), before + 1);
    // Nothing refers to the failed record, so it counts as unused and the count falls back to its
    // old value.
    Manager().RemoveUnusedSurfaces();
    EXPECT_EQ(Manager().GetSurfaceCount(), before);
}

TEST_F(TexManTest, AfterReleaseAllDeclaredReloadsAndCreatedComesBackEmpty) {
    UseDemoData();
    CTextureSurface* declared = Manager().GetImage("obj_coin")->GetSurface();
    ASSERT_NE(declared->GetTexture(), nullptr);
    auto before = Texels(declared, 256 * 64 * 4);
    CTextureSurface* created = Manager().CreateSurface(2, 2);
    // The image holds a reference to the surface; without it RemoveUnusedSurfaces at the end would
    // be free to delete created.
    CDrawableImage holder = CDrawableImage::FromSurface(created);
    // Nonzero texels, so that the zeros found after the release prove that a new, empty texture
    // was made.
    const uint32_t px[4] = {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233};
    ASSERT_TRUE(created->Upload(px));
    Manager().ReleaseAllTextures();
    EXPECT_EQ(Manager().GetVideoMemory(), 0u);
    EXPECT_EQ(m_Device->LiveTextures(), 0);
    ASSERT_NE(declared->GetTexture(), nullptr);
    // A declared surface has a file to be filled from again, while a created one has no source and
    // comes back with zeros.
    EXPECT_EQ(Texels(declared, before.size()), before);
    ASSERT_NE(created->GetTexture(), nullptr);
    EXPECT_EQ(Texels(created, 16), std::vector<uint8_t>(16, 0));
    Manager().RemoveUnusedSurfaces();
    EXPECT_EQ(holder.GetSurface(), created);  // still referenced, still there
}

TEST_F(TexManTest, PreloadQueueLoadsItsSurfacesOverTheFollowingUpdates) {
    UseDemoData();
    Manager().BuildPreloadQueue("textures");
    size_t queued = Manager().GetPreloadRemaining();
    ASSERT_EQ(queued, 6u);  // the six demo textures
    Manager().Update();
    EXPECT_LT(Manager().GetPreloadRemaining(), queued);  // at least one per update
    // The bound of ten keeps a stuck queue from looping forever. It is ample: at most five
    // surfaces are left and each update loads at least one.
    for (int i = 0; i < 10 && Manager().GetPreloadRemaining(); ++i) Manager().Update();
    EXPECT_EQ(Manager().GetPreloadRemaining(), 0u);
    EXPECT_EQ(m_Device->LiveTextures(), 6);
    // Peeking is enough here, since the queue has to load textures without any draw.
    EXPECT_NE(Manager().GetImage("stone")->GetSurface()->PeekTexture(), nullptr);
}

// Fixture for tests that write their own files: it works in a fresh folder and puts one 65x33
// picture there under two names.
class TexManFolderTest : public TexManTest {
protected:
    void SetUp() override {
        // The base must run first: it remembers the original directory, which its TearDown returns
        // to, before this one changes it.
        TexManTest::SetUp();
        m_Folder = kw::test::MakeTestFolder();
        ASSERT_EQ(chdir(m_Folder.c_str()), 0);
        std::vector<uint32_t> px(65 * 33);
        // Each pixel holds its own index under a full alpha, so the colour at (x, y) is y * 65 + x
        // and tells where it was read from.
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
        std::string png;
        ASSERT_TRUE(kw::misc::imagelib::EncodePng(px.data(), 65, 33, {}, png));
        // The same picture as odd.png; only the name makes the surface a half-size one.
        kw::test::WriteFileText("big_2!.png", png);
        kw::test::WriteFileText("odd.png", png);
    }
    std::filesystem::path m_Folder;
};

TEST_F(TexManFolderTest, DecodedPictureOfAnotherSizeIsReportedNotUploaded) {
    std::string xml = "<?xml version=\"1.0\"?><resources><surfaces>"
                      "<surface path=\"odd.png\" width=\"32\" height=\"32\"/></surfaces><group id=\"g\">"
                      "<image id=\"a\" path=\"odd.png\"><part rect_x=\"0\" rect_y=\"0\" rect_w=\"8\" rect_h=\"8\"/>"
                      "</image></group></resources>";
    ASSERT_TRUE(m_Decls.BuildFromXmlText(xml.data(), xml.size()));
    Manager().CreateTextureInfo(m_Decls);
    // The capture must be running before the first GetTexture, which is where the file is decoded
    // and the mismatch noticed.
    LogCapture log("TexManSize");
    CTextureSurface* s = Manager().GetImage("a")->GetSurface();
    // The texture is still created at the declared 32x32, so callers get something to draw with
    // although the picture was not copied in.
    ASSERT_NE(s->GetTexture(), nullptr);
    EXPECT_EQ(log.Count("[texman][3]: Decoded size 65x33 differs from the surface's 32x32: \"odd.png\""), 1);
}

TEST_F(TexManFolderTest, HalfSizeSurfaceSizedFromFileGivesHalfImagesAndScaledPixels) {
    std::string xml = "<?xml version=\"1.0\"?><resources><surfaces>"
                      "<surface path=\"big_2!.png\"/><surface path=\"odd.png\"/></surfaces><group id=\"g\">"
                      "<image id=\"half\" path=\"big_2!.png\"/><image id=\"full\" path=\"odd.png\"/>"
                      "</group></resources>";
    CTextureDeclarations built;
    ASSERT_TRUE(built.BuildFromXmlText(xml.data(), xml.size()));
    std::string bytes;
    ASSERT_TRUE(built.SerializeBindump(bytes));
    // The surface records start at byte 16 and are 136 bytes long, so this changes bytes 150 and
    // 286, one in each record.
    for (int i = 0; i < 2; ++i) bytes[16 + 136 * size_t(i) + 134] = 0x20;  // size from the file
    ASSERT_TRUE(m_Decls.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    Manager().CreateTextureInfo(m_Decls);
    CDrawableImage* half = Manager().GetImage("half");
    CDrawableImage* full = Manager().GetImage("full");
    ASSERT_NE(half, nullptr);
    // Both sizes are halved and rounded down: 65 gives 32 and 33 gives 16.
    EXPECT_EQ(half->GetWidth(), 32);
    EXPECT_EQ(half->GetHeight(), 16);
    EXPECT_EQ(full->GetWidth(), 65);
    EXPECT_EQ(full->GetHeight(), 33);
    EXPECT_FALSE(half->GetDeclaration()->IsShared());
    EXPECT_STREQ(half->GetName(), "half");

    half->AllocPixels();
    half->ReadPixels();
    const uint32_t* p = half->GetPixelPtrConst(10, 5, -1);
    ASSERT_NE(p, nullptr);
    // Halving takes one texel out of each 2x2 group without blending: pixel (10, 5) is texel (20,
    // 10), whose value is 10 * 65 + 20 = 670.
    EXPECT_EQ(*p, 0xFF000000u | uint32_t(10 * 65 + 20));  // texel (20, 10)
    EXPECT_EQ(half->GetPixelPtr(-1, 0, -1), nullptr);
    EXPECT_EQ(half->GetPixelPtr(0, -1, -1), nullptr);
    // Valid columns are 0 to 31, so 32 is the first one outside.
    EXPECT_EQ(half->GetPixelPtr(32, 0, -1), nullptr);
    full->AllocPixels();
    full->ReadPixels();
    ASSERT_NE(full->GetPixelPtr(64, 32, 0), nullptr);
    // The last pixel of the full image, 32 * 65 + 64 = 2144, shows that both odd edges are kept.
    EXPECT_EQ(*full->GetPixelPtr(64, 32, 0), 0xFF000000u | uint32_t(32 * 65 + 64));
}

TEST_F(TexManFolderTest, LanguageVersionOfTheFileGivesOneWholeImageOfItsSize) {
    auto& pack = kw::core::CGamePack::Instance();
    // The language belongs to the process-wide pack, so the old one is remembered and set again
    // below for the tests that follow.
    const std::string oldLanguage = pack.HasLanguage() ? pack.GetLanguage() : "";
    pack.SetLanguage("de");
    std::vector<uint32_t> px(40 * 20, 0xFF00FF00u);
    std::string png;
    ASSERT_TRUE(kw::misc::imagelib::EncodePng(px.data(), 40, 20, {}, png));
    std::filesystem::create_directories("!langs/de");
    kw::test::WriteFileText("!langs/de/sign.png", png);
    // The plain file is 65x33, the language file 40x20 and the declaration 64x64, so the size
    // found at the end tells which of the three was used.
    kw::test::WriteFileText("sign.png", kw::test::ReadFileText("odd.png"));
    std::string xml = "<?xml version=\"1.0\"?><resources><surfaces>"
                      "<surface path=\"sign.png\" width=\"64\" height=\"64\"/></surfaces><group id=\"g\">"
                      "<image id=\"sign\" path=\"sign.png\">"
                      "<part rect_x=\"0\" rect_y=\"0\" rect_w=\"16\" rect_h=\"8\"/>"
                      "<part rect_x=\"16\" rect_y=\"0\" rect_w=\"16\" rect_h=\"8\"/></image>"
                      "</group></resources>";
    ASSERT_TRUE(m_Decls.BuildFromXmlText(xml.data(), xml.size()));
    ASSERT_TRUE(pack.LocalizedFileExists("sign.png"));
    Manager().CreateTextureInfo(m_Decls);
    // Only after CreateTextureInfo, because the language version is chosen there. A null restores
    // the state of having no language.
    pack.SetLanguage(oldLanguage.empty() ? nullptr : oldLanguage.c_str());
    CDrawableImage* sign = Manager().GetImage("sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetSurface()->GetWidth(), 40);
    EXPECT_EQ(sign->GetSurface()->GetHeight(), 20);
    EXPECT_EQ(sign->GetWidth(), 40);
    EXPECT_EQ(sign->GetHeight(), 20);
    // The two declared parts were laid out for the plain picture, so they give way to a single one
    // covering the whole surface, from 0 to 1 in both directions.
    EXPECT_EQ(sign->GetPartCount(), 1u);
    const UVRect uv = sign->GetUV();
    EXPECT_FLOAT_EQ(uv.U0, 0);
    EXPECT_FLOAT_EQ(uv.V0, 0);
    EXPECT_FLOAT_EQ(uv.U1, 1);
    EXPECT_FLOAT_EQ(uv.V1, 1);
    EXPECT_STREQ(sign->GetName(), "sign");
}

TEST_F(TexManFolderTest, UnusedSurfacesLeaveThePreloadQueueWhenRemoved) {
    std::filesystem::create_directories("tex");
    kw::test::WriteFileText("tex/used.png", kw::test::ReadFileText("odd.png"));
    kw::test::WriteFileText("tex/spare.png", kw::test::ReadFileText("odd.png"));
    // "tex/spare.png" is declared but no image uses it: nothing references it.
    std::string xml = "<?xml version=\"1.0\"?><resources><surfaces>"
                      "<surface path=\"tex/used.png\" width=\"65\" height=\"33\"/>"
                      "<surface path=\"tex/spare.png\" width=\"65\" height=\"33\"/></surfaces>"
                      "<group id=\"g\"><image id=\"used\" path=\"tex/used.png\"/></group></resources>";
    ASSERT_TRUE(m_Decls.BuildFromXmlText(xml.data(), xml.size()));
    Manager().CreateTextureInfo(m_Decls);
    ASSERT_EQ(Manager().GetSurfaceCount(), 2);
    Manager().BuildPreloadQueue("tex");
    ASSERT_EQ(Manager().GetPreloadRemaining(), 2u);
    Manager().RemoveUnusedSurfaces();
    EXPECT_EQ(Manager().GetSurfaceCount(), 1);
    // The removal must also take the surface out of the queue, or the next Update would reach for
    // one that no longer exists.
    EXPECT_EQ(Manager().GetPreloadRemaining(), 1u);
    // The queue only reaches the surface that is still there.
    Manager().Update();
    EXPECT_EQ(Manager().GetPreloadRemaining(), 0u);
    EXPECT_NE(Manager().GetImage("used")->GetSurface()->PeekTexture(), nullptr);
    EXPECT_EQ(m_Device->LiveTextures(), 1);
}

TEST_F(TexManTest, CloneSurfaceCopiesTheTexels) {
    CTextureSurface* s = Manager().CreateSurface(2, 2);
    // The alpha values differ and include zero, so a copy that blends or drops transparent colours
    // would not match.
    const uint32_t px[4] = {0xFF010203, 0xFF040506, 0x80070809, 0x000A0B0C};
    ASSERT_TRUE(s->Upload(px));
    CDrawableImage source = CDrawableImage::FromSurface(s);
    CDrawableImage copy;
    ASSERT_TRUE(Manager().CloneImage(&source, &copy));
    // Comparing texels proves something only if the copy has a surface of its own.
    ASSERT_NE(copy.GetSurface(), s);
    EXPECT_EQ(Texels(copy.GetSurface(), 16), Texels(s, 16));
}

}  // namespace

TEST_F(TexManTest, RendererReleaseReachesRenderTargetsBeforeAResetAndEveryTextureWhenTheDeviceGoes) {
    CTextureSurface* plain = Manager().CreateSurface(4, 4);
    CTextureSurface* target = Manager().CreateRenderTarget(4, 4);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(target, nullptr);
    // The images keep both surfaces referenced while their textures are taken away.
    CDrawableImage holdPlain = CDrawableImage::FromSurface(plain), holdTarget = CDrawableImage::FromSurface(target);
    CRenderer renderer;
    // True means the device will be reset and false that it goes away. Only render targets lose
    // their textures in the first case, every surface in the second.
    renderer.ReleaseDeviceResources(true);
    EXPECT_NE(plain->PeekTexture(), nullptr) << "a reset keeps ordinary textures";
    EXPECT_EQ(target->PeekTexture(), nullptr) << "a reset loses render targets";
    renderer.ReleaseDeviceResources(false);
    EXPECT_EQ(plain->PeekTexture(), nullptr) << "no texture outlives the device";
    EXPECT_EQ(m_Device->LiveTextures(), 0);
}
