// Guid texts: the character table, positions of unknown characters, the
// cut-off after the eleventh character and long texts without undefined
// shifts (the sanitizer build traps a shift of 64 bits or more).

#include "quest/Guid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GuidCase {
    std::string text;
    uint64_t guid;
};

class GuidText : public ::testing::TestWithParam<GuidCase> {};

TEST_P(GuidText, GivesTheGuidOfTheCharacterTable) { EXPECT_EQ(qe::ParseGuid(GetParam().text), GetParam().guid); }

INSTANTIATE_TEST_SUITE_P(Table, GuidText,
                         ::testing::Values(GuidCase{"", 0}, GuidCase{"0", 1}, GuidCase{"1", 2}, GuidCase{"9", 10},
                                           GuidCase{"A", 11}, GuidCase{"Z", 36}, GuidCase{"a", 37},
                                           GuidCase{"z", 62}, GuidCase{"+", 63}, GuidCase{"/", 0},
                                           GuidCase{"01", 1 + 2 * 64}, GuidCase{"-0", 64}, GuidCase{" 0", 64},
                                           // Bytes of 128 and above are codes of 0, never negative.
                                           GuidCase{"\x80" "0", 64}, GuidCase{"\xff\xff" "0", 1u << 12},
                                           // The eleventh character keeps only its low 4 bits.
                                           GuidCase{"0000000000+", 0x0041041041041041ull | (0xFull << 60)}));

TEST(GuidText, TwelveCharactersGiveTheGuidOfTheirFirstEleven) {
    EXPECT_EQ(qe::ParseGuid("Ab3+zQ9kLm7X"), qe::ParseGuid("Ab3+zQ9kLm7"));
    EXPECT_EQ(qe::ParseGuid("+++++++++++z"), qe::ParseGuid("+++++++++++"));
    EXPECT_EQ(qe::ParseGuid("+++++++++++"), ~0ull);
}

TEST(GuidText, FortyFourCharactersStopBeforeTheShiftReachesSixtyFourBits) {
    std::string text(44, '+');
    EXPECT_EQ(qe::ParseGuid(text), ~0ull);
    std::string mixed = "Kitchen_Door_0123456789abcdefghijklmnopqrstu";
    ASSERT_EQ(mixed.size(), 44u);
    EXPECT_EQ(qe::ParseGuid(mixed), qe::ParseGuid(mixed.substr(0, 11)));
}

}  // namespace
