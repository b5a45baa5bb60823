// GUI speed: loading and laying out windows of 10, 100 and 1,000 widgets in
// nested boxes, one mouse move dispatched over the 1,000-widget window, and
// the update traversal of it. Per-operation times come from the framework.

#include <benchmark/benchmark.h>

#include <string>

#include "NoWindowHost.h"
#include "core/Settings.h"
#include "gui/GuiManager.h"
#include "gui/WidgetFactory.h"
#include "graphics/D3DDevice.h"
#include "graphics/Renderer.h"
#include "gui/Window.h"
#include "platform/RecordingRenderDevice.h"

namespace {

// Rows of ten image widgets, each row an hbox inside a vbox of the window.
std::string Layout(int widgets) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI><window id=\"w\" orient=\"vertical\">\n";
    int made = 0;
    while (made < widgets) {
        s += " <hbox flex=\"1\">\n";
        for (int i = 0; i < 10 && made < widgets; ++i, ++made)
            s += "  <vbox flex=\"1\"><image_widget id=\"i" + std::to_string(made) +
                 "\" width=\"8\" height=\"6\" flex=\"1\"/></vbox>\n";
        s += " </hbox>\n";
    }
    s += "</window></GUI>\n";
    return s;
}

struct Docs {
    explicit Docs(int widgets) {
        kw::gui::RegisterStandardWidgets();
        gui.ParseXmlString(Layout(widgets));
    }
    kw::core::CSettings gui;
    kw::core::CSettings templates;
};

boost::intrusive_ptr<kw::gui::CWindow> Load(const Docs& docs) {
    boost::intrusive_ptr<kw::gui::CWindow> w(new kw::gui::CWindow());
    w->LoadFrom(*docs.gui.GetChild(kw::core::CFixedString("GUI")), docs.templates, "w");
    w->SetSize(1024, 768);
    return w;
}

void BM_LoadAndLayout(benchmark::State& state) {
    Docs docs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto w = Load(docs);
        benchmark::DoNotOptimize(w.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAndLayout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Moves over the 1,000-widget window: both phases through the manager.
void BM_MouseMove1000(benchmark::State& state) {
    Docs docs(1000);
    kw::gui::CGuiManager gui;
    gui.SetViewport(kw::core::CRectF(0.0f, 0.0f, 1024.0f, 768.0f), kw::core::CVector2(1.0f, 1.0f));
    gui.SetActiveWindow(Load(docs));
    gui.Update();
    int x = 0;
    for (auto _ : state) {
        x = (x + 37) % 1024;
        gui.OnMouseMove(kw::core::CPoint(x, (x * 3) % 768), 0, 0);
    }
}
BENCHMARK(BM_MouseMove1000)->Unit(benchmark::kMicrosecond);

// The per-frame tree update of the 1,000-widget window.
void BM_UpdateTraversal1000(benchmark::State& state) {
    Docs docs(1000);
    auto w = Load(docs);
    for (auto _ : state) w->UpdateTree();
}
BENCHMARK(BM_UpdateTraversal1000)->Unit(benchmark::kMicrosecond);

// The draw traversal of the 1,000-widget window into the renderer's batch
// (the recording device: the GUI's own cost, no rasterising).
void BM_DrawTraversal1000(benchmark::State& state) {
    Docs docs(1000);
    auto w = Load(docs);
    kw::bench::TimeRecordedDraw(state, [&](kw::graphics::CRenderer& renderer) { w->Draw(renderer); });
}
BENCHMARK(BM_DrawTraversal1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
