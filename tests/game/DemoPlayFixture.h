#pragma once
// The demo pack's level played on llvmpipe: a GL window, the layouts, one
// profile, the game's commands and mini-games, the quest and script data.
// Windows the game activates are kept in order (a new game's intro stopped
// unless the test keeps it); frames step the game clock
// by 20 ms and are drawn, read back and written to <build>/gui_render.

#include "../core/TestFolder.h"
#include "../graphics/DemoPackSupport.h"
#include "../graphics/RendererTestSupport.h"
#include "anim/clips/ClipsLoader.h"
#include "core/TextConvert.h"
#include "core/TimeManager.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/GuiLayouts.h"
#include "game/menus/ProfileManager.h"
#include "game/menus/SmallWindows.h"
#include "gui/CursorManager.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "quest/QuestData.h"
#include "quest/ScriptData.h"

#include <gtest/gtest.h>

#include <vector>

namespace game::test {

class DemoPlayRender : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool ready = LoadPack();
        if (!ready) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
        const std::string why = m_Gl.Open(1024, 768, 1024, 768, "game");
        if (!why.empty()) GTEST_SKIP() << why;
        kw::gui::RegisterStandardWidgets();
        SetLayoutDocument(s_Docs);
        const std::filesystem::path saves = kw::test::MakeTestFolder() / "saves";
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(saves.string()).c_str());
        CProfileManager& profiles = *CProfileManager::GetInstance();
        profiles.SetCurrentProfile(profiles.AddProfile(u"Player"));
        RegisterGameCommands();
        RegisterMinigames();
        qe::CQuestData::GetInstance().Load();
        qe::scripts::CScriptData::Instance().Load();
        SetActiveWindowSink([this](const kw::core::GuiWindowHandle& w) {
            m_Activated.push_back(w);
            // A new game opens with the intro cut-scene: stopped here for
            // the tests that play rooms, kept for those that watch it.
            if (auto* game = dynamic_cast<game::CGameWindow*>(w.get()); game && !m_KeepIntro)
                game->GetCutscenePlayer().Stop();
        });
    }
    void TearDown() override {
        SetActiveWindowSink(nullptr);
        SetLayoutDocument(nullptr);
        qe::CQuestData::GetInstance().Free();
        qe::scripts::CScriptData::Instance().Release();
        CProfileManager::DestroyInstanceForTests();
        kw::graphics::CTextureManager::Instance().ReleaseAllTextures();
        m_Gl.Close();
    }
    void Frames(kw::gui::CGuiManager& gui, int count) {
        for (int i = 0; i < count; ++i) {
            s_Clock->Advance(20);
            kw::core::CTimeManager::Instance().Update();
            gui.Update();
        }
    }
    std::vector<uint32_t> Draw(kw::gui::CGuiManager& gui, const char* png) {
        kw::graphics::test::DrawnFrame frame = kw::graphics::test::DrawFrame(
            *m_Gl.Renderer(), 0xFFFF00FFu, [&](kw::graphics::CRenderer& renderer) { gui.Render(renderer); });
        std::vector<uint32_t> px = std::move(frame.pixels);
        if (frame.width * frame.height == 1024 * 768)
            kw::graphics::test::WriteFramePng(px, frame.width, frame.height, "gui_render", png);
        return px;
    }
    static uint32_t At(const std::vector<uint32_t>& px, kw::core::CPoint p) {
        return px[size_t(p.Y) * 1024 + size_t(p.X)] & 0xFFFFFFu;
    }
    // The tutorial question the intro's note asks, answered with the button
    // named ("yes" or "no") once it is up; false when it does not come.
    bool AnswerTutorial(game::CGameWindow& window, kw::gui::CGuiManager& gui, const char* button, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (auto* question = dynamic_cast<game::CTutorialModeWindow*>(window.GetChildWindow())) {
                question->OnEvent("pressed", question->FindChild(kw::core::CFixedString(button), true).get());
                Frames(gui, 2);
                return window.GetChildWindow() == nullptr;
            }
            Frames(gui, 1);
        }
        return false;
    }
    // The window the game activated last, or none.
    kw::core::GuiWindowHandle LastActivated() const {
        return m_Activated.empty() ? kw::core::GuiWindowHandle() : m_Activated.back();
    }

    static kw::platform::CSteppedClock* s_Clock;
    kw::graphics::test::GlRenderHarness m_Gl;
    std::vector<kw::core::GuiWindowHandle> m_Activated;
    bool m_KeepIntro = false;

private:
    // Once per process: the pictures, layouts and the panels' clips, as the
    // game loads them before any window.
    static bool LoadPack() {
        if (!kw::graphics::test::OpenDemoPack(s_Clock, [] { kw::gui::CCursorManager::Instance(); })) return false;
        s_Docs = new kw::core::CSettings();
        if (!s_Docs->LoadXml("properties/gui.xml") || !s_Docs->LoadXml("properties/guitemplates.xml")) return false;
        kw::misc::anim::ClipsLoader::Instance().Load();
        return true;
    }
    static inline kw::core::CSettings* s_Docs = nullptr;
};

inline kw::platform::CSteppedClock* DemoPlayRender::s_Clock = nullptr;

}  // namespace game::test
