#pragma once
// Shared by the video tests: the demo videos in <bin>/videos (the tests run
// from <bin> so that the file layer finds them by relative path), a stepped
// game clock, and a renderer on the recording device so that textures exist.

#include "core/TimeManager.h"
#include "graphics/TextureManager.h"
#include "platform/Clock.h"
#include "tests/graphics/RendererTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kw::graphics::test {

inline void EnterBinFolder() {
    static bool done = [] { return chdir(KW_BIN_DIR) == 0; }();
    ASSERT_TRUE(done) << KW_BIN_DIR;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string TmpPath(const std::string& name) { return TestHost::TestFolder() + "/" + name; }

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The game clock, moved only by Frame.
class GameClock {
public:
    static GameClock& Get() {
        static GameClock clock;
        return clock;
    }
    // One game frame of ms milliseconds.
    void Frame(int ms) {
        m_Clock.Advance(ms);
        kw::core::CTimeManager::Instance().Update();
        ASSERT_EQ(kw::core::CTimeManager::Instance().GetFrameDelta(), ms);
    }

private:
    GameClock() {
        kw::core::CTimeManager::Instance();
        for (int i = 0; i < 3; ++i) {
            m_Clock.Advance(50);
            kw::core::CTimeManager::Instance().Update();
        }
    }
    kw::platform::CSteppedClock m_Clock{1000.0};
};

// A renderer on the recording device: surfaces get textures.
class VideoTest : public RecordingRendererTest {
protected:
    void SetUp() override {
        EnterBinFolder();
        RecordingRendererTest::SetUp();
        ASSERT_TRUE(m_Renderer->SetScreenMode(false, true, 1024, 768));
    }
    void TearDown() override {
        CTextureManager::Instance().RemoveUnusedSurfaces();
        RecordingRendererTest::TearDown();
    }
    static void Frame(int ms) { GameClock::Get().Frame(ms); }
    // One frame of ms milliseconds, then the video's update.
    template <class Video>
    static void Step(Video& video, int ms) {
        Frame(ms);
        video.Update();
    }

    // The texture's texels as last uploaded.
    static std::vector<uint32_t> Texels(CTextureSurface* surface) {
        std::vector<uint32_t> out;
        if (!surface || !surface->PeekTexture()) return out;
        kw::platform::LockedRect locked;
        if (surface->PeekTexture()->Lock(locked) != kw::platform::kDeviceOk) return out;
        for (int y = 0; y < surface->GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.Bits) +
                                                                size_t(y) * size_t(locked.Pitch));
            out.insert(out.end(), row, row + surface->GetWidth());
        }
        surface->PeekTexture()->Unlock();
        return out;
    }
};

inline uint64_t Hash(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

}  // namespace kw::graphics::test
