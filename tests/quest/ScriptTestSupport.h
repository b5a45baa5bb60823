#pragma once
// Shared by the script tests: a level built from one document by both
// compilers (quest data and script image), a stepped frame delta, an idle
// listener that counts, and recording stand-ins for the game's commands.

#include "core/Log.h"
#include "quest/Command.h"
#include "quest/QuestData.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/SavableState.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"
#include "quest/ScriptData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test {

inline int32_t g_FrameDelta = 0;
inline int32_t SteppedDelta() { return g_FrameDelta; }

// Every command the stand-ins ran, in order.
inline std::vector<std::string> g_CommandLog;
inline std::vector<std::string> g_Boxes;
inline int CaptureBox(const char* caption, const char* text) {
    g_Boxes.push_back(std::string(caption) + "|" + text);
    return 0;
}

// "record what=X": logs X, finishes at once.
class CRecordCommand : public scripts::CCommandBase {
public:
    CRecordCommand(scripts::CommandView leaf, CScene* scene, void* window) : CCommandBase(scene, window) {
        g_CommandLog.push_back(leaf.ArgumentCount() ? std::string(leaf.Argument(0).Value()) : "");
        Finish();
    }
    void Update() override {}
};

// "wait frames=N": finishes at its N-th update.
class CWaitCommand : public scripts::CCommandBase {
public:
    CWaitCommand(scripts::CommandView leaf, CScene* scene, void* window) : CCommandBase(scene, window) {
        m_Left = leaf.ArgumentCount() ? std::stoi(std::string(leaf.Argument(0).Value())) : 1;
    }
    void Update() override {
        if (--m_Left <= 0) Finish();
    }

private:
    int m_Left;
};

// "open_scene scene=X": logs "open X busy|idle" and shows the scene at once,
// which fires its open event inside the call, as the game's does.
class COpenSceneCommand : public scripts::CCommandBase {
public:
    COpenSceneCommand(scripts::CommandView leaf, CScene* scene, void* window) : CCommandBase(scene, window) {
        std::string name(leaf.Argument(0).Value());
        CQuestWorld* world = scene ? scene->GetWorld() : nullptr;
        bool busy = world && world->IsScriptBusy();
        g_CommandLog.push_back("open " + name + (busy ? " busy" : " idle"));
        if (CScene* target = world ? world->FindScene(name.c_str()) : nullptr) {
            if (scene->GetScript()) scene->Hide(false);
            target->Show();
        }
        Finish();
    }
    void Update() override {}
};

inline void RegisterStandIns() {
    scripts::RegisterCommand("record", [](scripts::CommandView l, CScene* s, void* w) -> scripts::CommandPtr {
        return std::make_unique<CRecordCommand>(l, s, w);
    });
    scripts::RegisterCommand("wait", [](scripts::CommandView l, CScene* s, void* w) -> scripts::CommandPtr {
        return std::make_unique<CWaitCommand>(l, s, w);
    });
    scripts::RegisterCommand("open_scene", [](scripts::CommandView l, CScene* s, void* w) -> scripts::CommandPtr {
        return std::make_unique<COpenSceneCommand>(l, s, w);
    });
}

class CCountingListener : public CSavableState {
public:
    void SaveState() override { ++m_Calls; }
    int m_Calls = 0;
};

// A square area object of side 100 at (x, y).
inline std::string Area(const std::string& id, int x, int y = 0) {
    auto p = [](int a, int b) { return "<point offset=\"" + std::to_string(a) + " " + std::to_string(b) + "\"/>"; };
    return "<area id=\"" + id + "\" guid=\"" + id + "G\">" + p(x, y) + p(x + 100, y) + p(x + 100, y + 100) + p(x, y + 100) +
           "</area>";
}

inline const std::string kProlog = "<?xml version=\"1.0\"?>";

// A level "L" built from a whole document.
class CScriptLevel {
public:
    // Compiles the document into both images (unless compile is false: the
    // images held are used), then builds the level of that name.
    explicit CScriptLevel(const std::string& xml, bool compile = true, const char* level = "L")
        : m_World(std::make_unique<CQuestWorld>(&m_Listener)) {
        if (compile) {
            EXPECT_TRUE(CQuestData::GetInstance().CompileXmlText(xml));
            kw::core::CSettings doc;
            EXPECT_TRUE(doc.ParseXmlString(kProlog + xml));
            EXPECT_TRUE(scripts::CScriptData::Instance().Compile(doc));
        }
        m_World->Build(CQuestData::GetInstance().FindLevel(level), nullptr, &m_Listener);
    }
    std::vector<uint8_t> Save() {
        CSaveWriter w;
        w.GetBlock().Resize(m_World->GetSaveSize());
        m_World->SaveState(w);
        EXPECT_TRUE(w.Ok());
        EXPECT_EQ(w.GetLength(), m_World->GetSaveSize());
        return {w.GetBuffer(), w.GetBuffer() + w.GetLength()};
    }
    bool Load(const std::vector<uint8_t>& state) {
        if (!m_World->LoadState(state.data(), int32_t(state.size()))) return false;
        m_World->RefreshScript();
        return true;
    }
    CQuestWorld& World() { return *m_World; }
    scripts::CQuestScript& Script() { return static_cast<scripts::CQuestScript&>(m_World->GetScript()); }
    CScene* Scene(const char* name) { return m_World->FindScene(name); }
    scripts::CSceneScript* SceneScript(const char* name) { return Script().FindSceneScript(name); }
    CSceneObject* Object(const char* scene, const char* name) { return Scene(scene)->FindObject(name); }
    bool Click(const char* scene, const char* object, const char* held = "") {
        return SceneScript(scene)->OnClick(Object(scene, object), held);
    }
    void Frame(int32_t delta = 16) {
        g_FrameDelta = delta;
        m_World->UpdateScript();
    }
    scripts::CBlockBase* Block(Guid guid) {
        for (int s = 0; s < Script().GetSceneScriptCount(); ++s) {
            scripts::CSceneScript* ss = Script().GetSceneScript(s);
            for (int b = 0; b < ss->GetBlockCount(); ++b)
                if (ss->GetBlock(b)->GetGuid() == guid) return ss->GetBlock(b);
        }
        return nullptr;
    }
    scripts::CBlockBase* Block(const char* guidText) { return Block(ParseGuid(guidText)); }
    int IdleCalls() const { return m_Listener.m_Calls; }

private:
    CCountingListener m_Listener;
    std::unique_ptr<CQuestWorld> m_World;
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_CommandLog.clear();
        g_Boxes.clear();
        g_FrameDelta = 0;
        scripts::SetCommandFrameDeltaSource(&SteppedDelta);
        RegisterStandIns();
        scripts::CScriptData::Instance();  // installs the world's script factory
        kw::core::SetMessageBoxesSuppressed(false);
        kw::core::SetMessageBoxPresenter(CaptureBox);
    }
    void TearDown() override {
        kw::core::SetMessageBoxPresenter(nullptr);
        kw::core::SetMessageBoxesSuppressed(true);
        scripts::SetCommandFrameDeltaSource(nullptr);
    }
};

// Level "L" whose scenes are given as (name, guid, flags, objects, scripts).
struct SceneText {
    std::string name, guid, flags, objects, scripts;
};
inline std::string Level(const std::vector<SceneText>& scenes) {
    std::string structure, content;
    for (const auto& s : scenes) {
        structure += "<scene id=\"" + s.name + "\" guid=\"" + s.guid + "\" size=\"1024 768\" work_area=\"0 0 1024 768\"" +
                     (s.flags.empty() ? "" : " flags=\"" + s.flags + "\"") + "/>";
        content += "<scene_content guid=\"" + s.guid + "\"><objects>" + s.objects + "</objects><scripts>" + s.scripts +
                   "</scripts></scene_content>";
    }
    return "<quest><Structure><level id=\"L\">" + structure + "</level></Structure>" + content + "</quest>";
}

}  // namespace qe::test
