// XML reading speed over one generated settings-like document of several
// megabytes: our one-pass parser against expat (SAX), and building a
// settings tree against pugixml's DOM; ratios printed after the run.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PeerBench.h"
#include "core/Settings.h"
#include "core/XmlParser.h"

namespace {

// GUI-layout-like: windows of nested widgets with many attributes, plus a
// string list with texts and a few entities. Deterministic.
const std::string& Document() {
    // Built on the first call and kept for the process, so both benchmarks read the same text.
    // Each of them calls this before its measuring starts, which keeps the generation out of the
    // figures.
    static const std::string doc = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI>\n";
        uint32_t seed = 12345;
        auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The high bits
            // are taken because the low ones repeat in short cycles. From seed 12345 the first
            // result is 21468, which is even, so the first window gets modal="false".
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        char line[512];
        int window = 0;
        // The size is tested only between whole blocks, so the text ends a little over 6 MiB and
        // stays well formed. One pass adds 91 elements (1 window, 20 times 4 for the buttons, 10
        // strings) and 293 attributes (3 + 20 * 14 + 10).
        while (s.size() < 6u * 1024 * 1024) {
            std::snprintf(line, sizeof line, "  <window id=\"window_%d\" template=\"dialog\" modal=\"%s\">\n", window++,
                          next() % 2 ? "true" : "false");
            s += line;
            for (int w = 0; w < 20; ++w) {
                std::snprintf(line, sizeof line,
                              "    <button name=\"button_%d\" pos=\"%u %u\" size=\"%u %u\" font=\"main_font\" "
                              "color=\"#255 %u %u %u\" sound_on_press=\"click\" visible=\"true\">\n",
                              w, next() % 1024, next() % 768, next() % 200, next() % 60, next() % 256, next() % 256,
                              next() % 256);
                s += line;
                std::snprintf(line, sizeof line,
                              "      <named_object name=\"label_%d\"><label text=\"$%u\" align=\"center\" "
                              "offset=\"0 %u\"/></named_object>\n",
                              w, next() % 5000, next() % 10);
                s += line;
                s += "      <image texture=\"gui/buttons.png\" frame=\"3\" blend=\"normal\"/>\n    </button>\n";
            }
            s += "  </window>\n";
            for (int t = 0; t < 10; ++t) {
                std::snprintf(line, sizeof line,
                              "  <string id=\"%u\">Press the button &amp; see what happens in room %u</string>\n",
                              next(), next() % 100);
                s += line;
            }
        }
        s += "</GUI>\n";
        return s;
    }();
    return doc;
}

// Passed to the callbacks as their untyped user pointer. Elements and attributes are compared
// between the parsers; textBytes is summed on both sides but not compared.
struct Counts {
    int64_t elements = 0;
    int64_t attributes = 0;
    int64_t textBytes = 0;
};

void OurStart(void* u, kw::core::XmlParseFrame*, int) { ++static_cast<Counts*>(u)->elements; }
void OurAttr(void* u, kw::core::XmlParseFrame*, int, const kw::core::XmlSlice*, const kw::core::XmlSlice*, bool) {
    ++static_cast<Counts*>(u)->attributes;
}
void OurText(void* u, kw::core::XmlParseFrame* f, int d, bool) { static_cast<Counts*>(u)->textBytes += f[d].textLength; }

void XMLCALL ExpatStart(void* u, const XML_Char*, const XML_Char** attrs) {
    auto* c = static_cast<Counts*>(u);
    ++c->elements;
    // expat passes names and values alternately in one array ended by a null pointer, hence the
    // step of two.
    for (; *attrs; attrs += 2) ++c->attributes;
}
void XMLCALL ExpatEnd(void*, const XML_Char*) {}
// expat may deliver one run of text in several calls, for instance around an entity, so lengths
// are added up.
void XMLCALL ExpatText(void* u, const XML_Char*, int len) { static_cast<Counts*>(u)->textBytes += len; }

// Our one-pass parser against expat, both counting elements and attributes.
void BM_SaxParseXmlVsExpat(benchmark::State& state) {
    const std::string& doc = Document();
    Counts ours, peer;
    bool ok = true;
    kw::bench::AgainstPeer(
        state, "SAX parse vs expat",
        [&] {
            // Cleared on every pass, so the counts compared at the end are those of one document
            // and not a sum over the passes.
            ours = Counts{};
            // The parse stands left of && so that it still runs after an earlier failure, while
            // one failure keeps ok false to the end.
            ok = kw::core::SaxParseXml(doc.data(), doc.size(), &ours, OurStart, OurAttr, nullptr, nullptr, OurText) &&
                 ok;
        },
        [&] {
            peer = Counts{};
            XML_Parser p = XML_ParserCreate(nullptr);
            XML_SetUserData(p, &peer);
            XML_SetElementHandler(p, ExpatStart, ExpatEnd);
            XML_SetCharacterDataHandler(p, ExpatText);
            // The length parameter is an int, which a text of about 6 MiB fits. The final 1 says
            // that no more input follows, so an unclosed element counts as an error.
            ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK && ok;
            XML_ParserFree(p);
        });
    if (!ok) state.SkipWithError("a parser refused the document");
    if (ours.elements != peer.elements || ours.attributes != peer.attributes)
        state.SkipWithError("the parsers disagree on the counts");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["elements"] = double(ours.elements);
    state.counters["attributes"] = double(ours.attributes);
}
// An iteration covers both parsers, so the library must take the time reported to it and not
// measure the whole loop body itself.
BENCHMARK(BM_SaxParseXmlVsExpat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Building a settings tree against building pugixml's DOM; each side times
// its parse only. The tree's release is timed too: it must not be slower
// than its parse.
void BM_SettingsParseXmlVsPugixml(benchmark::State& state) {
    const std::string& doc = Document();
    bool ok = true;
    std::vector<double> parse, release;
    kw::bench::AgainstPeer(
        state, "settings-tree parse vs pugixml DOM",
        [&] {
            // The tree is created before the clock starts; parse and release are then timed as two
            // separate spans, and only the parse is returned for the comparison.
            auto settings = std::make_unique<kw::core::CSettings>();
            auto start = std::chrono::steady_clock::now();
            ok = settings->ParseXml(doc.data(), doc.size()) && ok;
            const double seconds = kw::bench::SecondsSince(start);
            start = std::chrono::steady_clock::now();
            settings.reset();
            parse.push_back(seconds);
            release.push_back(kw::bench::SecondsSince(start));
            return seconds;
        },
        [&] {
            auto d = std::make_unique<pugi::xml_document>();
            const auto start = std::chrono::steady_clock::now();
            // load_buffer leaves its input unchanged, so the shared document can be parsed again
            // on the next pass. The result converts to true only when parsing succeeded.
            ok = bool(d->load_buffer(doc.data(), doc.size())) && ok;
            const double seconds = kw::bench::SecondsSince(start);
            d.reset();
            return seconds;
        });
    if (!ok) state.SkipWithError("a parser refused the document");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    const double p = kw::bench::Median(parse), r = kw::bench::Median(release);
    state.counters["release_ms"] = r * 1e3;
    // Below 1 the release is faster than the parse: 5 ms against 20 ms gives 0.25. A zero median
    // yields 0 and no division.
    state.counters["release/parse"] = p > 0 ? r / p : 0;
    std::printf("settings tree: parse %.2f MB/s (median %.3f ms), release %.3f ms, release/parse time %.2f\n",
                p > 0 ? double(doc.size()) / p / 1e6 : 0.0, p * 1e3, r * 1e3, p > 0 ? r / p : 0.0);
}
BENCHMARK(BM_SettingsParseXmlVsPugixml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

KW_BENCH_MAIN();
