#include "core/Keyword.h"

#include <gtest/gtest.h>

#include <string_view>

using kw::core::AbbreviatesKeyword;
using kw::core::IsKeyword;

namespace {

struct KeywordCase {
    std::string_view name;
    std::string_view keyword;
    bool is;
    bool abbreviates;
};

// The declaration readers rely on these: any case, a written beginning
// standing for the keyword, never a longer name, and no locale's letters.
TEST(KeywordTest, MatchesWithoutCaseAndAbbreviationsOnlyFromTheStart) {
    const KeywordCase cases[] = {
        {"pingpong", "pingpong", true, true},
        {"PingPong", "pingpong", true, true},
        {"pin", "pingpong", false, true},
        {"ping", "PINGPONG", false, true},
        {"pong", "pingpong", false, false},
        {"pingpongs", "pingpong", false, false},
        {"", "once", false, true},
        {"", "", true, true},
        {"I", "id", false, true},
        {"iD", "id", true, true},
        {"\xC9", "\xE9", false, false},  // Latin-1 letters differ by case only outside ASCII
        {std::string_view("i\0", 2), "id", false, false},
        {".PNG", ".png", true, true},
        {".png.bak", ".png", false, false},
    };
    for (const KeywordCase& c : cases) {
        EXPECT_EQ(IsKeyword(c.name, c.keyword), c.is) << "'" << c.name << "' is '" << c.keyword << "'";
        EXPECT_EQ(AbbreviatesKeyword(c.name, c.keyword), c.abbreviates)
            << "'" << c.name << "' abbreviates '" << c.keyword << "'";
    }
}

}  // namespace
