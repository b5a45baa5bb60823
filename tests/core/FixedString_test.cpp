/*
 * Checks strings of fixed capacity whose memory image doubles as their stored record, for narrow
 * characters and for 16-bit units. Two rules run through the cases: a text holds at most capacity
 * minus one characters plus a terminator, and a cached hash of 0 means not computed. Changing the
 * text resets the hash, ComputeHash or an equality test fills it, and equality then looks at
 * length, hash and characters in that order. Tables of cases drive the hash, compare, find and
 * erase tests through value-parameterised fixtures.
 */
#include "core/FixedString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using kw::core::CFixedString;
using kw::core::CFixedString24;
using kw::core::CFixedStringBase;
using kw::core::CFixedStringT;
using kw::core::CFixedWString;

namespace {

// Reads a 16-bit field by its byte offset in the object, low byte first, so the checks see the
// stored bytes and not what a getter reports. Bytes 0x58 0x00 give 0x0058 = 88. offset + 1 must
// stay below sizeof(T).
template <class T>
uint16_t U16At(const T& record, size_t offset) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &record, sizeof(T));
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::string Str(const CFixedString& s) { return std::string(s.c_str(), s.GetLength()); }

}  // namespace

// The 96-byte record is a file format: length, capacity, hash, spare, then
// the characters at byte 8.
TEST(FixedStringLayout, HeaderFieldsAndCharactersAtRecordOffsets) {
    // The header is four 16-bit fields, 8 bytes, so a capacity of 88 gives 8 + 88 = 96 bytes and a
    // capacity of 24 gives 32. The hash field stays 0 until ComputeHash runs, which is why it is
    // called before byte 4 is read.
    CFixedString s("abc");
    s.ComputeHash();
    EXPECT_EQ(sizeof(CFixedString), 96u);
    EXPECT_EQ(U16At(s, 0), 3);
    EXPECT_EQ(U16At(s, 2), 88);
    EXPECT_EQ(U16At(s, 4), 0xB193);
    EXPECT_EQ(reinterpret_cast<const char*>(&s) + 8, s.c_str());

    CFixedString24 s24("x");
    EXPECT_EQ(sizeof(CFixedString24), 32u);
    EXPECT_EQ(U16At(s24, 2), 24);
    EXPECT_EQ(reinterpret_cast<const char*>(&s24) + 8, s24.c_str());

    CFixedWString<11> w(u"ab");
    // Capacity counts units, not bytes: 11 units of 2 bytes take 22. The two units of the text lie
    // at bytes 8 and 10, so the terminator is at byte 12.
    EXPECT_EQ(sizeof(w), 8u + 22u);
    EXPECT_EQ(U16At(w, 0), 2);
    EXPECT_EQ(U16At(w, 2), 11);
    EXPECT_EQ(U16At(w, 8), u'a');
    EXPECT_EQ(U16At(w, 12), 0);
}

TEST(FixedStringLayout, UnusedCharacterBytesAreZeroSoRecordsWriteNoStrayBytes) {
    CFixedString fresh("ab");
    uint8_t bytes[96];
    std::memcpy(bytes, &fresh, sizeof bytes);
    for (size_t i = 8 + 2; i < 96; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(U16At(fresh, 6), 0);
}

TEST(FixedStringLayout, WholeRecordCopyKeepsHashAndSpareBytes) {
    CFixedString a;
    char raw[88] = "name";
    // The arguments are length, stored hash, spare and characters. The spare value 0x1234 shows
    // whether a copy carries that field along with the text.
    a.SetRaw(4, 0, 0x1234, raw);
    a.ComputeHash();
    CFixedString b;
    b.Copy(a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    CFixedString c(a);
    EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
    EXPECT_EQ(c.GetSpare(), 0x1234);
}

struct HashCase {
    const char* text;
    uint16_t hash;
};

class FixedStringHash : public ::testing::TestWithParam<HashCase> {};

// Each step rotates the hash right by one bit and adds the next 16-bit unit, modulo 65536. For
// abc, 0x6261 rotated is 0xB130, and adding 0x0063 gives 0xB193. For abcd the sum 0x6463 + 0xB130
// = 0x11593 is cut to 0x1593.
TEST_P(FixedStringHash, MatchesRotateAddOverLittleEndianUnits) {
    CFixedString s(GetParam().text);
    EXPECT_EQ(s.GetCachedHash(), 0) << "assignment leaves the hash uncomputed";
    s.ComputeHash();
    EXPECT_EQ(s.GetCachedHash(), GetParam().hash);
}

// abc: units 0x6261, 0x0063 (odd length: the terminator is the high byte).
// ab: 0x6261 alone. a: 0x0061. Empty: 0 becomes 1. "\x02" then "\x01": h
// over units 0x0102 is 0x0102.
INSTANTIATE_TEST_SUITE_P(Cases, FixedStringHash,
                         ::testing::Values(HashCase{"abc", 0xB193}, HashCase{"ab", 0x6261}, HashCase{"a", 0x0061},
                                           HashCase{"", 1}, HashCase{"\x02\x01", 0x0102},
                                           HashCase{"abcd", static_cast<uint16_t>(0x6463 + 0xB130)}));

TEST(FixedStringHashUnits, ZeroResultBecomesOneAndOddCountUsesZeroHighByte) {
    const uint8_t zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(CFixedStringBase<char>::HashUnits(zeros, 4), 1);
    // An odd count must not read the byte after the count.
    const uint8_t odd[2] = {0x63, 0xFF};
    // The 0xFF behind the counted byte would turn the result into 0xFF63 if it were read.
    EXPECT_EQ(CFixedStringBase<char>::HashUnits(odd, 1), 0x0063);
}

TEST(FixedStringHash, WideStringHashesItsUtf16Units) {
    CFixedWString<28> w(u"ab");
    w.ComputeHash();
    // units 0x0061, 0x0062: 0x0062 + rotr(0x0061) = 0x0062 + 0x8030
    EXPECT_EQ(w.GetCachedHash(), 0x8092);
}

TEST(FixedStringHash, EveryChangeResetsTheCachedHash) {
    CFixedString s("abc");
    // Computes the hash first, because a reset can be seen only from a nonzero value. The changes
    // build on each other: abc grows to abcde, is cut to ab, filled to abxx, loses its first
    // character to give bxx, and is then replaced by new, by ab and by nothing.
    auto check = [&](auto change) {
        s.ComputeHash();
        ASSERT_NE(s.GetCachedHash(), 0);
        change();
        EXPECT_EQ(s.GetCachedHash(), 0);
    };
    check([&] { s.Append("d"); });
    check([&] { s += "e"; });
    check([&] { s.Resize(2); });
    check([&] { s.ResizeFill(4, 'x'); });
    check([&] { s.Erase(0, 1); });
    check([&] { s = "new"; });
    check([&] { s.AssignN("abc", 2); });
    check([&] { s.Clear(); });
}

TEST(FixedStringEquals, DifferentHashesDecideWithoutComparingCharacters) {
    // A record image whose cached hash is not that of its characters:
    // equality trusts the hash, which shows it is compared first.
    CFixedString a("abc"), stale("abc");
    uint8_t bytes[96];
    std::memcpy(bytes, &stale, sizeof bytes);
    // Bytes 4 and 5 are the hash field, so the record now claims 0x1111 while its characters still
    // read abc, whose hash is 0xB193.
    bytes[4] = 0x11;
    bytes[5] = 0x11;
    std::memcpy(static_cast<void*>(&stale), bytes, sizeof bytes);
    EXPECT_FALSE(a.Equals(stale));
    EXPECT_FALSE(a.Equals(CFixedString("abd")));
    EXPECT_TRUE(a.Equals(CFixedString("abc")));
}

TEST(FixedStringEquals, FirstTestComputesBothHashes) {
    CFixedString a("name"), b("name");
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.GetCachedHash(), 0);
    EXPECT_EQ(a.GetCachedHash(), b.GetCachedHash());
    EXPECT_FALSE(a != b);
}

TEST(FixedStringEquals, DifferentLengthsAreUnequalAcrossCapacities) {
    CFixedString a("group");
    // Capacity is not part of equality, so group is equal in both sizes. groups has 6 characters
    // against 5, which decides before its hash is needed.
    CFixedString24 b("group"), c("groups");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(c.GetCachedHash(), 0) << "length mismatch stops before hashing";
}

TEST(FixedStringEquals, EqualsNoCacheLeavesBothRecordsUnchanged) {
    const CFixedString a("abc"), b("abc");
    EXPECT_TRUE(a.EqualsNoCache(b));
    EXPECT_EQ(a.GetCachedHash(), 0);
    EXPECT_EQ(b.GetCachedHash(), 0);
}

TEST(FixedStringRawRecord, StaleStoredHashIsDroppedSoEqualityStaysRight) {
    char raw[88] = "abc";
    CFixedString loaded;
    // SetRaw keeps a stored hash only if it matches the characters; otherwise it leaves 0 and the
    // next equality test computes the right one. If 0x1111 were kept, this string would be unequal
    // to a fresh abc.
    loaded.SetRaw(3, 0x1111, 0, raw);  // damaged file: hash of something else
    EXPECT_EQ(loaded.GetCachedHash(), 0);
    EXPECT_TRUE(loaded == CFixedString("abc"));
    loaded.SetRaw(3, 0xB193, 0, raw);
    EXPECT_EQ(loaded.GetCachedHash(), 0xB193);
}

TEST(FixedStringRawRecord, OverlongStoredLengthIsCutAndTerminated) {
    char raw[88];
    // There is no zero anywhere in the 88 bytes, so the terminator has to come from SetRaw: length
    // 500 becomes 87 and index 87 is overwritten with 0.
    std::memset(raw, 'z', sizeof raw);
    CFixedString loaded;
    loaded.SetRaw(500, 0, 0, raw);
    EXPECT_EQ(loaded.GetLength(), 87);
    EXPECT_EQ(std::strlen(loaded.c_str()), 87u);
}

struct CompareCase {
    const char* a;
    const char* b;
    int result;
};

class FixedStringCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(FixedStringCompare, ComparesBytesAsUnsignedLikeStrcmp) {
    CFixedString a(GetParam().a), b(GetParam().b);
    EXPECT_EQ(a.Compare(GetParam().b), GetParam().result);
    EXPECT_EQ(a.Compare(b), GetParam().result);
    EXPECT_EQ(a != GetParam().b, GetParam().result != 0);
}

// As a signed character 0xE9 would be -23 and sort below z at 122; as unsigned it is 233 and sorts
// above. A text that is a prefix of the other is the smaller one.
INSTANTIATE_TEST_SUITE_P(Cases, FixedStringCompare,
                         ::testing::Values(CompareCase{"abc", "abc", 0}, CompareCase{"abc", "abd", -1},
                                           CompareCase{"abd", "abc", 1}, CompareCase{"ab", "abc", -1},
                                           CompareCase{"abc", "ab", 1}, CompareCase{"", "", 0},
                                           CompareCase{"\xE9", "z", 1},  // 0xE9 above 'z' unsigned
                                           CompareCase{"A", "a", -1}));

TEST(FixedStringCompare, WideComparesUnitsAsUnsigned) {
    CFixedWString<28> w(u"\u00E9");
    EXPECT_EQ(w.Compare(u"z"), 1);
    EXPECT_EQ(w.Compare(u"\uFFFF"), -1);
    EXPECT_TRUE(w == u"\u00E9");
    EXPECT_TRUE(w == CFixedWString<28>(u"\u00E9"));
    EXPECT_FALSE(w == CFixedWString<28>(u"\u00E8"));
}

// pos counts from the beginning of the text even when the search starts later: abcb searched for b
// from 2 gives 3, not 1. -1 means not found.
struct FindCase {
    const char* text;
    const char* needle;
    size_t start;
    int pos;
};

class FixedStringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(FixedStringFind, PositionCountedFromStringStart) {
    CFixedString s(GetParam().text);
    EXPECT_EQ(s.Find(GetParam().needle, GetParam().start), GetParam().pos);
    EXPECT_EQ(s.IndexOf(GetParam().needle, GetParam().start), GetParam().pos);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedStringFind,
                         ::testing::Values(FindCase{"abcb", "b", 0, 1}, FindCase{"abcb", "b", 2, 3},
                                           FindCase{"abcb", "x", 0, -1}, FindCase{"abcb", "cb", 0, 2},
                                           FindCase{"abcb", "b", 4, -1},
                                           FindCase{"abcb", "b", 200, -1},  // start past the end
                                           FindCase{"abc", "abcd", 0, -1}));

TEST(FixedStringResize, GrowFillsWithCharacterAndShrinkCuts) {
    CFixedString s("abc");
    s.ResizeFill(6, 'x');
    EXPECT_EQ(Str(s), "abcxxx");
    s.Resize(2);
    EXPECT_EQ(Str(s), "ab");
    EXPECT_EQ(s.c_str()[2], 0);
    // Index 3 held an x before the cut. Growing again must bring up a zero there, not the old
    // character.
    s.Resize(4);  // grows with zero characters
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.c_str()[3], 0);
    EXPECT_EQ(s.c_str()[4], 0);
}

TEST(FixedStringResize, GrowingPastCapacityStopsAtCapacityMinusOne) {
    CFixedString24 s("ab");
    s.ResizeFill(1000, 'y');
    EXPECT_EQ(s.GetLength(), 23);
    EXPECT_EQ(s.c_str()[23], 0);
}

// The range is half-open: 1 to 3 in abcde removes b and c and leaves ade. An end past the length
// is taken as the length; a start past the length, or an end before the start, changes nothing.
struct EraseCase {
    const char* text;
    size_t from, to;
    const char* result;
};

class FixedStringErase : public ::testing::TestWithParam<EraseCase> {};

TEST_P(FixedStringErase, MovesTailDownAndTerminates) {
    CFixedString s(GetParam().text);
    s.Erase(GetParam().from, GetParam().to);
    EXPECT_EQ(Str(s), GetParam().result);
    EXPECT_EQ(std::strlen(s.c_str()), s.GetLength());
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedStringErase,
                         ::testing::Values(EraseCase{"abcde", 1, 3, "ade"}, EraseCase{"abcde", 2, 2, "abcde"},
                                           EraseCase{"abcde", 0, 5, ""}, EraseCase{"abcde", 3, 5, "abc"},
                                           EraseCase{"abcde", 3, 99, "abc"},  // end past the length
                                           EraseCase{"abcde", 9, 12, "abcde"}, EraseCase{"abcde", 3, 1, "abcde"}));

TEST(FixedStringOverflow, AssignTruncatesToCapacityMinusOne) {
    const std::string longText(200, 'q');
    CFixedString s(longText.c_str());
    EXPECT_EQ(s.GetLength(), 87);
    EXPECT_EQ(s.c_str()[87], 0);
    s = longText.c_str();
    EXPECT_EQ(s.GetLength(), 87);
    CFixedString24 s24(longText.c_str());
    EXPECT_EQ(s24.GetLength(), 23);
    CFixedString n(longText.c_str(), 150);
    EXPECT_EQ(n.GetLength(), 87);

    CFixedWString<11> w(u"a profile name that is long");
    EXPECT_EQ(w.GetLength(), 10);
    EXPECT_EQ(w.c_str()[10], 0);
    EXPECT_EQ(w.str(), u"a profile ");
}

TEST(FixedStringOverflow, AppendAndConcatenateTruncate) {
    const std::string part(50, 'p');
    CFixedString s(part.c_str());
    s += part.c_str();
    EXPECT_EQ(s.GetLength(), 87);
    EXPECT_EQ(s.c_str()[87], 0);

    CFixedString a(part.c_str());
    CFixedString sum = a + a;
    EXPECT_EQ(sum.GetLength(), 87);
    EXPECT_EQ(a.GetLength(), 50) << "operator+ leaves the left side unchanged";
    CFixedString sum2 = a + part.c_str();
    EXPECT_EQ(sum2.GetLength(), 87);

    CFixedString24 small("0123456789");
    small.Append(CFixedString("abcdefghijklmnop"));
    EXPECT_EQ(small.GetLength(), 23);
    EXPECT_EQ(std::string(small.c_str()), "0123456789abcdefghijklm");
}

TEST(FixedStringAppend, AppendsTextsAndStringsIncludingItself) {
    CFixedString s("ab");
    s.Append("cd");
    s.Append(CFixedString("ef"));
    s += CFixedString("g");
    EXPECT_EQ(Str(s), "abcdefg");
    // Source and target are the same object. The first copied character lands on the source's
    // terminator, so the length to copy, 7, has to be fixed before copying starts.
    s.AppendString(s);
    EXPECT_EQ(Str(s), "abcdefgabcdefg");
    EXPECT_EQ(Str(CFixedString("x") + CFixedString("y") + "z"), "xyz");
}

TEST(FixedStringAssign, RangeAndNullTexts) {
    CFixedString s;
    s.AssignRange("hello world", 6, 5);
    EXPECT_EQ(Str(s), "world");
    s.Assign(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s.IsEmpty());
    s.AssignN(nullptr, 5);
    EXPECT_TRUE(s.IsEmpty());
    // Assigning a part of its own characters.
    s = "abcdef";
    // Source and target overlap, with the characters moving down by two. Clearing the string
    // before copying would destroy the source.
    s.AssignRange(s.c_str(), 2, 3);
    EXPECT_EQ(Str(s), "cde");
}

TEST(FixedStringEmpty, EmptyHasZeroLengthZeroCharAndHashOne) {
    CFixedString s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.c_str()[0], 0);
    s.ComputeHash();
    EXPECT_EQ(s.GetCachedHash(), 1);
    CFixedString t("abc");
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.c_str()[0], 0);
    EXPECT_TRUE(s == t);
}

TEST(FixedStringInterned, CopyFromInternedKeepsHashOnlyWhenTextFits) {
    CFixedString source("abc");
    source.ComputeHash();
    CFixedString24 copy;
    copy.CopyFromInterned(source);
    EXPECT_EQ(copy.GetCachedHash(), 0xB193);

    std::string longText(40, 'k');
    CFixedString longSource(longText.c_str());
    longSource.ComputeHash();
    CFixedString24 cut;
    cut.CopyFromInterned(longSource);
    EXPECT_EQ(cut.GetLength(), 23);
    EXPECT_EQ(cut.GetCachedHash(), 0) << "the long text's hash does not describe the cut text";
    // Had the hash of the 40 characters stayed, this would fail at the hash test although the 23
    // characters agree.
    EXPECT_TRUE(cut.Equals(CFixedString24(std::string(23, 'k').c_str())));
}

TEST(FixedStringWide, AssignClearAndEqualityAtEveryUsedCapacity) {
    CFixedWString<256> path(u"C:/saves");
    CFixedWString<256> same(u"C:/saves");
    EXPECT_TRUE(path == same);
    path = u"other";
    EXPECT_FALSE(path == same);
    CFixedWString<512> bubble(u"hello");
    bubble.Clear();
    EXPECT_TRUE(bubble.IsEmpty());
    CFixedWString<28> cursor;
    cursor.Assign(u"arrow");
    EXPECT_EQ(cursor.GetLength(), 5);
    EXPECT_EQ(cursor.Find(u"row"), 2);
}
