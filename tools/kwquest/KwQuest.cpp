// kwquest <quest.xml> <quest.bindump>: compiles the quest document into
// the quest data image the game reads from its pack.

#include "core/Log.h"
#include "quest/QuestData.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwquest <quest.xml> <quest.bindump>\n");
        return 2;
    }
    kw::core::SetMessageBoxesSuppressed(false);  // reports go to stderr
    qe::CQuestData data;
    if (!data.CompileXmlFile(argv[1])) {
        std::fprintf(stderr, "kwquest: %s has errors (see the messages above)\n", argv[1]);
        return 1;
    }
    if (!data.DumpTo(argv[2])) {
        std::fprintf(stderr, "kwquest: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
