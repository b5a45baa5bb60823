// Demo sound generator: kwsound OUT_DIR
// Writes the game's demo sounds as Ogg Vorbis: a button click, a seamless
// ambience loop and a short piece of music. Deterministic: the same files
// every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "sound/OggVorbisWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

int16_t ToSample(double v) {
    v = v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
    return static_cast<int16_t>(std::lround(v * 32767.0));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!kw::core::WriteFileAtomic(path.c_str(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return false;
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

// A short wooden tick: a decaying 2.2 kHz tone over a burst of noise.
std::vector<uint8_t> MakeClick() {
    const int rate = 44100;
    const int frames = rate * 60 / 1000;
    std::vector<int16_t> pcm(frames);
    Noise noise;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double tone = std::sin(2 * kPi * 2200 * t) * std::exp(-t * 90);
        double burst = noise.Next() * std::exp(-t * 400);
        pcm[i] = ToSample(0.6 * tone + 0.3 * burst);
    }
    return kw::sound::EncodeOggVorbis(pcm.data(), frames, 1, rate, 0.3f, 11);
}

// Wind: low-passed noise with slow swells; the end is cross-faded into the
// start so that the loop has no seam.
std::vector<uint8_t> MakeAmbience() {
    const int rate = 22050;
    const int frames = rate * 8;
    const int fade = rate / 2;
    std::vector<double> wind(frames + fade);
    Noise noise;
    double low = 0, lower = 0;
    for (size_t i = 0; i < wind.size(); ++i) {
        double t = double(i) / rate;
        double cutoff = 0.02 + 0.015 * std::sin(2 * kPi * t / 8.0 * 3);
        low += cutoff * (noise.Next() - low);
        lower += 0.5 * cutoff * (low - lower);
        double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / 8.0 * 2 + 1.0);
        wind[i] = lower * 6.0 * swell;
    }
    std::vector<int16_t> pcm(frames);
    for (int i = 0; i < frames; ++i) {
        double v = wind[i];
        if (i < fade) {
            double k = double(i) / fade;
            v = wind[i] * k + wind[frames + i] * (1 - k);
        }
        pcm[i] = ToSample(v * 0.5);
    }
    return kw::sound::EncodeOggVorbis(pcm.data(), frames, 1, rate, 0.1f, 12);
}

// Plucked strings (Karplus-Strong) over a slow chord progression, stereo.
std::vector<uint8_t> MakeMusic() {
    const int rate = 44100;
    const double beat = 0.375;  // seconds
    const int beats = 64;
    const int frames = static_cast<int>(beats * beat * rate) + rate;
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    // A minor, F, C, G; four beats each, arpeggiated up and down.
    const int chords[4][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {48, 55, 60, 64}, {55, 59, 62, 67}};
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    Noise noise;
    auto pluck = [&](double start, int note, double gain, double pan) {
        double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        int period = static_cast<int>(rate / freq);
        std::vector<double> ring(period);
        for (double& r : ring) r = noise.Next();
        int begin = static_cast<int>(start * rate);
        int length = rate * 2;
        for (int i = 0; i < length && begin + i < frames; ++i) {
            int k = i % period;
            double v = ring[k];
            ring[k] = 0.498 * (ring[k] + ring[(k + 1) % period]);
            left[begin + i] += v * gain * (1 - pan);
            right[begin + i] += v * gain * pan;
        }
    };
    for (int b = 0; b < beats; ++b) {
        const int* chord = chords[(b / 8) % 4];
        for (int half = 0; half < 2; ++half) {
            int step = (b % 4) * 2 + half;
            double t = (b + half * 0.5) * beat;
            pluck(t, chord[pattern[step]] + 12, 0.18, 0.35 + 0.3 * (step % 2));
        }
        if (b % 4 == 0) {
            pluck(b * beat, chord[0] - 12, 0.35, 0.5);
            pluck(b * beat + 2 * beat, chord[0] - 12, 0.25, 0.5);
        }
    }
    double peak = 1e-9;
    for (int i = 0; i < frames; ++i) peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    const double gain = 0.7 / peak;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        double fadeOut = i > frames - rate ? double(frames - i) / rate : 1.0;
        pcm[2 * i] = ToSample(left[i] * gain * fadeOut);
        pcm[2 * i + 1] = ToSample(right[i] * gain * fadeOut);
    }
    return kw::sound::EncodeOggVorbis(pcm.data(), frames, 2, rate, 0.0f, 13);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kwsound OUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = WriteFile(dir + "/click.ogg", MakeClick());
    ok = WriteFile(dir + "/ambience_wind.ogg", MakeAmbience()) && ok;
    ok = WriteFile(dir + "/music_menu.ogg", MakeMusic()) && ok;
    if (!ok) std::fprintf(stderr, "kwsound: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
