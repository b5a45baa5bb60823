// The journal notes' pictures in the demo pack: a German game loads its own
// picture of every note, found under the pack's German path, of the note's
// size and with other handwriting than the English one.

#include "core/GamePack.h"
#include "graphics/ImageDecoders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace img = kw::misc::imagelib;

namespace {

class JournalNotesLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin(KW_BIN_DIR);
        if (!fs::exists(bin / "game.pack")) GTEST_SKIP() << "game.pack not built (build the demo_data target)";
        ASSERT_EQ(getcwd(m_Old, sizeof m_Old), m_Old);
        ASSERT_EQ(chdir(bin.c_str()), 0);
        ASSERT_TRUE(Pack().IsPackOpen("game.pack"));
    }
    void TearDown() override {
        Pack().SetLanguage(nullptr);
        if (m_Old[0]) ASSERT_EQ(chdir(m_Old), 0);
    }
    static kw::core::CGamePack& Pack() { return kw::core::CGamePack::Instance(); }
    // The picture the game loads for `path` in `language` (none: English).
    static bool Load(const char* language, const std::string& path, img::DecodedImage& out) {
        Pack().SetLanguage(language);
        return img::DecodeImageFile(path.c_str(), &out);
    }

    char m_Old[4096] = {};
};

TEST_F(JournalNotesLanguage, EveryNoteHasAGermanPictureOfItsSizeWithOtherWriting) {
    std::vector<std::string> notes;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KW_SOURCE_DIR) / "data/art/journal"))
        if (entry.path().extension() == ".svg" && entry.path().stem().string().rfind("note_", 0) == 0)
            notes.push_back(entry.path().stem().string());
    ASSERT_GE(notes.size(), 12u);
    for (const std::string& note : notes) {
        SCOPED_TRACE(note);
        const std::string path = "textures/" + note + ".png";
        img::DecodedImage english, german;
        ASSERT_TRUE(Load(nullptr, path, english));
        EXPECT_FALSE(Pack().LocalizedFileExists(path.c_str()));
        ASSERT_TRUE(Load("de", path, german));
        EXPECT_TRUE(Pack().LocalizedFileExists(path.c_str())) << "found under the German path";
        ASSERT_EQ(german.width, english.width);
        ASSERT_EQ(german.height, english.height);
        // The writing differs; the paper and the sketch stay.
        int differing = 0;
        const int count = english.width * english.height;
        for (int i = 0; i < count; ++i) differing += english.pixels[i] != german.pixels[i];
        EXPECT_GT(differing, count / 100) << "other handwriting";
        EXPECT_LT(differing, count / 3) << "on the same paper";
    }
}

}  // namespace
