#pragma once
// The one bounds-checked reader for every binary format (packs, string
// tables, compiled declarations, saved games). Little-endian, field by field:
// records in files are often misaligned and are never cast to structs.
//
// A failed read sets a sticky error and yields zero; callers test Ok() once
// after a group of reads and refuse the file with their own log line.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/FixedString.h"

namespace kw::core {

class CByteReader {
public:
    CByteReader() = default;
    CByteReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0) {}

    bool Ok() const { return m_Ok; }
    void Fail() { m_Ok = false; }
    size_t Size() const { return m_Size; }
    size_t Position() const { return m_Pos; }
    size_t Remaining() const { return m_Pos <= m_Size ? m_Size - m_Pos : 0; }
    const uint8_t* Data() const { return m_Data; }

    // True when [offset, offset + count) lies inside the buffer (no overflow).
    bool InBounds(uint64_t offset, uint64_t count) const { return offset <= m_Size && count <= m_Size - offset; }

    bool Seek(uint64_t offset) {
        if (offset > m_Size) return Fail(), false;
        m_Pos = static_cast<size_t>(offset);
        return m_Ok;
    }
    bool Skip(uint64_t count) { return Take(count) != nullptr; }

    uint8_t ReadU8() { return Read<uint8_t>(); }
    uint16_t ReadU16() { return Read<uint16_t>(); }
    uint32_t ReadU32() { return Read<uint32_t>(); }
    uint64_t ReadU64() { return Read<uint64_t>(); }
    int8_t ReadI8() { return static_cast<int8_t>(Read<uint8_t>()); }
    int16_t ReadI16() { return static_cast<int16_t>(Read<uint16_t>()); }
    int32_t ReadI32() { return static_cast<int32_t>(Read<uint32_t>()); }
    int64_t ReadI64() { return static_cast<int64_t>(Read<uint64_t>()); }
    float ReadF32() {
        uint32_t bits = Read<uint32_t>();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool ReadBool32() { return Read<uint32_t>() != 0; }

    // Copies count bytes into dst (zero-filled on failure).
    bool ReadBytes(void* dst, size_t count) {
        const uint8_t* p = Take(count);
        if (!p) {
            if (count) std::memset(dst, 0, count);
            return false;
        }
        if (count) std::memcpy(dst, p, count);
        return true;
    }
    // Pointer to count bytes in place, advancing past them; null on failure.
    const uint8_t* Take(uint64_t count) {
        if (!m_Ok || !InBounds(m_Pos, count)) return Fail(), nullptr;
        const uint8_t* p = m_Data + m_Pos;
        m_Pos += static_cast<size_t>(count);
        return p;
    }

    // A reader over [offset, offset + count) of this buffer; a failed reader
    // (and this one failed) when the range is outside.
    CByteReader Sub(uint64_t offset, uint64_t count) {
        if (!InBounds(offset, count)) {
            Fail();
            CByteReader bad;
            bad.m_Ok = false;
            return bad;
        }
        return CByteReader(m_Data + offset, static_cast<size_t>(count));
    }

    // A fixed-string record: u16 length, u16 capacity, u16 hash, u16 spare,
    // then capacity characters. Fails when the stored length does not fit
    // the record or the stored capacity differs from N.
    template <uint16_t N>
    bool ReadFixedString(CFixedStringT<N>& out) {
        uint16_t length = ReadU16();
        uint16_t capacity = ReadU16();
        uint16_t hash = ReadU16();
        uint16_t spare = ReadU16();
        const uint8_t* chars = Take(N);
        if (!chars || capacity != N || length >= N) {
            Fail();
            out.Clear();
            return false;
        }
        out.SetRaw(length, hash, spare, reinterpret_cast<const char*>(chars));
        return true;
    }

    // n UTF-16 little-endian units.
    bool ReadUtf16(std::u16string& out, size_t units) {
        const uint8_t* p = Take(uint64_t(units) * 2);
        if (!p) return out.clear(), false;
        out.resize(units);
        for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        return true;
    }

private:
    template <class T>
    T Read() {
        const uint8_t* p = Take(sizeof(T));
        if (!p) return 0;
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(T(p[i]) << (8 * i));
        return v;
    }

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
    bool m_Ok = true;
};

// Little-endian writer mirroring CByteReader, for the tools and the savers.
class CByteWriter {
public:
    std::string& Buffer() { return m_Buf; }
    const std::string& Buffer() const { return m_Buf; }
    size_t Size() const { return m_Buf.size(); }

    void WriteU8(uint8_t v) { Write(v); }
    void WriteU16(uint16_t v) { Write(v); }
    void WriteU32(uint32_t v) { Write(v); }
    void WriteU64(uint64_t v) { Write(v); }
    void WriteI32(int32_t v) { Write(static_cast<uint32_t>(v)); }
    void WriteI64(int64_t v) { Write(static_cast<uint64_t>(v)); }
    void WriteF32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Write(bits);
    }
    void WriteBool32(bool b) { Write<uint32_t>(b ? 1u : 0u); }
    void WriteBytes(const void* p, size_t n) { m_Buf.append(static_cast<const char*>(p), n); }
    void WriteZeros(size_t n) { m_Buf.append(n, '\0'); }
    // Overwrites a u32 at an earlier position (sizes and offsets patched later).
    void PatchU32(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_Buf[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // A fixed-string record with its hash computed (images are read-only).
    template <uint16_t N>
    void WriteFixedString(const CFixedStringT<N>& s) {
        WriteU16(s.GetLength());
        WriteU16(N);
        WriteU16(s.GetCachedHash() ? s.GetCachedHash() : s.ComputedHash());
        WriteU16(0);
        char chars[N] = {};
        std::memcpy(chars, s.c_str(), s.GetLength());
        WriteBytes(chars, N);
    }
    void WriteUtf16(std::u16string_view s) {
        for (char16_t c : s) WriteU16(static_cast<uint16_t>(c));
    }

private:
    template <class T>
    void Write(T v) {
        for (size_t i = 0; i < sizeof(T); ++i) m_Buf.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string m_Buf;
};

}  // namespace kw::core
