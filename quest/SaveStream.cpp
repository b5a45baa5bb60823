/*
 * Encodes and decodes the saved state byte by byte, so the stream does not depend on the machine's
 * byte order. Each write claims its space through Reserve, and after one refusal later writes do
 * nothing until Clear, so an owner can check Ok() once at the end.
 */
#include "quest/SaveStream.h"

#include <cstring>

namespace qe {

void CByteBuffer::Resize(int32_t n) {
    m_Data.reset();
    m_Size = 0;
    if (n <= 0) return;
    m_Data = std::make_unique<uint8_t[]>(size_t(n));
    m_Size = n;
}

uint8_t* CSaveWriter::Reserve(int32_t n) {
    // Subtracting the used length from the size avoids an overflow of the sum. With 8 of 10 bytes
    // used, a 4-byte write is refused (4 > 2) and the length stays 8.
    if (!m_Ok || !m_Block.GetData() || n > m_Block.GetSize() - m_Length) {
        m_Ok = false;
        return nullptr;
    }
    uint8_t* p = m_Block.GetData() + m_Length;
    m_Length += n;
    return p;
}

void CSaveWriter::WriteInt(int32_t v) {
    if (uint8_t* p = Reserve(4))
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

void CSaveWriter::WriteInt64(int64_t v) {
    if (uint8_t* p = Reserve(8))
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(uint64_t(v) >> (8 * i));
}

void CSaveWriter::WriteByte(uint8_t v) {
    if (uint8_t* p = Reserve(1)) *p = v;
}

void CSaveWriter::WriteFloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    WriteInt(int32_t(bits));
}

void CSaveWriter::WriteName(const CFixedString& name) {
    uint8_t* p = Reserve(96);
    if (!p) return;
    std::memset(p, 0, 96);
    uint16_t length = name.GetLength();
    uint16_t hash = name.ComputedHash();
    p[0] = uint8_t(length);
    p[1] = uint8_t(length >> 8);
    p[2] = 88;
    p[3] = 0;
    p[4] = uint8_t(hash);
    p[5] = uint8_t(hash >> 8);
    // The terminator comes from the memset above: a name of 5 characters fills bytes 8 to 12, and
    // byte 13 is already zero.
    std::memcpy(p + 8, name.c_str(), length);
}

bool ReadNameRecord(kw::core::CByteReader& reader, CFixedString& out) {
    uint16_t length = reader.ReadU16();
    uint16_t capacity = reader.ReadU16();
    uint16_t hash = reader.ReadU16();
    uint16_t spare = reader.ReadU16();
    const uint8_t* chars = reader.Take(88);
    // The length is bounded before it serves as an index; 87 is the last cell of the 88.
    if (!chars || capacity != 88 || length > 87 || chars[length] != 0) {
        reader.Fail();
        out.Clear();
        return false;
    }
    out.SetRaw(length, hash, spare, reinterpret_cast<const char*>(chars));
    return true;
}

bool CSaveReader::ReadName(CFixedString& out) { return ReadNameRecord(m_Reader, out); }

}  // namespace qe
