#pragma once
// Ogg Vorbis encoding of 16-bit PCM with libvorbisenc: the writer beside the
// memory decoder, for the sound generator tool, the tests and benchmarks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw::sound {

// pcm: frames x channels interleaved samples. quality -0.1..1. Returns the
// whole file; empty when the encoder refuses the format.
std::vector<uint8_t> EncodeOggVorbis(const int16_t* pcm, size_t frames, int channels, int rate,
                                     float quality = 0.4f, int serial = 1);

}  // namespace kw::sound
