// Reading every file of a 5,000-entry data set through the file layer: from
// a pack versus the same files loose on disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GamePack.h"
#include "core/PackWriter.h"

namespace fs = std::filesystem;
using kw::core::CGamePack;
using kw::core::CPackWriter;

namespace {

// Writes the same generated files twice, into one pack and as loose files, then times CGamePack
// loading them by name. Data builds the set on first use and shares it between the benchmarks. Its
// constructor also makes the loose folder the working directory, which is what lets the relative
// names reach the loose files when no pack has been opened. The pack itself is opened by its path
// under the set's root.
constexpr int kFiles = 5000;

struct DataSet {
    fs::path root;
    std::vector<std::string> names;
    uint64_t bytes = 0;

    DataSet() {
        root = fs::temp_directory_path() / ("kw_pack_bench_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "loose");
        CPackWriter writer;
        uint32_t seed = 12345;
        for (int i = 0; i < kFiles; ++i) {
            // Unsigned arithmetic wraps at 32 bits, so the fixed start value yields the same sizes
            // on every run.
            seed = seed * 1664525u + 1013904223u;
            // The shift drops the lowest bits, which repeat with short periods in a generator of
            // this kind.
            size_t size = 256 + (seed >> 8) % 16384;  // 256 B .. 16.6 KB
            std::string data(size, '\0');
            for (size_t b = 0; b < size; ++b) data[b] = char((i + b) & 0xFF);
            // 50 folders of 100 files each; file 57 becomes "folder7/file57.bin". The pack and the
            // disk use the same name.
            std::string name = "folder" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".bin";
            names.push_back(name);
            bytes += size;
            writer.Add(name, data);
            fs::create_directories((root / "loose" / name).parent_path());
            // The temporary stream closes at the end of this statement, so the file is complete
            // before anything reads it.
            std::ofstream(root / "loose" / name, std::ios::binary).write(data.data(), std::streamsize(size));
        }
        std::string error;
        if (!writer.Write((root / "game.pack").string(), &error)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        fs::current_path(root / "loose");
    }
    // Leaves the loose folder before deleting it. The error_code overloads report failures without
    // throwing, which a destructor must not do.
    ~DataSet() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(root, ec);
    }
};

DataSet& Data() {
    static DataSet data;
    return data;
}

// The caller decides the source: a layer with an opened pack, or one without. Each loaded file is
// handed back with FreeFile before the next one is loaded.
void ReadAll(benchmark::State& state, CGamePack& layer) {
    DataSet& data = Data();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& name : data.names) {
            uint32_t size = 0;
            const uint8_t* p = layer.LoadFile(name.c_str(), &size);
            if (!p) {
                state.SkipWithError("file not found");
                return;
            }
            // Reads one byte in every 64, a common cache line size, so the contents are really
            // touched at little cost of its own. Using sum after the loop keeps the compiler from
            // dropping these reads.
            for (uint32_t i = 0; i < size; i += 64) sum += p[i];
            layer.FreeFile(p);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.bytes));
}

// Arg: 1 when a language is known (every lookup first misses "!langs/de/").
void BM_ReadFromPack(benchmark::State& state) {
    DataSet& data = Data();
    CGamePack layer(state.range(0) ? "de" : nullptr);
    if (!layer.OpenPack((data.root / "game.pack").c_str())) {
        state.SkipWithError("pack did not open");
        return;
    }
    ReadAll(state, layer);
}
BENCHMARK(BM_ReadFromPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadLoose(benchmark::State& state) {
    CGamePack layer(state.range(0) ? "de" : nullptr);
    ReadAll(state, layer);
}
BENCHMARK(BM_ReadLoose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FileExistsInPack(benchmark::State& state) {
    DataSet& data = Data();
    CGamePack layer(nullptr);
    layer.OpenPack((data.root / "game.pack").c_str());
    int64_t found = 0;
    // One iteration asks for all 5,000 names, hence the factor kFiles in the item count.
    for (auto _ : state)
        for (const std::string& name : data.names) found += layer.FileExists(name.c_str());
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_FileExistsInPack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
