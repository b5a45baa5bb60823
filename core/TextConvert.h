#pragma once
// Text conversions. Wide text is UTF-16 (char16_t), as the data files store
// it; the system code page is UTF-8 on this platform. Malformed input never
// fails: invalid UTF-8 bytes and lone surrogates become U+FFFD.

#include <string>
#include <string_view>

namespace kw::core {

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// The system code page (UTF-8 here). AnsiToWide keeps at most 65535 units.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string Utf8ToAnsi(std::string_view text);

// Convenience for literals and logging.
inline std::u16string W(std::string_view utf8) { return Utf8ToWide(utf8); }
inline std::string N(std::u16string_view wide) { return WideToUtf8(wide); }

}  // namespace kw::core
