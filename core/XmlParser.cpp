/*
 * Reads a document front to back and hands its elements, attributes and texts to callbacks without
 * building a tree. SaxParseXmlStatus owns the read position and a fixed stack of frames;
 * frames[depth] belongs to the element whose callbacks are running. It jumps between tags with
 * memchr and asks the Parser helper for what depends on the encoding: finding a quote or "&" that
 * is a character of its own, and decoding references. Attribute values and texts share one decode
 * buffer, so each Decode overwrites the result of the one before.
 */
#include "core/XmlParser.h"

#include <array>
#include <cstring>
#include <memory>

namespace kw::core {

namespace {

constexpr std::array<bool, 256> MakeNameChars() {
    std::array<bool, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = true;
    return t;
}
constexpr std::array<bool, 256> kNameChar = MakeNameChars();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be a negative index.
// Bytes from 0x80 up, "-", ":" and "." are not in the table, so they end a name.
inline bool IsNameChar(char c) { return kNameChar[static_cast<uint8_t>(c)]; }

// Judged from the first byte alone; trailing bytes are not checked. 0xE2 gives 3, while bytes that
// cannot start a sequence (0x80-0xC1, 0xF5-0xFF) count as 1, so a caller moves forward on any
// input.
inline size_t Utf8Length(char c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0xC2) return 1;
    if (b <= 0xDF) return 2;
    if (b <= 0xEF) return 3;
    if (b <= 0xF4) return 4;
    return 1;
}

struct Entity {
    const char* spelling;
    size_t length;
    char value;
};
// Each length must equal that of its spelling, "&" and ";" included, because Decode compares and
// skips exactly that many bytes.
constexpr Entity kEntities[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

// Returns -1 for a byte that is no digit, which ends the number in Decode. Hex letters count in
// upper case only, the form XmlEscape writes.
int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    Parser(const char* text, size_t length, bool utf8) : m_Begin(text), m_End(text + length), m_Utf8(utf8) {}

    // Step over one character: a whole sequence in UTF-8 mode, never past the end.
    const char* Step(const char* p) const {
        size_t n = m_Utf8 ? Utf8Length(*p) : 1;
        size_t left = static_cast<size_t>(m_End - p);
        return p + (n < left ? n : left);
    }
    // The first c at or after p before limit, stepping by characters; null if none.
    const char* Find(const char* p, const char* limit, char c) const {
        // Step stops at m_End, not at limit, so a sequence that straddles limit carries p beyond
        // it; the test is therefore "<" and not "!=".
        while (p < limit) {
            if (*p == c) return p;
            p = Step(p);
        }
        return nullptr;
    }

    // Decodes the references of [s, s + n) into the decode buffer; a zero
    // byte follows when terminate is set. Null for a bad reference.
    const char* Decode(const char* s, uint32_t n, bool terminate, uint32_t* decoded) {
        // The output fits in n bytes because every reference shrinks: even the shortest, such as
        // "&lt;" or "&#9;", turns 4 bytes into 1.
        size_t need = size_t(n) + (terminate ? 1 : 0);
        if (m_BufferSize < need) {
            // The buffer only grows, and its old content is dropped rather than copied.
            m_BufferSize = need < 128 ? 128 : need;
            m_Buffer.reset(new char[m_BufferSize]);
        }
        char* out = m_Buffer.get();
        uint32_t i = 0, o = 0;
        while (i < n) {
            if (s[i] != '&') {
                size_t len = m_Utf8 ? Utf8Length(s[i]) : 1;
                if (len > n - i) len = n - i;
                std::memcpy(out + o, s + i, len);
                i += static_cast<uint32_t>(len);
                o += static_cast<uint32_t>(len);
                continue;
            }
            uint32_t rest = n - i;
            bool named = false;
            for (const Entity& e : kEntities) {
                if (rest >= e.length && std::memcmp(s + i, e.spelling, e.length) == 0) {
                    out[o++] = e.value;
                    i += static_cast<uint32_t>(e.length);
                    named = true;
                    break;
                }
            }
            if (named) continue;
            // The shortest numeric reference, "&#9;", has 4 bytes, so this test also keeps the
            // reads of s[i + 1] and s[j] inside the range.
            if (rest < 4 || s[i + 1] != '#') return nullptr;
            uint32_t j = i + 2;
            bool hex = s[j] == 'x';
            if (hex) ++j;
            int value = 0, digits = 0;
            // At most two digits are taken and ";" must follow. "&#x0A;" gives 0, then 0 * 16 + 10
            // = 10, and writes one line feed byte; "&#100;" stops at its third digit and is
            // refused.
            while (j < n && digits < 2) {
                int d = DigitValue(s[j], hex);
                if (d < 0) break;
                value = value * (hex ? 16 : 10) + d;
                ++digits;
                ++j;
            }
            if (digits == 0 || j >= n || s[j] != ';') return nullptr;
            out[o++] = static_cast<char>(value);
            i = j + 1;
        }
        if (terminate) out[o] = 0;
        *decoded = o;
        return out;
    }

    // Fast paths for the common case: a range without multi-byte lead bytes
    // reads the same in both modes, so memchr and one flag pass decide.
    static unsigned ScanFlags(const char* s, const char* e) {
        unsigned flags = 0;  // 1: "&" seen, 2: a lead byte seen
        for (; s < e; ++s) {
            uint8_t b = static_cast<uint8_t>(*s);
            flags |= unsigned(b == '&') | (unsigned(b >= 0xC2) << 1);
        }
        return flags;
    }
    bool HasReference(const char* s, uint32_t n) const {
        unsigned flags = ScanFlags(s, s + n);
        // Without lead bytes, or in single-byte mode, each "&" byte is a character of its own and
        // the first flag is the answer. Otherwise it may lie inside a sequence, which only
        // stepping by characters can tell.
        if (!(flags & 2) || !m_Utf8) return flags & 1;
        return Find(s, s + n, '&') != nullptr;
    }
    // The closing quote of a value starting at p (null if none), and whether
    // the value holds a reference.
    const char* FindValueEnd(const char* p, char quote, bool* hasReference) const {
        // The first quote byte is final unless a lead byte stands before it. After 0xE2, for
        // example, a quote among the next two bytes belongs to that sequence, so the slow path
        // walks the value again and may end later.
        const char* hit = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(m_End - p)));
        unsigned flags = ScanFlags(p, hit ? hit : m_End);
        if (!(flags & 2) || !m_Utf8) {
            *hasReference = flags & 1;
            return hit;
        }
        hit = Find(p, m_End, quote);
        *hasReference = hit && Find(p, hit, '&') != nullptr;
        return hit;
    }

    const char* m_Begin;
    const char* m_End;
    bool m_Utf8;
    std::unique_ptr<char[]> m_Buffer;
    size_t m_BufferSize = 0;
};

}  // namespace

// There is no default case, so compilers can warn about a status without a text; the last return
// covers values outside the enum.
const char* XmlParseStatusText(XmlParseStatus status) {
    switch (status) {
    case XmlParseStatus::Ok: return "ok";
    case XmlParseStatus::NoProlog: return "no xml prolog";
    case XmlParseStatus::TooDeep: return "elements nested too deep";
    case XmlParseStatus::UnbalancedEnd: return "end tag without open element";
    case XmlParseStatus::Truncated: return "unexpected end of document";
    case XmlParseStatus::BadReference: return "bad character reference";
    case XmlParseStatus::Malformed: return "malformed tag";
    }
    return "unknown";
}

XmlParseStatus SaxParseXmlStatus(const char* text, size_t length, void* user, XmlElementCallback onElementStart,
                                 XmlAttributeCallback onAttribute, XmlElementCallback onStartTagEnd,
                                 XmlElementCallback onElementEnd, XmlTextCallback onText, size_t* errorOffset) {
    // Slices and frames keep lengths in uint32_t, so a longer buffer could not be described.
    if (!text || length == 0 || length > UINT32_MAX) return XmlParseStatus::NoProlog;
    const char* end = text + length;

    // Prolog: everything up to the first ">".
    const char* gt = static_cast<const char*>(std::memchr(text, '>', length));
    if (!gt) return XmlParseStatus::NoProlog;
    std::string_view prolog(text, static_cast<size_t>(gt - text) + 1);
    if (prolog.find("xml") == std::string_view::npos) return XmlParseStatus::NoProlog;
    // Either spelling anywhere in the prolog selects UTF-8 mode; without it each byte counts as
    // one character. The declaration CXmlWriter writes selects UTF-8.
    bool utf8 = prolog.find("utf-8") != std::string_view::npos || prolog.find("UTF-8") != std::string_view::npos;

    Parser ps(text, length, utf8);
    XmlParseFrame frames[kXmlMaxDepth] = {};
    int depth = 0;
    const char* p = gt + 1;
    auto fail = [&](XmlParseStatus status, const char* at) {
        if (errorOffset) *errorOffset = static_cast<size_t>(at - text);
        return status;
    };

    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!lt) break;
        const char* q = lt + 1;
        if (q == end) return fail(XmlParseStatus::Truncated, lt);

        if (*q == '/') {
            // End tag: closes whatever element is open; its name is not read.
            if (depth == 0) return fail(XmlParseStatus::UnbalancedEnd, lt);
            const char* close = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(end - q)));
            if (!close) return fail(XmlParseStatus::Truncated, lt);
            // Lowered first, so that depth is the index of the element being closed, the same
            // number its start callbacks got.
            --depth;
            p = close + 1;
            if (q + 1 == close) continue;  // "</>": no callbacks
            XmlParseFrame& f = frames[depth];
            // For "<a>hi</a>" the text starts at "h" and lt is the "<" of the end tag, giving 2.
            // "<a></a>" gives 0 and still reaches onText.
            if (f.text) f.textLength = static_cast<uint32_t>(lt - f.text);
            if (onText && f.text) {
                // The frame points at the decoded, zero-terminated text only during onText; the
                // raw slice is then put back, so onElementEnd sees the input again. Text without
                // references has no terminator.
                if (ps.HasReference(f.text, f.textLength)) {
                    const char* raw = f.text;
                    uint32_t rawLength = f.textLength, decoded = 0;
                    const char* out = ps.Decode(raw, rawLength, true, &decoded);
                    if (!out) return fail(XmlParseStatus::BadReference, raw);
                    f.text = out;
                    f.textLength = decoded;
                    onText(user, frames, depth, utf8);
                    f.text = raw;
                    f.textLength = rawLength;
                } else {
                    onText(user, frames, depth, utf8);
                }
            }
            if (onElementEnd) onElementEnd(user, frames, depth);
            continue;
        }

        // Any child element or comment takes the parent's text away.
        if (depth > 0) frames[depth - 1].text = nullptr;

        if (end - q >= 3 && std::memcmp(q, "!--", 3) == 0) {
            std::string_view rest(q + 3, static_cast<size_t>(end - q - 3));
            // The search starts after "<!--", so those dashes cannot serve as the end. For
            // "<!--a-->" close is 1 and p lands 3 + 1 + 3 bytes after q.
            size_t close = rest.find("-->");
            if (close == std::string_view::npos) return fail(XmlParseStatus::Truncated, lt);
            p = q + 3 + close + 3;
            continue;
        }

        // Start tag. Bytes before the name ("?", "!", blanks) are skipped.
        if (depth >= kXmlMaxDepth) return fail(XmlParseStatus::TooDeep, lt);
        while (q < end && !IsNameChar(*q)) {
            if (*q == '<' || *q == '>' || *q == '/') return fail(XmlParseStatus::Malformed, lt);
            ++q;
        }
        const char* name = q;
        while (q < end && IsNameChar(*q)) ++q;
        if (q == end) return fail(XmlParseStatus::Truncated, lt);
        XmlParseFrame& f = frames[depth];
        // Clears the text and user pointers that an earlier element at this depth left behind.
        f = XmlParseFrame{};
        f.name = name;
        f.nameLength = static_cast<uint32_t>(q - name);
        if (onElementStart) onElementStart(user, frames, depth);

        for (;;) {
            while (q < end && !IsNameChar(*q) && *q != '/' && *q != '>') {
                if (*q == '<') return fail(XmlParseStatus::Malformed, q);
                ++q;
            }
            if (q == end) return fail(XmlParseStatus::Truncated, lt);
            if (*q == '/' || *q == '>') break;
            XmlSlice attrName{q, 0};
            while (q < end && IsNameChar(*q)) ++q;
            attrName.length = static_cast<uint32_t>(q - attrName.data);
            while (q < end && *q != '"' && *q != '\'') {
                if (*q == '<' || *q == '>' || *q == '/') return fail(XmlParseStatus::Malformed, q);
                ++q;
            }
            if (q == end) return fail(XmlParseStatus::Truncated, lt);
            char quote = *q++;
            bool hasReference = false;
            // Only the kind of quote that opened the value ends it, so an apostrophe may stand
            // inside double quotes, and "<", ">" and "/" may stand in either.
            const char* closeQuote = ps.FindValueEnd(q, quote, &hasReference);
            if (!closeQuote) return fail(XmlParseStatus::Truncated, lt);
            XmlSlice value{q, static_cast<uint32_t>(closeQuote - q)};
            if (hasReference) {
                uint32_t decoded = 0;
                const char* out = ps.Decode(value.data, value.length, false, &decoded);
                if (!out) return fail(XmlParseStatus::BadReference, value.data);
                value = XmlSlice{out, decoded};
            }
            if (onAttribute) onAttribute(user, frames, depth, &attrName, &value, utf8);
            // Continues from closeQuote because value may point into the decode buffer by now.
            q = closeQuote + 1;
        }
        if (onStartTagEnd) onStartTagEnd(user, frames, depth);

        if (*q == '/') {
            if (q + 1 == end) return fail(XmlParseStatus::Truncated, lt);
            if (q[1] != '>') return fail(XmlParseStatus::Malformed, q);
            // A self-closed element never raised depth and its text is still null, so it ends here
            // without onText.
            if (onElementEnd) onElementEnd(user, frames, depth);
            p = q + 2;
            continue;
        }
        // ">": the element is open.
        f.text = q + 1;
        // Raised only now, so the start callbacks above got the element's own index.
        ++depth;
        p = q + 1;
    }
    // Reached when no "<" is left. Elements still open get neither onText nor onElementEnd.
    return XmlParseStatus::Ok;
}

}  // namespace kw::core
