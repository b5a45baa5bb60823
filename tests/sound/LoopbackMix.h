#pragma once
// The loopback device of the tests: the audio starts on it with the
// streaming refill pumped by the test, which mixes by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/AudioDevice.h"
#include "sound/OpenALPool.h"

namespace kw::sound::test {

inline bool StartLoopbackAudio() {
    platform::SelectAudioDevice(platform::AudioDeviceKind::Loopback);
    SetStreamingMode(StreamingMode::Pumped);
    return OpenALStart(true);
}

// Mixes frames in slices of 1024, refilling the voices after each slice as
// the streaming thread would. Interleaved stereo floats.
inline std::vector<float> Mix(size_t frames) {
    std::vector<float> out(frames * 2);
    size_t done = 0;
    while (done < frames) {
        size_t n = frames - done < 1024 ? frames - done : 1024;
        EXPECT_TRUE(platform::RenderAudioLoopback(out.data() + done * 2, static_cast<int>(n)));
        done += n;
        if (COpenALPool* pool = COpenALPool::Instance()) pool->RefillAll();
    }
    return out;
}

inline double MixRms(const std::vector<float>& mix, int channel, size_t from, size_t to) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i * 2 + channel < mix.size(); ++i, ++n) sum += double(mix[i * 2 + channel]) * mix[i * 2 + channel];
    return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace kw::sound::test
