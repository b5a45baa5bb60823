// PVR header and ".pvrlzo" decompression on arbitrary bytes.
#include "graphics/PvrImageContainer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pvr = kw::graphics::pvrimagecontainer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t w = 0, h = 0;
    uint8_t format = 0;
    pvr::ParseHeader(data, size, &w, &h, &format);
    size_t n = size;
    uint8_t* buffer = nullptr;
    bool owned = false;
    if (pvr::DecompressLzo(data, n, buffer, owned)) {
        pvr::ParseHeader(buffer, n, &w, &h, &format);
        if (owned) std::free(buffer);
    }
    return 0;
}
