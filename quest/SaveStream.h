#pragma once
// The saved-state byte stream: fixed-width little-endian values with no
// tags or lengths. The writer's block is sized by its owner before writing;
// a write that does not fit is refused and marks the writer failed. The
// reader goes through the core's bounds-checked reader: a read past the end
// fails the reader (and yields zero), which the owner's load reports.

#include "core/ByteReader.h"
#include "core/FixedString.h"

#include <cstdint>
#include <memory>

namespace qe {

using kw::core::CFixedString;

// An owned byte block.
class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // Replaces the block by a new one of n zero bytes (none for n <= 0).
    void Resize(int32_t n);
    int32_t GetSize() const { return m_Size; }
    uint8_t* GetData() { return m_Data.get(); }
    const uint8_t* GetData() const { return m_Data.get(); }

private:
    std::unique_ptr<uint8_t[]> m_Data;
    int32_t m_Size = 0;
};

class CSaveWriter {
public:
    CByteBuffer& GetBlock() { return m_Block; }
    const uint8_t* GetBuffer() const { return m_Block.GetData(); }
    int32_t GetLength() const { return m_Length; }
    // False once a write did not fit the block.
    bool Ok() const { return m_Ok; }

    void WriteInt(int32_t v);
    void WriteBool(bool v) { WriteInt(v ? 1 : 0); }
    void WriteInt64(int64_t v);
    void WriteByte(uint8_t v);
    // Floats travel as their bit pattern through the int32 operation.
    void WriteFloatBits(float f);
    // The 96-byte name record: length, capacity 88, computed hash, zero,
    // then the characters with every cell after the terminator zero.
    void WriteName(const CFixedString& name);
    // Length back to 0; the block and its bytes stay.
    void Clear() {
        m_Length = 0;
        m_Ok = true;
    }

private:
    uint8_t* Reserve(int32_t n);

    CByteBuffer m_Block;
    int32_t m_Length = 0;
    bool m_Ok = true;
};

class CSaveReader {
public:
    CSaveReader(const void* data, int32_t size) : m_Reader(data, size > 0 ? size_t(size) : 0) {}

    int32_t ReadInt() { return m_Reader.ReadI32(); }
    bool ReadBool() { return m_Reader.ReadU32() != 0; }
    int64_t ReadInt64() { return m_Reader.ReadI64(); }
    float ReadFloat() { return m_Reader.ReadF32(); }
    uint8_t ReadByte() { return m_Reader.ReadU8(); }
    // A name record into out; false (and the reader failed) past the end, or
    // for a length over 87, a capacity other than 88 or no terminator.
    bool ReadName(CFixedString& out);

    bool Ok() const { return m_Reader.Ok(); }
    int32_t GetPosition() const { return int32_t(m_Reader.Position()); }
    int32_t GetSize() const { return int32_t(m_Reader.Size()); }

private:
    kw::core::CByteReader m_Reader;
};

// Checks and copies one 96-byte name record (the layout shared by the data
// images and the stream); false for a bad length, capacity or terminator.
bool ReadNameRecord(kw::core::CByteReader& reader, CFixedString& out);

}  // namespace qe
