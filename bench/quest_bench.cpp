// Quest data: loading a generated image of 10 levels × 30 scenes × 100
// objects from its bindump against compiling it from XML (both timed in
// this process, with their ratio), and one click's hit test over 1,000
// objects (pictures tested through the alpha masks, 100-point areas).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "anim/clips/ClipsLoader.h"
#include "core/Log.h"
#include "graphics/D3DDevice.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "graphics/TexturesAlpha.h"
#include "platform/RecordingRenderDevice.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"
#include "quest/SceneScript.h"

namespace {

// Generates a quest as XML text, compiles it once into a binary image and times both ways of
// filling a CQuestData: LoadImage from the image and CompileXmlText from the text. The text and
// the image are kept in function statics, so building them stays outside the timed loops. The
// click benchmark uses a small quest of its own and needs more around it: a render back end,
// texture declarations and alpha masks, set up in that order and released after the world that was
// built on them.
const std::string& QuestXml() {
    static const std::string xml = [] {
        std::string s = "<?xml version=\"1.0\"?>\n<quest>\n<Structure>\n";
        char line[512];
        for (int l = 0; l < 10; ++l) {
            std::snprintf(line, sizeof line, "<level id=\"level_%d\">\n", l);
            s += line;
            for (int c = 0; c < 30; ++c) {
                // Only the first scene of each level gets flags 1. The guid, such as S3x7 for
                // level 3, scene 7, is the key that the scene_content blocks below repeat to name
                // their scene.
                std::snprintf(line, sizeof line,
                              "<scene id=\"scene_%d_%d\" guid=\"S%dx%d\" flags=\"%d\" size=\"1024 768\" work_area=\"0 0 1024 768\"/>\n",
                              l, c, l, c, c == 0 ? 1 : 0);
                s += line;
            }
            s += "</level>\n";
        }
        s += "</Structure>\n";
        for (int l = 0; l < 10; ++l)
            for (int c = 0; c < 30; ++c) {
                std::snprintf(line, sizeof line, "<scene_content guid=\"S%dx%d\"><objects>\n", l, c);
                s += line;
                for (int o = 0; o < 100; ++o) {
                    // Spreads the objects over x 0 to 999 and y 0 to 739 without random numbers:
                    // object 50 lands at 1850 % 1000 = 850 and 2650 % 740 = 430.
                    int x = (o * 37) % 1000, y = (o * 53) % 740;
                    // Of every four objects two are images, one is a triangular area and one a
                    // group holding a clip, so a scene has 50 images, 25 areas and 25 groups.
                    switch (o % 4) {
                    case 0:
                    case 1:
                        std::snprintf(line, sizeof line,
                                      "<image id=\"o%d\" guid=\"O%dx%dx%d\" hint=\"item %d\" image_id=\"obj_coin\" "
                                      "color=\"#255 255 255 255\" offset=\"%d.5 %d\" size=\"64 64\" angle=\"0.%d\"/>\n",
                                      o, l, c, o, o, x, y, o % 10);
                        break;
                    case 2:
                        std::snprintf(line, sizeof line,
                                      "<area id=\"o%d\" guid=\"O%dx%dx%d\"><point offset=\"%d %d\"/><point offset=\"%d %d\"/>"
                                      "<point offset=\"%d %d\"/></area>\n",
                                      o, l, c, o, x, y, x + 50, y, x + 25, y + 40);
                        break;
                    default:
                        std::snprintf(line, sizeof line,
                                      "<group id=\"o%d\" guid=\"O%dx%dx%d\"><clip id=\"c\" clip_id=\"demo_badge\" offset=\"%d %d\" "
                                      "size=\"80 80\"/></group>\n",
                                      o, l, c, o, x, y);
                    }
                    s += line;
                }
                s += "</objects></scene_content>\n";
            }
        s += "</quest>\n";
        return s;
    }();
    return xml;
}

// Compiles the XML on the first call and copies the result out, because the CQuestData that holds
// it ends with the lambda.
const std::string& QuestImage() {
    static const std::string image = [] {
        qe::CQuestData data;
        data.CompileXmlText(QuestXml());
        // The length is passed explicitly, since binary data may contain zero bytes that would end
        // a C string.
        return std::string(reinterpret_cast<const char*>(data.GetImage()), data.GetSize());
    }();
    return image;
}

void BM_QuestLoadBindump(benchmark::State& state) {
    const std::string& image = QuestImage();
    for (auto _ : state) {
        // A new object each round keeps one load from building on the last; its construction and
        // destruction are part of the measured time.
        qe::CQuestData data;
        benchmark::DoNotOptimize(data.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_QuestLoadBindump)->Unit(benchmark::kMillisecond);

void BM_QuestCompileXml(benchmark::State& state) {
    const std::string& xml = QuestXml();
    for (auto _ : state) {
        qe::CQuestData data;
        benchmark::DoNotOptimize(data.CompileXmlText(xml));
    }
    // Counted in XML bytes, while the bindump benchmark counts image bytes, so the two
    // bytes-per-second figures have different bases. Compare the times instead.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_QuestCompileXml)->Unit(benchmark::kMillisecond);

// Both paths timed here, best of five each; the ratio is compile / load.
void BM_QuestLoadAgainstCompile(benchmark::State& state) {
    const std::string& xml = QuestXml();
    const std::string& image = QuestImage();
    // Keeps the shortest of five runs, the one least disturbed by other load on the machine. The
    // start value 1e30 is above any real time, so the first run always replaces it.
    auto best = [](auto f) {
        double ms = 1e30;
        for (int i = 0; i < 5; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            f();
            ms = std::min(ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return ms;
    };
    double load = 0, compile = 0;
    for (auto _ : state) {
        load = best([&] {
            qe::CQuestData d;
            d.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size());
        });
        compile = best([&] {
            qe::CQuestData d;
            d.CompileXmlText(xml);
        });
    }
    state.counters["bindump_ms"] = load;
    state.counters["xml_ms"] = compile;
    state.counters["xml_over_bindump"] = load > 0 ? compile / load : 0;
    std::printf("quest image %zu bytes: bindump %.2f ms, XML %.2f ms, ratio %.1f\n", image.size(), load, compile,
                load > 0 ? compile / load : 0.0);
}
// One iteration is enough, as it already holds five loads and five compiles.
BENCHMARK(BM_QuestLoadAgainstCompile)->Iterations(1)->Unit(benchmark::kMillisecond);

// Answers false to every click, so no object claims it and the search goes on to the next one.
struct NoScript : qe::ISceneScript {
    void OnSceneEvent(bool) override {}
    bool OnClick(qe::CSceneObject*, const char*) override { return false; }
    bool OnMouseMove(const kw::core::CPoint&, const char*) override { return false; }
    bool ClickCheatMarker(const kw::core::CPoint&) override { return false; }
    void DrawCheatMarkers(kw::graphics::CRenderer&) override {}
    void SetCheatMarkersVisible(bool) override {}
};

// One scene of 500 pictures and 500 areas of 100 points, all covering the
// clicked point's neighbourhood; the click is offered to every object.
void BM_QuestClickHitTest(benchmark::State& state) {
    auto device = std::make_unique<kw::platform::CRecordingRenderDevice>();
    device->SetLogging(false);
    // The back end has to be installed before CreateOrReset, which sets up the device through it.
    kw::graphics::CD3DDevice::Instance().SetBackEnd(std::move(device));
    kw::graphics::CD3DDevice::Instance().CreateOrReset(reinterpret_cast<void*>(1), 64, 64, false);
    char old[4096];
    // The steps below name no folder, so the working directory is switched to the staged data
    // first. The old one is kept in order to return to it at the end.
    if (!getcwd(old, sizeof old) || chdir(KW_BIN_DIR "/../pack_source") != 0) {
        state.SkipWithError("no staged pack");
        return;
    }
    kw::graphics::CTextureDeclarations decls;
    decls.BuildFromXml();
    kw::graphics::CTextureManager::Instance().CreateTextureInfo(decls);
    if (!kw::graphics::CTexturesAlpha::Instance().Load()) state.SkipWithError("no alpha masks");

    std::string objects;
    char line[256];
    // The pictures start at x 480 to 539 in steps of one. Every second one is turned by 0.3, so
    // both straight and rotated pictures are tested.
    for (int i = 0; i < 500; ++i) {
        std::snprintf(line, sizeof line,
                      "<image id=\"i%d\" guid=\"I%d\" image_id=\"obj_frame\" offset=\"%d 300\" size=\"64 64\" angle=\"%s\"/>", i, i,
                      480 + i % 60, i % 2 ? "0.3" : "0");
        objects += line;
    }
    for (int i = 0; i < 500; ++i) {
        std::snprintf(line, sizeof line, "<area id=\"a%d\" guid=\"A%d\">", i, i);
        objects += line;
        for (int k = 0; k < 100; ++k) {
            // The points lie on a circle around (500, 300) with a radius of 40 to 59. For i = 0, k
            // = 0 gives (540, 300) and k = 25 gives (500, 340). The click at (510, 310) is about
            // 14 from the centre, inside every area.
            double a = 2 * M_PI * k / 100;
            std::snprintf(line, sizeof line, "<point offset=\"%.2f %.2f\"/>", 500 + (40 + i % 20) * std::cos(a),
                          300 + (40 + i % 20) * std::sin(a));
            objects += line;
        }
        objects += "</area>";
    }
    // The level id "L" is what CreateQuestWorld asks for below, and the guid "S" ties the objects
    // to the scene.
    std::string xml = "<?xml version=\"1.0\"?><q><Structure><level id=\"L\"><scene id=\"s\" guid=\"S\" flags=\"1\"/></level>"
                      "</Structure><scene_content guid=\"S\"><objects>" + objects + "</objects></scene_content></q>";
    qe::CQuestData data;
    data.CompileXmlText(xml);
    std::unique_ptr<qe::CQuestWorld> world(data.CreateQuestWorld("L", nullptr, nullptr));
    qe::CScene* scene = world ? world->GetScene(0) : nullptr;
    // 500 pictures plus 500 areas must all be there; a scene with fewer would make the click look
    // faster than it is.
    if (!scene || scene->GetObjectCount() != 1000) {
        state.SkipWithError("scene not built");
    } else {
        NoScript script;
        scene->SetScript(&script);
        for (auto _ : state) benchmark::DoNotOptimize(scene->Click({510, 310}, ""));
        // The script lives only in this block, so the scene must let go of it before the block
        // ends.
        scene->SetScript(nullptr);
        // Counts 1,000 objects per click, which makes the item rate one of objects tested.
        state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    }
    // The world goes first, while the masks, textures and device its objects were built with still
    // exist. The shared instances are then emptied, as they outlive this function.
    world.reset();
    kw::graphics::CTexturesAlpha::Instance().Free();
    kw::graphics::CTextureManager::Instance().Clear();
    kw::graphics::CD3DDevice::Instance().SetBackEnd(nullptr);
    // The working directory belongs to the whole process, so it is put back for whatever runs
    // next.
    if (chdir(old) != 0) state.SkipWithError("chdir back");
}
BENCHMARK(BM_QuestClickHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
