// Theora reader on arbitrary bytes: headers, duration, packets and pictures,
// before the first packet, while decoding and after a rewind.
#include "anim/video/TheoraStream.h"
#include "anim/video/TheoraVideo.h"
#include "anim/video/Video.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Converts the stream's picture when it gives one (only after a data packet
// went into its current decoder).
void Convert(kw::graphics::TheoraStream& stream, std::vector<uint8_t>& frame) {
    if (!stream.TakePicture()) return;
    const yuv_buffer& p = stream.picture;
    frame.resize(size_t(p.y_width) * size_t(p.y_height) * 4);
    kw::graphics::ConvertTheoraBuffer(frame.data(), &p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // The state keeps pointers into itself after the decoder starts.
    auto stream = std::make_unique<kw::graphics::TheoraStream>();
    if (stream->OpenMemory(data, uint32_t(size)) && stream->InitDecoder()) {
        std::vector<uint8_t> frame;
        Convert(*stream, frame);
        stream->ComputeDuration();
        Convert(*stream, frame);
        for (int i = 0; i < 64 && !stream->endOfData; ++i) {
            stream->DecodeNextPacket();
            Convert(*stream, frame);
        }
        stream->Rewind();
        Convert(*stream, frame);
        stream->DecodeUntil(1000);
        Convert(*stream, frame);
    }
    stream->Release();
    return 0;
}
