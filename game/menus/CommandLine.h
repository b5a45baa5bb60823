#pragma once
// The program's command line: every argument, the program's own path first,
// joined with one blank each, as the version request and the window
// previewer read it.

#include <string>

namespace game {

std::string JoinCommandLine(int argc, const char* const* argv);
// A plain substring search for "--version".
bool AsksForVersion(const std::string& commandLine);

void SetCommandLine(const std::string& commandLine);
const std::string& GetCommandLine();

}  // namespace game
