/*
 * Checks how the language, the data and runtime folders, and the executable and current folders
 * are worked out. The first three depend on environment variables, which belong to the whole
 * process, so those tests change them only through a fixture that remembers the original values
 * and restores them afterwards. The current folder is shared in the same way, and the last test
 * puts it back by hand.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using namespace kw::platform;

namespace {
// Sets variables for one test and puts the old values back.
class EnvTest : public ::testing::Test {
protected:
    // Only the first call for a name saves the old value; later calls would otherwise record the
    // test's own settings as the original. A null value unsets the variable.
    void Set(const char* name, const char* value) {
        if (!m_Saved.count(name)) {
            const char* old = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer from getenv. An
            // empty optional means the variable was unset, which differs from set but empty.
            m_Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    void TearDown() override {
        for (auto& [name, value] : m_Saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> m_Saved;
};
}  // namespace

// The tag is cut at the first separator, lower-cased and then checked: "C.UTF-8" leaves one letter
// and gives "". A slash is no separator, so "de/../.." is refused whole. "\xC3\xA9n" is three
// bytes long, so length alone would not reject it.
TEST(Paths, LanguageTagReductionKeepsOnlyTwoOrThreeLetters) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"de_DE.UTF-8", "de"}, {"en_US", "en"},   {"ru", "ru"},       {"fil_PH", "fil"},  {"sr@latin", "sr"},
        {"pt-BR", "pt"},       {"DE_de", "de"},   {"C", ""},          {"POSIX", ""},      {"C.UTF-8", ""},
        {"", ""},              {"../../x", ""},   {"de/../..", ""},   {"e", ""},          {"engl", ""},
        {"d e", ""},           {"de\\x", ""},     {"\xC3\xA9n", ""},  {"12", ""},         {"en:de", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReduceLanguageTag(c.in), c.out) << c.in;
}

TEST_F(EnvTest, UserInterfaceLanguageFollowsLocalePrecedence) {
    Set("LANGUAGE", "fr:de");
    Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(GetUserInterfaceLanguage(), "fr");
    // An unusable LANGUAGE falls through to LC_ALL, whereas "C" in LC_ALL further down ends the
    // search with no language.
    Set("LANGUAGE", "../../x");
    EXPECT_EQ(GetUserInterfaceLanguage(), "de");
    Set("LANGUAGE", nullptr);
    Set("LC_ALL", "C");
    Set("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(GetUserInterfaceLanguage(), "");  // LC_ALL overrides LANG
    Set("LC_ALL", nullptr);
    Set("LC_MESSAGES", "it_IT");
    EXPECT_EQ(GetUserInterfaceLanguage(), "it");
    Set("LC_MESSAGES", nullptr);
    EXPECT_EQ(GetUserInterfaceLanguage(), "ru");
    Set("LANG", nullptr);
    EXPECT_EQ(GetUserInterfaceLanguage(), "");
}

TEST_F(EnvTest, UserDataFolderFallsBackToHomeWhenXdgIsUnsetOrRelative) {
    Set("HOME", "/home/player");
    Set("XDG_DATA_HOME", "/data/home/");
    EXPECT_EQ(GetUserDataFolder(), "/data/home");
    Set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(GetUserDataFolder(), "/home/player/.local/share");
    Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(GetUserDataFolder(), "/home/player/.local/share");
    Set("HOME", nullptr);
    EXPECT_EQ(GetUserDataFolder().front(), '/');
}

TEST_F(EnvTest, RuntimeFolderFallbackIsPrivate) {
    Set("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(GetRuntimeFolder(), "/run/user/1234");
    Set("XDG_RUNTIME_DIR", "not/absolute");
    std::string folder = GetRuntimeFolder();
    EXPECT_EQ(folder, "/tmp/" + std::to_string(getuid()) + "-runtime");
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this name would fail the directory check
    // below.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, ExecutableAndCurrentFolders) {
    std::string exe = GetExecutableFolder();
    ASSERT_FALSE(exe.empty());
    // This ties the test to its own binary's name: renaming the test target breaks it.
    EXPECT_EQ(access((exe + "/test_platform_Paths_test").c_str(), X_OK), 0);
    std::string old;
    // Asserted because the old folder is needed for the restore at the end.
    ASSERT_TRUE(GetCurrentFolder(old));
    ASSERT_TRUE(SetCurrentFolder("/"));
    std::string now;
    EXPECT_TRUE(GetCurrentFolder(now));
    EXPECT_EQ(now, "/");
    EXPECT_FALSE(SetCurrentFolder("/no/such/folder"));
    EXPECT_TRUE(SetCurrentFolder(old));
}
