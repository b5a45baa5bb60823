// kwscript <quest.xml> <quest_script.bindump>: compiles the script elements
// of the quest document into the script image the game reads from its pack.

#include "core/Log.h"
#include "core/Settings.h"
#include "quest/ScriptData.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwscript <quest.xml> <quest_script.bindump>\n");
        return 2;
    }
    kw::core::SetMessageBoxesSuppressed(false);  // reports go to stderr
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kw::core::CSettings document;
    if (!in || !document.ParseXmlString(text)) {
        std::fprintf(stderr, "kwscript: cannot read %s\n", argv[1]);
        return 1;
    }
    auto& data = qe::scripts::CScriptData::Instance();
    if (!data.Compile(document)) {
        std::fprintf(stderr, "kwscript: %s has errors (see the messages above)\n", argv[1]);
        return 1;
    }
    if (!data.Dump(argv[2])) {
        std::fprintf(stderr, "kwscript: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
