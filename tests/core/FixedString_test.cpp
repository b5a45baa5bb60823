#include "core/FixedString.h"

#include <gtest/gtest.h>

using kw::core::CFixedString;

TEST(FixedString, HashOfAbcIsB193) {
    CFixedString s("abc");
    s.ComputeHash();
    EXPECT_EQ(s.GetCachedHash(), 0xB193);
}
