// The saved-state stream: exact bytes of each value, float bit patterns,
// Clear keeping the tail, writes past the block refused and reads past the
// end failing, and name records checked before they are trusted.

#include "quest/SaveStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies only the bytes written so far, not the whole block, so unused space never enters a
// comparison.
std::vector<uint8_t> Bytes(const qe::CSaveWriter& w) { return {w.GetBuffer(), w.GetBuffer() + w.GetLength()}; }

// A bool takes four bytes, an int64 eight and a byte one: 4 + 4 + 8 + 1 = 17. The block has
// exactly that size, so a wider value would make Ok fail.
TEST(SaveStream, WritesTheSeventeenBytesOfBoolsInt64AndByte) {
    qe::CSaveWriter w;
    w.GetBlock().Resize(17);
    w.WriteBool(true);
    w.WriteBool(false);
    // The halves differ, so the expected bytes show the order: low half 2 first, then high half 1,
    // each with its lowest byte first.
    w.WriteInt64((int64_t(1) << 32) | 2);
    w.WriteByte(7);
    EXPECT_TRUE(w.Ok());
    std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7};
    EXPECT_EQ(Bytes(w), want);

    // Reads must follow the order and types of the writes.
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_FALSE(r.ReadBool());
    EXPECT_EQ(r.ReadInt64(), (int64_t(1) << 32) | 2);
    EXPECT_EQ(r.ReadByte(), 7);
    EXPECT_TRUE(r.Ok());
}

class FloatBits : public ::testing::TestWithParam<uint32_t> {};

// The comparison is made on the bits because a NaN never equals itself and -0.0 equals 0.0, so
// comparing floats would prove nothing for these patterns.
TEST_P(FloatBits, ReadBackBitForBit) {
    float f;
    uint32_t bits = GetParam();
    std::memcpy(&f, &bits, 4);
    qe::CSaveWriter w;
    w.GetBlock().Resize(4);
    w.WriteFloatBits(f);
    qe::CSaveReader r(w.GetBuffer(), w.GetLength());
    float back = r.ReadFloat();
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    EXPECT_EQ(backBits, bits);
}

// -1.0, negative zero, a quiet NaN with a payload, a signalling-style NaN.
INSTANTIATE_TEST_SUITE_P(Patterns, FloatBits, ::testing::Values(0xBF800000u, 0x80000000u, 0x7FC12345u, 0xFF812345u));

// Clear only moves the position back to 0. After one new byte, p[1] still holds 0x11 from the
// first int and p[4] 0x22 from the second.
TEST(SaveStream, ClearOverwritesFromTheStartAndKeepsTheTail) {
    qe::CSaveWriter w;
    w.GetBlock().Resize(8);
    w.WriteInt(0x11111111);
    w.WriteInt(0x22222222);
    w.Clear();
    EXPECT_EQ(w.GetLength(), 0);
    w.WriteByte(0xAB);
    EXPECT_EQ(w.GetLength(), 1);
    const uint8_t* p = w.GetBuffer();
    EXPECT_EQ(p[0], 0xAB);
    EXPECT_EQ(p[1], 0x11);
    EXPECT_EQ(p[4], 0x22);
}

TEST(SaveStream, AWritePastTheBlockIsRefusedAndMarksTheWriter) {
    qe::CSaveWriter none;
    none.WriteInt(1);
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.GetLength(), 0);

    qe::CSaveWriter w;
    w.GetBlock().Resize(6);
    w.WriteInt(5);
    // Only 2 of the 6 bytes are left, so the int is refused whole: the length stays 4 and no
    // partial value is counted.
    w.WriteInt(6);
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(w.GetLength(), 4);
}

TEST(SaveStream, ReadsPastTheEndFailAndYieldZero) {
    uint8_t block[6] = {1, 0, 0, 0, 9, 9};
    qe::CSaveReader r(block, 6);
    EXPECT_EQ(r.ReadInt(), 1);
    // Two bytes remain, too few for an int, so the result is 0 and not a value made from the 9s.
    // The reader stays failed, and the next ReadByte also gives 0.
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.ReadByte(), 0);

    qe::CSaveReader empty(nullptr, 0);
    EXPECT_EQ(empty.ReadInt64(), 0);
    EXPECT_FALSE(empty.Ok());
}

TEST(SaveStream, NameRecordIsZeroFilledAfterItsTerminatorAndReadsBack) {
    qe::CFixedString name("kitchen");
    qe::CFixedString dirty("a much longer text that leaves bytes behind");
    dirty.Assign("kitchen");  // stale characters after the terminator
    qe::CSaveWriter a, b;
    a.GetBlock().Resize(96);
    b.GetBlock().Resize(96);
    a.WriteName(name);
    b.WriteName(dirty);
    // Equal bytes prove that the old characters of dirty do not leak into the record, so equal
    // names give equal saves.
    EXPECT_EQ(Bytes(a), Bytes(b));
    // A record is 96 bytes: an 8-byte header, with the length at offset 0 and the capacity 88 at
    // offset 2, then 88 bytes of text.
    EXPECT_EQ(Bytes(a)[2], 88);

    qe::CSaveReader r(a.GetBuffer(), a.GetLength());
    qe::CFixedString back;
    ASSERT_TRUE(r.ReadName(back));
    EXPECT_EQ(back, name);
}

// A name record with one field broken: the read fails and the reader too.
struct BadName {
    const char* what;
    int offset;
    uint8_t value;
};

// Each case spoils one byte of a good "door" record. Length 88 would leave no room for the
// terminator, a capacity other than 88 is refused, and offset 8 + 4 is the zero right after the
// four letters.
class NameRecordRefused : public ::testing::TestWithParam<BadName> {};

TEST_P(NameRecordRefused, FailsTheRead) {
    qe::CSaveWriter w;
    w.GetBlock().Resize(96);
    w.WriteName(qe::CFixedString("door"));
    std::vector<uint8_t> bytes = Bytes(w);
    bytes[size_t(GetParam().offset)] = GetParam().value;
    qe::CSaveReader r(bytes.data(), int32_t(bytes.size()));
    // Starts non-empty so that the last check proves a failed read clears the output.
    qe::CFixedString out("stale");
    EXPECT_FALSE(r.ReadName(out)) << GetParam().what;
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(out.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fields, NameRecordRefused,
                         ::testing::Values(BadName{"length 88", 0, 88}, BadName{"length 200", 0, 200},
                                           BadName{"capacity 24", 2, 24}, BadName{"capacity 89", 2, 89},
                                           BadName{"no terminator", 8 + 4, 'x'}));

TEST(SaveStream, ANameRecordPastTheEndFails) {
    // The header gives an allowed length and capacity, but 40 bytes cannot hold the full 96-byte
    // record, even though four letters would fit.
    uint8_t block[40] = {4, 0, 88, 0};
    qe::CSaveReader r(block, sizeof block);
    qe::CFixedString out;
    EXPECT_FALSE(r.ReadName(out));
    EXPECT_FALSE(r.Ok());
}

}  // namespace
