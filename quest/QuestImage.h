#pragma once
// A place in the read-only quest data image, and field reads at offsets
// from it through the core's bounds-checked reader. The image was checked
// once when it was loaded; a read that still falls outside yields zero.

#include "core/ByteReader.h"
#include "core/FixedString.h"
#include "core/Geometry.h"
#include "quest/Guid.h"
#include "quest/SaveStream.h"

#include <cstdint>

namespace qe {

using kw::core::CColor;
using kw::core::CVector2;

struct CRecordRef {
    const uint8_t* image = nullptr;
    uint32_t size = 0;
    uint32_t offset = 0;

    explicit operator bool() const { return image != nullptr; }
    CRecordRef At(uint32_t delta) const { return {image, size, offset + delta}; }

    kw::core::CByteReader Reader(uint32_t field, uint32_t count) const {
        kw::core::CByteReader whole(image, size);
        return whole.Sub(uint64_t(offset) + field, count);
    }
    uint8_t U8(uint32_t field) const { return Reader(field, 1).ReadU8(); }
    uint16_t U16(uint32_t field) const { return Reader(field, 2).ReadU16(); }
    int32_t I32(uint32_t field) const { return Reader(field, 4).ReadI32(); }
    uint64_t U64(uint32_t field) const { return Reader(field, 8).ReadU64(); }
    float F32(uint32_t field) const { return Reader(field, 4).ReadF32(); }
    CVector2 Vec(uint32_t field) const {
        auto r = Reader(field, 8);
        float x = r.ReadF32();
        return {x, r.ReadF32()};
    }
    CColor Color(uint32_t field) const {
        auto r = Reader(field, 8);
        CColor c;
        c.R = r.ReadI16();
        c.G = r.ReadI16();
        c.B = r.ReadI16();
        c.A = r.ReadI16();
        return c;
    }
    // A copy of the name record at the field (empty when malformed).
    CFixedString Name(uint32_t field) const {
        auto r = Reader(field, 96);
        CFixedString out;
        ReadNameRecord(r, out);
        return out;
    }
    // n bytes in place, or null.
    const uint8_t* Bytes(uint32_t field, uint32_t n) const {
        auto r = Reader(field, n);
        return r.Take(n);
    }
};

}  // namespace qe
