// The saved-state stream reader on arbitrary bytes: values and name
// records are read until the stream fails (never outside it).
#include "quest/SaveStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qe::CSaveReader reader(data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
    qe::CFixedString name;
    while (reader.Ok()) {
        reader.ReadName(name);
        reader.ReadInt64();
        reader.ReadFloat();
        reader.ReadByte();
    }
    return 0;
}
