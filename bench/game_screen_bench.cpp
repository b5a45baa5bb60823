// One frame of the play screen: the game screen's update and render with
// every panel in mode 1, and the whole game window's frame (script tick,
// scene stack, panels, autosave check) on a level of 40 objects, drawn into
// the recording device. Prints the time per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "NoWindowHost.h"
#include "game/GameWindow.h"
#include "game/window/GameScreen.h"
#include "quest/QuestData.h"

namespace {

struct QuietAudio : game::CGameAudio {
    int PlayInGroup(const char*, const char*) override { return 1; }
    void Stop(int, int) override {}
    bool IsPlaying(int) const override { return true; }
};

std::string Level() {
    std::string objects;
    for (int i = 0; i < 40; ++i)
        objects += "<area id=\"a" + std::to_string(i) + "\" guid=\"A" + std::to_string(i) + "\"><point offset=\"" +
                   std::to_string(i * 20) + " 10\"/><point offset=\"" + std::to_string(i * 20 + 15) +
                   " 10\"/><point offset=\"" + std::to_string(i * 20 + 15) + " 60\"/></area>";
    return "<q><Structure><level id=\"B\"><scene id=\"Bedroom\" guid=\"S\" flags=\"1\" size=\"1024 768\"/></level>"
           "</Structure><scene_content guid=\"S\"><objects>" + objects + "</objects></scene_content></q>";
}

void BM_GameScreenFrame(benchmark::State& state) {
    game::CGameScreenHost host;
    QuietAudio audio;
    game::CGameScreen screen(host, &audio);
    int moves = 0;
    kw::bench::TimeRecordedDraw(state, [&](kw::graphics::CRenderer& renderer) {
        screen.Update();
        screen.OnMouseMove({(moves++ * 37) % 1024, 400});
        screen.Render(renderer);
    });
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_GameWindowFrame(benchmark::State& state) {
    qe::CQuestData data;
    if (!data.CompileXmlText(Level())) {
        state.SkipWithError("level did not compile");
        return;
    }
    QuietAudio audio;
    boost::intrusive_ptr<game::CGameWindow> window(new game::CGameWindow(&data, &audio));
    if (!window->NewGame()) {
        state.SkipWithError("no game");
        return;
    }
    int moves = 0;
    kw::bench::TimeRecordedDraw(state, [&](kw::graphics::CRenderer& renderer) {
        window->Update();
        window->OnMouseMove({(moves++ * 37) % 1024, 30}, 0, false);
        window->Render(renderer);
    });
}
BENCHMARK(BM_GameWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
