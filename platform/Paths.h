#pragma once
// Folders, the user-interface language and the millisecond clock.
// Paths are UTF-8. Every function may be called from any thread; none keeps
// state except GetRuntimeFolder, which may create its fallback folder.

#include <cstdint>
#include <string>
#include <string_view>

namespace kw::platform {

// Base of the per-user data folders: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share (the password entry's home when HOME is
// unset). Never ends in "/"; the caller creates what it needs below it.
std::string GetUserDataFolder();

// $XDG_RUNTIME_DIR when it is an absolute path; else /tmp/<uid>-runtime,
// created with mode 0700. Empty when the fallback exists but is not a
// folder of ours with mode 0700 (someone else's or a link).
std::string GetRuntimeFolder();

// Folder of the running program (from /proc/self/exe); empty on failure.
std::string GetExecutableFolder();

// The process's current folder; false (out unchanged) on failure.
bool GetCurrentFolder(std::string& out);
bool SetCurrentFolder(const std::string& path);

// A locale or language value reduced to a language tag safe for a path:
// the part before the first "_", ".", "@", "-" or ":", lower-cased, kept
// only when it is 2 or 3 ASCII letters. "de_DE.UTF-8" gives "de"; "C",
// "POSIX", "" and anything else give "".
std::string ReduceLanguageTag(std::string_view value);

// The user-interface language: the first entry of LANGUAGE when it reduces
// to a tag, else the first of LC_ALL, LC_MESSAGES, LANG that is set and not
// empty, reduced ("" for C/POSIX or anything unusable).
std::string GetUserInterfaceLanguage();


}  // namespace kw::platform
