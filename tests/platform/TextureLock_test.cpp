// The lock contract of device textures, the same on the recording device and
// on the OpenGL device (Mesa's software rasteriser through SDL's offscreen
// driver; skipped with a message where no GL 3.3 context can be had): a lock
// hands out the stored texels, a read-only lock stores nothing back, a
// discard lock never hands out the old texels.

#include "platform/GlRenderDevice.h"
#include "platform/RecordingRenderDevice.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kw::platform;

namespace {

// Runs each test once per device name. SetUp turns the name into a device, and the tests then see
// only the IRenderDevice interface, so a difference between the two devices shows up as a failure
// of one variant.
class TextureLockTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "recording") {
            m_Device = std::make_unique<CRecordingRenderDevice>();
            // No window exists in this variant; the handle is just a non-null number that must not
            // be used as a pointer.
            ASSERT_EQ(m_Device->CreateOrReset(reinterpret_cast<void*>(1), 16, 16, false), kDeviceOk);
            return;
        }
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        // Set only after the subsystem has started. GoogleTest calls TearDown even when SetUp
        // skips, so the flag keeps the quit call paired with a successful init.
        m_VideoInit = true;
        m_Window = SDL_CreateWindow("lock", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_Window) GTEST_SKIP() << "no GL window: " << SDL_GetError();
        m_Device = std::make_unique<CGlRenderDevice>();
        if (DeviceFailed(m_Device->CreateOrReset(m_Window, 0, 0, false)))
            GTEST_SKIP() << "no GL 3.3 core context: " << m_Device->GetErrorText();
    }
    void TearDown() override {
        // The device goes first because its GL context is bound to the window; then the window,
        // then the video subsystem that made it.
        m_Device.reset();
        if (m_Window) SDL_DestroyWindow(m_Window);
        if (m_VideoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Writes the words through a lock with the flags.
    static void Write(IDeviceTexture& texture, const std::vector<uint32_t>& words, uint32_t flags) {
        LockedRect r;
        // A fatal assertion in a helper returns from the helper only, so the calling test goes on
        // and its later comparison runs as well.
        ASSERT_EQ(texture.Lock(r, flags), kDeviceOk);
        const uint32_t w = texture.GetWidth();
        // Rows are copied one at a time because Pitch, the distance between row starts in bytes,
        // may be larger than the texels need: a row 3 wide holds 12 bytes. The caller must pass at
        // least width times height words.
        for (uint32_t row = 0; row < texture.GetHeight(); ++row)
            std::memcpy(static_cast<uint8_t*>(r.Bits) + size_t(row) * uint32_t(r.Pitch), words.data() + row * w,
                        size_t(w) * 4);
        ASSERT_EQ(texture.Unlock(), kDeviceOk);
    }
    static std::vector<uint32_t> Read(IDeviceTexture& texture) {
        LockedRect r;
        // Non-fatal checks are used here because ASSERT macros can't stand in a function that
        // returns a value.
        EXPECT_EQ(texture.Lock(r, LockReadOnly), kDeviceOk);
        const uint32_t w = texture.GetWidth();
        // The words start as zero, so a lock that yields no memory returns zeros, which differ
        // from kTexels and fail the comparison.
        std::vector<uint32_t> out(size_t(w) * texture.GetHeight());
        if (!r.Bits) return out;
        for (uint32_t row = 0; row < texture.GetHeight(); ++row)
            std::memcpy(out.data() + row * w, static_cast<uint8_t*>(r.Bits) + size_t(row) * uint32_t(r.Pitch),
                        size_t(w) * 4);
        EXPECT_EQ(texture.Unlock(), kDeviceOk);
        return out;
    }

    std::unique_ptr<IRenderDevice> m_Device;
    SDL_Window* m_Window = nullptr;
    bool m_VideoInit = false;
};

// Six words for a 3 by 2 texture, with alpha in the top byte. One has zero alpha and others
// partial alpha, so a device that dropped or scaled colour by alpha would be noticed. The odd
// width gives rows of 12 bytes, which shows up wrong row alignment.
const std::vector<uint32_t> kTexels = {0xFF102030u, 0x80405060u, 0x00708090u, 0xFFA0B0C0u, 0x01020304u, 0xFEDCBA98u};

TEST_P(TextureLockTest, ReadLockGivesBackTheTexelsStored) {
    auto texture = m_Device->CreateTexture(3, 2, FmtA8R8G8B8, UsageNone, nullptr);
    ASSERT_NE(texture, nullptr);
    Write(*texture, kTexels, LockDiscard);
    EXPECT_EQ(Read(*texture), kTexels);
    EXPECT_EQ(Read(*texture), kTexels) << "a read-back leaves the texels in place";
}

TEST_P(TextureLockTest, WritesIntoAReadOnlyLockAreNeverStored) {
    auto texture = m_Device->CreateTexture(3, 2, FmtA8R8G8B8, UsageNone, nullptr);
    ASSERT_NE(texture, nullptr);
    Write(*texture, kTexels, LockNone);
    // Zeros go over the whole locked memory and Unlock still succeeds; the read below must find
    // the old texels, so the changes are thrown away at Unlock.
    Write(*texture, std::vector<uint32_t>(6, 0), LockReadOnly);
    EXPECT_EQ(Read(*texture), kTexels);
}

TEST_P(TextureLockTest, PlainLockKeepsTheTexelsItDoesNotWrite) {
    auto texture = m_Device->CreateTexture(3, 2, FmtA8R8G8B8, UsageNone, nullptr);
    ASSERT_NE(texture, nullptr);
    Write(*texture, kTexels, LockDiscard);
    LockedRect r;
    // With no flags given, the lock must show the stored texels and also store the memory back at
    // Unlock.
    ASSERT_EQ(texture->Lock(r), kDeviceOk);
    uint32_t first;
    std::memcpy(&first, r.Bits, 4);
    EXPECT_EQ(first, kTexels[0]);
    const uint32_t changed = 0xFF00FF00u;
    std::memcpy(r.Bits, &changed, 4);
    ASSERT_EQ(texture->Unlock(), kDeviceOk);
    std::vector<uint32_t> expected = kTexels;
    // Only the first texel differs. The other five were never touched through this lock, so they
    // come back right only if the lock was filled from the texture.
    expected[0] = changed;
    EXPECT_EQ(Read(*texture), expected);
}

TEST_P(TextureLockTest, DiscardLockNeverHandsOutTheOldTexels) {
    auto texture = m_Device->CreateTexture(3, 2, FmtA8R8G8B8, UsageNone, nullptr);
    ASSERT_NE(texture, nullptr);
    Write(*texture, kTexels, LockDiscard);
    LockedRect r;
    ASSERT_EQ(texture->Lock(r, LockDiscard), kDeviceOk);
    uint32_t first;
    std::memcpy(&first, r.Bits, 4);
    // One texel is enough: a lock that handed out the stored memory would show 0xFF102030 here.
    // What the memory holds instead is left open by this check.
    EXPECT_NE(first, kTexels[0]);
    ASSERT_EQ(texture->Unlock(), kDeviceOk);
}

TEST_P(TextureLockTest, ReadOnlyDiscardAndRenderTargetLocksAreRefused) {
    auto texture = m_Device->CreateTexture(2, 2, FmtA8R8G8B8, UsageNone, nullptr);
    ASSERT_NE(texture, nullptr);
    LockedRect r;
    EXPECT_EQ(texture->Lock(r, LockReadOnly | LockDiscard), kDeviceInvalidCall);
    // A refused lock leaves nothing locked, so the matching Unlock is an invalid call too.
    EXPECT_EQ(texture->Unlock(), kDeviceInvalidCall);
    auto target = m_Device->CreateTexture(2, 2, FmtA8R8G8B8, UsageRenderTarget, nullptr);
    ASSERT_NE(target, nullptr);
    // The read-only flag alone is accepted on an ordinary texture, so the refusal here comes from
    // the render target usage.
    EXPECT_EQ(target->Lock(r, LockReadOnly), kDeviceInvalidCall);
}

// The parameter doubles as the test name suffix, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Devices, TextureLockTest, ::testing::Values("recording", "opengl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
