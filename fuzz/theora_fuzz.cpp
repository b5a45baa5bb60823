// Theora reader on arbitrary bytes: headers, duration, packets and pictures.
#include "anim/video/TheoraStream.h"
#include "anim/video/TheoraVideo.h"
#include "anim/video/Video.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // The state keeps pointers into itself after the decoder starts.
    auto stream = std::make_unique<kw::graphics::TheoraStream>();
    if (stream->OpenMemory(data, uint32_t(size)) && stream->InitDecoder()) {
        stream->ComputeDuration();
        std::vector<uint8_t> frame;
        for (int i = 0; i < 64 && !stream->endOfData; ++i) {
            stream->DecodeNextPacket();
            if (!stream->TakePicture()) continue;
            const yuv_buffer& p = stream->picture;
            frame.resize(size_t(p.y_width) * size_t(p.y_height) * 4);
            kw::graphics::ConvertTheoraBuffer(frame.data(), &p);
        }
        stream->Rewind();
        stream->DecodeUntil(1000);
    }
    stream->Release();
    return 0;
}
