/*
 * Tests the callback-driven XML parser by feeding it documents and comparing the events it
 * reports. Recorder passes itself as the user pointer; its static callbacks turn each call into a
 * line in events, and Joined makes one string of them to set against the expected one. A few tests
 * call SaxParseXml or SaxParseXmlStatus directly, to use other callbacks or the error offset. The
 * tables fix a narrow XML dialect, so several rows differ from what a general XML parser would do.
 * Events pile up over calls, so a test takes a fresh Recorder for each document.
 */
#include "core/XmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/XmlWriter.h"

using kw::core::kXmlMaxDepth;
using kw::core::SaxParseXml;
using kw::core::SaxParseXmlStatus;
using kw::core::XmlParseFrame;
using kw::core::XmlParseStatus;
using kw::core::XmlSlice;

namespace {

// Records every callback as one line of text.
struct Recorder {
    std::vector<std::string> events;
    bool utf8 = false;
    const char* input = nullptr;
    size_t inputLength = 0;
    // Describes the latest text only. It is worked out inside the callback, since the input copy
    // is gone once Parse returns.
    bool textWasSliceOfInput = false;
    bool decodedTextTerminated = false;

    static Recorder& Of(void* user) { return *static_cast<Recorder*>(user); }
    static std::string Name(XmlParseFrame* f, int d) { return std::string(f[d].Name()); }

    static void Start(void* u, XmlParseFrame* f, int d) {
        Of(u).events.push_back("start " + Name(f, d) + "@" + std::to_string(d));
    }
    static void Attr(void* u, XmlParseFrame* f, int d, const XmlSlice* n, const XmlSlice* v, bool utf8) {
        Of(u).events.push_back("attr " + std::string(n->View()) + "=" + std::string(v->View()));
        Of(u).utf8 = utf8;
    }
    static void TagEnd(void* u, XmlParseFrame* f, int d) { Of(u).events.push_back("tagend " + Name(f, d)); }
    static void End(void* u, XmlParseFrame* f, int d) { Of(u).events.push_back("end " + Name(f, d)); }
    static void Text(void* u, XmlParseFrame* f, int d, bool utf8) {
        Recorder& r = Of(u);
        const char* t = f[d].text;
        // The text is taken by its length, not up to a zero, because a slice of the input simply
        // runs on into the markup after it.
        r.events.push_back("text " + Name(f, d) + "=" + std::string(t, f[d].textLength));
        r.utf8 = utf8;
        r.textWasSliceOfInput = t >= r.input && t + f[d].textLength <= r.input + r.inputLength;
        // Looked at only for decoded texts; a slice of the input has no terminator of its own.
        if (!r.textWasSliceOfInput) r.decodedTextTerminated = t[f[d].textLength] == 0;
    }

    // Runs the parser with this recorder as the user pointer and returns its status. The strings
    // in events are copies, so they stay valid when the input copy is freed.
    XmlParseStatus Parse(const std::string& doc) {
        // An exactly sized heap copy, so any read past the end is caught.
        std::unique_ptr<char[]> copy(new char[doc.size() ? doc.size() : 1]);
        std::memcpy(copy.get(), doc.data(), doc.size());
        input = copy.get();
        inputLength = doc.size();
        XmlParseStatus s = SaxParseXmlStatus(copy.get(), doc.size(), this, Start, Attr, TagEnd, End, Text);
        // The copy dies with this call, so the pointer to it must not stay behind.
        input = nullptr;
        return s;
    }
    std::string Joined() const {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : "; ") + e;
        return s;
    }
};

// Names no encoding, so documents built on it are read in byte mode.
const std::string kProlog = "<?xml version=\"1.0\"?>";

// Opens the given number of elements inside one another, then closes them all, so the innermost
// one sits at depth levels - 1.
std::string Nested(int levels) {
    std::string doc = kProlog;
    for (int i = 0; i < levels; ++i) doc += "<e>";
    for (int i = 0; i < levels; ++i) doc += "</e>";
    return doc;
}

}  // namespace

// A document must have the xml prolog as its first tag. These rows are refused before any callback
// runs, so a caller has nothing to undo.
TEST(XmlParserProlog, MissingOrForeignPrologRefusedWithoutCallbacks) {
    struct Case {
        const char* doc;
        XmlParseStatus status;
    } cases[] = {
        {"", XmlParseStatus::NoProlog},
        {"no tags at all", XmlParseStatus::NoProlog},
        {"<root a='1'/>", XmlParseStatus::NoProlog},
        {"<root><xml/></root>", XmlParseStatus::NoProlog},  // only the first tag counts
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(r.Parse(c.doc), c.status) << c.doc;
        EXPECT_TRUE(r.events.empty()) << c.doc;
    }
    EXPECT_FALSE(SaxParseXml(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// The flag reaches the user through the attribute and text callbacks, so each prolog is followed
// by an element with one attribute to make it visible. The mixed spelling Utf-8 is accepted as a
// prolog but leaves the parser in byte mode.
TEST(XmlParserProlog, Utf8FlagOnlyForExactSpellings) {
    struct Case {
        const char* prolog;
        bool utf8;
    } cases[] = {
        {"<?xml version='1.0' encoding='utf-8'?>", true},
        {"<?xml version='1.0' encoding='UTF-8'?>", true},
        {"<?xml version='1.0' encoding='Utf-8'?>", false},
        {"<?xml version='1.0'?>", false},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>", true},  // a byte-order mark belongs to the prolog
    };
    for (const Case& c : cases) {
        Recorder r;
        ASSERT_EQ(r.Parse(std::string(c.prolog) + "<a x='1'/>"), XmlParseStatus::Ok) << c.prolog;
        EXPECT_EQ(r.utf8, c.utf8) << c.prolog;
        EXPECT_EQ(r.Joined(), "start a@0; attr x=1; tagend a; end a") << c.prolog;
    }
}

// For an element with text the order is start, attributes, tagend, text, end. An element closed by
// a named end tag reports its text even when that is empty; a self-closing one reports none. The
// number after @ is the depth, counted from 0.
TEST(XmlParserEvents, CallbackOrderTable) {
    struct Case {
        const char* body;
        const char* events;
    } cases[] = {
        {"<a x='1' y=\"2\"/>", "start a@0; attr x=1; attr y=2; tagend a; end a"},
        {"<a>t</a>", "start a@0; tagend a; text a=t; end a"},
        {"<a></a>", "start a@0; tagend a; text a=; end a"},
        {"<a>\n  t \n</a>", "start a@0; tagend a; text a=\n  t \n; end a"},
        // Any child element or comment takes the parent's text away.
        {"<a>x<b/>y</a>", "start a@0; tagend a; start b@1; tagend b; end b; end a"},
        {"<a>x<!-- c -->y</a>", "start a@0; tagend a; end a"},
        // "-" is no name character: it and "id=" are skipped up to the quote.
        {"<a data-id=\"5\"/>", "start a@0; attr data=5; tagend a; end a"},
        // End tag names are not matched.
        {"<a><b>t</c></d>", "start a@0; tagend a; start b@1; tagend b; text b=t; end b; end a"},
        // "</>" closes the element without callbacks.
        {"<a><b></></a>", "start a@0; tagend a; start b@1; tagend b; end a"},
        // Markup inside comments is not read.
        {"<!-- <x a='1'/> --><a/>", "start a@0; tagend a; end a"},
        // Bytes before a name are skipped: processing instructions and
        // declarations read as elements (and stay open).
        {"<?pi v='1'?>", "start pi@0; attr v=1; tagend pi"},
        {"< x/>", "start x@0; tagend x; end x"},
        {"<!x/>", "start x@0; tagend x; end x"},
        {"<![CDATA[]]>", "start CDATA@0; tagend CDATA"},
        // Quotes of the other kind belong to the value.
        {"<a v=\"it's\" w='say \"hi\"'/>", "start a@0; attr v=it's; attr w=say \"hi\"; tagend a; end a"},
        {"<a v=''/>", "start a@0; attr v=; tagend a; end a"},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(r.Parse(kProlog + c.body), XmlParseStatus::Ok) << c.body;
        EXPECT_EQ(r.Joined(), c.events) << c.body;
    }
}

// Without a reference to decode, the text pointer leads straight into the caller's input, so it
// lasts no longer than that input.
TEST(XmlParserEvents, PlainTextIsSliceOfInputWithoutCopy) {
    Recorder r;
    ASSERT_EQ(r.Parse(kProlog + "<a>plain</a>"), XmlParseStatus::Ok);
    EXPECT_TRUE(r.textWasSliceOfInput);
}

// A callback can read the frames of the enclosing elements, here to learn the parent's name, and
// can leave two user words in its own frame. The word set for root at depth 0 must still be there
// at its end, after b has used the frame at depth 1.
TEST(XmlParserEvents, ParentFramesReachableAndUserWordsKept) {
    struct State {
        std::string parentOfB;
        void* wordAtEnd = nullptr;
    } st;
    // Lambdas without captures convert to the plain function pointers the parser takes, so their
    // state has to travel through the user pointer.
    auto start = [](void* u, XmlParseFrame* f, int d) {
        auto* s = static_cast<State*>(u);
        f[d].user[0] = f[d].user[1] = u;
        if (d > 0) s->parentOfB = std::string(f[d - 1].Name());
    };
    auto end = [](void* u, XmlParseFrame* f, int d) {
        if (d == 0) static_cast<State*>(u)->wordAtEnd = f[d].user[0];
    };
    std::string doc = kProlog + "<root><b/></root>";
    // Callbacks that are not wanted may be null.
    ASSERT_TRUE(SaxParseXml(doc.data(), doc.size(), &st, start, nullptr, nullptr, end, nullptr));
    EXPECT_EQ(st.parentOfB, "root");
    EXPECT_EQ(st.wordAtEnd, &st);
}

// In UTF-8 mode the lead byte alone decides how many bytes are stepped over, whatever they are. E0
// covers three: itself, the quote and x, so the next quote ends the value. In byte mode the value
// ends at the first quote, the one after x pairs with the quote behind w=, and the last quote
// opens a value that never closes.
TEST(XmlParserEvents, Utf8ModeStepsOverWholeSequencesWhenScanning) {
    // A three-byte lead byte takes the quote after it into the sequence.
    const std::string body = "<a v='\xE0'x' w='1'/>";
    Recorder utf8;
    ASSERT_EQ(utf8.Parse("<?xml encoding='UTF-8'?>" + body), XmlParseStatus::Ok);
    EXPECT_EQ(utf8.Joined(), "start a@0; attr v=\xE0'x; attr w=1; tagend a; end a");
    Recorder bytes;
    EXPECT_EQ(bytes.Parse("<?xml?>" + body), XmlParseStatus::Truncated);  // the quote after x opens a value

    // A lead byte before "&" hides the reference in both the value and the text.
    Recorder hidden;
    ASSERT_EQ(hidden.Parse("<?xml encoding='UTF-8'?><a v='\xC3&amp;'>\xC3&lt;</a>"), XmlParseStatus::Ok);
    EXPECT_EQ(hidden.Joined(), "start a@0; attr v=\xC3&amp;; tagend a; text a=\xC3&lt;; end a");
    // With the sequence complete, C3 A9, the scan lands on the ampersand and the reference is
    // decoded.
    Recorder decoded;
    ASSERT_EQ(decoded.Parse("<?xml encoding='UTF-8'?><a v='\xC3\xA9&amp;'>\xC3\xA9&lt;</a>"), XmlParseStatus::Ok);
    EXPECT_EQ(decoded.Joined(), "start a@0; attr v=\xC3\xA9&; tagend a; text a=\xC3\xA9<; end a");
}

// Decimal 65 and hexadecimal 41 both give the letter A. Decoded text cannot stay in the input, so
// it is no slice, and it ends with a zero.
TEST(XmlParserEntities, ReferencesDecodedInTextsAndValues) {
    Recorder r;
    ASSERT_EQ(r.Parse(kProlog + "<a>&lt;&amp;&#65;&#x41;</a>"), XmlParseStatus::Ok);
    EXPECT_EQ(r.Joined(), "start a@0; tagend a; text a=<&AA; end a");
    EXPECT_FALSE(r.textWasSliceOfInput);
    EXPECT_TRUE(r.decodedTextTerminated);

    Recorder v;
    ASSERT_EQ(v.Parse(kProlog + "<a v='&quot;&apos;&gt;&#9;&#x0A;x'/>"), XmlParseStatus::Ok);
    EXPECT_EQ(v.Joined(), "start a@0; attr v=\"'>\t\nx; tagend a; end a");
}

// A short value, one of 301 decoded characters and another short one follow each other, then a
// long text, so decoding must still be right after a long slice has passed through.
TEST(XmlParserEntities, DecodeBufferGrowsForLongSlices) {
    std::string longValue(300, 'z');
    Recorder r;
    ASSERT_EQ(r.Parse(kProlog + "<a s='&amp;1' l='&amp;" + longValue + "' t='&lt;2'>&gt;" + longValue + "</a>"),
              XmlParseStatus::Ok);
    EXPECT_EQ(r.Joined(), "start a@0; attr s=&1; attr l=&" + longValue + "; attr t=<2; tagend a; text a=>" +
                              longValue + "; end a");
}

// The length 8 keeps the zero byte inside its string, which a plain literal would cut after nul.
// Each text is read back both as an attribute value and as element text, in byte mode and in UTF-8
// mode.
TEST(XmlParserEntities, EscapedTextRoundTrips) {
    const std::string texts[] = {
        "plain", "a < b && c > d", "quote \" and apos '", "tab\tline\nreturn\r", std::string("nul\0byte", 8),
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",  // UTF-8 passes unchanged
    };
    for (const std::string& t : texts) {
        for (const char* prolog : {"<?xml version='1.0'?>", "<?xml version='1.0' encoding='UTF-8'?>"}) {
            std::string escaped = kw::core::XmlEscape(t);
            Recorder r;
            ASSERT_EQ(r.Parse(std::string(prolog) + "<a v=\"" + escaped + "\">" + escaped + "</a>"),
                      XmlParseStatus::Ok)
                << escaped;
            EXPECT_EQ(r.Joined(), "start a@0; attr v=" + t + "; tagend a; text a=" + t + "; end a") << escaped;
        }
    }
}

// Truncated means that the input ended inside a tag, value or comment; Malformed, that the bytes
// present do not form a readable tag. References are narrower than in standard XML: decimal 123
// and lower-case hexadecimal digits are refused, though XML allows both. Only the status is
// compared, since a failed parse may already have sent events, as the depth test below shows.
TEST(XmlParserMalformed, RefusedInputTable) {
    struct Case {
        const char* name;
        std::string body;
        XmlParseStatus status;
    } cases[] = {
        {"unclosed start tag", "<a", XmlParseStatus::Truncated},
        {"unclosed start tag after attribute", "<a x='1'", XmlParseStatus::Truncated},
        {"unterminated value", "<a x='1/>", XmlParseStatus::Truncated},
        {"lone angle bracket at end", "<a/><", XmlParseStatus::Truncated},
        {"unclosed comment", "<a><!-- no end", XmlParseStatus::Truncated},
        {"end tag cut off", "<a></a", XmlParseStatus::Truncated},
        {"self-closing cut off", "<a /", XmlParseStatus::Truncated},
        {"end tag at depth 0", "</a>", XmlParseStatus::UnbalancedEnd},
        {"one end tag too many", "<a></a></a>", XmlParseStatus::UnbalancedEnd},
        {"nameless end tag too many", "<a/></>", XmlParseStatus::UnbalancedEnd},
        {"unknown entity", "<a>&nbsp;</a>", XmlParseStatus::BadReference},
        {"entity without semicolon", "<a v='&amp'/>", XmlParseStatus::BadReference},
        {"three decimal digits", "<a>&#123;</a>", XmlParseStatus::BadReference},
        {"lower-case hex digits", "<a>&#x0a;</a>", XmlParseStatus::BadReference},
        {"empty reference", "<a>&#;</a>", XmlParseStatus::BadReference},
        {"ampersand at end of text", "<a>x&</a>", XmlParseStatus::BadReference},
        {"attribute without value", "<a checked></a>", XmlParseStatus::Malformed},
        {"attribute without value, self-closing", "<a x='1' y/>", XmlParseStatus::Malformed},
        {"slash inside tag", "<a / x='1'>", XmlParseStatus::Malformed},
        {"nameless start tag", "<>text</>", XmlParseStatus::Malformed},
        {"tag inside tag", "<a <b/>", XmlParseStatus::Malformed},
        {"CDATA with content", "<a><![CDATA[x]]></a>", XmlParseStatus::Malformed},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(r.Parse(kProlog + c.body), c.status) << c.name;
    }
}

// The input may stop between tags while elements are still open. Element a then never gets its end
// event, so Ok does not mean that each start had an end, and a caller must not leave cleanup to
// the end callback alone.
TEST(XmlParserMalformed, UnclosedElementsAtEndAreReadAsFarAsTheyGo) {
    Recorder r;
    EXPECT_EQ(r.Parse(kProlog + "<a><b x='1'/>"), XmlParseStatus::Ok);
    EXPECT_EQ(r.Joined(), "start a@0; tagend a; start b@1; attr x=1; tagend b; end b");
}

// Exactly kXmlMaxDepth open elements fit. One more is refused before its start callback, so the
// number of start events equals the limit.
TEST(XmlParserMalformed, NestingDeeperThanFrameStackRefused) {
    Recorder ok;
    EXPECT_EQ(ok.Parse(Nested(kXmlMaxDepth)), XmlParseStatus::Ok);
    EXPECT_EQ(ok.events.back(), "end e");

    Recorder deep;
    size_t offset = 0;
    std::string doc = Nested(kXmlMaxDepth + 1);
    EXPECT_EQ(SaxParseXmlStatus(doc.data(), doc.size(), &deep, Recorder::Start, nullptr, nullptr, nullptr, nullptr,
                                &offset),
              XmlParseStatus::TooDeep);
    // The offset points at the first byte of the tag that did not fit: past the prolog and the
    // three bytes of each of the kXmlMaxDepth start tags before it.
    EXPECT_EQ(offset, kProlog.size() + 3 * kXmlMaxDepth);
    EXPECT_EQ(deep.events.size(), size_t(kXmlMaxDepth));

    Recorder veryDeep;
    EXPECT_EQ(veryDeep.Parse(Nested(10000)), XmlParseStatus::TooDeep);
}

// Cuts the document at every length from 0 to its full size and parses each piece from its own
// exactly sized copy, where a memory checker can see a read behind the cut.
TEST(XmlParserMalformed, EveryPrefixOfDocumentStaysInsideBuffer) {
    // Mixes both kinds of quote, references, multi-byte characters, a comment and nested elements,
    // so that the cuts fall inside many different constructs.
    const std::string doc = "<?xml version='1.0' encoding='UTF-8'?>\n<root a=\"1\" b='&amp;\xC3\xA9'>\n"
                            "  <!-- note --><item id='x'>t&#x41;xt \xE2\x82\xAC</item><e/>\n</root>\n";
    Recorder full;
    ASSERT_EQ(full.Parse(doc), XmlParseStatus::Ok);
    for (size_t n = 0; n <= doc.size(); ++n) {
        Recorder r;
        r.Parse(doc.substr(0, n));  // any result, but no read past n bytes
    }
    // A lead byte of a multi-byte sequence as the very last byte.
    Recorder lead;
    // F0 announces four bytes, of which only the first is there, so stepping over the sequence
    // must stop at the end of the input.
    EXPECT_EQ(lead.Parse("<?xml encoding='UTF-8'?><a v='\xF0"), XmlParseStatus::Truncated);
}
