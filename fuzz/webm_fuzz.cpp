// WebM track reader on arbitrary bytes: index, open, decode, look-ahead and
// seeks, with every picture converted.
#include "anim/video/Video.h"
#include "anim/video/WebmTrackReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::graphics::WebMTrackReader reader;
    if (!reader.OpenMemory(data, int64_t(size))) return 0;
    // Four bytes per pixel, so 320 by 240 takes 307200 bytes. Every conversion below reuses this
    // buffer, so pictures must keep the track's size.
    std::vector<uint8_t> frame(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * 4);
    const int64_t duration = reader.GetDuration();
    for (int i = 0; i < 8; ++i) {
        reader.DecodeNext();
        kw::graphics::ConvertVpxImage(frame.data(), reader.GetFrame());
    }
    int64_t t = 0, d = 0;
    reader.PeekNextNonZero(t, d);
    reader.SkipBlocks(reader.DecodeAhead());
    reader.GetCurrentTimes(t, d);
    // Jumps forward and back: a duration of 1000 gives 500, 999, 0, 1000 and 333. A duration of 0
    // makes the second target -1.
    const int64_t targets[] = {duration / 2, duration - 1, 0, duration, duration / 3};
    for (int64_t target : targets) {
        reader.SeekTo(target);
        // The same picture serves as colour and alpha.
        kw::graphics::ConvertVpxImageWithAlpha(frame.data(), reader.GetFrame(), reader.GetFrame());
    }
    return 0;
}
