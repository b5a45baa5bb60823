/*
 * Checks the character predicates of core/CharClass.h on single UTF-16 code units. Classify folds
 * three of them into one Kind, which a parameterised table compares with the expected class of
 * chosen units. The other tests sweep ranges: ASCII is compared with the C library, overlaps
 * between classes are ruled out, controls and surrogates must be in no class, and whole alphabets
 * must count as letters. The last test switches the C library's locale and expects the same
 * answers.
 */
#include "core/CharClass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

using namespace kw::core;

namespace {

enum class Kind { Letter, Digit, Punct, None };

// One table row: the unit, the class it must land in, and a label used only in failure messages.
struct ClassCase {
    char16_t c;
    Kind kind;
    const char* what;
};

// The first predicate that accepts wins, so a unit accepted by two of them would show only the
// earlier class here. NoUnitIsBothAlnumAndPunct looks for such overlaps separately. For U+FF10 the
// letter test fails and the digit test accepts, giving Digit.
Kind Classify(char16_t c) {
    if (IsAlphaInUserLocale(c)) return Kind::Letter;
    if (IsDigitInUserLocale(c)) return Kind::Digit;
    if (IsPunctInUserLocale(c)) return Kind::Punct;
    return Kind::None;
}

}  // namespace

class CharClassTable : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CharClassTable, UnitFallsInItsClass) {
    const ClassCase& c = GetParam();
    // The cast prints the unit as a number, so with std::hex a failing e acute reads "U+e9".
    EXPECT_EQ(Classify(c.c), c.kind) << c.what << " U+" << std::hex << static_cast<int>(c.c);
    // Alnum must be exactly the union of letters and digits: true for U+FF10, false for U+00D7.
    EXPECT_EQ(IsAlnumInUserLocale(c.c), c.kind == Kind::Letter || c.kind == Kind::Digit) << c.what;
}

// Many rows sit where a plain range check would go wrong: U+00D7 and U+00F7 lie among the Latin-1
// letters but are punctuation, and U+0483 follows a punctuation sign but is in no class.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharClassTable,
    ::testing::Values(
        ClassCase{u'a', Kind::Letter, "a"}, ClassCase{u'Z', Kind::Letter, "Z"}, ClassCase{u'0', Kind::Digit, "0"},
        ClassCase{u'9', Kind::Digit, "9"}, ClassCase{u' ', Kind::None, "space"},
        ClassCase{u'\n', Kind::None, "newline"}, ClassCase{0x7F, Kind::None, "delete"},
        ClassCase{u'.', Kind::Punct, "full stop"}, ClassCase{u'_', Kind::Punct, "low line"},
        ClassCase{u'~', Kind::Punct, "tilde"}, ClassCase{u'@', Kind::Punct, "at"},
        // Latin-1
        ClassCase{0x00A0, Kind::None, "no-break space"}, ClassCase{0x00E9, Kind::Letter, "e acute"},
        ClassCase{0x00DF, Kind::Letter, "sharp s"}, ClassCase{0x00FF, Kind::Letter, "y diaeresis"},
        ClassCase{0x00C0, Kind::Letter, "A grave"}, ClassCase{0x00D7, Kind::Punct, "multiplication sign"},
        ClassCase{0x00F7, Kind::Punct, "division sign"}, ClassCase{0x00BF, Kind::Punct, "inverted question"},
        ClassCase{0x00A9, Kind::Punct, "copyright"}, ClassCase{0x00AB, Kind::Punct, "guillemet"},
        ClassCase{0x00AA, Kind::Letter, "feminine ordinal"}, ClassCase{0x00B5, Kind::Letter, "micro"},
        ClassCase{0x0085, Kind::None, "C1 control"},
        // Latin Extended
        ClassCase{0x0141, Kind::Letter, "L stroke"}, ClassCase{0x0151, Kind::Letter, "o double acute"},
        ClassCase{0x01B0, Kind::Letter, "u horn"}, ClassCase{0x1EA1, Kind::Letter, "a dot below"},
        ClassCase{0x0219, Kind::Letter, "s comma below"},
        // Greek
        ClassCase{0x03A9, Kind::Letter, "Omega"}, ClassCase{0x03B1, Kind::Letter, "alpha"},
        ClassCase{0x03AC, Kind::Letter, "alpha tonos"}, ClassCase{0x1F00, Kind::Letter, "alpha psili"},
        ClassCase{0x037E, Kind::Punct, "Greek question mark"}, ClassCase{0x0387, Kind::Punct, "ano teleia"},
        ClassCase{0x0384, Kind::Punct, "tonos"},
        // Cyrillic
        ClassCase{0x0410, Kind::Letter, "A"}, ClassCase{0x044F, Kind::Letter, "ya"},
        ClassCase{0x0401, Kind::Letter, "Io"}, ClassCase{0x0456, Kind::Letter, "Ukrainian i"},
        ClassCase{0x0482, Kind::Punct, "thousands sign"}, ClassCase{0x0483, Kind::None, "combining titlo"},
        // East Asian
        ClassCase{0x4E2D, Kind::Letter, "ideograph"}, ClassCase{0x3042, Kind::Letter, "hiragana a"},
        ClassCase{0x30A2, Kind::Letter, "katakana a"}, ClassCase{0xAC00, Kind::Letter, "Hangul ga"},
        ClassCase{0x3001, Kind::Punct, "ideographic comma"}, ClassCase{0x3002, Kind::Punct, "ideographic stop"},
        ClassCase{0x3000, Kind::None, "ideographic space"}, ClassCase{0xFF10, Kind::Digit, "fullwidth 0"},
        ClassCase{0xFF01, Kind::Punct, "fullwidth !"}, ClassCase{0xFF41, Kind::Letter, "fullwidth a"},
        // General punctuation and symbols
        ClassCase{0x2014, Kind::Punct, "em dash"}, ClassCase{0x201C, Kind::Punct, "left quote"},
        ClassCase{0x2026, Kind::Punct, "ellipsis"}, ClassCase{0x20AC, Kind::Punct, "euro"},
        ClassCase{0x2122, Kind::Punct, "trade mark"}, ClassCase{0x2003, Kind::None, "em space"},
        ClassCase{0x200B, Kind::None, "zero width space"},
        // Units that are no character
        ClassCase{0xD800, Kind::None, "high surrogate"}, ClassCase{0xDFFF, Kind::None, "low surrogate"},
        ClassCase{0xFFFF, Kind::None, "noncharacter"}, ClassCase{0x0000, Kind::None, "zero"}));

TEST(CharClass, AsciiMatchesTheCLocaleClassification) {
    // Stops at 0x7F because the comparison is meant for ASCII only; above it the C functions
    // depend on the locale.
    for (int c = 0; c < 0x80; ++c) {
        // The C functions return any nonzero int for a match, so the result is reduced to a bool
        // before it is compared.
        EXPECT_EQ(IsAlnumInUserLocale(static_cast<char16_t>(c)), std::isalnum(c) != 0) << c;
        EXPECT_EQ(IsPunctInUserLocale(static_cast<char16_t>(c)), std::ispunct(c) != 0) << c;
        EXPECT_EQ(IsDigitInUserLocale(static_cast<char16_t>(c)), std::isdigit(c) != 0) << c;
    }
}

TEST(CharClass, NoUnitIsBothAlnumAndPunct) {
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const char16_t u = static_cast<char16_t>(c);
        // ASSERT ends the sweep at the first overlap instead of printing up to 65536 failures.
        ASSERT_FALSE(IsAlnumInUserLocale(u) && IsPunctInUserLocale(u)) << std::hex << c;
        ASSERT_FALSE(IsAlphaInUserLocale(u) && IsDigitInUserLocale(u)) << std::hex << c;
    }
}

TEST(CharClass, ControlsAndSurrogatesAreInNoClass) {
    for (unsigned c = 0; c < 0x20; ++c) EXPECT_EQ(Classify(static_cast<char16_t>(c)), Kind::None) << c;
    for (unsigned c = 0x80; c < 0xA0; ++c) EXPECT_EQ(Classify(static_cast<char16_t>(c)), Kind::None) << c;
    // Covers all 2048 surrogate units. A half of a pair is no character by itself, so no predicate
    // may accept it.
    for (unsigned c = 0xD800; c <= 0xDFFF; ++c) ASSERT_EQ(Classify(static_cast<char16_t>(c)), Kind::None) << c;
}

TEST(CharClass, WholeAlphabetsAreLetters) {
    for (char16_t c = 0x0410; c <= 0x044F; ++c) EXPECT_TRUE(IsAlnumInUserLocale(c)) << "Cyrillic " << int(c);
    // The range holds 25 code points; with the gap at U+03A2 skipped, 24 letters are checked.
    for (char16_t c = 0x0391; c <= 0x03A9; ++c) {
        if (c == 0x03A2) continue;  // unassigned
        EXPECT_TRUE(IsAlnumInUserLocale(c)) << "Greek " << int(c);
    }
    for (char16_t c = 0x0100; c <= 0x017F; ++c) EXPECT_TRUE(IsAlnumInUserLocale(c)) << "Latin A " << int(c);
}

TEST(CharClass, ResultDoesNotDependOnTheCLibraryLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The string from setlocale may be overwritten by a later call, so it is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    // Taken under the locale in force on entry and checked further down, so both states are
    // covered.
    const bool before = IsAlnumInUserLocale(0x00E9) && IsPunctInUserLocale(0x00BF);
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(IsAlnumInUserLocale(0x00E9));
    EXPECT_TRUE(IsPunctInUserLocale(0x00BF));
    EXPECT_TRUE(before);
    // The locale belongs to the whole process; it is put back for the tests that follow. The
    // EXPECT checks above do not return early, so a failed one still reaches this line.
    std::setlocale(LC_ALL, saved.c_str());
}
