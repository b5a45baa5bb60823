/*
 * Checks the conversions between UTF-8 and UTF-16 both ways, over sequences of one to four bytes
 * and over malformed input.
 */
#include "core/TextConvert.h"

#include <gtest/gtest.h>

using namespace kw::core;

TEST(TextConvert, RoundTripsAllPlanes) {
    const std::u16string w = u"a\u00e9\u0416\u20ac\U0001F600z";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
    EXPECT_EQ(WideToUtf8(u"\u0416"), "\xD0\x96");
}

TEST(TextConvert, MalformedInputBecomesReplacementNeverOverreads) {
    // Each byte that belongs to no valid sequence gives one U+FFFD, so the cut E2 82 gives two and
    // the encoded surrogate three.
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"\xC3", u"\uFFFD"},                 // truncated two-byte form at the end
        {"\xE2\x82", u"\uFFFD\uFFFD"},       // truncated three-byte form
        {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"a\xFFz", u"a\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
