/*
 * Checks the settings tree from three sides: typed reads of attribute text, the structure built by
 * parsing, copying and removing groups, and the shared store that holds attribute values. Getter
 * cases wrap one text in a small document and read it back through its group. Tree and load cases
 * parse XML text or files, then compare names, links and keys. The store outlives each document,
 * so cases that count its bytes first sweep it and take the remaining size as their base. File
 * cases also change the current folder of the process and put it back at the end.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "TestFolder.h"
#include "core/TextConvert.h"

using kw::core::CColor;
using kw::core::CFixedString;
using kw::core::CSettings;
using kw::core::CSettingsGroup;
using kw::core::CSettingsGroupPtr;
using kw::core::CSettingsRefCountedConstString;
using kw::core::InternedName;
using kw::core::SettingsConversionError;

namespace {

// Goes in front of nearly all test documents. It matters: the load test expects a file holding
// only "<settings/>" to be refused.
const char kProlog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One group "g" with the given attribute text under "v".
struct OneValue {
    // Owns the group that g points to, so g is valid only while this object lives. In
    // OneValue(text).g->GetInt("v") the temporary lasts until the end of the full expression,
    // which is long enough for the read.
    CSettings doc;
    CSettingsGroup* g;
    explicit OneValue(const std::string& text) {
        doc.AddChild(CSettingsGroupPtr(new CSettingsGroup("g")));
        g = doc.GetFirstChild();
        g->AddAttribute("v", text);
    }
};

// Joins the direct children as name plus "id" value, separated by spaces, so order and identity
// can be compared in one string. A child without an id adds only its name: "clip1 clip2" has ids,
// "settings GUI" has none.
std::string Names(const CSettingsGroup* g) {
    std::string s;
    for (const auto& c : g->GetChildren()) s += (s.empty() ? "" : " ") + c->GetName().str() + c->GetAttribute("id");
    return s;
}

}  // namespace

// There is no trimming, no case folding and no numeric form, so "1" and "true " both read as
// false. A missing attribute also reads false, so GetBool alone can't tell "absent" from "false".
TEST(SettingsGetters, BoolIsTrueOnlyForExactText) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"1", false}, {"", false}, {"true ", false}};
    for (const Case& c : cases) EXPECT_EQ(OneValue(c.text).g->GetBool("v"), c.value) << c.text;
    EXPECT_FALSE(OneValue("true").g->GetBool("missing"));
}

// The integer and float getters accept a text only when all of it is a number, with two cases that
// read 0 instead of raising: an empty text and a missing attribute.
TEST(SettingsGetters, NumbersReadWholeTextOrRaiseConversionError) {
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {{"5", 5}, {"-12", -12}, {"+7", 7}, {"", 0}, {"2147483647", 2147483647}};
    // 2147483647 is the largest int and still reads. One more, 2147483648, stands in the refused
    // list below, so integers raise on overflow where colors and points saturate.
    for (const IntCase& c : ints) EXPECT_EQ(OneValue(c.text).g->GetInt("v"), c.value) << c.text;
    EXPECT_EQ(OneValue("5").g->GetInt("missing"), 0);

    for (const char* bad : {" 5", "5 ", "5px", "0x10", "1.5", "2147483648", "-", "abc"}) {
        EXPECT_THROW(OneValue(bad).g->GetInt("v"), SettingsConversionError) << bad;
        int out = 1;
        // The Query form raises on bad text too. Its false result is kept for a missing attribute,
        // so a caller can't use it to skip over malformed values.
        EXPECT_THROW(OneValue(bad).g->QueryInt("v", out), SettingsConversionError) << bad;
    }
    // 4000000000 is above the int range but below 4294967296, the first value that no longer fits
    // 32 bits and is refused below. "-1" must be refused as well, not wrapped round to 4294967295.
    EXPECT_EQ(OneValue("4000000000").g->GetUInt("v"), 4000000000u);
    EXPECT_EQ(OneValue("").g->GetUInt("v"), 0u);
    for (const char* bad : {"-1", "x", "4294967296"})
        EXPECT_THROW(OneValue(bad).g->GetUInt("v"), SettingsConversionError) << bad;

    EXPECT_FLOAT_EQ(OneValue("1.5").g->GetFloat("v"), 1.5f);
    EXPECT_FLOAT_EQ(OneValue("-2e2").g->GetFloat("v"), -200.0f);
    EXPECT_FLOAT_EQ(OneValue("").g->GetFloat("v"), 0.0f);
    // The decimal sign is a point whatever the user's language, and a C-style "f" suffix counts as
    // left-over text.
    for (const char* bad : {"1,5", "1.5f", " 1", "abc"})
        EXPECT_THROW(OneValue(bad).g->GetFloat("v"), SettingsConversionError) << bad;
}

// Two forms are read. After "#" come up to four channels in the order A R G B, and those not given
// become 255; "#1,2" stops at the comma, so only alpha 1 is taken. Without "#" the text is one
// decimal number holding ARGB bytes: 16711680 is 0x00FF0000, which gives A 0, R 255, G 0, B 0.
TEST(SettingsGetters, ColorFormsTable) {
    struct Case {
        const char* text;
        int a, r, g, b;
    } cases[] = {
        {"#128 255 0 0", 128, 255, 0, 0},  // red at half alpha
        {"#255", 255, 255, 255, 255},      // only alpha given
        {"#10 20", 10, 20, 255, 255},
        {"#300 -5 7 8", 255, 0, 7, 8},  // channels kept in 0..255
        {"#70000 0x10 010 1", 255, 16, 8, 1},
        {"#1,2", 1, 255, 255, 255},
        {"-16777216", 255, 0, 0, 0},    // opaque black
        {"4294901760", 255, 255, 0, 0},      // opaque red written unsigned
        {"4294967295", 255, 255, 255, 255},
        {"99999999999", 255, 255, 255, 255},  // saturates to 4294967295
        {"-99999999999", 128, 0, 0, 0},      // saturates to -2147483648
        {"16711680", 0, 255, 0, 0},
        {"255x", 0, 0, 0, 255},  // read up to the first bad character
        {"", 0, 0, 0, 0},        // transparent black
    };
    // The saturating rows follow from the bytes: the lower limit -2147483648 is 0x80000000, so
    // alpha is 128 and the rest 0, while the upper limit 4294967295 is 0xFFFFFFFF, so all channels
    // are 255. In the "#" form each channel is clamped on its own, so 300 becomes 255 and -5
    // becomes 0.
    for (const Case& c : cases) {
        CColor col = OneValue(c.text).g->GetColor("v");
        EXPECT_EQ(col.A, c.a) << c.text;
        EXPECT_EQ(col.R, c.r) << c.text;
        EXPECT_EQ(col.G, c.g) << c.text;
        EXPECT_EQ(col.B, c.b) << c.text;
    }
    // A missing color is 0, transparent black, the same as an empty text. The 255 defaults apply
    // only to channels left out after "#".
    CColor missing = OneValue("#1 2 3 4").g->GetColor("missing");
    EXPECT_EQ(missing.ToArgb(), 0u);
}

// Points and rectangles are read field by field and never raise here: reading stops at the first
// field that isn't a number, and the fields from there on are 0. This is laxer than GetInt, which
// refuses the whole text.
TEST(SettingsGetters, PointRectAndTextForms) {
    auto point = OneValue("010 0x10").g->GetPoint("v");  // %i reads octal and hex
    EXPECT_EQ(point.X, 8);
    EXPECT_EQ(point.Y, 16);
    auto huge = OneValue("99999999999 -99999999999").g->GetPoint("v");  // saturates, never undefined
    EXPECT_EQ(huge.X, 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit an int, so the smallest int has no
    // direct literal.
    EXPECT_EQ(huge.Y, -2147483647 - 1);
    auto partial = OneValue("3").g->GetPoint("v");
    EXPECT_EQ(partial.X, 3);
    EXPECT_EQ(partial.Y, 0);

    auto rect = OneValue("1 2 30 40").g->GetRect("v");
    EXPECT_EQ(rect.X, 1);
    EXPECT_EQ(rect.Y, 2);
    EXPECT_EQ(rect.Width, 30);
    EXPECT_EQ(rect.Height, 40);
    // The "x" ends the reading, so the 4 after it is not used: X and Y keep 1 and 2, Width and
    // Height are both 0.
    auto cut = OneValue("1 2 x 4").g->GetRect("v");
    EXPECT_EQ(cut.X, 1);
    EXPECT_EQ(cut.Width, 0);
    EXPECT_EQ(cut.Height, 0);
    auto none = OneValue("").g->GetRect("v");
    EXPECT_EQ(none.X, 0);

    auto pf = OneValue("1.5 -2.25").g->GetPointF("v");
    EXPECT_FLOAT_EQ(pf.X, 1.5f);
    EXPECT_FLOAT_EQ(pf.Y, -2.25f);

    // The bytes C3 A9 are the UTF-8 form of U+00E9. GetString hands back the stored bytes as they
    // are, GetWString converts them to UTF-16, where each accented letter is one unit.
    OneValue text("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.g->GetString("v"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.g->GetWString("v"), u"\u00E9t\u00E9");
    EXPECT_EQ(text.g->GetWString("missing"), u"");
    // Compares addresses, not contents: two different documents return a reference to the same
    // empty object for a missing name, so the reference doesn't depend on the group asked.
    EXPECT_EQ(&text.g->GetAttribute("missing"), &OneValue("x").g->GetAttribute("other"));  // one shared empty text
}

// The result tells whether the attribute exists, not what it holds. Callers can therefore put a
// default in the variable first and ignore the result, with the fixed string further down as the
// exception.
TEST(SettingsGetters, QueryLeavesOutputUnchangedWhenMissing) {
    OneValue o("7");
    bool b = true;
    int i = 42;
    unsigned u = 9;
    float f = 2.5f;
    CColor c = CColor::FromArgb(0x11223344);
    std::u16string w = u"keep";
    EXPECT_FALSE(o.g->QueryBool("missing", b));
    EXPECT_FALSE(o.g->QueryInt("missing", i));
    EXPECT_FALSE(o.g->QueryUInt("missing", u));
    EXPECT_FALSE(o.g->QueryFloat("missing", f));
    EXPECT_FALSE(o.g->QueryColor("missing", c));
    EXPECT_FALSE(o.g->QueryWString("missing", w));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(c.ToArgb(), 0x11223344u);
    EXPECT_EQ(w, u"keep");

    EXPECT_TRUE(o.g->QueryInt("v", i));
    EXPECT_EQ(i, 7);
    // "7" is present but isn't "true", so the call returns true while b changes from true to
    // false.
    EXPECT_TRUE(o.g->QueryBool("v", b));
    EXPECT_FALSE(b);
    OneValue empty("");
    // Present but empty is not the same as missing: i is overwritten, going from 7 to 0.
    EXPECT_TRUE(empty.g->QueryInt("v", i));  // an empty text reads 0
    EXPECT_EQ(i, 0);

    CFixedString fixed("previous");
    // Unlike the other Query calls above, this one clears the target when the attribute is
    // missing, so a default placed in it beforehand is lost.
    EXPECT_FALSE(o.g->QueryFixedString("missing", fixed));
    EXPECT_TRUE(fixed.IsEmpty());  // always assigns
    EXPECT_TRUE(o.g->QueryFixedString("v", fixed));
    EXPECT_EQ(fixed, CFixedString("7"));
    // The capacity of 4 includes the terminating zero, which leaves room for three characters of
    // "abcdefgh".
    kw::core::CFixedStringT<4> small;
    OneValue longText("abcdefgh");
    longText.g->QueryFixedString("v", small);
    EXPECT_STREQ(small.c_str(), "abc");  // cut to the capacity
}

// Order follows byte values, not the alphabet or the document: "B" is 0x42, "_" is 0x5F and "a" is
// 0x61, so "Beta" comes before "_u" and both before "alpha".
TEST(SettingsAttributes, SortedByNameBytesAndDuplicatesKept) {
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) +
                                   "<e zeta='1' alpha='2' Beta='3' mid='4' alpha='5' _u='6'/>"));
    CSettingsGroup* e = doc.GetChild("e");
    ASSERT_EQ(e->GetAttributeCount(), 6);
    const char* order[] = {"Beta", "_u", "alpha", "alpha", "mid", "zeta"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(e->GetAttributeName(i), order[i]) << i;
    // An index just past the end or below zero gives an empty name, so a loop that runs one too
    // far reads no foreign memory.
    EXPECT_TRUE(e->GetAttributeName(6).IsEmpty());
    EXPECT_TRUE(e->GetAttributeName(-1).IsEmpty());
    EXPECT_EQ(e->GetAttributeValue(2), "2");  // a later twin stands after the earlier one
    EXPECT_EQ(e->GetAttributeValue(3), "5");
    // Which twin a lookup by name finds is left open on purpose; code that needs both has to go by
    // index.
    EXPECT_TRUE(e->GetAttribute("alpha") == "2" || e->GetAttribute("alpha") == "5");
}

// Values decoded from references live in the parser's one decode buffer;
// an element with more attributes than are stored at a time; and a document
// refused inside a start tag, whose texts must all be released again.
TEST(SettingsAttributes, DecodedValuesAndLongAttributeListsKeepEveryText) {
    // Values with references (a, c, d) alternate with plain ones (b, e2). If a later decoded value
    // overwrote an earlier one still in use, "a" would no longer read "x&1". The reference &#65;
    // is the letter A.
    std::string xml = std::string(kProlog) + "<e a='x&amp;1' b='plain' c='y&lt;2' d='z&#65;3' e2='last'/><many";
    // Names run from k100 to k139. With three digits throughout, sorting by bytes gives the same
    // order as counting, so the attribute at index i must hold "v" followed by i.
    for (int i = 0; i < 40; ++i) xml += " k" + std::to_string(100 + i) + "='v" + std::to_string(i) + "'";
    xml += "><child n='&quot;q&quot;'/></many>";
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(xml));
    const CSettingsGroup* e = doc.GetChild("e");
    EXPECT_EQ(e->GetAttribute("a"), "x&1");
    EXPECT_EQ(e->GetAttribute("b"), "plain");
    EXPECT_EQ(e->GetAttribute("c"), "y<2");
    EXPECT_EQ(e->GetAttribute("d"), "zA3");
    EXPECT_EQ(e->GetAttribute("e2"), "last");
    const CSettingsGroup* many = doc.GetChild("many");
    ASSERT_EQ(many->GetAttributeCount(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(many->GetAttributeValue(i), "v" + std::to_string(i)) << i;
    EXPECT_EQ(many->GetChild("child")->GetAttribute("n"), "\"q\"");

    // Sweeping first makes base count referenced texts only. Otherwise the sweep after the refused
    // parse could also remove older leftovers and end below base.
    CSettingsRefCountedConstString::CollectUnreferenced();
    const uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    CSettings refused;
    // The text breaks off inside the value of s, after p and q were already read and while <r> is
    // still open. A failed parse must drop both the half-built groups and the references held by
    // the attributes.
    EXPECT_FALSE(refused.ParseXmlString(std::string(kProlog) + "<r><e p='refused_1' q='refused_2' s='refu"));
    EXPECT_EQ(refused.GetChildren().size(), 0u);
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("refused_1"), 0u);
    CSettingsRefCountedConstString::CollectUnreferenced();
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), base);
}

TEST(SettingsAttributes, ManyElementsKeepTheirOwnAttributesWhenDecodedValuesInterleave) {
    // More attributes than the parse stores at once, spread over many
    // elements, some decoded from references in between.
    std::string xml = std::string(kProlog) + "<root>";
    for (int e = 0; e < 50; ++e) {
        xml += "<item";
        for (int a = 0; a < 3; ++a) {
            // Numbers the 150 attributes in a row, so a value stored under the wrong element shows
            // at once. Multiples of 7 need decoding: element 2, attribute 1 is n = 7, written
            // "&amp;7" and read back as "&7".
            const int n = e * 3 + a;
            xml += " a" + std::to_string(a) + "='" + (n % 7 == 0 ? "&amp;" : "") + std::to_string(n) + "'";
        }
        xml += "/>";
    }
    xml += "</root>";
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(xml));
    const CSettingsGroup* root = doc.GetChild("root");
    ASSERT_EQ(root->GetChildren().size(), 50u);
    for (int e = 0; e < 50; ++e) {
        const CSettingsGroup* item = root->GetChildren()[size_t(e)].get();
        ASSERT_EQ(item->GetAttributeCount(), 3) << e;
        for (int a = 0; a < 3; ++a) {
            const int n = e * 3 + a;
            EXPECT_EQ(item->GetAttributeValue(a), (n % 7 == 0 ? "&" : "") + std::to_string(n)) << e << " " << a;
        }
    }
}

// Uses attribute counts from 0 to 9, so the empty list, a single entry, and even and odd lengths
// are all searched.
TEST(SettingsAttributes, LookupOfEveryNameAndOfNamesOutsideRangeStaysInBounds) {
    for (int count = 0; count <= 9; ++count) {
        CSettingsGroup g("g");
        std::vector<std::string> names;
        // Takes every second letter: nb, nd, nf and so on. The letters between are left free for
        // the gap names below, which must not be found.
        for (int i = 0; i < count; ++i) names.push_back(std::string("n") + char('b' + 2 * i));
        // Added from last to first, so AddAttribute has to put each name in its sorted place and
        // can't rely on the order of the calls.
        for (auto it = names.rbegin(); it != names.rend(); ++it) g.AddAttribute(it->c_str(), *it + "=v");
        for (const auto& n : names) {
            ASSERT_TRUE(g.HasAttribute(CFixedString(n))) << count << n;
            EXPECT_EQ(g.GetAttribute(CFixedString(n)), n + "=v");
        }
        // Before the first, between any two, after the last.
        for (int i = 0; i <= count; ++i) {
            // Gives count + 1 gaps. With count 2 the names are nb and nd, and the gaps are na, nc
            // and ne: before, between and after.
            std::string gap = std::string("n") + char('a' + 2 * i);
            EXPECT_FALSE(g.HasAttribute(CFixedString(gap))) << count << gap;
        }
        EXPECT_FALSE(g.HasAttribute("zzz"));
        EXPECT_FALSE(g.HasAttribute(""));
    }
}

// Parsing twice into one document appends: the second outermost element becomes a sibling of the
// first, and both have the document itself as parent.
TEST(SettingsTree, DocumentHoldsOutermostElementsAndRecursiveFindIsDepthFirst) {
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) + "<settings debug='2'/>"));
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) +
                                   "<GUI><a id='1'><c id='2'><settings id='deep'/></c></a><c id='3'/></GUI>"));
    EXPECT_EQ(doc.GetFirstChild()->GetName(), "settings");
    EXPECT_EQ(doc.GetFirstChild()->GetInt("debug"), 2);
    EXPECT_EQ(doc.GetFirstChild()->GetParent(), &doc);
    EXPECT_EQ(Names(&doc), "settings GUI");

    CSettingsGroup* gui = doc.GetChild("GUI");
    EXPECT_EQ(gui->GetChild("c")->GetAttribute("id"), "3");
    EXPECT_EQ(gui->GetChild("c", true)->GetAttribute("id"), "2");  // inside a, before the later sibling
    // FindChild and GetChild search alike but differ on a miss: Find returns a null pointer, Get
    // returns the shared empty group, which can be called further without a check.
    EXPECT_EQ(gui->FindChild("settings"), nullptr);
    EXPECT_EQ(gui->FindChild("settings", true)->GetAttribute("id"), "deep");
    // Counts direct children only. The c with id 2 lies inside a and isn't included.
    EXPECT_EQ(gui->CountChildren("c"), 1);
    EXPECT_EQ(gui->CountChildren(), 2);

    EXPECT_EQ(gui->FindChildByAttribute("c", "id", "2"), nullptr);
    EXPECT_EQ(gui->FindChildByAttribute("c", "id", "2", true)->GetParent()->GetAttribute("id"), "1");
    EXPECT_EQ(gui->GetChildByAttribute("c", "id", "3")->GetName(), "c");
    EXPECT_TRUE(gui->GetChildByAttribute("c", "id", "4")->IsEmptyGroup());
    EXPECT_TRUE(gui->GetChildByAttribute("c", "id", "")->IsEmptyGroup());  // a missing attribute is no match

    CSettingsGroup* a = gui->GetFirstChild();
    EXPECT_EQ(a->GetNextSibling()->GetAttribute("id"), "3");
    EXPECT_EQ(a->GetNextSibling()->GetNextSibling(), nullptr);
    EXPECT_TRUE(a->GetNextSibling()->GetNextSiblingOrEmpty()->IsEmptyGroup());
    EXPECT_EQ(doc.GetNextSibling(), nullptr);  // a document has no siblings
}

// A named_object element is dissolved: its child moves up to the enclosing group and is also
// entered there under the name. Both the element and its name attribute are matched without regard
// to case.
TEST(SettingsTree, NamedObjectRegistersItsChildUnderName) {
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) +
                                   "<window><named_object name='x' extra='dropped'><button id='b'/></named_object>"
                                   "<NAMED_OBJECT NAME='y'><label/></NAMED_OBJECT>"
                                   "<named_object><image/></named_object></window>"));
    CSettingsGroup* w = doc.GetChild("window");
    EXPECT_EQ(Names(w), "buttonb label image");  // named_object makes no group of its own
    // The key leads to the very same group as the child list, not to a copy, so a change through
    // one is seen through the other.
    EXPECT_EQ(w->GetNamedChild("x"), w->GetChild("button"));
    EXPECT_EQ(w->GetNamedChild("y")->GetName(), "label");
    EXPECT_EQ(w->GetNamedChildren().size(), 2u);  // no name, no key
    // The button keeps only its own id. Neither name nor extra passes from the dissolved element
    // to the child.
    EXPECT_EQ(w->GetChild("button")->GetAttributeCount(), 1);
    EXPECT_EQ(w->GetChild("button")->GetParent(), w);
    EXPECT_TRUE(w->GetNamedChild("z")->IsEmptyGroup());

    CSettings outer;
    ASSERT_TRUE(outer.ParseXmlString(std::string(kProlog) +
                                     "<named_object name='top'><root><named_object name='in'><leaf/></named_object>"
                                     "</root></named_object>"));
    EXPECT_EQ(outer.GetNamedChild("top")->GetName(), "root");
    // Keys belong to the group that encloses the named_object. "in" is registered in root, not in
    // the document, so it takes a recursive search to reach it from outside.
    EXPECT_EQ(outer.FindNamedChild("in"), nullptr);
    EXPECT_EQ(outer.FindNamedChild("in", true)->GetName(), "leaf");
}

// Lookups that miss can be chained without null checks, since the empty group answers each further
// Get with itself or a zero value. Its Find calls and GetFirstChild still return null.
TEST(SettingsTree, EmptyGroupChainsAndRefusesEdits) {
    CSettings doc;
    CSettingsGroup* none = doc.GetChild("missing")->GetChild("deeper")->GetFirstChildOrEmpty();
    EXPECT_TRUE(none->IsEmptyGroup());
    EXPECT_TRUE(none->GetName().IsEmpty());
    EXPECT_EQ(none->GetInt("x"), 0);
    EXPECT_EQ(none->GetColor("c").ToArgb(), 0u);
    EXPECT_EQ(none->GetAttributeCount(), 0);
    EXPECT_EQ(none->FindChild("x"), nullptr);
    EXPECT_EQ(none->GetFirstChild(), nullptr);

    // The empty group is one shared object, so an accepted edit would show up in unrelated lookups
    // that miss. Both edits must be dropped silently.
    none->AddAttribute("x", "1");
    none->AddChild(CSettingsGroupPtr(new CSettingsGroup("c")));
    EXPECT_EQ(CSettingsGroup::GetEmptyGroup()->GetAttributeCount(), 0);
    EXPECT_EQ(CSettingsGroup::GetEmptyGroup()->CountChildren(), 0);
}

// Name and attributes of the target are replaced, while children are added after the ones it
// already has. The copied tree has its own groups but shares the value texts.
TEST(SettingsTree, CopyToIsDeepAndKeepsKeysAndTargetChildren) {
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) +
                                   "<tpl id='t' w='5'><named_object name='k'><a id='1'><b id='2'/></a></named_object>"
                                   "<c id='3'/></tpl>"));
    CSettingsGroup* tpl = doc.GetChild("tpl");
    CSettingsGroup target("other");
    target.AddAttribute("old", "x");
    target.AddChild(CSettingsGroupPtr(new CSettingsGroup("existing")));
    // Taken before the copy, because the store is shared and the text "5" may have other holders.
    // Only the rise by one is checked.
    uint32_t refs = CSettingsRefCountedConstString::GetRefCount("5");
    tpl->CopyTo(target);

    EXPECT_EQ(target.GetName(), "tpl");
    EXPECT_EQ(Names(&target), "existing a1 c3");
    EXPECT_FALSE(target.HasAttribute("old"));  // attributes replaced
    EXPECT_EQ(target.GetInt("w"), 5);
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("5"), refs + 1);  // values shared
    // The key has to point at the copied child. If it still pointed at the source's group, it
    // would dangle once the source is destroyed.
    EXPECT_EQ(target.GetNamedChild("k"), target.GetChild("a"));
    EXPECT_NE(target.GetChild("a"), tpl->GetChild("a"));
    EXPECT_EQ(target.GetChild("a")->GetChild("b")->GetParent(), target.GetChild("a"));

    tpl->GetChild("a")->AddAttribute("later", "1");
    EXPECT_FALSE(target.GetChild("a")->HasAttribute("later"));

    // Copying a group into its own child ends.
    CSettingsGroup* a = tpl->GetChild("a");
    // The target is part of what is being copied, so a copy that followed its own growth would
    // never finish. Here a has one child, b, and gains copies of tpl's two children, a and c,
    // which makes 3.
    tpl->CopyTo(*a);
    EXPECT_EQ(a->GetName(), "tpl");
    EXPECT_EQ(a->CountChildren(), 3);
}

TEST(SettingsTree, RemoveChildDetachesAndDestroyedParentLeavesNoDanglingLink) {
    CSettings doc;
    ASSERT_TRUE(doc.ParseXmlString(std::string(kProlog) +
                                   "<w><named_object name='k'><a/></named_object><b/><c/></w>"));
    CSettingsGroup* w = doc.GetChild("w");
    // Holds a counted handle across the removal, so the group is still there when its cleared
    // links are checked afterwards.
    CSettingsGroupPtr a = w->GetChildPtr(w->GetChild("a"));
    ASSERT_TRUE(a);
    w->RemoveChild(a.get());
    EXPECT_EQ(Names(w), "b c");
    EXPECT_TRUE(w->GetNamedChild("k")->IsEmptyGroup());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetNextSibling(), nullptr);

    // Has the same name as a real child. It must be ignored because removal goes by identity, not
    // by name.
    CSettingsGroup stranger("b");
    w->RemoveChild(&stranger);  // not a child: nothing happens
    w->RemoveChild(nullptr);
    EXPECT_EQ(Names(w), "b c");

    CSettingsGroupPtr b = w->GetChildPtr(w->GetChild("b"));
    {
        auto gone = std::make_unique<CSettings>();
        ASSERT_TRUE(gone->ParseXmlString(std::string(kProlog) + "<x/><y/>"));
        // This handle keeps x alive after its document is destroyed. The parent's end must
        // therefore clear x's links to the document and to y, as both would point to freed memory.
        CSettingsGroupPtr x = gone->GetChildPtr(gone->GetFirstChild());
        gone.reset();
        EXPECT_EQ(x->GetParent(), nullptr);
        EXPECT_EQ(x->GetNextSibling(), nullptr);
    }
    EXPECT_EQ(b->GetNextSibling()->GetName(), "c");
}

TEST(SettingsLoad, FilesFromFileLayerAndFromDisk) {
    namespace fs = std::filesystem;
    fs::path folder = kw::test::MakeTestFolder();
    kw::test::WriteFileText(folder / "good.xml", std::string(kProlog) + "<settings company='c'/>");
    // The first element is complete before the nesting goes too deep, so the refusal has to take
    // back a group that was already built.
    std::string deep = std::string(kProlog) + "<a/>";  // a first element that would stay, then too deep
    for (int i = 0; i < 70; ++i) deep += "<e>";
    kw::test::WriteFileText(folder / "deep.xml", deep);
    kw::test::WriteFileText(folder / "noprolog.xml", "<settings/>");

    // The file layer takes paths relative to the current folder.
    fs::path cwd = fs::current_path();
    // The current folder belongs to the whole process, so the old one is restored below before
    // other tests run.
    fs::current_path(folder);
    CSettings doc;
    EXPECT_TRUE(doc.LoadXml("good.xml"));
    EXPECT_FALSE(doc.LoadXml("missing.xml"));
    EXPECT_FALSE(doc.LoadXml("noprolog.xml"));
    EXPECT_FALSE(doc.LoadXml("deep.xml"));
    EXPECT_EQ(Names(&doc), "settings");  // nothing of a refused file stays
    EXPECT_TRUE(doc.LoadXml(u"good.xml"));  // relative to the current folder
    fs::current_path(cwd);

    // Built after the folder was restored, so this load works only through its absolute path. Each
    // successful load appends, which is why three settings groups stand in the document at the
    // end.
    std::u16string absolute = kw::core::Utf8ToWide((folder / "good.xml").string());
    EXPECT_TRUE(doc.LoadXml(absolute.c_str()));
    EXPECT_FALSE(doc.LoadXml(kw::core::Utf8ToWide((folder / "deep.xml").string()).c_str()));
    EXPECT_FALSE(doc.LoadXml(u"no/such/file.xml"));
    EXPECT_EQ(Names(&doc), "settings settings settings");
    EXPECT_EQ(doc.GetChild("settings")->GetString("company"), "c");
}

TEST(SettingsLoad, MaskedFilesLoadedAndMergedUnderNewGroup) {
    namespace fs = std::filesystem;
    fs::path folder = kw::test::MakeTestFolder();
    kw::test::WriteFileText(folder / "a.xml", std::string(kProlog) + "<clips><clip id='1'/><clip id='2'/></clips>");
    kw::test::WriteFileText(folder / "b.xml", std::string(kProlog) + "<clips><clip id='3'/></clips><other/>");
    kw::test::WriteFileText(folder / "c.txt", std::string(kProlog) + "<clips><clip id='9'/></clips>");
    fs::path cwd = fs::current_path();
    fs::current_path(folder);
    CSettings doc;
    // Counts files, not elements: a.xml and b.xml make 2, though together they add three outermost
    // groups. The first mask matches nothing and does no harm.
    EXPECT_EQ(doc.LoadXmlFiles(u"*.none", u"*.xml"), 2);
    EXPECT_EQ(Names(&doc), "clips clips other");

    CSettingsGroup root("root");
    // Gathers the children of the clips elements from both files under one new group. The clips
    // groups themselves vanish, and so does "other", whose name doesn't match.
    CSettingsGroup* merged = root.MergeFromFiles(u"*.xml", u"*.txt", InternedName("all"), "clips", false);
    EXPECT_EQ(merged->GetParent(), &root);
    EXPECT_EQ(merged->GetName(), "all");
    EXPECT_EQ(Names(merged), "clip1 clip2 clip3");
    // The last argument decides which mask is used: false took the .xml files, true takes the .txt
    // file and leaves the .xml files out.
    CSettingsGroup* swapped = root.MergeFromFiles(u"*.xml", u"*.txt", InternedName("txt"), "clips", true);
    EXPECT_EQ(Names(swapped), "clip9");
    fs::current_path(cwd);
}

// The value store is process-wide: each case starts from a swept store, so
// everything left in it is referenced.
TEST(SettingsString, SameTextSharesOneEntry) {
    CSettingsRefCountedConstString::CollectUnreferenced();
    uint32_t before = CSettingsRefCountedConstString::GetInternedBytes();
    CSettingsRefCountedConstString a(std::string("shared value text"));
    CSettingsRefCountedConstString b("shared value text");
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("shared value text"), 2u);
    // The text has 17 characters and is charged with its terminating zero, 18 bytes, once for both
    // handles.
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), before + 18);
    EXPECT_EQ(&a.GetString(), &b.GetString());
    EXPECT_TRUE(a == b);
    CSettingsRefCountedConstString c = a;
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("shared value text"), 3u);
    // Assigning gives back the old reference and takes one on the new text; a and b still hold
    // theirs, so the count goes from 3 to 2.
    c = "other value";
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("shared value text"), 2u);
    EXPECT_TRUE(c < a);

    CSettingsRefCountedConstString empty("");
    EXPECT_TRUE(CSettingsRefCountedConstString::IsInterned(""));
    // The map is chosen by text length. The empty text and a one-letter text go to different maps,
    // as do lengths 15 and 16, while 16 and 400 share one.
    EXPECT_NE(&CSettingsRefCountedConstString::SelectMap(""), &CSettingsRefCountedConstString::SelectMap("x"));
    EXPECT_NE(&CSettingsRefCountedConstString::SelectMap(std::string(15, 'l')),
              &CSettingsRefCountedConstString::SelectMap(std::string(16, 'l')));
    EXPECT_EQ(&CSettingsRefCountedConstString::SelectMap(std::string(16, 'l')),
              &CSettingsRefCountedConstString::SelectMap(std::string(400, 'l')));
    EXPECT_EQ(CSettingsRefCountedConstString().GetString(), "");
}

TEST(SettingsString, NoCollectionWhileStoreAtMost4096Bytes) {
    CSettingsRefCountedConstString::CollectUnreferenced();
    uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    // Guards the unsigned subtraction below, which would wrap to a huge length if base were above
    // 4095.
    ASSERT_LT(base, 4000u);
    // With its terminating zero the text fills the store to exactly 4096 bytes, the last size at
    // which a release starts no sweep.
    std::string text(4096 - base - 1, 'u');
    { CSettingsRefCountedConstString dropped(text); }
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), 4096u);
    EXPECT_TRUE(CSettingsRefCountedConstString::IsInterned(text));  // unreferenced, but kept
    { CSettingsRefCountedConstString again(text); }
    EXPECT_TRUE(CSettingsRefCountedConstString::IsInterned(text));
    // An explicit call sweeps whatever the size of the store; the limit holds only for sweeps
    // started by a release.
    CSettingsRefCountedConstString::CollectUnreferenced();
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned(text));
}

TEST(SettingsString, ReleaseCollectsAboveTenPercentUnused) {
    struct Case {
        uint32_t referenced;
        bool collected;
    } cases[] = {{4400, true}, {4600, false}};  // of 5000 bytes: 12 % and 8 % unused
    for (const Case& c : cases) {
        CSettingsRefCountedConstString::CollectUnreferenced();
        uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
        ASSERT_LT(base, 4000u);
        // One is subtracted for the terminating zero, so base and this text together make exactly
        // c.referenced bytes.
        CSettingsRefCountedConstString keep(std::string(c.referenced - base - 1, 'k'));
        // Fills the store to 5000. For 4400 that is 599 characters plus the zero, 600 bytes or 12
        // % unused once released; for 4600 it is 400 bytes or 8 %, which stays below the limit.
        std::string victim(5000 - c.referenced - 1, 'v');
        // Held by pointer so that the release happens at the reset below, after the full size was
        // checked and while keep is still alive.
        auto held = std::make_unique<CSettingsRefCountedConstString>(victim);
        ASSERT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), 5000u);
        held.reset();
        EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(), c.referenced);
        EXPECT_EQ(CSettingsRefCountedConstString::IsInterned(victim), !c.collected) << c.referenced;
        EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), c.collected ? c.referenced : 5000u);
        EXPECT_EQ(keep.GetString().size(), c.referenced - base - 1);  // a referenced text is never taken
    }
    CSettingsRefCountedConstString::CollectUnreferenced();
}

TEST(SettingsString, ReleaseThatKeepsItsTextReferencedStillCollects) {
    CSettingsRefCountedConstString::CollectUnreferenced();
    uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    std::string victim(599, 'w');
    { CSettingsRefCountedConstString v(victim); }  // store below 4097: stays
    // Brings the referenced bytes to 4400 and the total to 5000, of which the victim's 600 are
    // unused. That is over the limit, yet taking a text starts no sweep, so the victim is still
    // there on the next line.
    CSettingsRefCountedConstString keep(std::string(4400 - base - 1, 'q'));
    ASSERT_TRUE(CSettingsRefCountedConstString::IsInterned(victim));
    { CSettingsRefCountedConstString second = keep; }  // keep's text stays referenced
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned(victim));
    EXPECT_EQ(keep.GetString().size(), 4400 - base - 1);
}

TEST(SettingsString, AssignmentHoldsNewTextWhileOldOneIsSwept) {
    CSettingsRefCountedConstString::CollectUnreferenced();
    uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    // Releasing the old text starts a sweep; the new text, still unreferenced
    // in the store, must survive it.
    CSettingsRefCountedConstString h(std::string(4999 - base - 20, 'o'));
    // The old text with its zero fills the store to 4980 bytes and the new one adds 20, making
    // 5000. Once the old text is let go nearly all of it is unused, so the sweep runs in the
    // middle of this assignment.
    h = std::string(19, 'n');
    EXPECT_EQ(h.GetString(), std::string(19, 'n'));
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount(std::string(19, 'n')), 1u);
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned(std::string(4999 - base - 20, 'o')));
    CSettingsRefCountedConstString other(std::string(18, 'm'));
    // Covers assignment from another handle, where the new text already has a holder.
    h = other;
    EXPECT_EQ(h.GetString(), std::string(18, 'm'));
}

TEST(SettingsString, SweepTakesEveryUnreferencedTextAndOnlyThose) {
    // Texts that lost their last reference more than once, were taken up
    // again, or were moved between handles: the sweep must remove exactly
    // the unreferenced ones and count each one's bytes once.
    CSettingsRefCountedConstString::CollectUnreferenced();
    const uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    const std::string twice = "released twice", revived = "taken up again", moved = "moved between handles";
    { CSettingsRefCountedConstString a(twice); }
    { CSettingsRefCountedConstString a(twice); }
    { CSettingsRefCountedConstString a(revived); }
    // Takes the text up again after its count fell to zero but before a sweep, so the sweep below
    // must go by the present count, not by the earlier release.
    CSettingsRefCountedConstString keep(revived);
    CSettingsRefCountedConstString from(moved);
    // A move hands the reference over: the count stays 1 and the source reads as empty, so its
    // destructor has nothing of this text to give back.
    CSettingsRefCountedConstString to(std::move(from));
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount(moved), 1u);
    EXPECT_EQ(from.GetString(), "");
    CSettingsRefCountedConstString assigned;
    assigned = std::move(to);
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount(moved), 1u);
    EXPECT_EQ(assigned.GetString(), moved);
    // The lengths are 14, 14 and 21, and 3 stands for the terminating zeros, 52 bytes together.
    // The text released twice is counted once.
    const uint32_t all = uint32_t(twice.size() + revived.size() + moved.size() + 3);
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), base + all);

    CSettingsRefCountedConstString::CollectUnreferenced();
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned(twice));
    EXPECT_TRUE(CSettingsRefCountedConstString::IsInterned(revived));
    EXPECT_TRUE(CSettingsRefCountedConstString::IsInterned(moved));
    // Only the 14 characters and the zero of the text without a holder leave the store.
    // Subtracting them twice would show here.
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), base + all - uint32_t(twice.size() + 1));
    EXPECT_EQ(CSettingsRefCountedConstString::GetReferencedBytes(),
              CSettingsRefCountedConstString::GetInternedBytes());

    // Dropped after a sweep, revived ones go in the next one.
    keep = "";
    CSettingsRefCountedConstString::CollectUnreferenced();
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned(revived));
}

TEST(SettingsString, DocumentTearDownLeavesNoUnreferencedTextAfterASweep) {
    // Many distinct values released by one document: the collections during
    // tear-down and one final sweep leave the store as it was.
    CSettingsRefCountedConstString::CollectUnreferenced();
    const uint32_t base = CSettingsRefCountedConstString::GetInternedBytes();
    std::string xml = "<?xml version=\"1.0\"?><root>";
    for (int i = 0; i < 3000; ++i)
        xml += "<item id=\"tear_down_" + std::to_string(i) + "\" shared=\"same\" b=\"" + std::to_string(i % 7) + "\"/>";
    xml += "</root>";
    {
        CSettings doc;
        ASSERT_TRUE(doc.ParseXmlString(xml));
        EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("same"), 3000u);
        // Each id has at least 12 bytes: "tear_down_", one digit or more, and the zero. The ids
        // alone therefore exceed 3000 times 12.
        EXPECT_GT(CSettingsRefCountedConstString::GetInternedBytes(), base + 3000u * 12);
    }
    EXPECT_EQ(CSettingsRefCountedConstString::GetRefCount("same"), 0u);
    CSettingsRefCountedConstString::CollectUnreferenced();
    // Exact equality shows that sweeps begun by releases during the tear-down neither missed a
    // text nor subtracted one twice.
    EXPECT_EQ(CSettingsRefCountedConstString::GetInternedBytes(), base);
    EXPECT_FALSE(CSettingsRefCountedConstString::IsInterned("tear_down_1234"));
}

TEST(SettingsString, SweepingScatteredTextsKeepsEveryOtherTextFindable) {
    // Removing entries from the middle of a crowded store must not lose the
    // ones that stay (each is found again, with its count).
    CSettingsRefCountedConstString::CollectUnreferenced();
    std::vector<std::string> texts;
    // 100003 is prime and larger than 6000, so the products leave 6000 different remainders. The
    // texts are distinct, which the count of 1 below relies on, but don't come in numeric order.
    for (int i = 0; i < 6000; ++i) texts.push_back("scattered " + std::to_string(i * 7919 % 100003));
    std::vector<std::unique_ptr<CSettingsRefCountedConstString>> handles;
    for (const auto& t : texts) handles.push_back(std::make_unique<CSettingsRefCountedConstString>(t));
    // A fixed seed makes the same choice of dropped texts on each run, so a failure can be
    // repeated.
    std::mt19937 rng(5);
    std::vector<bool> kept(texts.size());
    for (size_t round = 0; round < 3; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            kept[i] = rng() % 3 != 0;
            // Drops about a third of the texts. The store is far above 4096 bytes, so these
            // releases can start sweeps themselves before the explicit one below.
            if (!kept[i]) handles[i].reset();
        }
        CSettingsRefCountedConstString::CollectUnreferenced();
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(CSettingsRefCountedConstString::IsInterned(texts[i]), kept[i]) << texts[i];
            if (kept[i]) {
                ASSERT_EQ(CSettingsRefCountedConstString::GetRefCount(texts[i]), 1u) << texts[i];
            }
        }
        // Takes the dropped texts up again, so the next round starts with the full set and puts
        // new entries where earlier ones were removed.
        for (size_t i = 0; i < texts.size(); ++i)
            if (!handles[i]) handles[i] = std::make_unique<CSettingsRefCountedConstString>(texts[i]);
    }
}
