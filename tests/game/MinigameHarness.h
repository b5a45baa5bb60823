#pragma once
// Shared by the puzzle tests: a level with one puzzle scene "P" built from
// object elements, a mini-game block that creates the puzzle through the
// registry with its arguments, the calls the mini-game host makes (Start
// with a view, Layout, Click, MouseMove, Update frames with a stepped frame
// delta), the number of Finish calls, the saved record and a reloaded game.
// No window: the puzzle is driven directly.

#include "core/Log.h"
#include "core/TextConvert.h"
#include "game/menus/ProfileManager.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MinigameAudio.h"
#include "quest/Block.h"
#include "quest/MiniGame.h"
#include "quest/SceneView.h"
#include "../quest/QuestTestSupport.h"
#include "../quest/ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game::test {

// A puzzle whose Finish calls are counted (the puzzle calls Finish through
// its virtual slot, so every call passes here first).
template <class T>
class CProbe : public T {
public:
    void Finish() override {
        ++m_FinishCalls;
        T::Finish();
    }
    int m_FinishCalls = 0;
};

// Records the puzzles' sounds: "name" for a play, "name@group" in a group,
// "name~" looping, "stop name/fade" for a stop; handles count from 1 and
// play until stopped.
class CRecordingAudio : public CMinigameAudio {
public:
    int Play(const char* name, int repeat) override {
        if (!name || !*name) return 0;
        m_Log.push_back(std::string(name) + (repeat == -1 ? "~" : ""));
        return Start(name);
    }
    int PlayInGroup(const char* name, const char* group) override {
        if (!name || !*name) return 0;
        m_Log.push_back(std::string(name) + "@" + group);
        return Start(name);
    }
    void Stop(int handle, int fadeMs) override {
        if (handle <= 0 || size_t(handle) > m_Names.size()) return;
        m_Log.push_back("stop " + m_Names[size_t(handle) - 1] + "/" + std::to_string(fadeMs));
        m_Playing[size_t(handle) - 1] = false;
    }
    bool IsPlaying(int handle) const override {
        return handle > 0 && size_t(handle) <= m_Playing.size() && m_Playing[size_t(handle) - 1];
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : m_Log) n += e == entry;
        return n;
    }
    std::vector<std::string> m_Log;

private:
    int Start(const char* name) {
        m_Names.emplace_back(name);
        m_Playing.push_back(true);
        return int(m_Names.size());
    }
    std::vector<std::string> m_Names;
    std::vector<bool> m_Playing;
};

struct Argument {
    std::string key, value;
};

// Object element builders (positions in scene coordinates).
inline std::string Quad(const std::string& id, float x, float y, float w, float h) {
    auto p = [](float a, float b) { return "<point offset=\"" + std::to_string(a) + " " + std::to_string(b) + "\"/>"; };
    return "<area id=\"" + id + "\">" + p(x, y) + p(x + w, y) + p(x + w, y + h) + p(x, y + h) + "</area>";
}
// A w x h area centred on (x, y): its position (the mean of its corners) is (x, y).
inline std::string Box(const std::string& id, float x, float y, float w = 40, float h = 40) {
    return Quad(id, x - w / 2, y - h / 2, w, h);
}
// An opaque white 32 x 32 picture (not hit-testable without a texture)
// centred on (x, y), turned by angle radians.
inline std::string Picture(const std::string& id, float x = 0, float y = 0, const std::string& image = "none",
                           float angle = 0) {
    return "<image id=\"" + id + "\" image_id=\"" + image + "\" offset=\"" + std::to_string(x) + " " + std::to_string(y) +
           "\" size=\"32 32\" angle=\"" + std::to_string(angle) + "\" color=\"#255 255 255 255\"/>";
}
inline std::string ClipElement(const std::string& id, const std::string& clip = "none") {
    return "<clip id=\"" + id + "\" clip_id=\"" + clip + "\" size=\"32 32\" animation_flags=\"0\"/>";
}
inline std::string Group(const std::string& id, const std::string& children) {
    return "<group id=\"" + id + "\">" + children + "</group>";
}

struct PuzzleScene {
    std::string objects;
    std::vector<Argument> arguments;
    // Close-ups of 512 x 512 (book, clock) or main scenes of 1024 x 768.
    int width = 1024, height = 768;
    std::string flags = "1";
};

// The document of level "L" with scene "P" (guid "P1") and the block "M".
inline std::string PuzzleDocument(const PuzzleScene& s, const std::string& kind) {
    std::string args;
    for (const Argument& a : s.arguments) args += "<a key=\"" + a.key + "\" value=\"" + a.value + "\"/>";
    std::string size = std::to_string(s.width) + " " + std::to_string(s.height);
    return "<quest><Structure><level id=\"L\"><scene id=\"P\" guid=\"P1\" size=\"" + size + "\" work_area=\"0 0 " + size +
           "\" flags=\"" + s.flags + "\"/></level></Structure><scene_content guid=\"P1\"><objects>" + s.objects +
           "</objects><scripts><minigame_block guid=\"M\" minigame=\"" + kind + "\"><arguments>" + args +
           "</arguments></minigame_block></scripts></scene_content></quest>";
}

// The fixture: Make<T>(scene, kind) builds the level, which creates the
// puzzle (through the registry, under the kind's name) and runs its Init.
class MinigameTest : public qe::test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_Log = std::make_unique<qe::test::LogCapture>(name);
        SetMinigameAudio(&m_Audio);
    }
    void TearDown() override {
        m_Level.reset();
        m_Games.clear();
        if (!m_Kind.empty()) qe::RegisterMinigame(m_Kind, nullptr);
        qe::GetMinigameRegistry().SetCreatedCallback(nullptr, nullptr);
        if (m_Profiles) CProfileManager::DestroyInstanceForTests();
        SetMinigameAudio(nullptr);
        ScriptTest::TearDown();
    }

    // The puzzle, or null when the registry made none.
    template <class T>
    CProbe<T>* Make(const PuzzleScene& scene, const std::string& kind) {
        m_Kind = kind;
        m_Document = PuzzleDocument(scene, kind);
        RegisterCreator<T>();
        m_Level = std::make_unique<qe::test::CScriptLevel>(m_Document);
        m_Level->Frame(0);
        return static_cast<CProbe<T>*>(Current());
    }

    // The game the registry made last (the harness owns every one).
    CMinigame* Current() const { return m_Games.empty() ? nullptr : m_Games.back().get(); }
    qe::test::CScriptLevel& Level() { return *m_Level; }
    qe::CScene* Scene() { return m_Level->Scene("P"); }
    qe::CSceneObject* Object(const char* name) { return Scene()->FindObject(name); }
    qe::scripts::CMinigameBlock* Block() { return static_cast<qe::scripts::CMinigameBlock*>(m_Level->Block("M")); }
    // The block has completed (the puzzle's Finish was seen at a block update).
    bool Solved() { return Block()->IsDone(); }
    // The created game's Finish calls.
    template <class T>
    static int FinishCalls(CMinigame* game) {
        return static_cast<CProbe<T>*>(game)->m_FinishCalls;
    }

    // The host's activation: Start with a view on the scene, then Layout.
    void Start(CMinigame* game) {
        m_View.SetSceneRaw(Scene());
        game->Start(&m_View);
        game->Layout();
    }
    bool Click(CMinigame* game, float x, float y) { return game->Click({x, y}); }
    bool Move(CMinigame* game, float x, float y) { return game->MouseMove({x, y}); }
    // n frames of delta ms each: the puzzle's update, then the script's
    // (which completes a finished block).
    void Frames(CMinigame* game, int n, int32_t delta = 16) {
        for (int i = 0; i < n; ++i) {
            qe::test::g_FrameDelta = delta;
            game->Update();
            m_Level->Frame(delta);
        }
    }
    static std::string Name(const qe::CSceneObject* o) { return o ? o->GetName().c_str() : ""; }
    static std::string HintName(CMinigame* game) { return Name(game->GetHintObject("")); }

    // The saved record (at most the host's 256-byte share).
    static std::vector<uint8_t> Record(CMinigame* game) {
        qe::CSaveWriter w;
        w.GetBlock().Resize(CMinigame::kMaxRecordSize);
        game->Save(w);
        EXPECT_TRUE(w.Ok()) << "the record overran its 256-byte share";
        return {w.GetBuffer(), w.GetBuffer() + w.GetLength()};
    }
    static bool LoadRecord(CMinigame* game, const std::vector<uint8_t>& record) {
        qe::CSaveReader r(record.data(), int32_t(record.size()));
        return game->Load(r);
    }

    // A saved game and its load: the level state and the puzzle's record are
    // written, the level is built again from the same images and loaded (which
    // creates the puzzle again), then the record is read. The new game, or
    // null when the level load created none; loaded tells the record's answer.
    template <class T>
    CProbe<T>* SaveAndReload(CMinigame* game, bool* loaded = nullptr) {
        std::vector<uint8_t> world = m_Level->Save();
        std::vector<uint8_t> record = Record(game);
        size_t before = m_Games.size();
        m_Level.reset();
        m_Level = std::make_unique<qe::test::CScriptLevel>(m_Document, false);
        EXPECT_TRUE(m_Level->Load(world));
        if (m_Games.size() == before) return nullptr;
        auto* fresh = static_cast<CProbe<T>*>(Current());
        bool ok = LoadRecord(fresh, record);
        if (loaded) *loaded = ok;
        return fresh;
    }

    // A current profile on comfort (0) or challenge (1) difficulty, for the
    // skip button.
    void SetDifficulty(unsigned difficulty) {
        if (!m_Profiles) {
            const char* tmp = std::getenv("KW_TEST_TMP");
            std::filesystem::path folder = (tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path()) /
                                           ("minigames_" + std::to_string(::getpid())) / "saves";
            std::filesystem::remove_all(folder);
            CProfileManager::DestroyInstanceForTests();
            CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
            CProfileManager* profiles = CProfileManager::GetInstance();
            profiles->SetCurrentProfile(profiles->AddProfile(u"Tester"));
            m_Profiles = true;
        }
        CProfileManager::GetInstance()->SetDifficulty(difficulty);
    }

    bool LogHas(const std::string& text) const { return m_Log->Has(text); }
    std::string LogText() const { return m_Log->Text(); }

    qe::CSceneView m_View;
    CRecordingAudio m_Audio;

private:
    template <class T>
    void RegisterCreator() {
        qe::RegisterMinigame(m_Kind, [this](std::string_view) -> qe::CMinigameBase* {
            m_Games.push_back(std::make_unique<CProbe<T>>());
            return m_Games.back().get();
        });
    }

    std::string m_Kind, m_Document;
    std::unique_ptr<qe::test::CScriptLevel> m_Level;
    std::vector<std::unique_ptr<CMinigame>> m_Games;
    std::unique_ptr<qe::test::LogCapture> m_Log;
    bool m_Profiles = false;
};

}  // namespace game::test
