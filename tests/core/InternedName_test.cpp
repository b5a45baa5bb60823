/*
 * Checks that equal text always leads to one stored name, so that handles can stand for text,
 * whichever string type it arrives in. Names pass from a fixed string, view or C string through
 * InternName into the process-wide table, and InternedName wraps the resulting pointer. The table
 * keeps its entries between tests, so the cases that depend on a first insertion take their text
 * from FreshName. Length limits, embedded zeros and the lazily cached hash are covered as well.
 */
#include "core/InternedName.h"

#include <gtest/gtest.h>

#include <string>

using kw::core::CFixedString;
using kw::core::CNameTable;
using kw::core::CStoredName;
using kw::core::InternedName;
using kw::core::InternName;

namespace {

// The name table lives for the whole process and never forgets a name, so a
// case that needs a name not seen before makes a new one on every run.
std::string FreshName(const char* base) {
    // One counter serves all bases, so no two calls in a process return the same text, even when
    // the tests are repeated.
    static int counter = 0;
    return std::string(base) + "_" + std::to_string(++counter);
}

}  // namespace

TEST(InternedName, SameTextGivesSamePointerWhateverItsCachedHash) {
    CFixedString hashed("interned_same");
    hashed.ComputeHash();
    CFixedString plain("interned_same");
    // The copy without a hash goes in first, so the lookup with a computed hash must still find
    // that entry.
    const CStoredName* a = InternName(plain);
    const CStoredName* b = InternName(hashed);
    EXPECT_EQ(a, b);
    EXPECT_EQ(InternName(std::string_view("interned_same")), a);
    EXPECT_EQ(InternedName("interned_same"), InternedName(plain));
    EXPECT_NE(InternName(std::string_view("interned_other")), a);
}

TEST(InternedName, NewNameEnteredOnceIntoTable) {
    const std::string name = FreshName("table_growth_name");
    size_t before = CNameTable::Instance().GetCount();
    InternedName first(name);
    InternedName again(name);
    EXPECT_EQ(CNameTable::Instance().GetCount(), before + 1);
}

TEST(InternedName, StoredCopyFitsItsLength) {
    // Capacity is the length plus one for the terminator, but at least 2: "button" needs 7, while
    // the empty string still gets 2.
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
    const std::string copiedName = FreshName("hash_copied_name");
    // A hash already computed on the source is carried into the new entry. This needs a fresh
    // name, since an existing entry would be returned instead.
    CFixedString hashed(copiedName.c_str());
    hashed.ComputeHash();
    EXPECT_EQ(InternName(hashed)->GetCachedHash(), hashed.GetCachedHash());

    const std::string lazyName = FreshName("hash_lazy_name");
    const CStoredName* lazy = InternName(CFixedString(lazyName.c_str()));
    // Zero means not computed yet. This must be read before Equals(), which fills in the hash of
    // the stored entry and of the probe.
    EXPECT_EQ(lazy->GetCachedHash(), 0);
    CFixedString probe(lazyName.c_str());
    EXPECT_TRUE(InternedName(lazyName.c_str()).Equals(probe));
    EXPECT_EQ(lazy->GetCachedHash(), probe.GetCachedHash());
    EXPECT_NE(lazy->GetCachedHash(), 0);
}

TEST(InternedName, OverlongTextCutToFixedStringCapacity) {
    std::string longText(200, 'n');
    InternedName a(longText);
    // One place of the capacity is kept for the terminator. The cut text is interned like any
    // other, so it equals the same text given at that length.
    EXPECT_EQ(a.GetLength(), CFixedString::kCapacity - 1);
    EXPECT_EQ(a, InternedName(std::string(CFixedString::kCapacity - 1, 'n')));
}

TEST(InternedName, HandleComparesAndConvertsLikeItsText) {
    InternedName empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty, InternedName(""));
    // A null pointer is accepted and means the empty name, as does a null entry in FromInterned
    // below.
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

TEST(InternedName, NameWithAZeroInsideDoesNotReplaceTheNameBeforeTheZero) {
    // "label&#0;x" from a document: interned first, it must not become the
    // stored copy that every later "label" gets.
    const std::string label = FreshName("label");
    // The explicit length 2 keeps the zero and the character after it in the view; the usual
    // C-string constructor would append nothing.
    InternedName withZero(std::string_view(label + std::string("\0x", 2)));
    InternedName plain(label);
    EXPECT_EQ(plain.GetLength(), label.size());
    EXPECT_EQ(plain.View(), label);
    EXPECT_EQ(withZero, plain) << "the name is cut at its zero";
    // The same check in the opposite order: the plain name is stored first and the one with a zero
    // must find it.
    const std::string other = FreshName("label");
    InternedName first(other);
    InternedName later(std::string_view(other + std::string("\0y", 2)));
    EXPECT_EQ(later, first);
    EXPECT_EQ(first.View(), other);
}
