#pragma once
// Fixtures of the audio tests: Ogg Vorbis files made in code.

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/OggVorbisWriter.h"

namespace kw::sound::test {

// A sine per channel (440 Hz left, 660 Hz right) at the given amplitude,
// with some deterministic noise when asked (bigger files, several pages).
inline std::vector<int16_t> MakeSine(size_t frames, int channels, int rate, double amplitude = 0.5, double noise = 0) {
    std::vector<int16_t> pcm(frames * channels);
    uint32_t seed = 12345;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            double f = c == 0 ? 440.0 : 660.0;
            seed = seed * 1664525u + 1013904223u;
            double n = noise * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0);
            double v = amplitude * std::sin(2 * M_PI * f * i / rate) + n;
            pcm[i * channels + c] = static_cast<int16_t>(std::lround(v * 32767.0));
        }
    return pcm;
}

// A constant level, for checks of gain in the mix.
inline std::vector<int16_t> MakeLevel(size_t frames, int channels, double level) {
    return std::vector<int16_t>(frames * channels, static_cast<int16_t>(std::lround(level * 32767.0)));
}

inline std::vector<uint8_t> MakeOgg(size_t frames, int channels, int rate, double amplitude = 0.5,
                                    double noise = 0) {
    auto pcm = MakeSine(frames, channels, rate, amplitude, noise);
    return EncodeOggVorbis(pcm.data(), frames, channels, rate, 0.5f);
}

// Root mean square of one channel of interleaved samples.
template <class T>
double Rms(const std::vector<T>& samples, int channels, int channel, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i * channels + channel < samples.size(); ++i, ++n) {
        double v = double(samples[i * channels + channel]);
        sum += v * v;
    }
    return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace kw::sound::test
