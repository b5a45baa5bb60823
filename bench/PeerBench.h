#pragma once
// Benchmarks against a peer library in the same process. One benchmark
// iteration is one round: one call of our side and one of the peer's, the
// first of the two alternating, after warm-up calls of both, so that load on
// the shared machine falls on both sides alike. The medians of the rounds
// give the speed ratio ours/peer (the peer's time over ours: above 1 we are
// faster), kept as counters and printed after the run, one line per
// repetition and the median over repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace kw::bench {

struct PeerRound {
    std::string what;
    double ours = 0, peer = 0;  // median seconds per call
    size_t rounds = 0;
};

inline std::vector<PeerRound>& PeerResults() {
    static std::vector<PeerRound> results;
    return results;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A side that returns a double times itself (to leave set-up and clean-up
// out); otherwise the whole call is timed.
template <class F>
double SecondsOf(F& f) {
    if constexpr (std::is_same_v<decltype(f()), double>) {
        return f();
    } else {
        const auto start = std::chrono::steady_clock::now();
        f();
        return SecondsSince(start);
    }
}

// Register with ->UseManualTime() and ->Iterations(rounds): the reported time
// is ours per call.
template <class Ours, class Peer>
void AgainstPeer(benchmark::State& state, const char* what, Ours&& ours, Peer&& peer, int warmUp = 2) {
    for (int i = 0; i < warmUp; ++i) {
        ours();
        peer();
    }
    std::vector<double> o, p;
    bool peerFirst = false;
    for (auto _ : state) {
        double to, tp;
        if (peerFirst) {
            tp = SecondsOf(peer);
            to = SecondsOf(ours);
        } else {
            to = SecondsOf(ours);
            tp = SecondsOf(peer);
        }
        peerFirst = !peerFirst;
        o.push_back(to);
        p.push_back(tp);
        state.SetIterationTime(to);
    }
    PeerRound r{what, Median(o), Median(p), o.size()};
    state.counters["ours_ms"] = r.ours * 1e3;
    state.counters["peer_ms"] = r.peer * 1e3;
    state.counters["ours/peer"] = r.ours > 0 ? r.peer / r.ours : 0;
    PeerResults().push_back(r);
}

inline void PrintPeerResults() {
    std::map<std::string, std::vector<double>> byWhat;
    std::vector<std::string> order;
    for (const PeerRound& r : PeerResults()) {
        const double ratio = r.ours > 0 ? r.peer / r.ours : 0;
        std::printf("%-40s ours %9.3f ms, peer %9.3f ms (medians of %zu rounds), ours/peer %.2f\n", r.what.c_str(),
                    r.ours * 1e3, r.peer * 1e3, r.rounds, ratio);
        if (!byWhat.count(r.what)) order.push_back(r.what);
        byWhat[r.what].push_back(ratio);
    }
    for (const std::string& what : order)
        if (byWhat[what].size() > 1)
            std::printf("%-40s ours/peer %.2f (median of %zu repetitions)\n", what.c_str(), Median(byWhat[what]),
                        byWhat[what].size());
    std::fflush(stdout);
}

}  // namespace kw::bench

// BENCHMARK_MAIN, then the peer ratios.
#define KW_BENCH_MAIN()                                          \
    int main(int argc, char** argv) {                            \
        benchmark::Initialize(&argc, argv);                      \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                     \
        kw::bench::PrintPeerResults();                           \
        benchmark::Shutdown();                                   \
        return 0;                                                \
    }
