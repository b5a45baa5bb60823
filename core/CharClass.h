#pragma once
// Character classes of UTF-16 units by fixed tables, the same on every
// machine whatever the C library's locale: letters and digits of ASCII,
// Latin-1, Latin Extended, IPA, Greek, Cyrillic, kana, Hangul and CJK
// ideographs (which count as letters), fullwidth forms, and the matching
// punctuation and symbols. Surrogates, controls and spaces are in no class.

namespace kw::core {

bool IsAlphaInUserLocale(char16_t c);
bool IsDigitInUserLocale(char16_t c);
bool IsAlnumInUserLocale(char16_t c);
// Punctuation and symbols; never true for a letter, digit, space or control.
bool IsPunctInUserLocale(char16_t c);

}  // namespace kw::core
