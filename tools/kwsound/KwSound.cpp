// Demo sound generator: kwsound OUT_DIR
// Writes the game's demo sounds as Ogg Vorbis: a button click, the game's
// effects (find, miss, door, take, steps), seamless ambience loops, the menu
// music and a short seamless music loop per scene-music id. Deterministic:
// the same files every run. The build runs it into the staged pack.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FileHelpers.h"
#include "sound/OggVorbisWriter.h"

namespace {

// Synthesises each sound from formulas and fixed-seed noise, encodes it as Ogg Vorbis and writes
// it into one folder. The effects and most ambiences are built as doubles and passed to Encode,
// which levels them by their peak; the click, the wind and the music convert through ToSample
// directly. The ambiences hide their seam by a cross-fade, while RenderLoop wraps ringing notes
// round to the start. Scene songs are rows of kSongs that MakeSong expands into notes for
// RenderLoop. Each generator has its own Noise, so changing one sound leaves the samples of the
// others alone.
constexpr double kPi = 3.14159265358979323846;

// A xorshift generator: the state must never be set to 0, because it would then stay 0. The order
// of the calls decides which value goes where, so adding or moving a call changes the sound that
// follows.
struct Noise {
    uint32_t state = 0x2545F491u;
    double Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 2^32 - 1, so the result stays strictly between -1 and 1.
        return double(state) / 2147483648.0 - 1.0;
    }
};

// Clamps before scaling, since an out-of-range value would not fit the 16-bit type. Both ends are
// symmetric: -1.0 gives -32767.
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
    // The 60 ms make 2646 samples. The noise is nearly gone after 10 ms, while the tone decays
    // more slowly and carries the rest.
    const int rate = 44100;
    const int frames = rate * 60 / 1000;
    std::vector<int16_t> pcm(frames);
    Noise noise;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double tone = std::sin(2 * kPi * 2200 * t) * std::exp(-t * 90);
        double burst = noise.Next() * std::exp(-t * 400);
        // The two weights add up to 0.9, so the mix cannot clip and needs no levelling by peak.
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
    // Renders half a second more than the loop lasts; the extra tail is what the start is blended
    // with.
    std::vector<double> wind(frames + fade);
    Noise noise;
    double low = 0, lower = 0;
    for (size_t i = 0; i < wind.size(); ++i) {
        double t = double(i) / rate;
        // This modulation makes three whole turns in the 8 seconds and the swell below makes two,
        // so both are back in phase where the loop restarts. The cutoff moves between 0.005 and
        // 0.035 and so never turns negative.
        double cutoff = 0.02 + 0.015 * std::sin(2 * kPi * t / 8.0 * 3);
        low += cutoff * (noise.Next() - low);
        lower += 0.5 * cutoff * (low - lower);
        double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / 8.0 * 2 + 1.0);
        wind[i] = lower * 6.0 * swell;
    }
    std::vector<int16_t> pcm(frames);
    for (int i = 0; i < frames; ++i) {
        double v = wind[i];
        // At i = 0 the output is purely wind[frames], the sample that follows the loop's last one,
        // so the jump back is continuous. By the end of the fade it is purely wind[i].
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
    // 64 beats of 0.375 s make 24 s, and the extra second lets the last notes fade out.
    const int frames = static_cast<int>(beats * beat * rate) + rate;
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    // A minor, F, C, G; four beats each, arpeggiated up and down.
    const int chords[4][4] = {{57, 60, 64, 69}, {53, 57, 60, 65}, {48, 55, 60, 64}, {55, 59, 62, 67}};
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    Noise noise;
    auto pluck = [&](double start, int note, double gain, double pan) {
        double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        // The delay length sets the pitch: 440 Hz gives 44100 / 440 = 100.2, cut to 100 samples,
        // so the string sounds very slightly sharp.
        int period = static_cast<int>(rate / freq);
        std::vector<double> ring(period);
        // All plucks draw from one generator, so each string starts from a different burst.
        for (double& r : ring) r = noise.Next();
        int begin = static_cast<int>(start * rate);
        int length = rate * 2;
        for (int i = 0; i < length && begin + i < frames; ++i) {
            int k = i % period;
            double v = ring[k];
            // Averaging neighbours dulls the high overtones first, as a real string does. The
            // factor is just under a half, so even the lowest partials lose about 0.4 percent per
            // pass.
            ring[k] = 0.498 * (ring[k] + ring[(k + 1) % period]);
            left[begin + i] += v * gain * (1 - pan);
            right[begin + i] += v * gain * pan;
        }
    };
    for (int b = 0; b < beats; ++b) {
        // A chord holds for 8 beats, so the four chords pass twice in the 64 beats.
        const int* chord = chords[(b / 8) % 4];
        for (int half = 0; half < 2; ++half) {
            // Counts the half beats 0 to 7 within four beats. Odd steps sit at pan 0.65 and even
            // ones at 0.35, so the arpeggio sways between the sides.
            int step = (b % 4) * 2 + half;
            double t = (b + half * 0.5) * beat;
            pluck(t, chord[pattern[step]] + 12, 0.18, 0.35 + 0.3 * (step % 2));
        }
        if (b % 4 == 0) {
            pluck(b * beat, chord[0] - 12, 0.35, 0.5);
            pluck(b * beat + 2 * beat, chord[0] - 12, 0.25, 0.5);
        }
    }
    // The tiny start value keeps the division below defined even for silence. One gain for both
    // channels preserves the stereo balance.
    double peak = 1e-9;
    for (int i = 0; i < frames; ++i) peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    const double gain = 0.7 / peak;
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Falls in a straight line over the last second, which makes this piece end and not loop.
        double fadeOut = i > frames - rate ? double(frames - i) / rate : 1.0;
        pcm[2 * i] = ToSample(left[i] * gain * fadeOut);
        pcm[2 * i + 1] = ToSample(right[i] * gain * fadeOut);
    }
    return kw::sound::EncodeOggVorbis(pcm.data(), frames, 2, rate, 0.0f, 13);
}


// ---- effects -------------------------------------------------------------

std::vector<uint8_t> Encode(const std::vector<double>& mono, int rate, int serial) {
    // Scales the loudest sample to 0.8, so the gains inside each generator matter only relative to
    // one another. With a peak of 1.6, a sample of 1.6 becomes 0.8 and is stored as 26214.
    double peak = 1e-9;
    for (double v : mono) peak = std::fmax(peak, std::fabs(v));
    std::vector<int16_t> pcm(mono.size());
    for (size_t i = 0; i < mono.size(); ++i) pcm[i] = ToSample(mono[i] * 0.8 / peak);
    return kw::sound::EncodeOggVorbis(pcm.data(), pcm.size(), 1, rate, 0.3f, serial);
}

// Equal temperament with note 69 at 440 Hz; 12 more notes double the frequency, so 81 gives 880.
double Freq(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A struck bell: inharmonic partials decaying at their own rates.
void AddBell(std::vector<double>& out, int rate, double start, double note, double gain, double decay) {
    static const double partials[4][2] = {{1.0, 1.0}, {2.76, 0.45}, {5.4, 0.25}, {8.9, 0.1}};
    double f = Freq(note);
    int begin = int(start * rate);
    for (int i = 0; begin + i < int(out.size()); ++i) {
        double t = double(i) / rate;
        // The attack rises over 2.5 ms to avoid a click at the start.
        double env = std::exp(-t * decay) * std::fmin(1.0, t * 400);
        // The envelope is also near zero at the very first samples, so the early stop is allowed
        // only after 10 ms.
        if (t > 0.01 && env < 1e-4) break;
        double v = 0;
        // Higher partials die sooner, on top of the common envelope: with decay 9 the lowest falls
        // at 13.5 per second and the highest at about 49.
        for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * f * p[0] * t) * std::exp(-t * decay * p[0] * 0.5);
        // Adds to what is there, so bells may overlap.
        out[begin + i] += gain * env * v;
    }
}

// "ispy": a rising sparkle of three bells.
std::vector<uint8_t> MakeFind() {
    const int rate = 44100;
    // 0.7 seconds in integer arithmetic; multiplying before dividing keeps the exact sample count.
    std::vector<double> out(rate * 7 / 10, 0.0);
    AddBell(out, rate, 0.00, 84, 0.6, 9);
    AddBell(out, rate, 0.07, 88, 0.5, 9);
    AddBell(out, rate, 0.14, 91, 0.5, 7);
    return Encode(out, rate, 21);
}

// "win": the last find, a full arpeggio held longer.
std::vector<uint8_t> MakeWin() {
    const int rate = 44100;
    std::vector<double> out(rate * 2, 0.0);
    // C major spread upwards, one note every 0.09 s, with the topmost C added once the run is
    // over.
    const int notes[6] = {72, 76, 79, 84, 88, 91};
    for (int k = 0; k < 6; ++k) AddBell(out, rate, k * 0.09, notes[k], 0.45, 3.5);
    AddBell(out, rate, 0.6, 96, 0.3, 2.5);
    return Encode(out, rate, 22);
}

// "ispy_wrong": a dull wooden knock falling in pitch.
std::vector<uint8_t> MakeMiss() {
    const int rate = 22050;
    std::vector<double> out(rate * 3 / 10, 0.0);
    Noise noise;
    double phase = 0, low = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        // The phase is summed sample by sample because the pitch moves, from 220 Hz down to 142 Hz
        // at 0.3 s. It must not be wrapped at a full turn, or the 1.5-fold overtone below would
        // jump.
        phase += 2 * kPi * (220 - 260 * t) / rate;
        low += 0.15 * (noise.Next() - low);
        out[i] = (0.7 * std::sin(phase) + 0.25 * std::sin(phase * 1.5)) * std::exp(-t * 14) + 0.5 * low * std::exp(-t * 60);
    }
    return Encode(out, rate, 23);
}

// "ispy_crash": a noisy shatter over a falling tone (five quick misses).
std::vector<uint8_t> MakeCrash() {
    const int rate = 22050;
    std::vector<double> out(rate, 0.0);
    Noise noise;
    double phase = 0, high = 0, prev = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        double n = noise.Next();
        // A high-pass filter: a steady input cancels through n - prev, and only the quick changes
        // of the noise remain, which gives the glassy edge.
        high = 0.7 * (high + n - prev);
        prev = n;
        // The tone sinks from 400 Hz to about 20 Hz within the second.
        phase += 2 * kPi * (400 * std::exp(-t * 3)) / rate;
        out[i] = 0.8 * high * std::exp(-t * 6) + 0.5 * std::sin(phase) * std::exp(-t * 3);
    }
    return Encode(out, rate, 24);
}

// "door": a creaking hinge (a buzz gliding up and down) and the thump of the leaf.
std::vector<uint8_t> MakeDoor() {
    const int rate = 22050;
    std::vector<double> out(rate * 13 / 10, 0.0);
    Noise noise;
    double phase = 0, low = 0, lower = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        // The glide goes from 180 Hz up to 320 Hz at 0.45 s and back by 0.9 s, with a 7 Hz wobble
        // of 20 Hz on top.
        double f = 180 + 140 * std::sin(kPi * std::fmin(t / 0.9, 1.0)) + 20 * std::sin(2 * kPi * 7 * t);
        phase += 2 * kPi * f / rate;
        // The eighth power turns the sine into narrow pulses, which sound like a scraping buzz.
        // The 3 Hz tremolo is down to about a tenth when the creak is cut at 0.95 s, so the cut is
        // hardly heard.
        double creak = t < 0.95 ? std::pow(std::fabs(std::sin(phase)), 8) * (0.5 + 0.5 * std::sin(2 * kPi * 3 * t)) * std::fmin(1.0, t * 10) : 0.0;
        // The filters run from the first sample, so they are already settled when the thump needs
        // them at 0.95 s.
        low += 0.08 * (noise.Next() - low);
        lower += 0.2 * (low - lower);
        double thumpT = t - 0.95;
        double thump = thumpT > 0 ? (lower * 6 + std::sin(2 * kPi * 70 * thumpT)) * std::exp(-thumpT * 18) : 0.0;
        out[i] = 0.35 * creak + 0.8 * thump;
    }
    return Encode(out, rate, 25);
}

// "take": a soft swoosh with a short rising pluck.
std::vector<uint8_t> MakeTake() {
    const int rate = 22050;
    std::vector<double> out(rate * 4 / 10, 0.0);
    Noise noise;
    double band = 0, low = 0, phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        double cutoff = 0.05 + 0.3 * t;
        low += cutoff * (noise.Next() - low);
        band += cutoff * (low - band);
        phase += 2 * kPi * (600 + 900 * t) / rate;
        // The difference of the two filters keeps a middle band, whose cutoff rises with time. The
        // half sine starts and ends the swoosh at zero over the 0.4 s.
        out[i] = (low - band) * 3 * std::sin(kPi * std::fmin(t / 0.4, 1.0)) + 0.4 * std::sin(phase) * std::exp(-t * 12) * std::fmin(1.0, t * 300);
    }
    return Encode(out, rate, 26);
}

// "steps": two footfalls on wooden boards.
std::vector<uint8_t> MakeSteps() {
    const int rate = 22050;
    std::vector<double> out(rate * 7 / 10, 0.0);
    Noise noise;
    for (double start : {0.0, 0.34}) {
        // The filters start afresh for each footfall but the noise runs on, so the two steps are
        // alike without being identical.
        double low = 0, lower = 0;
        int begin = int(start * rate);
        for (int i = 0; begin + i < int(out.size()); ++i) {
            double t = double(i) / rate;
            low += 0.12 * (noise.Next() - low);
            lower += 0.3 * (low - lower);
            out[begin + i] += (lower * 4 + 0.4 * std::sin(2 * kPi * 110 * t)) * std::exp(-t * 30) * std::fmin(1.0, t * 800);
        }
    }
    return Encode(out, rate, 27);
}

// ---- ambience --------------------------------------------------------------

// A seamless loop: the tail past the end is cross-faded into the start.
std::vector<double> Loop(const std::vector<double>& sound, int frames, int fade) {
    // sound must hold at least frames + fade samples and fade must not exceed frames; the callers
    // size their buffers that way. The first output sample is sound[frames], the direct successor
    // of the last one.
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i) {
        double v = sound[i];
        if (i < fade) {
            double k = double(i) / fade;
            v = sound[i] * k + sound[frames + i] * (1 - k);
        }
        out[i] = v;
    }
    return out;
}

// Fire: a low roar with crackles at random moments.
std::vector<uint8_t> MakeFire() {
    const int rate = 22050, frames = rate * 8, fade = rate / 2;
    std::vector<double> sound(frames + fade, 0.0);
    Noise noise;
    double low = 0, lower = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        low += 0.03 * (noise.Next() - low);
        lower += 0.05 * (low - lower);
        sound[i] = lower * 4;
    }
    Noise pops;
    // A seed of its own keeps the crackles unrelated to the roar.
    pops.state = 0x9E3779B9u;
    for (int k = 0; k < 70; ++k) {
        // The random value is mapped to 0..1, and the 2000 samples held back leave room for the
        // 600 that each crackle writes.
        int at = int((pops.Next() * 0.5 + 0.5) * (sound.size() - 2000));
        double gain = 0.15 + 0.25 * (pops.Next() * 0.5 + 0.5);
        for (int i = 0; i < 600; ++i) sound[at + i] += gain * pops.Next() * std::exp(-i / 60.0);
    }
    return Encode(Loop(sound, frames, fade), rate, 31);
}

// A quiet room: a slow clock and a faint draught.
std::vector<uint8_t> MakeClockRoom() {
    const int rate = 22050, frames = rate * 8, fade = rate / 4;
    std::vector<double> sound(frames + fade, 0.0);
    Noise noise;
    double low = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        low += 0.01 * (noise.Next() - low);
        sound[i] = low * 3;
    }
    // The ninth tick falls exactly on the loop's end and has the same pitch as the first, so the
    // cross-fade blends two equal ticks. An odd number of seconds would break the alternation at
    // the seam.
    for (int tick = 0; tick * rate < int(sound.size()); ++tick) {
        int at = tick * rate;
        double f = tick % 2 ? 1900 : 1500;
        for (int i = 0; i < 900 && at + i < int(sound.size()); ++i) {
            double t = double(i) / rate;
            sound[at + i] += 0.25 * std::sin(2 * kPi * f * t) * std::exp(-t * 250);
        }
    }
    return Encode(Loop(sound, frames, fade), rate, 32);
}

// A large hall: a soft airy hum with a slow swell.
std::vector<uint8_t> MakeHall() {
    const int rate = 22050, frames = rate * 8, fade = rate / 2;
    std::vector<double> sound(frames + fade, 0.0);
    Noise noise;
    double low = 0, lower = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
        double t = double(i) / rate;
        low += 0.05 * (noise.Next() - low);
        lower += 0.05 * (low - lower);
        // 55 Hz and 82.5 Hz make 440 and 660 whole cycles in 8 s, so the hum meets itself in phase
        // and does not dip in the cross-fade. Other frequencies should keep that property.
        double hum = 0.05 * std::sin(2 * kPi * 55 * t) + 0.03 * std::sin(2 * kPi * 82.5 * t);
        sound[i] = (low - lower) * 1.5 * (0.7 + 0.3 * std::sin(2 * kPi * t / 8.0)) + hum;
    }
    return Encode(Loop(sound, frames, fade), rate, 33);
}

// ---- music loops -------------------------------------------------------------

enum class Voice { Pluck, Bell, Pad };

struct Note {
    double beat;    // start
    double note;    // MIDI number
    double length;  // beats (pads)
    Voice voice;
    // A pan of 0 is fully left, 1 fully right and 0.5 gives half the gain to each side.
    double gain, pan;
};

// Renders the notes into a stereo loop of exactly `beats` beats: what rings
// past the end wraps round to the start, so the loop has no seam.
std::vector<uint8_t> RenderLoop(const std::vector<Note>& notes, double beat, int beats, int serial) {
    const int rate = 32000;
    // The length comes from the beats alone, so a note's ringing never lengthens the loop.
    const int frames = int(beats * beat * rate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    Noise noise;
    for (const Note& n : notes) {
        double f = Freq(n.note);
        int begin = int(n.beat * beat * rate);
        // Plucks and bells ring for a fixed 2 seconds, and only pads use the note's own length.
        int length = n.voice == Voice::Pad ? int(n.length * beat * rate) : rate * 2;
        std::vector<double> ring;
        if (n.voice == Voice::Pluck) {
            // At least two samples, so that each one has a neighbour to be averaged with.
            ring.resize(size_t(std::fmax(2.0, rate / f)));
            for (double& r : ring) r = noise.Next();
        }
        for (int i = 0; i < length; ++i) {
            double t = double(i) / rate, v = 0;
            if (n.voice == Voice::Pluck) {
                size_t k = size_t(i) % ring.size();
                v = ring[k];
                ring[k] = 0.497 * (ring[k] + ring[(k + 1) % ring.size()]);
            } else if (n.voice == Voice::Bell) {
                v = (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * f * 3.01 * t) * std::exp(-t * 6)) * std::exp(-t * 2.5) *
                    std::fmin(1.0, t * 300);
            } else {
                double span = length / double(rate);
                // Fades in and out over 0.6 s each, so a pad shorter than 1.2 s never reaches full
                // level.
                double env = std::fmin(1.0, std::fmin(t / 0.6, (span - t) / 0.6));
                // The partials lie slightly off whole multiples and beat slowly against each
                // other, which keeps the pad from sounding static.
                v = env * (std::sin(2 * kPi * f * t) + 0.4 * std::sin(2 * kPi * f * 2.003 * t) + 0.2 * std::sin(2 * kPi * f * 0.998 * t));
            }
            // A loop of 32 beats at 0.5 s has 512000 frames. A pluck at beat 31.5 begins at
            // 504000, writes 8000 samples to the end and its other 56000 from the start.
            int at = (begin + i) % frames;
            left[at] += v * n.gain * (1 - n.pan);
            right[at] += v * n.gain * n.pan;
        }
    }
    double peak = 1e-9;
    for (int i = 0; i < frames; ++i) peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    std::vector<int16_t> pcm(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = ToSample(left[i] * 0.7 / peak);
        pcm[2 * i + 1] = ToSample(right[i] * 0.7 / peak);
    }
    return kw::sound::EncodeOggVorbis(pcm.data(), frames, 2, rate, 0.0f, serial);
}

// A song from chords: each chord lasts `per` beats; the arpeggio walks its
// notes by `pattern`, one note every `step` beats, over a pad or a bass.
struct Song {
    const char* file;
    double beat;
    int per;
    double step;
    std::vector<std::vector<int>> chords;
    // A negative entry is a rest, and one past the chord's last note climbs into the next octave.
    // Neither the pattern nor a chord may be empty, since both sizes are used as divisors.
    std::vector<int> pattern;
    Voice lead;
    bool pad;
    int serial;
};

std::vector<uint8_t> MakeSong(const Song& song) {
    std::vector<Note> notes;
    int beats = int(song.chords.size()) * song.per;
    int index = 0;
    for (size_t c = 0; c < song.chords.size(); ++c) {
        const std::vector<int>& chord = song.chords[c];
        double start = double(c * song.per);
        // The small margin keeps rounding in the repeated steps from adding a note at the chord's
        // end. index is not reset between chords, so a pattern can run on across them, and a rest
        // still uses up its step.
        for (double b = 0; b < song.per - 1e-9; b += song.step, ++index) {
            int which = song.pattern[size_t(index) % song.pattern.size()];
            if (which < 0) continue;  // a rest
            // For the chord {50, 52, 57, 58}, which = 4 wraps to 50 plus one octave, 62; the line
            // below then lifts the lead by another octave to 74.
            int note = chord[size_t(which) % chord.size()] + 12 * (which / int(chord.size()));
            // The pan cycles through 0.3, 0.5 and 0.7 with the step count.
            notes.push_back({start + b, double(note + 12), 0, song.lead, 0.22, 0.3 + 0.4 * ((index % 3) / 2.0)});
        }
        if (song.pad)
            for (int k = 0; k < 3 && k < int(chord.size()); ++k)
                notes.push_back({start, double(chord[k]), double(song.per), Voice::Pad, 0.05, 0.5});
        // The chord's first note an octave down marks its start and, more softly, its middle. The
        // length of 0 is not used for plucks.
        notes.push_back({start, double(chord[0] - 12), 0, Voice::Pluck, 0.3, 0.5});
        notes.push_back({start + song.per / 2.0, double(chord[0] - 12), 0, Voice::Pluck, 0.2, 0.5});
    }
    return RenderLoop(notes, song.beat, beats, song.serial);
}

// main writes every row, so a new song needs only an entry here. The present rows each have their
// own serial and a pattern that fits the chord's steps exactly, such as 8 / 0.5 = 16, so it starts
// anew with every chord.
const Song kSongs[] = {
    // the house: a dreamy waltz in D minor on a music-box bell
    {"music_corvia_dream.ogg", 0.42, 6, 1.0, {{50, 53, 57, 62}, {46, 50, 53, 58}, {43, 46, 50, 55}, {45, 49, 52, 57}},
     {0, 2, 3, 4, 3, 2}, Voice::Bell, true, 41},
    // the garden: a pentatonic koto line
    {"music_japan.ogg", 0.5, 8, 0.5, {{50, 52, 57, 58}, {55, 57, 62, 63}, {50, 52, 57, 58}, {45, 50, 52, 57}},
     {0, 2, 1, 3, -1, 2, 4, 3, 1, -1, 0, 2, 3, -1, 1, 0}, Voice::Pluck, false, 42},
    // the desert: a Phrygian oud over a drone
    {"music_desert.ogg", 0.36, 8, 0.5, {{52, 53, 56, 59}, {52, 53, 56, 59}, {53, 57, 60, 64}, {52, 56, 59, 62}},
     {0, 1, 2, 1, 0, -1, 3, 2, 1, 0, 1, 2, 4, 3, 2, 1}, Voice::Pluck, true, 43},
    // the boiler room: low bells clanking over a dark pad
    {"music_kotel.ogg", 0.6, 4, 1.0, {{36, 39, 42}, {37, 40, 43}, {36, 39, 42}, {35, 38, 41}}, {0, -1, 2, 1}, Voice::Bell, true, 44},
    // the gypsy camp: a quick minor guitar
    {"music_ciganka.ogg", 0.3, 8, 0.5, {{57, 60, 64}, {62, 65, 69}, {52, 56, 59, 62}, {57, 60, 64}},
     {0, 1, 2, 3, 2, 1, 0, 2, 3, 4, 3, 2, 1, 2, 0, -1}, Voice::Pluck, false, 45},
    // the ward: sparse cold bells over a long pad
    {"music_palata.ogg", 0.8, 4, 1.0, {{45, 48, 52}, {44, 47, 52}, {41, 45, 48}, {40, 44, 47}}, {2, -1, 1, -1}, Voice::Bell, true, 46},
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kwsound OUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = WriteFile(dir + "/click.ogg", MakeClick());
    // The write comes before "&& ok" here and below, so one failure doesn't stop the later files;
    // the message and exit code 1 follow at the end.
    ok = WriteFile(dir + "/ambience_wind.ogg", MakeAmbience()) && ok;
    ok = WriteFile(dir + "/music_menu.ogg", MakeMusic()) && ok;
    ok = WriteFile(dir + "/ispy.ogg", MakeFind()) && ok;
    ok = WriteFile(dir + "/win.ogg", MakeWin()) && ok;
    ok = WriteFile(dir + "/ispy_wrong.ogg", MakeMiss()) && ok;
    ok = WriteFile(dir + "/ispy_crash.ogg", MakeCrash()) && ok;
    ok = WriteFile(dir + "/door.ogg", MakeDoor()) && ok;
    ok = WriteFile(dir + "/take.ogg", MakeTake()) && ok;
    ok = WriteFile(dir + "/steps.ogg", MakeSteps()) && ok;
    ok = WriteFile(dir + "/ambience_fire.ogg", MakeFire()) && ok;
    ok = WriteFile(dir + "/ambience_clock.ogg", MakeClockRoom()) && ok;
    ok = WriteFile(dir + "/ambience_hall.ogg", MakeHall()) && ok;
    for (const Song& song : kSongs) ok = WriteFile(dir + "/" + song.file, MakeSong(song)) && ok;
    if (!ok) std::fprintf(stderr, "kwsound: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
