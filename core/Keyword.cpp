/*
 * Both tests check the lengths first, then share one loop that folds ASCII capitals on either
 * side.
 */
#include "core/Keyword.h"

namespace kw::core {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name must not be longer than the keyword, since its length bounds the index into both.
bool SameStart(std::string_view name, std::string_view keyword) {
    for (size_t i = 0; i < name.size(); ++i)
        if (Lower(name[i]) != Lower(keyword[i])) return false;
    return true;
}

}  // namespace

bool IsKeyword(std::string_view name, std::string_view keyword) {
    return name.size() == keyword.size() && SameStart(name, keyword);
}

bool AbbreviatesKeyword(std::string_view name, std::string_view keyword) {
    return name.size() <= keyword.size() && SameStart(name, keyword);
}

}  // namespace kw::core
