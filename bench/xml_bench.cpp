// XML reading speed: our one-pass parser (alone and building a settings
// tree) against expat (SAX) and pugixml (DOM) over one generated
// settings-like document of several megabytes.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "core/XmlParser.h"

namespace {

// GUI-layout-like: windows of nested widgets with many attributes, plus a
// string list with texts and a few entities. Deterministic.
const std::string& Document() {
    static const std::string doc = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GUI>\n";
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        char line[512];
        int window = 0;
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

void BM_SaxParseXml(benchmark::State& state) {
    const std::string& doc = Document();
    Counts c;
    for (auto _ : state) {
        c = Counts{};
        bool ok = kw::core::SaxParseXml(doc.data(), doc.size(), &c, OurStart, OurAttr, nullptr, nullptr, OurText);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["elements"] = double(c.elements);
    state.counters["attributes"] = double(c.attributes);
}

void BM_SettingsParseXml(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        auto settings = std::make_unique<kw::core::CSettings>();
        bool ok = settings->ParseXml(doc.data(), doc.size());
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();  // tearing the tree down is not reading
        settings.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

void XMLCALL ExpatStart(void* u, const XML_Char*, const XML_Char** attrs) {
    auto* c = static_cast<Counts*>(u);
    ++c->elements;
    for (; *attrs; attrs += 2) ++c->attributes;
}
void XMLCALL ExpatEnd(void*, const XML_Char*) {}
void XMLCALL ExpatText(void* u, const XML_Char*, int len) { static_cast<Counts*>(u)->textBytes += len; }

void BM_Expat(benchmark::State& state) {
    const std::string& doc = Document();
    Counts c;
    for (auto _ : state) {
        c = Counts{};
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetUserData(p, &c);
        XML_SetElementHandler(p, ExpatStart, ExpatEnd);
        XML_SetCharacterDataHandler(p, ExpatText);
        XML_Status ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1);
        if (ok != XML_STATUS_OK) state.SkipWithError(XML_ErrorString(XML_GetErrorCode(p)));
        XML_ParserFree(p);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
    state.counters["elements"] = double(c.elements);
    state.counters["attributes"] = double(c.attributes);
}

void BM_Pugixml(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        pugi::xml_document d;
        pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size());
        if (!r) state.SkipWithError(r.description());
        benchmark::DoNotOptimize(d.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

}  // namespace

BENCHMARK(BM_SaxParseXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsParseXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
