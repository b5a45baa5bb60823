#pragma once
// Shared by the quest tests: compiling a quest document from text, reading
// image fields, and the log captured into a file of the test folder.

#include "core/ByteReader.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "quest/QuestCompiler.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qe::test {

// The image of a document given as text; ok tells whether nothing was reported.
inline std::string Compile(const std::string& xml, bool* ok = nullptr) {
    kw::core::CSettings doc;
    doc.ParseXmlString("<?xml version=\"1.0\"?>" + xml);
    std::string image;
    bool good = qe::CompileQuestDocument(doc, image);
    if (ok) *ok = good;
    return image;
}

inline uint32_t U32At(const std::string& image, size_t at) {
    kw::core::CByteReader r(image.data(), image.size());
    r.Seek(at);
    return r.ReadU32();
}
inline uint16_t U16At(const std::string& image, size_t at) {
    kw::core::CByteReader r(image.data(), image.size());
    r.Seek(at);
    return r.ReadU16();
}
inline void PutU32(std::string& image, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
inline void PutU16(std::string& image, size_t at, uint16_t v) {
    image[at] = char(v & 0xFF);
    image[at + 1] = char(v >> 8);
}

inline std::string TestFolder() {
    const char* dir = std::getenv("KW_TEST_TMP");
    std::string path = dir && *dir ? dir : "/tmp";
    std::string cmd = "mkdir -p '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return "/tmp";
    return path;
}

class LogCapture {
public:
    explicit LogCapture(const std::string& name) : m_Path(TestFolder() + "/" + name + ".kwlog") {
        std::u16string wide(m_Path.begin(), m_Path.end());
        kw::core::CLog::Instance().Open(wide.c_str());
    }
    std::string Text() const {
        kw::core::CLog::Instance().Flush();
        std::ifstream in(m_Path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Has(const std::string& needle) const { return Text().find(needle) != std::string::npos; }

private:
    std::string m_Path;
};

// One level "L" with one scene "S" (guid "S1") whose objects are given.
inline std::string OneScene(const std::string& objects, const std::string& sceneAttributes = "") {
    return "<quest><Structure><level id=\"L\"><scene id=\"S\" guid=\"S1\" size=\"1024 768\" work_area=\"0 0 1024 768\" " +
           sceneAttributes + "/></level></Structure><scene_content guid=\"S1\"><objects>" + objects +
           "</objects></scene_content></quest>";
}

}  // namespace qe::test
