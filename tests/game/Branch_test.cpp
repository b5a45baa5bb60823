/*
 * Checks the splash logos shown over the menu, from the digest that picks the leading logo to the
 * release of their textures. A file's MD5 digest gives a branch number, and that number gives the
 * order of the five logos. The splash runs on a fake clock: the tests set g_Now, call Update or
 * press the mouse, and read the queue, the alpha and the done flag. When the last logo leaves the
 * queue the splash is not done yet; the next update ends it.
 */
#include "game/menus/Branch.h"
#include "graphics/D3DDevice.h"
#include "graphics/TextureManager.h"
#include "graphics/TextureSurface.h"
#include "platform/RecordingRenderDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(Md5, MatchesTheReferenceVectors) {
    // The 62-character text leaves no room for the padding in its 64-byte block, and the
    // 80-character one is longer than a block, so both need a second block.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (auto [text, digest] : vectors) EXPECT_EQ(digest, game::Md5Hex(text, std::strlen(text))) << text;
}

class BranchFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("KW_TEST_TMP");
        folder = (tmp ? fs::path(tmp) : fs::temp_directory_path()) / ("branch_files_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // An ofstream creates no folders, so this one must exist before the logos are written.
        fs::create_directories(folder / "branch");
        old = fs::current_path();
        fs::current_path(folder);
        // Digit and filler both differ from file to file, so the digests differ too. Logo 1 is
        // 'logo 1' and 3000 times 'b': 3006 bytes, not a whole number of 64-byte blocks.
        for (int i = 1; i <= 5; ++i) std::ofstream(game::LogoPath(i)) << "logo " << i << std::string(3000, char('a' + i));
    }
    void TearDown() override { fs::current_path(old); }
    fs::path folder, old;
};

TEST_F(BranchFilesTest, DigestOfAFileReadInBlocksPicksTheLeadingLogo) {
    EXPECT_EQ(-1, game::GetBranchNumber("d41d8cd98f00b204e9800998ecf8427e"));
    for (int i = 1; i <= 5; ++i) {
        std::string digest = game::Md5HexOfFile(game::LogoPath(i).c_str());
        ASSERT_EQ(32u, digest.size());
        EXPECT_EQ(i, game::GetBranchNumber(digest.c_str()));
    }
    // A missing file gives an empty digest, and its absence must not keep logo 3 from being found.
    fs::remove(game::LogoPath(2));
    EXPECT_EQ("", game::Md5HexOfFile(game::LogoPath(2).c_str()));
    EXPECT_EQ(3, game::GetBranchNumber(game::Md5HexOfFile(game::LogoPath(3).c_str()).c_str()));
    // Not pictures: the splash queues nothing and ends at its first update.
    boost::intrusive_ptr<game::CBranch> branch(new game::CBranch(u""));
    EXPECT_EQ(0u, branch->GetQueuedCount());
    branch->Update();
    EXPECT_TRUE(branch->IsDone());
}

// The other logos keep their order behind the moved one, so 3 gives 3, 1, 2, 4, 5. No match, 1 and
// 5 leave the order as it is.
TEST(LogoOrder, DigestMatchMovesOnlyThatLogoToTheFront) {
    using Order = std::array<int, 5>;
    EXPECT_EQ((Order{1, 2, 3, 4, 5}), game::LogoOrder(-1));
    EXPECT_EQ((Order{1, 2, 3, 4, 5}), game::LogoOrder(1));
    EXPECT_EQ((Order{2, 1, 3, 4, 5}), game::LogoOrder(2));
    EXPECT_EQ((Order{3, 1, 2, 4, 5}), game::LogoOrder(3));
    EXPECT_EQ((Order{4, 1, 2, 3, 5}), game::LogoOrder(4));
    EXPECT_EQ((Order{1, 2, 3, 4, 5}), game::LogoOrder(5));
}

int32_t g_Now = 0;
int32_t Clock() { return g_Now; }

// A splash whose logo count the test decides; its logos carry times and a size but no picture.
// ShowNextLogo comes after the last Append and starts the first logo's time at the current g_Now.
class TestBranch : public game::CBranch {
public:
    explicit TestBranch(int logos) : CBranch(NoLogos{}) {
        for (int i = 0; i < logos; ++i) {
            game::LogoEntry entry;
            entry.displayTime = 4000;
            entry.fadeTime = 1000;
            entry.width = 600;
            entry.height = 400;
            Append(std::move(entry));
        }
        ShowNextLogo();
    }
};

class BranchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Now = 1000;
        game::CBranch::SetClock(&Clock);
    }
    void TearDown() override { game::CBranch::SetClock(nullptr); }
    // The two calls differ in their last flag and both must be swallowed; together they take one
    // logo off the queue, not two.
    void Press(game::CBranch& b) {
        EXPECT_TRUE(b.OnMouseDown({5, 5}, 0, 0, false));
        EXPECT_TRUE(b.OnMouseDown({5, 5}, 0, 0, true));
    }
};

TEST_F(BranchTest, AlphaFadesInHoldsAndFadesOutOverEachLogo) {
    // Halfway through a fade 255 * 500 / 1000 is 127.5, cut to 127. The fade out counts the time
    // left: at 3999 that is 1 ms, and 255 / 1000 is cut to 0.
    const std::pair<int, int> table[] = {{0, 0}, {500, 127}, {1000, 255}, {2000, 255}, {3000, 255}, {3500, 127}, {3999, 0}};
    for (auto [elapsed, alpha] : table) EXPECT_EQ(alpha, game::LogoAlpha(elapsed, 4000, 1000)) << elapsed;
    boost::intrusive_ptr<TestBranch> branch(new TestBranch(5));
    // The picture is centred in 1024 by 768: (1024 - 600) / 2 = 212 and (768 - 400) / 2 = 184.
    EXPECT_EQ(212, branch->GetImageChild().GetPosition().X);
    EXPECT_EQ(184, branch->GetImageChild().GetPosition().Y);
    for (int logo = 0; logo < 5; ++logo) {
        EXPECT_EQ(5u - logo, branch->GetQueuedCount());
        for (auto [elapsed, alpha] : table) {
            g_Now = 1000 + logo * 4000 + elapsed;
            branch->Update();
            EXPECT_EQ(alpha, branch->GetImageChild().GetColor().A) << logo << " " << elapsed;
        }
        // The update at exactly 4000 ms drops the logo and starts the time of the next one; a
        // later update would shift the alphas that follow.
        g_Now = 1000 + (logo + 1) * 4000;
        branch->Update();
    }
    EXPECT_FALSE(branch->IsDone());
    // The frame drawn before the ending update shows no logo that has gone.
    EXPECT_EQ(nullptr, branch->GetImageChild().GetImage().GetDrawableImage());
    branch->Update();
    EXPECT_TRUE(branch->IsDone());
}

TEST_F(BranchTest, EachPressSkipsOneLogoAndOtherMouseEventsAreSwallowed) {
    boost::intrusive_ptr<TestBranch> branch(new TestBranch(5));
    for (int press = 1; press <= 4; ++press) {
        Press(*branch);
        EXPECT_EQ(5u - press, branch->GetQueuedCount());
        EXPECT_FALSE(branch->IsDone());
        EXPECT_TRUE(branch->IsOpaque()) << "the menu under a showing splash is not drawn";
    }
    // The press on the last logo empties the queue; the next update ends it.
    Press(*branch);
    EXPECT_EQ(0u, branch->GetQueuedCount());
    EXPECT_EQ(nullptr, branch->GetImageChild().GetImage().GetDrawableImage());
    EXPECT_FALSE(branch->IsDone());
    branch->Update();
    EXPECT_TRUE(branch->IsDone());
    EXPECT_FALSE(branch->IsOpaque()) << "a done splash draws nothing, the menu shows";
    EXPECT_TRUE(branch->OnMouseMove({1, 1}, 0, false));
    EXPECT_TRUE(branch->OnMouseUp({1, 1}, 0, 0, false));
    EXPECT_TRUE(branch->OnMouseDoubleClick({1, 1}, 0, false));

    boost::intrusive_ptr<TestBranch> empty(new TestBranch(0));
    // With nothing queued the press itself ends the splash, without the update that is needed
    // after a last logo.
    Press(*empty);
    EXPECT_TRUE(empty->IsDone());
    EXPECT_FALSE(empty->IsOpaque());
}

// Logos on surfaces of the texture manager, as the splash makes them.
class SurfaceBranch : public game::CBranch {
public:
    explicit SurfaceBranch(int logos) : CBranch(NoLogos{}) {
        for (int i = 0; i < logos; ++i) {
            game::LogoEntry entry;
            entry.surface = kw::graphics::CTextureManager::Instance().CreateSurface(60, 40);
            entry.surface->SetFlags(2);
            entry.displayTime = 4000;
            entry.fadeTime = 1000;
            entry.width = 60;
            entry.height = 40;
            entry.image = kw::graphics::CDrawableImage::FromSurface(entry.surface);
            Append(std::move(entry));
        }
        ShowNextLogo();
    }
};

TEST_F(BranchTest, LogosLeaveTheTextureManagerWhenShownAndWithASplashNeverShown) {
    auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
    device->SetLogging(false);
    // Ownership moves to the device on the next line, so this pointer is good only until the back
    // end is replaced at the end of the test.
    kw::platform::CRecordingRenderDevice* recording = device.get();
    kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
    ASSERT_TRUE(kw::graphics::CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 64, 64, false));
    kw::graphics::CTextureManager& textures = kw::graphics::CTextureManager::Instance();
    // Unused surfaces left by earlier tests go first; dropped later, they would upset the counts
    // taken relative to this one.
    textures.RemoveUnusedSurfaces();
    const int surfaces = textures.GetSurfaceCount();
    {
        boost::intrusive_ptr<SurfaceBranch> branch(new SurfaceBranch(3));
        EXPECT_EQ(textures.GetSurfaceCount(), surfaces + 3);
        EXPECT_EQ(recording->LiveTextures(), 3);
        Press(*branch);
        EXPECT_EQ(textures.GetSurfaceCount(), surfaces + 2) << "a pressed logo's surface goes";
        EXPECT_EQ(recording->LiveTextures(), 2);
        // The second logo's time began at the press, with g_Now at 1000, so 5000 is exactly its
        // end.
        g_Now += 4000;
        branch->Update();
        EXPECT_EQ(textures.GetSurfaceCount(), surfaces + 1) << "a logo shown to its end goes";
        EXPECT_EQ(recording->LiveTextures(), 1);
        ASSERT_NE(branch->GetImageChild().GetImage().GetDrawableImage(), nullptr);
    }
    EXPECT_EQ(textures.GetSurfaceCount(), surfaces) << "the logo still queued goes with its splash";
    EXPECT_EQ(recording->LiveTextures(), 0);
    kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
}

}  // namespace
