#include "core/CharClass.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kw::core {

namespace {

struct CharRange {
    char16_t First;
    char16_t Last;
};

// Sorted, disjoint, inclusive ranges.
constexpr CharRange kLetters[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02AF},  // Latin-1, Latin Extended-A/B, IPA
    {0x02B0, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4}, {0x02EC, 0x02EC}, {0x02EE, 0x02EE},  // modifier letters
    // Greek and Coptic
    {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D}, {0x037F, 0x037F}, {0x0386, 0x0386},
    {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03F5}, {0x03F7, 0x0481},  // and Cyrillic
    {0x048A, 0x052F},  // Cyrillic and its supplement
    {0x1E00, 0x1EFF},  // Latin Extended Additional
    // Greek Extended, without its spacing accents
    {0x1F00, 0x1F15}, {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57},
    {0x1F59, 0x1F59}, {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4},
    {0x1FB6, 0x1FBC}, {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3},
    {0x1FD6, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC},
    {0x2C60, 0x2C7F},  // Latin Extended-C
    {0x3005, 0x3006},  // ideographic iteration mark, closing mark
    {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},  // kana
    {0x3105, 0x312F}, {0x3131, 0x318E},  // bopomofo, Hangul compatibility jamo
    {0x31F0, 0x31FF},  // katakana phonetic extensions
    {0x3400, 0x4DBF},  // CJK Extension A
    {0x4E00, 0x9FFF},  // CJK unified ideographs
    {0xA640, 0xA66E}, {0xA680, 0xA69D},  // Cyrillic Extended-B
    {0xA722, 0xA788}, {0xA78B, 0xA7CA},  // Latin Extended-D
    {0xAC00, 0xD7A3},  // Hangul syllables
    {0xF900, 0xFAFF},  // CJK compatibility ideographs
    {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},  // fullwidth Latin
    {0xFF66, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC},  // halfwidth kana, Hangul
};

constexpr CharRange kDigits[] = {
    {0x0030, 0x0039},
    {0xFF10, 0xFF19},  // fullwidth
};

constexpr CharRange kPunctuation[] = {
    {0x0021, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007E},  // ASCII
    {0x00A1, 0x00A9}, {0x00AB, 0x00B4}, {0x00B6, 0x00B9}, {0x00BB, 0x00BF},  // Latin-1 signs
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
    {0x02C2, 0x02C5}, {0x02D2, 0x02DF}, {0x02E5, 0x02EB}, {0x02ED, 0x02ED}, {0x02EF, 0x02FF},  // spacing accents
    {0x0375, 0x0375}, {0x037E, 0x037E}, {0x0384, 0x0385}, {0x0387, 0x0387}, {0x03F6, 0x03F6},  // Greek
    {0x0482, 0x0482},  // Cyrillic thousands sign
    {0x1FBD, 0x1FBD}, {0x1FBF, 0x1FC1}, {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF},
    {0x1FFD, 0x1FFE},  // Greek spacing accents
    {0x2010, 0x2027}, {0x2030, 0x205E},  // general punctuation
    {0x2070, 0x2070}, {0x2074, 0x207E}, {0x2080, 0x208E},  // super- and subscripts
    {0x20A0, 0x20C0},  // currency signs
    {0x2100, 0x214F},  // letterlike symbols
    {0x2150, 0x218B},  // number forms
    {0x2190, 0x23FF},  // arrows, mathematical operators, technical
    {0x2460, 0x27FF},  // enclosed, box drawing, shapes, dingbats
    {0x2900, 0x2BFF},  // arrows, mathematical and other symbols
    {0x2E00, 0x2E5D},  // supplemental punctuation
    {0x3001, 0x3004}, {0x3007, 0x3020}, {0x3030, 0x3030}, {0x303D, 0x303F},  // CJK punctuation
    {0x309B, 0x309C}, {0x30A0, 0x30A0}, {0x30FB, 0x30FB},  // kana marks
    {0xFE30, 0xFE4F}, {0xFE50, 0xFE6B},  // compatibility and small forms
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},  // fullwidth
    {0xFFE0, 0xFFEE},  // fullwidth signs
};

template <size_t N>
bool InRanges(const CharRange (&ranges)[N], char16_t c) {
    // First range whose last unit is not below c.
    const CharRange* it =
        std::lower_bound(std::begin(ranges), std::end(ranges), c, [](const CharRange& r, char16_t v) { return r.Last < v; });
    return it != std::end(ranges) && it->First <= c;
}

template <size_t N>
constexpr bool SortedAndDisjoint(const CharRange (&ranges)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (ranges[i].First > ranges[i].Last) return false;
        if (i && ranges[i - 1].Last >= ranges[i].First) return false;
    }
    return true;
}
static_assert(SortedAndDisjoint(kLetters));
static_assert(SortedAndDisjoint(kDigits));
static_assert(SortedAndDisjoint(kPunctuation));

}  // namespace

bool IsAlphaInUserLocale(char16_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return InRanges(kLetters, c);
}

bool IsDigitInUserLocale(char16_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return InRanges(kDigits, c);
}

bool IsAlnumInUserLocale(char16_t c) { return IsAlphaInUserLocale(c) || IsDigitInUserLocale(c); }

bool IsPunctInUserLocale(char16_t c) {
    if (c < 0x80) return c > 0x20 && c < 0x7F && !IsAlnumInUserLocale(c);
    return InRanges(kPunctuation, c);
}

}  // namespace kw::core
