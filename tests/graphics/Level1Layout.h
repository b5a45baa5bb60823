#pragma once
// The first level's layout table (data/art/level1/README.md): where each
// picture or click area of a scene sits. The art and the quest data are both
// checked against it.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kw::test {

// One row: a picture (or "-" for a click area) at a rectangle of its scene.
struct Placed {
    std::string scene, object, picture;
    int x, y, w, h;
};

inline std::vector<Placed> ReadLevel1Layout() {
    std::vector<Placed> rows;
    std::ifstream in(KW_SOURCE_DIR "/data/art/level1/README.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream split(line.substr(1));
        std::string cell;
        while (std::getline(split, cell, '|')) {
            size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        }
        if (cells.size() < 7 || cells[3].empty() || cells[3].find_first_not_of("0123456789") != std::string::npos) continue;
        rows.push_back({cells[0], cells[1], cells[2], std::stoi(cells[3]), std::stoi(cells[4]), std::stoi(cells[5]),
                        std::stoi(cells[6])});
    }
    return rows;
}

inline const Placed* FindPlaced(const std::vector<Placed>& rows, const std::string& scene, const std::string& object) {
    for (const Placed& p : rows)
        if (p.scene == scene && p.object == object) return &p;
    return nullptr;
}

}  // namespace kw::test
