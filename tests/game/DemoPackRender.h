#pragma once
// The game's render tests on the demo pack: the pack opened once per test
// program with its particles and clips, and a GL window over llvmpipe for
// each test, skipped when the pack is not built or GL does not open.

#include <gtest/gtest.h>

#include <string>

#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"
#include "core/Log.h"
#include "graphics/TextureManager.h"

namespace game::test {

// The first call opens the pack; false when it did not open.
inline bool LoadDemoPackOnce() {
    static kw::platform::CSteppedClock* clock = nullptr;
    static const bool opened = [] {
        if (!kw::graphics::test::OpenDemoPack(clock)) return false;
        kw::misc::anim::CParticleDeclarations::Instance().Load();
        kw::misc::anim::ClipsLoader::Instance().Load();
        return true;
    }();
    return opened;
}

class DemoPackRenderTest : public ::testing::Test {
protected:
    // Skips unless the pack holds the picture and a 1024 x 768 GL window
    // with that title opens.
    void OpenPackAndWindow(const char* picture, const char* title) {
        kw::core::SetMessageBoxesSuppressed(true);
        if (!LoadDemoPackOnce() || !kw::graphics::CTextureManager::Instance().GetImage(picture))
            GTEST_SKIP() << "game.pack with '" << picture << "' not built (build the demo_data target)";
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, title);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        kw::graphics::CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }

    kw::graphics::test::GlRenderHarness m_Gl;
};

}  // namespace game::test
