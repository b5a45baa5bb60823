/*
 * Joins the arguments into one line and keeps one such line for the whole program to read.
 */
#include "game/menus/CommandLine.h"

namespace game {

namespace {
// Created on first use, so it is ready even for calls made during static initialisation.
std::string& Stored() {
    static std::string line;
    return line;
}
}  // namespace

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    return line;
}

bool AsksForVersion(const std::string& commandLine) { return commandLine.find("--version") != std::string::npos; }

void SetCommandLine(const std::string& commandLine) { Stored() = commandLine; }
const std::string& GetCommandLine() { return Stored(); }

}  // namespace game
