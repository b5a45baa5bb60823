// VP8 playback at 1024x768 through our video class (decode and colour
// conversion per frame, on the main thread) against an in-process peer:
// libvpx decoding the same frames and libyuv's I420ToARGB converting them
// (the same byte layout); `vpxdec --noblit` on the file is a second
// reference (counter vpxdec_ratio). And our YUV to BGRA conversion, with the
// kernel chosen at run time and with each kernel, against libyuv.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PeerBench.h"
#include "anim/video/WebmTrackReader.h"
#include "anim/video/WebmVideo.h"
#include "anim/video/YuvConvert.h"
#include "core/TimeManager.h"
#include "platform/Clock.h"

namespace {

const std::string kVideo = std::string(KW_BIN_DIR) + "/videos/bench1024.webm";
constexpr int kFrames = 100;  // the file's length at 25 frames a second

// Frames per second of vpxdec decoding the whole file without output.
double VpxdecFramesPerSecond() {
    // A static local, so the three runs happen once per process. The fastest counts: 100 frames in
    // 0.25 s give 400 frames a second. The time includes starting the shell and the program.
    static const double fps = [] {
        const std::string command = std::string(KW_VPXDEC) + " --noblit '" + kVideo + "' >/dev/null 2>&1";
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            // One failed run makes the whole result 0, which the caller turns into a ratio of 0
            // and not a division by zero.
            if (std::system(command.c_str()) != 0) return 0.0;
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::max(best, kFrames / s);
        }
        return best;
    }();
    return fps;
}

// The peer: the file's VP8 frames in memory, decoded by libvpx and converted
// by libyuv, looping from the first frame.
class PeerPlayer {
public:
    // Reads every frame of the video track into memory first, so that Next() times decoding and
    // conversion but no file access.
    bool Load() {
        kw::graphics::KWMkvReader reader;
        kw::graphics::WebMSegment segment;
        if (reader.OpenPath(kVideo.c_str()) != 0 || segment.Load(reader) != 0) return false;
        uint64_t track = 0;
        for (const auto& t : segment.tracks)
            if (t.type == 1 && t.vp8) {
                // Track type 1 is video in Matroska. There is no break, so with several VP8 tracks
                // the last one is used.
                track = t.number;
                m_Width = int(t.width);
                m_Height = int(t.height);
            }
        for (const auto& cluster : segment.clusters)
            for (const auto& block : cluster.blocks) {
                if (block.track != track) continue;
                std::vector<uint8_t> frame(block.frameSize);
                if (reader.Read(int64_t(block.framePosition), int64_t(block.frameSize), frame.data()) != 0)
                    return false;
                m_Frames.push_back(std::move(frame));
            }
        // Four bytes per pixel: 1024 x 768 needs 3,145,728 bytes.
        m_Out.resize(size_t(m_Width) * m_Height * 4);
        // A file without frames is refused here, because Next() would otherwise index an empty
        // list after its restart.
        return !m_Frames.empty() && Restart();
    }
    ~PeerPlayer() {
        if (m_Open) vpx_codec_destroy(&m_Codec);
    }

    bool Next() {
        // After the last frame the decoder is opened anew and playback goes on with the first one.
        // VP8 frames can depend on earlier ones, so the decoder's state and the position have to
        // be reset together.
        if (m_Next == m_Frames.size() && !Restart()) return false;
        const auto& frame = m_Frames[m_Next++];
        if (vpx_codec_decode(&m_Codec, frame.data(), unsigned(frame.size()), nullptr, 0) != VPX_CODEC_OK) return false;
        vpx_codec_iter_t it = nullptr;
        // The decoder is drained until it returns null. A decoded frame may yield no picture; the
        // output then keeps the previous one.
        while (vpx_image_t* img = vpx_codec_get_frame(&m_Codec, &it))
            libyuv::I420ToARGB(img->planes[0], img->stride[0], img->planes[1], img->stride[1], img->planes[2],
                               img->stride[2], m_Out.data(), m_Width * 4, m_Width, m_Height);
        benchmark::DoNotOptimize(m_Out.data());
        return true;
    }

private:
    // Serves both the first opening and each loop. m_Open records whether the codec was
    // initialised, so only an open codec is ever destroyed, here or in the destructor.
    bool Restart() {
        if (m_Open) vpx_codec_destroy(&m_Codec);
        m_Open = vpx_codec_dec_init(&m_Codec, vpx_codec_vp8_dx(), nullptr, 0) == VPX_CODEC_OK;
        m_Next = 0;
        return m_Open;
    }

    std::vector<std::vector<uint8_t>> m_Frames;
    std::vector<uint8_t> m_Out;
    vpx_codec_ctx_t m_Codec{};
    bool m_Open = false;
    size_t m_Next = 0;
    int m_Width = 0, m_Height = 0;
};

// One round: one frame of each player.
void BM_WebMOpaqueVideo1024(benchmark::State& state) {
    kw::platform::CSteppedClock clock(1000.0);
    kw::core::CTimeManager& time = kw::core::CTimeManager::Instance();
    // Moves the time manager onto the stepped clock before the video is loaded.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(40);
        time.Update();
    }
    kw::graphics::CWebMOpaqueVideo video;
    PeerPlayer peer;
    if (!video.Load(kVideo.c_str()) || !peer.Load()) {
        state.SkipWithError("cannot load the benchmark video");
        return;
    }
    // The run has 300 rounds and the file only 100 frames, so playback has to wrap.
    video.SetLooping(true);
    // Stays false after the first failure. In the lambda Next() stands before the flag, so the
    // peer still decodes in every later round.
    bool peerOk = true;
    kw::bench::AgainstPeer(
        state, "WebM 1024x768 frame vs libvpx+libyuv",
        [&] {
            // 40 ms is one frame at 25 frames a second, so each call asks the video for one new
            // frame, however long the real decoding takes.
            clock.Advance(40);
            time.Update();
            video.Update();
            benchmark::DoNotOptimize(video.GetFrameBuffer());
        },
        [&] { peerOk = peer.Next() && peerOk; }, 5);
    if (!peerOk) state.SkipWithError("the peer could not decode the video");
    // Filled in by AgainstPeer(), so it can be read only after that call. 5 ms a frame would give
    // 200 frames a second.
    const double ours = state.counters["ours_ms"];
    const double fps = ours > 0 ? 1000.0 / ours : 0.0;
    // Run after the comparison, so the external program doesn't compete with the timed rounds.
    const double vpxdec = VpxdecFramesPerSecond();
    state.counters["fps"] = fps;
    state.counters["vpxdec_fps"] = vpxdec;
    state.counters["vpxdec_ratio"] = vpxdec > 0 ? fps / vpxdec : 0.0;
    std::printf("WebM playback: ours %.1f frames/s (median), vpxdec --noblit %.1f frames/s (best of 3 runs), "
                "ours/vpxdec %.2f\n",
                fps, vpxdec, vpxdec > 0 ? fps / vpxdec : 0.0);
}
BENCHMARK(BM_WebMOpaqueVideo1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3 * kFrames);

struct Planes {
    static constexpr int kW = 1024, kH = 768;
    // The order of these members matters: v takes its size from u and peerOut from out, and
    // members are initialised in declaration order. A 4:2:0 picture has 786,432 bytes of y and
    // 196,608 each of u and v.
    std::vector<uint8_t> y, u, v, out, peerOut;
    Planes()
        : y(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size()), out(size_t(kW) * kH * 4),
          peerOut(out.size()) {
        // The fixed seed gives every run and every kernel the same picture.
        std::mt19937 rng(7);
        for (auto* p : {&y, &u, &v})
            for (auto& b : *p) b = uint8_t(rng());
    }
};

void ConvertAgainstLibyuv(benchmark::State& state, const char* what, kw::graphics::yuv::Kernel kernel) {
    // Checked before anything runs, since a kernel with instructions the CPU lacks would crash the
    // process.
    if (!kw::graphics::yuv::IsSupported(kernel)) {
        state.SkipWithError("the CPU lacks this kernel");
        return;
    }
    Planes p;
    kw::bench::AgainstPeer(
        state, what,
        [&] {
            kw::graphics::yuv::ConvertUsing(kernel, p.out.data(), Planes::kW, Planes::kH, Planes::kW, Planes::kW / 2,
                                            Planes::kW / 2, p.y.data(), p.u.data(), p.v.data(), 0, nullptr);
            // Makes the compiler treat the written pixels as used, so the conversion can't be
            // optimised away.
            benchmark::ClobberMemory();
        },
        [&] {
            libyuv::I420ToARGB(p.y.data(), Planes::kW, p.u.data(), Planes::kW / 2, p.v.data(), Planes::kW / 2,
                               p.peerOut.data(), Planes::kW * 4, Planes::kW, Planes::kH);
            benchmark::ClobberMemory();
        });
    // Items are pixels, 786,432 per iteration.
    state.SetItemsProcessed(state.iterations() * Planes::kW * Planes::kH);
}

void BM_ConvertChosen(benchmark::State& state) {
    ConvertAgainstLibyuv(state, "YUV->BGRA (chosen kernel) vs libyuv", kw::graphics::yuv::ChosenKernel());
}
void BM_ConvertScalar(benchmark::State& state) {
    ConvertAgainstLibyuv(state, "YUV->BGRA scalar vs libyuv", kw::graphics::yuv::Kernel::Scalar);
}
void BM_ConvertAvx2(benchmark::State& state) {
    ConvertAgainstLibyuv(state, "YUV->BGRA AVX2 vs libyuv", kw::graphics::yuv::Kernel::Avx2);
}
void BM_ConvertAvx512(benchmark::State& state) {
    ConvertAgainstLibyuv(state, "YUV->BGRA AVX-512BW vs libyuv", kw::graphics::yuv::Kernel::Avx512);
}
// With manual time the iteration times come from AgainstPeer(), which runs both sides in each
// benchmark.
BENCHMARK(BM_ConvertChosen)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_ConvertScalar)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_ConvertAvx2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_ConvertAvx512)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

KW_BENCH_MAIN();
