// PNG decoder on arbitrary bytes: size query and full decode.
#include "graphics/ImageDecoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    kw::misc::imagelib::CPNGDecoder().ReadInfoFromMemory(data, size, &w, &h);
    kw::misc::imagelib::DecodedImage image;
    if (kw::misc::imagelib::CPNGDecoder().DecodeFromMemory(data, size, &image) && image.width > 0)
        (void)image.pixels[size_t(image.width) * size_t(image.height) - 1];
    return 0;
}
