#include "core/InternedName.h"

#include <gtest/gtest.h>

#include <string>

using kw::core::CFixedString;
using kw::core::CNameTable;
using kw::core::CStoredName;
using kw::core::InternedName;
using kw::core::InternName;

TEST(InternedName, SameTextGivesSamePointerWhateverItsCachedHash) {
    CFixedString hashed("interned_same");
    hashed.ComputeHash();
    CFixedString plain("interned_same");
    const CStoredName* a = InternName(plain);
    const CStoredName* b = InternName(hashed);
    EXPECT_EQ(a, b);
    EXPECT_EQ(InternName(std::string_view("interned_same")), a);
    EXPECT_EQ(InternedName("interned_same"), InternedName(plain));
    EXPECT_NE(InternName(std::string_view("interned_other")), a);
}

TEST(InternedName, NewNameEnteredOnceIntoTable) {
    size_t before = CNameTable::Instance().GetCount();
    InternedName first("table_growth_name");
    InternedName again("table_growth_name");
    EXPECT_EQ(CNameTable::Instance().GetCount(), before + 1);
}

TEST(InternedName, StoredCopyFitsItsLength) {
    struct Case {
        const char* text;
        uint16_t capacity;
    } cases[] = {{"", 2}, {"x", 2}, {"button", 7}, {"sound_on_press", 15}};
    for (const Case& c : cases) {
        const CStoredName* s = InternName(std::string_view(c.text));
        EXPECT_EQ(s->GetCapacity(), c.capacity) << c.text;
        EXPECT_EQ(s->GetLength(), std::char_traits<char>::length(c.text)) << c.text;
        EXPECT_STREQ(s->c_str(), c.text);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 8, 0u);
    }
}

TEST(InternedName, CachedHashCopiedOrComputedOnFirstEquality) {
    CFixedString hashed("hash_copied_name");
    hashed.ComputeHash();
    EXPECT_EQ(InternName(hashed)->GetCachedHash(), hashed.GetCachedHash());

    const CStoredName* lazy = InternName(CFixedString("hash_lazy_name"));
    EXPECT_EQ(lazy->GetCachedHash(), 0);
    CFixedString probe("hash_lazy_name");
    EXPECT_TRUE(InternedName("hash_lazy_name").Equals(probe));
    EXPECT_EQ(lazy->GetCachedHash(), probe.GetCachedHash());
    EXPECT_NE(lazy->GetCachedHash(), 0);
}

TEST(InternedName, OverlongTextCutToFixedStringCapacity) {
    std::string longText(200, 'n');
    InternedName a(longText);
    EXPECT_EQ(a.GetLength(), CFixedString::kCapacity - 1);
    EXPECT_EQ(a, InternedName(std::string(CFixedString::kCapacity - 1, 'n')));
}

TEST(InternedName, HandleComparesAndConvertsLikeItsText) {
    InternedName empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty, InternedName(""));
    EXPECT_EQ(empty, InternedName(static_cast<const char*>(nullptr)));

    InternedName b("beta"), a("alpha");
    EXPECT_TRUE(b == "beta");
    EXPECT_TRUE(b != "alpha");
    EXPECT_TRUE(a < b);  // by text, whatever the addresses
    EXPECT_FALSE(b < a);
    CFixedString copy = b;
    EXPECT_EQ(copy, CFixedString("beta"));
    EXPECT_EQ(b.str(), "beta");
    EXPECT_EQ(InternedName::FromInterned(b.GetPointer()), b);
    EXPECT_EQ(InternedName::FromInterned(nullptr), empty);
}
