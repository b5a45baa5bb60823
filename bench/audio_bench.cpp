// Audio: Vorbis decode through our memory decoder against libvorbisfile on
// the same file (interleaved, ours/peer printed after the run), and the
// streaming CPU time with 64 voices playing against the loopback device:
// the refill pass pumped by the benchmark, and the streaming thread's own
// CPU time while it runs.

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "PeerBench.h"
#include "core/Log.h"
#include "platform/AudioDevice.h"
#include "sound/OggVorbisMemoryDecoder.h"
#include "sound/OggVorbisWriter.h"
#include "sound/OpenALPool.h"
#include "sound/SoundFiles.h"

using namespace kw::sound;

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 20.0;

CMemorySoundFiles g_Files;

const std::vector<uint8_t>& TestFile() {
    static std::vector<uint8_t> bytes = [] {
        const size_t frames = static_cast<size_t>(kRate * kSeconds);
        std::vector<int16_t> pcm(frames * 2);
        uint32_t seed = 1;
        for (size_t i = 0; i < frames; ++i) {
            double t = double(i) / kRate;
            for (int c = 0; c < 2; ++c) {
                seed = seed * 1664525u + 1013904223u;
                double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.1;
                double v = 0.3 * std::sin(2 * M_PI * (220.0 + 110 * c) * t) +
                           0.2 * std::sin(2 * M_PI * 1375.0 * t * (1 + 0.001 * std::sin(t))) + noise;
                pcm[i * 2 + c] = static_cast<int16_t>(std::lround(v * 32767));
            }
        }
        return EncodeOggVorbis(pcm.data(), frames, 2, kRate, 0.4f);
    }();
    return bytes;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t StreamRead(void* out, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    size_t n = size * count;
    if (n > s->size - s->position) n = s->size - s->position;
    std::memcpy(out, s->data + s->position, n);
    s->position += n;
    return size ? n / size : 0;
}

int StreamSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)s->position : (long long)s->size;
    long long target = base + offset;
    if (target < 0 || target > (long long)s->size) return -1;
    s->position = static_cast<size_t>(target);
    return 0;
}

long StreamTell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

// The whole file decoded by each side per round; the counter rtf is ours
// (seconds of audio per second of decoding).
void BM_DecodeMemoryDecoderVsVorbisfile(benchmark::State& state) {
    g_Files.Add("bench.ogg", TestFile());
    SetSoundFileSource(&g_Files);
    const std::vector<uint8_t>& file = TestFile();
    std::vector<uint8_t> buffer(8192);
    std::vector<char> peerBuffer(8192);
    ov_callbacks callbacks{StreamRead, StreamSeek, nullptr, StreamTell};
    size_t samples = 0, peerSamples = 0;
    bool ok = true;
    kw::bench::AgainstPeer(
        state, "Vorbis decode vs libvorbisfile",
        [&] {
            OggVorbisMemoryDecoder decoder;
            if (!decoder.Open("bench.ogg")) {
                ok = false;
                return;
            }
            while (uint32_t got = decoder.Read(buffer.data(), 8192)) samples += got / 2;
            benchmark::DoNotOptimize(buffer.data());
        },
        [&] {
            MemoryStream stream{file.data(), file.size(), 0};
            OggVorbis_File vf;
            if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
                ok = false;
                return;
            }
            int section = 0;
            long got;
            while ((got = ov_read(&vf, peerBuffer.data(), 8192, 0, 2, 1, &section)) > 0)
                peerSamples += size_t(got) / 2;
            ov_clear(&vf);
            benchmark::DoNotOptimize(peerBuffer.data());
        },
        1);
    SetSoundFileSource(nullptr);
    if (!ok) state.SkipWithError("open failed");
    if (samples != peerSamples) state.SkipWithError("the decoders disagree on the length");
    const double ours = state.counters["ours_ms"];
    state.counters["rtf"] = ours > 0 ? kSeconds / (ours / 1000.0) : 0.0;
}
BENCHMARK(BM_DecodeMemoryDecoderVsVorbisfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The loopback audio with the pool in the given streaming mode; a pool of
// the other mode is taken down first.
COpenALPool* StartLoopbackPool(StreamingMode mode) {
    static bool started = false;
    static StreamingMode current = StreamingMode::Pumped;
    if (started && current != mode) {
        OpenALStop(true);
        started = false;
    }
    if (!started) {
        g_Files.Add("bench.ogg", TestFile());
        SetSoundFileSource(&g_Files);
        kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
        SetStreamingMode(mode);
        current = mode;
        started = OpenALStart(true);
    }
    return started ? COpenALPool::Instance() : nullptr;
}

// 64 looping voices spread over the file; false (all released) when one
// cannot be had.
bool Start64Voices(COpenALPool* pool) {
    for (int i = 0; i < COpenALPool::kVoiceCount; ++i) {
        COpenALVoice* voice = pool->Acquire("bench.ogg");
        if (!voice) {
            for (int j = 0; j < COpenALPool::kVoiceCount; ++j) pool->Release(&pool->GetVoice(j));
            return false;
        }
        voice->SetLoop(true);
        voice->SetGain(1.0f / COpenALPool::kVoiceCount);
        voice->Seek(0.25 * i);
    }
    return true;
}

// The loopback pool with 64 voices playing; null (the benchmark skipped with
// the reason) when either cannot be had.
COpenALPool* Start64VoicePool(benchmark::State& state, StreamingMode mode) {
    COpenALPool* pool = StartLoopbackPool(mode);
    if (!pool) {
        state.SkipWithError("no loopback device");
        return nullptr;
    }
    if (!Start64Voices(pool)) {
        state.SkipWithError("fewer than 64 voices");
        return nullptr;
    }
    return pool;
}

void Release64Voices(COpenALPool* pool) {
    for (int i = 0; i < COpenALPool::kVoiceCount; ++i) pool->Release(&pool->GetVoice(i));
}

// One iteration: one second of audio mixed in 20 ms passes, each followed
// by the refill pass over 64 playing voices; the time is the refill's CPU time.
void BM_StreamingRefill64Voices(benchmark::State& state) {
    COpenALPool* pool = Start64VoicePool(state, StreamingMode::Pumped);
    if (!pool) return;
    std::vector<float> mix(882 * 2);
    for (auto _ : state) {
        double cpu = 0;
        for (int pass = 0; pass < 50; ++pass) {
            kw::platform::RenderAudioLoopback(mix.data(), 882);
            double before = ThreadCpuSeconds();
            pool->RefillAll();
            cpu += ThreadCpuSeconds() - before;
        }
        state.SetIterationTime(cpu);
    }
    // CPU seconds of streaming per second of audio, as a share of one core.
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Release64Voices(pool);
}
BENCHMARK(BM_StreamingRefill64Voices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The streaming thread itself: one iteration is one second of real time in
// which the loopback is mixed every 20 ms and the pool's own thread refills;
// the time is the CPU time that thread measured for itself meanwhile.
void BM_StreamingThread64Voices(benchmark::State& state) {
    COpenALPool* pool = Start64VoicePool(state, StreamingMode::Thread);
    if (!pool) return;
    std::vector<float> mix(882 * 2);
    for (auto _ : state) {
        const double before = pool->GetStreamingCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 50; ++pass) {
            kw::platform::RenderAudioLoopback(mix.data(), 882);
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        state.SetIterationTime(pool->GetStreamingCpuSeconds() - before);
    }
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Release64Voices(pool);
}
BENCHMARK(BM_StreamingThread64Voices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    kw::core::SetMessageBoxesSuppressed(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kw::bench::PrintPeerResults();
    benchmark::Shutdown();
    return 0;
}
