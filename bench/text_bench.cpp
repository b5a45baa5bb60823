// Text layout speed on a synthetic font: a 1,000-character paragraph wrapped
// into a 600-pixel column, laid out and pushed into the vertex batch of the
// recording render device (glyphs per second); measuring it (GetTextSize
// calls per second); hit tests on it (HitTest calls per second).
#include <benchmark/benchmark.h>

#include "NoWindowHost.h"
#include "FontTestSupport.h"
#include "graphics/D3DDevice.h"
#include "graphics/Renderer.h"
#include "graphics/TextRender.h"
#include "platform/RecordingRenderDevice.h"

#include <memory>
#include <string>

using namespace kw::graphics;

namespace {

using kw::bench::NoWindowHost;

// Repeats the 13 words, joined by spaces, until there are at least 1,000 characters, then cuts to
// exactly 1,000, so the last word may be incomplete. The 13 in the index must match the length of
// the array.
std::u16string Paragraph() {
    static const char16_t* words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"AVAV", u"consectetur",
                                      u"adipiscing", u"elit", u"sed", u"do", u"eiusmod", u"tempor"};
    std::u16string text;
    for (size_t i = 0; text.size() < 1000; ++i) {
        if (!text.empty()) text += u' ';
        text += words[i % 13];
    }
    text.resize(1000);
    return text;
}

struct Scene {
    NoWindowHost host;
    // Not owned: the device belongs to CD3DDevice once SetBackEnd() has taken it. The pointer is
    // kept for creating the font's texture.
    kw::platform::CRecordingRenderDevice* device = nullptr;
    std::unique_ptr<CRenderer> renderer;
    test::SyntheticFont font;
    CTextRender text;
    std::u16string paragraph = Paragraph();
    CRect rect{12, 10, 600, 700};

    Scene() {
        auto d = std::make_unique<kw::platform::CRecordingRenderDevice>();
        // Thousands of iterations draw on this device; with logging on, recording the calls would
        // be part of the measured time.
        d->SetLogging(false);
        device = d.get();
        CD3DDevice::Instance().SetBackEnd(std::move(d));
        renderer = std::make_unique<CRenderer>();
        renderer->SetHost(&host);
        renderer->SetSourceSize(1024, 768);
        renderer->SetScreenMode(false, true, 1024, 768);
        font.Surface().SetTexture(
            device->CreateTexture(256, 256, kw::platform::FmtA8R8G8B8, kw::platform::UsageNone, nullptr));
    }
    ~Scene() {
        // The order matters. The font is a member and is destroyed only after this body, when the
        // device is already gone, so its texture has to be released here; then the renderer goes,
        // and the device last.
        font.Surface().ReleaseTexture();
        renderer.reset();
        CD3DDevice::Instance().SetBackEnd(nullptr);
    }
};

void BM_RenderWrappedParagraph(benchmark::State& state) {
    Scene s;
    const CColor white, none = CColor::FromArgb(0);
    // One frame spans the whole loop, so opening and closing it is not timed.
    if (!s.renderer->BeginFrame()) {
        state.SkipWithError("no frame on the recording device");
        return;
    }
    for (auto _ : state) {
        s.text.RenderText(*s.renderer, s.renderer->GetStateStack(), &s.font.Font(), s.paragraph.c_str(), s.rect,
                          kTextWordWrap | kTextJustify, 0, white, none, white, none, -1, -1);
    }
    s.renderer->EndFrame();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.paragraph.size()));
    // Each character of the paragraph counts as a glyph, spaces included: 1,000 per iteration.
    // kIsRate divides the total by the elapsed time.
    state.counters["glyphs/s"] =
        benchmark::Counter(double(state.iterations()) * double(s.paragraph.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderWrappedParagraph);

void BM_GetTextSize(benchmark::State& state) {
    Scene s;
    CPoint size;
    for (auto _ : state) {
        // Measuring and hit testing need no open frame, so unlike the rendering benchmark these
        // two never call BeginFrame().
        s.text.GetTextSize(&s.font.Font(), s.paragraph.c_str(), s.rect, 0, 0, size);
        benchmark::DoNotOptimize(size);
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetTextSize);

void BM_HitTest(benchmark::State& state) {
    Scene s;
    int index = -1, n = 0;
    bool left = false, upper = false;
    for (auto _ : state) {
        // Points spread over the wrapped paragraph, nearest mode.
        CPoint p{(n * 37) % 600, (n * 53) % 400};
        // Moves the next point on: (0, 0), (37, 53), (74, 106), and at n = 8 (296, 24) after y
        // wraps at 400. The steps share no factor with 600 and 400, so the points repeat only
        // after 1,200 calls.
        ++n;
        s.text.HitTest(&s.font.Font(), s.paragraph.c_str(), s.rect, kTextWordWrap, 0, p, false, index, left, upper);
        benchmark::DoNotOptimize(index);
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HitTest);

}  // namespace

BENCHMARK_MAIN();
