#pragma once
// Keywords of the declaration files and settings, compared without case:
// ASCII letters only, the same in every locale.

#include <string_view>

namespace kw::core {

// The name is the keyword.
bool IsKeyword(std::string_view name, std::string_view keyword);
// The name as written is the keyword or its beginning ("pin" stands for
// "pingpong"); an empty name stands for every keyword.
bool AbbreviatesKeyword(std::string_view name, std::string_view keyword);

}  // namespace kw::core
