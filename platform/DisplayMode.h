#pragma once
// A display mode as the system reports it.

namespace kw::platform {

struct SDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int refreshRate = 0;
};

}  // namespace kw::platform
