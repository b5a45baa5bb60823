// The string-table blob reader on arbitrary bytes, under the magic the blob
// claims (the compiled table's when it claims another); an accepted table is
// looked up by every id it holds and expands references.
#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/StringTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

using kw::core::StringTable;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::core::CByteReader r(data, size);
    uint32_t magic = r.ReadU32();
    const uint32_t count = r.ReadU32();
    if (magic != StringTable::kMagicUtf16) magic = StringTable::kMagicBindump;
    StringTable table;
    if (!table.LoadBlob(data, size, magic)) return 0;
    std::u16string refs;
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
        kw::core::CByteReader entry = r.Sub(8 + uint64_t(i) * 8, 4);
        const int32_t id = entry.ReadI32();
        const char16_t* text = table.Get(id);
        size_t n = 0;
        while (text[n]) ++n;
        const std::string digits = std::to_string(id);
        refs += u"$" + std::u16string(digits.begin(), digits.end()) + u" ";
    }
    table.Get(-1);
    table.Expand(refs + u"$$ $99999999999 $");
    table.ExpandNarrow("$0$1$$");
    table.Free();
    return 0;
}
