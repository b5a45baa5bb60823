// Script speed: one frame's update of levels of 500, 2,000 and 10,000
// blocks and the build of their scripts; the hint search on chain, grid and complete door graphs of 5, 10
// and 15 scenes, with and without a reachable target; and the save fill of
// a level with 1,000 objects and 2,000 blocks.

#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/Settings.h"
#include "quest/QuestData.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/SavableState.h"
#include "quest/Scene.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qe;
using namespace qe::scripts;

// Handed to every world here as its savable state. The empty SaveState() keeps a save asked for
// through it from adding work to the timings.
class CQuiet : public CSavableState {
public:
    void SaveState() override {}
};

// Makes a 10 by 10 square whose left edge is at x and whose top is at y = 0; the id doubles as the
// guid. AreaXml("o25", 20) gives the corners 20 0, 30 0, 30 10 and 20 10.
std::string AreaXml(const std::string& id, int x) {
    auto p = [](int a, int b) { return "<point offset=\"" + std::to_string(a) + " " + std::to_string(b) + "\"/>"; };
    return "<area id=\"" + id + "\" guid=\"" + id + "\">" + p(x, 0) + p(x + 10, 0) + p(x + 10, 10) + p(x, 10) + "</area>";
}

struct SceneXml {
    std::string objects, scripts;
};

// Level "L" of the scenes s0..sN-1.
struct CLevel {
    // Turns the scenes into one XML text and feeds it to both shared stores, the quest data and
    // the script data. Both must be filled before Build(), which looks up "L" in the first.
    explicit CLevel(const std::vector<SceneXml>& scenes) {
        std::string structure, content;
        for (size_t i = 0; i < scenes.size(); ++i) {
            std::string n = std::to_string(i);
            structure += "<scene id=\"s" + n + "\" guid=\"G" + n + "\" size=\"1024 768\" work_area=\"0 0 1024 768\"" +
                         (i == 0 ? " flags=\"1\"" : "") + "/>";
            // The guid ties this content to its entry in the structure: scene 3 is "s3" to the
            // doors that lead there, but "G3" here.
            content += "<scene_content guid=\"G" + n + "\"><objects>" + scenes[i].objects + "</objects><scripts>" +
                       scenes[i].scripts + "</scripts></scene_content>";
        }
        std::string xml = "<quest><Structure><level id=\"L\">" + structure + "</level></Structure>" + content + "</quest>";
        kw::core::SetMessageBoxesSuppressed(true);
        CQuestData::GetInstance().CompileXmlText(xml);
        kw::core::CSettings doc;
        doc.ParseXmlString("<?xml version=\"1.0\"?>" + xml);
        CScriptData::Instance().Compile(doc);
        world = std::make_unique<CQuestWorld>(&quiet);
        world->Build(CQuestData::GetInstance().FindLevel("L"), nullptr, &quiet);
        // This first update runs in the constructor, so no benchmark counts the activation in its
        // loop.
        world->UpdateScript();  // activates
    }
    // The cast is unchecked: it holds only as long as the world's script really is a CQuestScript.
    CQuestScript& Script() { return static_cast<CQuestScript&>(world->GetScript()); }
    // Declared before the world, which is given its address: members are destroyed in reverse
    // order, so it outlives the world.
    CQuiet quiet;
    std::unique_ptr<CQuestWorld> world;
};

// Half chained action blocks waiting on each other, half auto-action
// blocks whose long sleep runs every frame; spread over ten scenes.
std::vector<SceneXml> BlockLevel(int blocks, int objects = 10) {
    std::vector<SceneXml> scenes(10);
    // Object i stands in scene i % 10, one square further right for each ten. With 1,000 objects
    // the last, o999, is in scene 9 and spans x 990 to 1000, still inside the 1024 wide scene.
    for (int i = 0; i < objects; ++i) scenes[size_t(i % 10)].objects += AreaXml("o" + std::to_string(i), (i / 10) * 10);
    for (int i = 0; i < blocks; ++i) {
        std::string n = std::to_string(i);
        SceneXml& s = scenes[size_t(i % 10)];
        // Even blocks land in even scenes and odd ones in odd scenes, so a scene holds only one
        // kind. Action block 12 is in scene 2 and waits on a10 in scene 0, so the chain crosses
        // scenes; a0 names itself. With 10 objects it uses o2, also in scene 2; block and object
        // share a scene as long as the object count is a multiple of ten.
        if (i % 2 == 0)
            s.scripts += "<action_block guid=\"a" + n + "\" object=\"o" + std::to_string(i % objects) +
                         "\"><condition_inputs><i guid=\"a" + std::to_string(i >= 2 ? i - 2 : 0) +
                         "\"/></condition_inputs><correct_commands><sleep time=\"1\"/></correct_commands></action_block>";
        else
            s.scripts += "<auto_action_block guid=\"u" + n + "\"><commands><sleep time=\"100000000\"/></commands></auto_action_block>";
    }
    return scenes;
}

void ScriptFrameUpdate(benchmark::State& state) {
    CLevel level(BlockLevel(int(state.range(0))));
    for (auto _ : state) level.world->UpdateScript();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ScriptFrameUpdate)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Building the level's script (block wiring included) of 500, 2,000 and
// 10,000 blocks.
void ScriptLevelBuild(benchmark::State& state) {
    // Not used itself: it fills the shared stores once, so that the loop times building and
    // destroying a world but no XML parsing.
    CLevel level(BlockLevel(int(state.range(0))));
    for (auto _ : state) {
        CQuiet quiet;
        CQuestWorld world(&quiet);
        world.Build(CQuestData::GetInstance().FindLevel("L"), nullptr, &quiet);
        benchmark::DoNotOptimize(&world.GetScript());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ScriptLevelBuild)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Door graphs: 0 chain, 1 grid, 2 complete. The target for "x/k" stands in
// the last scene when reachable, nowhere otherwise.
std::vector<SceneXml> DoorLevel(int shape, int n, bool reachable) {
    std::vector<SceneXml> scenes(static_cast<size_t>(n));
    // The row length of the grid, rounded up so that all scenes fit: 3 for 5 scenes, 4 for 10 and
    // for 15. The last row may be short.
    int side = int(std::ceil(std::sqrt(double(n))));
    int doorCount = 0;
    auto door = [&](int from, int to) {
        // Drops doors to scenes that don't exist or back to the same scene, so the shapes below
        // can ask for neighbours without checking the ends.
        if (to < 0 || to >= n || to == from) return;
        std::string id = "d" + std::to_string(doorCount++);
        scenes[size_t(from)].objects += AreaXml(id, 0);
        scenes[size_t(from)].scripts += "<scene_block guid=\"" + id + "\" object=\"" + id + "\" scene=\"s" + std::to_string(to) + "\"/>";
    };
    for (int i = 0; i < n; ++i) {
        if (shape == 0) {
            door(i, i + 1);
            door(i, i - 1);
        } else if (shape == 1) {
            // The tests on side keep a row's end from linking to the next row. With 5 scenes in
            // rows of 3, scene 2 gets no door to 3; scene 4 asks for 5, 3, 7 and 1 and keeps 3 and
            // 1.
            if ((i + 1) % side) door(i, i + 1);
            if (i % side) door(i, i - 1);
            door(i, i + side);
            door(i, i - side);
        } else {
            for (int j = 0; j < n; ++j) door(i, j);
        }
    }
    if (reachable) {
        // Searches start in scene 0, so of 15 scenes the target is 14 doors away in the chain, 5
        // in the grid and 1 in the complete graph.
        scenes[size_t(n - 1)].objects += AreaXml("spot", 500);
        scenes[size_t(n - 1)].scripts +=
            "<action_block guid=\"T\" object=\"spot\" active_object=\"x/k\"><correct_commands><sleep time=\"1\"/>"
            "</correct_commands></action_block>";
    }
    return scenes;
}

void HintSearch(benchmark::State& state) {
    CLevel level(DoorLevel(int(state.range(0)), int(state.range(1)), state.range(2) != 0));
    CSceneScript* from = level.Script().GetSceneScript(0);
    for (auto _ : state) benchmark::DoNotOptimize(from->FindHintObject("x/k", false));
}
BENCHMARK(HintSearch)
    ->ArgNames({"shape", "scenes", "reachable"})
    ->ArgsProduct({{0, 1, 2}, {5, 10, 15}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void SaveFill(benchmark::State& state) {
    CLevel level(BlockLevel(2000, 1000));
    CSaveWriter writer;
    // Sized once, before the timing, to the level's whole save, so the loop measures the writing
    // and not this resize.
    writer.GetBlock().Resize(level.world->GetSaveSize());
    for (auto _ : state) {
        writer.Clear();
        level.world->SaveState(writer);
        benchmark::DoNotOptimize(writer.GetLength());
    }
    state.SetBytesProcessed(state.iterations() * level.world->GetSaveSize());
}
BENCHMARK(SaveFill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
