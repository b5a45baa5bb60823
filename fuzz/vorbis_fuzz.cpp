// The Ogg Vorbis memory decoder on arbitrary bytes (served as a sound file):
// an accepted stream is measured, decoded to the end, rewound and sought.
#include "core/Log.h"
#include "sound/OggVorbisMemoryDecoder.h"
#include "sound/SoundFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
kw::sound::CMemorySoundFiles g_Files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    kw::sound::SetSoundFileSource(&g_Files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    g_Files.Add("sounds/fuzz.ogg", std::vector<uint8_t>(data, data + size));
    {
        // A small chunk makes the page reader resume often.
        kw::sound::OggVorbisMemoryDecoder decoder(size % 2 ? 8192 : 61);
        if (decoder.Open("sounds/fuzz.ogg")) {
            decoder.GetDuration();
            std::vector<uint8_t> pcm(4096);
            // At most about 10 s of stereo 48 kHz per run.
            for (int i = 0; i < 500 && !decoder.IsAtEnd(); ++i)
                if (decoder.Read(pcm.data(), uint32_t(pcm.size()) - 2 * (i % 3)) == 0) break;
            decoder.Rewind();
            decoder.Read(nullptr, 1000);
            decoder.Seek(0.5);
            decoder.Read(pcm.data(), 1000);
            decoder.Seek(1e9);
            decoder.Close();
        }
    }
    g_Files.Remove("sounds/fuzz.ogg");
    return 0;
}
