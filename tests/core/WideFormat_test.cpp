/*
 * Checks the printf-like formatter for UTF-16 text. FormatWideString returns its result as a
 * string, and one table compares it with the expected text for each conversion. FormatWide fills a
 * caller's array, and the tests watch its return value, its terminator and the cells behind the
 * capacity. Last come a width and a precision far larger than the text.
 */
#include "core/WideFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/TextConvert.h"

using namespace kw::core;

TEST(WideFormat, ConversionsMatchPrintfWithWideAndNarrowTexts) {
    struct Case {
        const char* format;
        std::u16string got;
        std::u16string want;
    };
    // Less obvious rows: 300 wraps to 44 in a signed char (300 - 256); 2.25 lies exactly between
    // two one-digit results and goes to the even 2.2; a star width of -3 means left-justified in 3
    // columns; %n uses up its pointer argument but stores nothing through it, so null will do and
    // the next %d still gets 2.
    const Case cases[] = {
        {"%05d", FormatWideString(u"%05d", 42), u"00042"},
        {"%5s", FormatWideString(u"%5s", u"ab"), u"   ab"},
        {"%-5s|", FormatWideString(u"%-5s|", u"ab"), u"ab   |"},
        {"%ls/%hs", FormatWideString(u"%ls/%hs", u"\u0416", "\xC3\xA9"), u"\u0416/\u00e9"},
        {"%c%lc", FormatWideString(u"%c%lc", 'A', 0x416), u"A\u0416"},
        {"%S%C", FormatWideString(u"%S%C", "n", 0x416), u"n\u0416"},
        {"%3c", FormatWideString(u"%3c|", 'x'), u"  x|"},
        {"%d %i", FormatWideString(u"%d %i", -5, 7), u"-5 7"},
        {"%+d", FormatWideString(u"%+d % d", 5, 5), u"+5  5"},
        {"%u", FormatWideString(u"%u", 4000000000u), u"4000000000"},
        {"%x %X %o", FormatWideString(u"%x %X %o", 255u, 255u, 8u), u"ff FF 10"},
        {"%#x", FormatWideString(u"%#x", 255u), u"0xff"},
        {"%lld", FormatWideString(u"%lld", -1234567890123LL), u"-1234567890123"},
        {"%zu", FormatWideString(u"%zu", size_t{1} << 40), u"1099511627776"},
        {"%ld", FormatWideString(u"%ld", -9000000000L), u"-9000000000"},
        {"%hhd", FormatWideString(u"%hhd", 300), u"44"},
        {"%.3f", FormatWideString(u"%.3f", 3.14159), u"3.142"},
        {"%8.2f", FormatWideString(u"%8.2f|", -2.5), u"   -2.50|"},
        {"%e", FormatWideString(u"%e", 12345.678), u"1.234568e+04"},
        {"%g %G", FormatWideString(u"%g %G", 0.0001, 1e-10), u"0.0001 1E-10"},
        {"%Lf", FormatWideString(u"%.1Lf", 2.25L), u"2.2"},
        {"%*d", FormatWideString(u"%*d", 5, 42), u"   42"},
        {"%-*d|", FormatWideString(u"%-*d|", 4, 1), u"1   |"},
        {"%*d negative", FormatWideString(u"%*d|", -3, 1), u"1  |"},
        {"%.*s", FormatWideString(u"%.*s", 2, u"abcdef"), u"ab"},
        {"%.2hs", FormatWideString(u"%.2hs", "xyz"), u"xy"},
        {"%p", FormatWideString(u"%p", reinterpret_cast<void*>(uintptr_t{0x10})), u"0x10"},
        {"%%", FormatWideString(u"100%%"), u"100%"},
        {"unknown letter", FormatWideString(u"a%yb"), u"ayb"},
        {"ends inside", FormatWideString(u"abc%05"), u"abc"},
        {"null text", FormatWideString(u"%s|%hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
         u"(null)|(null)"},
        {"args after %n stay aligned", FormatWideString(u"%d%n%d", 1, static_cast<int*>(nullptr), 2), u"12"},
    };
    // Compared as UTF-8, so that a failure prints readable text.
    for (const Case& c : cases) EXPECT_EQ(WideToUtf8(c.got), WideToUtf8(c.want)) << c.format;
}

TEST(WideFormat, BoundedOutputNeverPassesCapacityAndIsTerminated) {
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // Capacity counts the terminator: 4 leaves room for 123 and a zero, and the return value is
    // the 3 characters stored, not the 5 wanted.
    EXPECT_EQ(FormatWide(buffer, 4, u"%d", 12345), 3);
    EXPECT_EQ(std::u16string(buffer), u"123");
    EXPECT_EQ(buffer[4], u'#');

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // With capacity 0 not even the terminator may be written.
    EXPECT_EQ(FormatWide(buffer, 0, u"abc"), 0);
    EXPECT_EQ(buffer[0], u'#');

    EXPECT_EQ(FormatWide(buffer, 1, u"abc"), 0);
    EXPECT_EQ(buffer[0], 0);

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(FormatWide(buffer, 8, u"%s and %20d %hs", u"long text", 7, "more"), 7);
    EXPECT_EQ(std::u16string(buffer), u"long te");
    EXPECT_EQ(buffer[8], u'#');
}

TEST(WideFormat, HugeWidthIsLimitedNotAllocatedBlindly) {
    // A width is cut to 4096 characters, here 4095 blanks and the digit. A precision is only an
    // upper limit, so two characters stay two.
    EXPECT_EQ(FormatWideString(u"%999999999d", 1).size(), 4096u);
    EXPECT_EQ(FormatWideString(u"%.999999999s", u"ab"), u"ab");
}
