// Pack builder: kwpack OUT.pack SOURCE_DIR
// Stores every file under SOURCE_DIR by its relative "/" path; a folder
// named "!langs" gives the per-language entries.
#include <cstdio>
#include <string>

#include "core/PackWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwpack OUT.pack SOURCE_DIR\n");
        return 2;
    }
    kw::core::CPackWriter writer;
    std::string error;
    if (!writer.AddFolder(argv[2], &error) || !writer.Write(argv[1], &error)) {
        std::fprintf(stderr, "kwpack: %s\n", error.c_str());
        return 1;
    }
    std::printf("kwpack: %zu files into %s\n", writer.GetCount(), argv[1]);
    return 0;
}
