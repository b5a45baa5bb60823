#pragma once
// Fixed-capacity strings: an 8-byte header (length, capacity, cached hash,
// spare) followed by the characters inline. The narrow capacity-88 form is
// the 96-byte name record of every compiled data file, so its layout never
// changes. Capacity counts the terminating zero.
//
// Writes past capacity - 1 characters are truncated (never overflow); Find
// and Erase clamp positions to the current length. Unused character cells
// start zeroed, so a written record holds no stray bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kw::core {

static_assert(std::endian::native == std::endian::little, "fixed-string records are stored as they lie in memory");

// Generic operations over a header followed by characters of type Ch
// (char for the narrow forms, char16_t for the wide forms).
template <class Ch>
class CFixedStringBase {
public:
    uint16_t GetLength() const { return m_Length; }
    uint16_t GetCapacity() const { return m_Capacity; }
    uint16_t GetCachedHash() const { return m_Hash; }
    bool IsEmpty() const { return m_Length == 0; }
    const Ch* c_str() const { return Chars(); }
    std::basic_string_view<Ch> View() const { return {Chars(), m_Length}; }

    static size_t TextLength(const Ch* text) { return text ? std::char_traits<Ch>::length(text) : 0; }

    void Clear() {
        m_Length = 0;
        m_Hash = 0;
        Chars()[0] = 0;
    }
    void Assign(const Ch* text) { AssignN(text, TextLength(text)); }
    void Assign(std::basic_string_view<Ch> text) { AssignN(text.data(), text.size()); }
    void AssignN(const Ch* text, size_t count) {
        count = text ? Fit(count) : 0;
        Ch* dst = Chars();
        if (count) std::memmove(dst, text, count * sizeof(Ch));
        dst[count] = 0;
        m_Length = static_cast<uint16_t>(count);
        m_Hash = 0;
    }
    void AssignRange(const Ch* text, size_t start, size_t count) { AssignN(text + start, count); }

    // -1, 0 or 1, comparing units as unsigned values (strcmp / wcscmp).
    int Compare(const Ch* text) const { return CompareUnits(Chars(), text ? text : Empty()); }
    int CompareString(const CFixedStringBase& other) const { return Compare(other.Chars()); }

    // Length, then cached hashes (computed on demand), then characters.
    bool Equals(const CFixedStringBase& other) const {
        if (m_Length != other.m_Length) return false;
        if (HashOrCompute() != other.HashOrCompute()) return false;
        return CompareString(other) == 0;
    }
    // Equality of any two forms with the same character size (Equals).
    friend bool operator==(const CFixedStringBase& a, const CFixedStringBase& b) { return a.Equals(b); }

    // Equality without writing a cached hash into either side: for
    // read-only images (a mapped pack directory, a data file).
    bool EqualsNoCache(const CFixedStringBase& other) const {
        if (m_Length != other.m_Length) return false;
        uint16_t a = m_Hash ? m_Hash : ComputedHash();
        uint16_t b = other.m_Hash ? other.m_Hash : other.ComputedHash();
        return a == b && CompareString(other) == 0;
    }

    void Append(const Ch* text) { AppendN(text, TextLength(text)); }
    void AppendString(const CFixedStringBase& other) { AppendN(other.Chars(), other.m_Length); }
    void AppendN(const Ch* text, size_t count) {
        count = text ? Fit(m_Length + count) - m_Length : 0;
        Ch* dst = Chars() + m_Length;
        if (count) std::memmove(dst, text, count * sizeof(Ch));
        dst[count] = 0;
        m_Length = static_cast<uint16_t>(m_Length + count);
        m_Hash = 0;
    }

    void ComputeHash() { m_Hash = ComputedHash(); }
    void UpdateHash() { ComputeHash(); }
    uint16_t ComputedHash() const { return HashUnits(reinterpret_cast<const uint8_t*>(Chars()), m_Length * sizeof(Ch)); }

    // The 16-bit rotate-and-add hash over little-endian 16-bit units; an odd
    // byte count takes the following (terminating) zero byte as the high
    // byte of its last unit. Never 0.
    static uint16_t HashUnits(const uint8_t* bytes, size_t count) {
        uint16_t h = 0;
        for (size_t i = 0; i < count; i += 2) {
            uint16_t lo = bytes[i];
            uint16_t hi = (i + 1 < count) ? bytes[i + 1] : 0;
            uint16_t u = static_cast<uint16_t>(lo | (hi << 8));
            uint16_t rot = static_cast<uint16_t>((h >> 1) | (h << 15));
            h = static_cast<uint16_t>(u + rot);
        }
        return h == 0 ? 1 : h;
    }

    void Resize(size_t length) { ResizeFill(length, 0); }
    void ResizeFill(size_t length, Ch c) {
        length = Fit(length);
        if (length == m_Length) return;
        Ch* dst = Chars();
        for (size_t i = m_Length; i < length; ++i) dst[i] = c;
        dst[length] = 0;
        m_Length = static_cast<uint16_t>(length);
        m_Hash = 0;
    }
    void Erase(size_t from, size_t to) {
        if (to > m_Length) to = m_Length;
        if (from >= to) return;
        Ch* dst = Chars();
        std::memmove(dst + from, dst + to, (m_Length - to + 1) * sizeof(Ch));
        m_Length = static_cast<uint16_t>(m_Length - (to - from));
        m_Hash = 0;
    }
    // Position of the first occurrence of text at or after start; -1 if none.
    int Find(const Ch* text, size_t start = 0) const {
        if (start > m_Length) return -1;
        auto pos = View().find(text ? text : Empty(), start);
        return pos == std::basic_string_view<Ch>::npos ? -1 : static_cast<int>(pos);
    }
    int IndexOf(const Ch* text, size_t start = 0) const { return Find(text, start); }

protected:
    explicit CFixedStringBase(uint16_t capacity) : m_Length(0), m_Capacity(capacity), m_Hash(0), m_Spare(0) {}
    CFixedStringBase(const CFixedStringBase&) = default;
    CFixedStringBase& operator=(const CFixedStringBase&) = default;

    Ch* Chars() { return reinterpret_cast<Ch*>(reinterpret_cast<uint8_t*>(this) + sizeof(CFixedStringBase)); }
    const Ch* Chars() const {
        return reinterpret_cast<const Ch*>(reinterpret_cast<const uint8_t*>(this) + sizeof(CFixedStringBase));
    }
    uint16_t HashOrCompute() const {
        if (m_Hash == 0) m_Hash = ComputedHash();
        return m_Hash;
    }
    size_t Fit(size_t count) const { return count < m_Capacity ? count : (m_Capacity ? m_Capacity - 1u : 0u); }
    static const Ch* Empty() {
        static const Ch zero = 0;
        return &zero;
    }
    static int CompareUnits(const Ch* a, const Ch* b) {
        using U = std::make_unsigned_t<Ch>;
        for (;; ++a, ++b) {
            U ua = static_cast<U>(*a), ub = static_cast<U>(*b);
            if (ua != ub) return ua < ub ? -1 : 1;
            if (ua == 0) return 0;
        }
    }

    uint16_t m_Length;
    uint16_t m_Capacity;
    mutable uint16_t m_Hash;  // 0 until computed; Equals fills it in
    uint16_t m_Spare;  // no meaning; travels with the record
};

// Narrow fixed string of N characters including the terminator.
template <uint16_t N>
class CFixedStringT : public CFixedStringBase<char> {
    static_assert(N >= 2, "a fixed string holds at least the terminator and one character");

public:
    static constexpr uint16_t kCapacity = N;
    CFixedStringT() : CFixedStringBase<char>(N), m_Chars{} {}
    CFixedStringT(const char* text) : CFixedStringT() { Assign(text); }
    CFixedStringT(const char* text, int length) : CFixedStringT() { AssignN(text, length < 0 ? 0 : length); }
    CFixedStringT(std::string_view text) : CFixedStringT() { AssignN(text.data(), text.size()); }
    CFixedStringT(const CFixedStringT& other) : CFixedStringBase<char>(N) { Copy(other); }
    CFixedStringT& operator=(const CFixedStringT& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    CFixedStringT& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    CFixedStringT& operator=(std::string_view text) {
        AssignN(text.data(), text.size());
        return *this;
    }

    using CFixedStringBase<char>::Compare;
    int Compare(const CFixedStringBase<char>& other) const { return CompareString(other); }
    using CFixedStringBase<char>::Append;
    void Append(const CFixedStringBase<char>& other) { AppendString(other); }

    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator<(const CFixedStringBase<char>& other) const { return CompareString(other) < 0; }

    CFixedStringT& operator+=(const char* text) {
        Append(text);
        return *this;
    }
    CFixedStringT& operator+=(const CFixedStringBase<char>& other) {
        AppendString(other);
        return *this;
    }
    CFixedStringT operator+(const char* text) const {
        CFixedStringT r(*this);
        r.Append(text);
        return r;
    }
    CFixedStringT operator+(const CFixedStringBase<char>& other) const {
        CFixedStringT r(*this);
        r.AppendString(other);
        return r;
    }

    // Whole-record copy: header, hash and all character bytes.
    void Copy(const CFixedStringT& other) {
        m_Length = other.m_Length;
        m_Hash = other.m_Hash;
        m_Spare = other.m_Spare;
        std::memcpy(m_Chars, other.m_Chars, N);
    }
    // Length and characters, then the other's cached hash (dropped when
    // the text had to be cut, since it no longer matches).
    void CopyFromInterned(const CFixedStringBase<char>& other) {
        AssignN(other.c_str(), other.GetLength());
        if (m_Length == other.GetLength()) m_Hash = other.GetCachedHash();
    }

    std::string str() const { return std::string(m_Chars, m_Length); }

    // Raw access for the record readers and writers. A stored hash that
    // does not match the characters (a damaged file) is dropped, so that
    // equality never trusts it.
    void SetRaw(uint16_t length, uint16_t hash, uint16_t spare, const char* chars) {
        m_Length = length < N ? length : N - 1;
        m_Spare = spare;
        std::memcpy(m_Chars, chars, N);
        m_Chars[m_Length] = 0;
        m_Chars[N - 1] = 0;
        m_Hash = (hash != 0 && hash == ComputedHash()) ? hash : 0;
    }
    uint16_t GetSpare() const { return m_Spare; }
    const char* RawChars() const { return m_Chars; }

private:
    char m_Chars[N];
};

using CFixedString = CFixedStringT<88>;
using CFixedString24 = CFixedStringT<24>;
static_assert(sizeof(CFixedString) == 96, "the narrow name record is 96 bytes");
static_assert(sizeof(CFixedString24) == 32, "the short narrow form is 32 bytes");

// Wide (UTF-16) fixed string of N 16-bit cells including the terminator.
template <uint16_t N>
class CFixedWString : public CFixedStringBase<char16_t> {
    static_assert(N >= 2, "a fixed string holds at least the terminator and one character");

public:
    static constexpr uint16_t kCapacity = N;
    CFixedWString() : CFixedStringBase<char16_t>(N), m_Chars{} {}
    CFixedWString(const char16_t* text) : CFixedWString() { Assign(text); }
    CFixedWString(std::u16string_view text) : CFixedWString() { AssignN(text.data(), text.size()); }
    CFixedWString(const CFixedWString& other) : CFixedStringBase<char16_t>(N) { *this = other; }
    CFixedWString& operator=(const CFixedWString& other) {
        if (this != &other) {
            m_Length = other.m_Length;
            m_Hash = other.m_Hash;
            m_Spare = other.m_Spare;
            std::memcpy(m_Chars, other.m_Chars, sizeof(m_Chars));
        }
        return *this;
    }
    CFixedWString& operator=(const char16_t* text) {
        Assign(text);
        return *this;
    }
    CFixedWString& operator=(std::u16string_view text) {
        AssignN(text.data(), text.size());
        return *this;
    }
    bool operator==(const char16_t* text) const { return Compare(text) == 0; }
    bool operator!=(const char16_t* text) const { return Compare(text) != 0; }
    std::u16string str() const { return std::u16string(m_Chars, m_Length); }

private:
    char16_t m_Chars[N];
};

static_assert(sizeof(CFixedWString<11>) == 8 + 22, "wide fixed string layout");
static_assert(sizeof(CFixedWString<28>) == 8 + 56, "wide fixed string layout");
static_assert(sizeof(CFixedWString<256>) == 8 + 512, "wide fixed string layout");
static_assert(sizeof(CFixedWString<512>) == 8 + 1024, "wide fixed string layout");

}  // namespace kw::core
