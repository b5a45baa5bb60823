/*
 * Expands a printf-style UTF-16 format into a fixed buffer or a growing string. The public
 * functions build a Sink for one of the two targets and hand it, with a copy of the arguments, to
 * Format, which parses each conversion into a FormatField. Text and characters are padded here,
 * while numbers and pointers go through a rebuilt narrow format and snprintf, then are widened.
 * Parsing stops early once a bounded Sink is full, and the terminator is written at the end.
 */
#include "core/WideFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/TextConvert.h"

namespace kw::core {

namespace {
// Upper bound for width and precision, which keeps a format or a "*" argument from demanding huge
// padding.
constexpr int kMaxField = 4096;

// Output that either fills a bounded buffer or grows a string.
class Sink {
public:
    Sink(char16_t* buffer, size_t capacity) : m_Buffer(buffer), m_Capacity(capacity) {}
    explicit Sink(std::u16string* text) : m_Text(text) {}

    // One unit stays reserved for the terminator, hence the + 1: a capacity of 4 is full after 3
    // units. A string target is never full.
    bool Full() const { return !m_Text && m_Count + 1 >= m_Capacity; }
    void Put(char16_t c) {
        if (m_Text) {
            m_Text->push_back(c);
            ++m_Count;
        } else if (m_Count + 1 < m_Capacity) {
            m_Buffer[m_Count++] = c;
        }
    }
    void Put(const char16_t* s, size_t n) {
        for (size_t i = 0; i < n && !Full(); ++i) Put(s[i]);
    }
    void PutNarrow(const char* s, size_t n) {
        // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9. No UTF-8 is decoded here; narrow text arguments go through Utf8ToWide instead.
        for (size_t i = 0; i < n && !Full(); ++i) Put(static_cast<char16_t>(static_cast<unsigned char>(s[i])));
    }
    void Repeat(char16_t c, int n) {
        for (int i = 0; i < n && !Full(); ++i) Put(c);
    }
    void Finish() {
        // Put never fills the last unit, so m_Count is at most m_Capacity - 1 and this index is in
        // range.
        if (!m_Text && m_Capacity > 0) m_Buffer[m_Count] = 0;
    }
    // Counts the units stored, not the length the full text would have had, unlike snprintf.
    int Count() const { return static_cast<int>(m_Count); }

private:
    char16_t* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    // Set only for the growing target; a null here selects the buffer.
    std::u16string* m_Text = nullptr;
    size_t m_Count = 0;
};

struct FormatField {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    // -1 means none was given, which differs from 0: "%.0s" prints nothing, "%s" the whole text.
    int precision = -1;
    char length[3] = {};  // "", "h", "hh", "l", "ll", "j", "z", "t", "L"
};

size_t WideLength(const char16_t* s, int precision) {
    // The limit is tested before s[n] is read, so with a precision the text needs no terminator
    // within that many units.
    size_t n = 0;
    while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
    return n;
}

void PutPadded(Sink& out, const FormatField& field, const char16_t* s, size_t n) {
    // Width is a minimum counted in UTF-16 units: width 5 with "abc" adds 2 spaces, and a longer
    // text is not cut. The zero flag has no effect here.
    int pad = field.width > static_cast<int>(n) ? field.width - static_cast<int>(n) : 0;
    if (!field.left) out.Repeat(u' ', pad);
    out.Put(s, n);
    if (field.left) out.Repeat(u' ', pad);
}

// The narrow printf conversion for snprintf: "%" flags width .precision length letter.
std::string NarrowFieldFormat(const FormatField& field, char letter, bool keepLength) {
    std::string f = "%";
    if (field.left) f += '-';
    if (field.plus) f += '+';
    if (field.space) f += ' ';
    if (field.alt) f += '#';
    if (field.zero) f += '0';
    // A width of 0 is left out, since a "0" at this spot would be read as the zero flag.
    if (field.width > 0) f += std::to_string(field.width);
    if (field.precision >= 0) f += '.' + std::to_string(field.precision);
    if (keepLength) f += field.length;
    f += letter;
    return f;
}

template <class T>
void PutNumber(Sink& out, const FormatField& field, char letter, bool keepLength, T value) {
    std::string f = NarrowFieldFormat(field, letter, keepLength);
    char small[128];
    // The type of value must match the length and letter in f, because snprintf reads it by them.
    // The callers pair the two.
    int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.PutNarrow(small, static_cast<size_t>(n));
        return;
    }
    // Reached when the output needs 128 characters or more, as with a large width or "%f" of a
    // huge double. The first call returned the exact length, so the second fits; + 1 is for the
    // terminator.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    out.PutNarrow(big.data(), static_cast<size_t>(n));
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int ReadNumber(const char16_t*& p) {
    int v = 0;
    while (IsDigit(*p)) {
        // Accumulation stops beyond the limit, so v cannot overflow, yet the remaining digits are
        // still skipped and not printed as text. "99999" stops at 9999 and returns 4096.
        if (v <= kMaxField) v = v * 10 + (*p - u'0');
        ++p;
    }
    return v > kMaxField ? kMaxField : v;
}

// Takes a pointer to the va_list so that each va_arg here advances the one list. Arguments must be
// fetched in the order of the format, with a "*" width or precision before the value itself.
void Format(Sink& out, const char16_t* format, va_list* args) {
    const char16_t* p = format;
    if (!p) p = u"";
    while (*p && !out.Full()) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        FormatField field;
        for (;; ++p) {
            if (*p == u'-') field.left = true;
            else if (*p == u'+') field.plus = true;
            else if (*p == u' ') field.space = true;
            else if (*p == u'#') field.alt = true;
            else if (*p == u'0') field.zero = true;
            else break;
        }
        if (*p == u'*') {
            int w = va_arg(*args, int);
            ++p;
            // A negative "*" width means left-justify: "%*d" with -5 and 42 gives "42" and three
            // spaces. INT32_MIN is handled apart because negating it would overflow.
            if (w < 0) {
                field.left = true;
                w = w == INT32_MIN ? kMaxField : -w;
            }
            field.width = w > kMaxField ? kMaxField : w;
        } else {
            field.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                int prec = va_arg(*args, int);
                ++p;
                // A negative "*" precision counts as not given, as in printf.
                field.precision = prec < 0 ? -1 : prec > kMaxField ? kMaxField : prec;
            } else {
                field.precision = ReadNumber(p);
            }
        }
        size_t len = 0;
        // At most two letters are stored, so the third element stays zero and length can be read
        // as a C string.
        while ((*p == u'h' || *p == u'l' || *p == u'j' || *p == u'z' || *p == u't' || *p == u'L') && len < 2) {
            field.length[len++] = static_cast<char>(*p++);
        }
        const char16_t letter = *p;
        if (!letter) break;  // the format ends inside a conversion
        ++p;
        const std::string_view lenText(field.length);
        switch (letter) {
        case u'%':
            out.Put(u'%');
            break;
        case u's':
        case u'S': {
            // "%S" is the other width, as in the wide printf these formats come from.
            if (lenText == "h" || letter == u'S') {
                const char* s = va_arg(*args, const char*);
                if (!s) s = "(null)";
                // strnlen reads no further than the precision, so the text may lack a terminator.
                // Precision counts UTF-8 bytes here, whereas width applies to the converted units.
                size_t n = field.precision < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(field.precision));
                std::u16string w = Utf8ToWide(std::string_view(s, n));
                PutPadded(out, field, w.data(), w.size());
            } else {
                const char16_t* s = va_arg(*args, const char16_t*);
                if (!s) s = u"(null)";
                PutPadded(out, field, s, WideLength(s, field.precision));
            }
            break;
        }
        case u'c':
        case u'C': {
            char16_t c = static_cast<char16_t>(va_arg(*args, int));
            PutPadded(out, field, &c, 1);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            char l = static_cast<char>(letter);
            bool isSigned = letter == u'd' || letter == u'i';
            // The argument is read as a 64-bit type and the length rewritten to "ll", so that the
            // rebuilt format agrees with what was fetched.
            if (lenText == "ll" || lenText == "j" || lenText == "L") {
                FormatField s = field;
                s.length[0] = s.length[1] = 'l';
                s.length[2] = 0;
                if (isSigned) PutNumber(out, s, l, true, va_arg(*args, long long));
                else PutNumber(out, s, l, true, va_arg(*args, unsigned long long));
            } else if (lenText == "l" || lenText == "z" || lenText == "t") {
                FormatField s = field;
                s.length[0] = 'l';
                s.length[1] = 0;
                if (isSigned) PutNumber(out, s, l, true, va_arg(*args, long));
                else PutNumber(out, s, l, true, va_arg(*args, unsigned long));
            } else {
                // "h" and "hh" narrow the promoted int; snprintf does that itself.
                if (isSigned) PutNumber(out, field, l, true, va_arg(*args, int));
                else PutNumber(out, field, l, true, va_arg(*args, unsigned int));
            }
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (lenText == "L") PutNumber(out, field, static_cast<char>(letter), true, va_arg(*args, long double));
            else PutNumber(out, field, static_cast<char>(letter), false, va_arg(*args, double));
            break;
        case u'p':
            PutNumber(out, field, 'p', false, va_arg(*args, void*));
            break;
        case u'n':
            (void)va_arg(*args, void*);  // never written through
            break;
        default:
            // No argument is taken and the percent sign is dropped: "%y" gives "y".
            out.Put(letter);
            break;
        }
    }
    out.Finish();
}
}  // namespace

int FormatWideV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    if (!buffer || capacity == 0) return 0;
    Sink out(buffer, capacity);
    va_list copy;
    // The copy leaves the caller's list unconsumed. It is also needed for its address: where
    // va_list is an array type, the parameter has decayed to a pointer and &args would have the
    // wrong type.
    va_copy(copy, args);
    Format(out, format, &copy);
    va_end(copy);
    return out.Count();
}

int FormatWide(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatWideV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

std::u16string FormatWideStringV(const char16_t* format, va_list args) {
    std::u16string text;
    Sink out(&text);
    va_list copy;
    va_copy(copy, args);
    Format(out, format, &copy);
    va_end(copy);
    return text;
}

std::u16string FormatWideString(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideStringV(format, args);
    va_end(args);
    return text;
}

}  // namespace kw::core
