// The alpha mask reader on arbitrary bytes; accepted masks are queried.
#include "graphics/TexturesAlpha.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::graphics::CTexturesAlpha alpha;
    if (!alpha.LoadFromMemory(data, size)) return 0;
    for (const char* name : {"a", "obj_coin", "zzz"})
        for (int p : {-1, 0, 3, 1000}) alpha.IsOpaqueByName(name, p, p + 1);
    return 0;
}
