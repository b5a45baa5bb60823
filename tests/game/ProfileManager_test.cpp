/*
 * Checks the profile manager against real files in a scratch folder: loading, saving, naming,
 * deleting and the choice of the current profile. A test usually writes .prf files and
 * settings.xml first, then has the fixture rebuild the single manager instance and load them, and
 * looks at the profiles, the folder and the log. Effects on sound, cursors and screen go to a
 * recorder owned by the fixture, whose list of strings is compared whole, so an extra or reordered
 * call fails too. Tables of cases cover names, damaged profiles and settings files.
 */
#include "game/menus/ProfileManager.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/TextConvert.h"

namespace fs = std::filesystem;
using game::CProfile;
using game::CProfileManager;

namespace {

// Turns volume, cursor and screen calls into strings in the order they arrive. The keep-aspect
// flag is plain state and adds nothing to the list, so tests that compare the whole list need not
// expect it.
struct RecordingEffects : game::IProfileEffects {
    std::vector<std::string> calls;
    bool keep = true;
    void SetGroupVolume(const char* group, unsigned volume) override {
        calls.push_back(std::string(group) + "=" + std::to_string(volume));
    }
    void SetCustomCursors(bool on) override { calls.push_back(on ? "cursors=on" : "cursors=off"); }
    void ChangeScreenMode(bool fullscreen, int width, int height) override {
        calls.push_back((fullscreen ? "full " : "window ") + std::to_string(width) + "x" + std::to_string(height));
    }
    bool GetKeepAspect() const override { return keep; }
    void SetKeepAspect(bool on) override { keep = on; }
};

// Reads the exact bytes, as the golden comparisons need. A file that cannot be opened gives an
// empty string and no error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The attributes are pasted in unescaped, so the caller must pass valid XML text. For example,
// name="x" becomes <Profile name="x" /> after the XML declaration.
std::string ProfileText(const std::string& attributes, const std::string& root = "Profile") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " " + attributes + " />\n";
}

class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("KW_TEST_TMP");
        fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
        // The process id keeps test processes that run at once apart. Tests within one process
        // share the name, so the folder is emptied before each of them.
        root = base / ("profiles_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Only the path is set here. The folder and its parent are left missing, so that the
        // manager has to create them; tests that place files before that create it themselves.
        folder = root / "user" / "saves";
    }
    // The manager was given a pointer to the effects member, so it is destroyed here, while the
    // fixture still exists.
    void TearDown() override { CProfileManager::DestroyInstanceForTests(); }

    CProfileManager& Make() {
        // Any earlier instance goes first, so that a test can start over with the same folder and
        // no profiles in memory.
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(folder.string()).c_str());
        CProfileManager& manager = *CProfileManager::GetInstance();
        manager.SetEffects(&effects);
        return manager;
    }
    CProfileManager& MakeAndLoad() {
        CProfileManager& manager = Make();
        // Drops whatever was recorded during set-up, which leaves just the calls made by Load.
        effects.calls.clear();
        manager.Load();
        return manager;
    }
    // Log lines written while the function runs.
    template <typename F>
    std::string Logged(F&& f) {
        // The log lies in root, outside the saves folder, so it cannot upset checks on what that
        // folder holds. It is flushed before reading, or buffered lines could be missing from the
        // result.
        fs::path log = root / "log.kwlog";
        kw::core::CLog::Instance().Open(kw::core::Utf8ToWide(log.string()).c_str());
        f();
        kw::core::CLog::Instance().Flush();
        return ReadText(log);
    }

    fs::path root;
    fs::path folder;
    RecordingEffects effects;
};

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ProfileManagerTest, SavesFolderIsCreatedWithParentsForTheUserOnly) {
    // Creating the instance is enough to make the folder; nothing is loaded or saved here.
    Make();
    ASSERT_TRUE(fs::is_directory(folder));
    struct stat info {};
    ASSERT_EQ(0, ::stat(folder.c_str(), &info));
    // The mask drops the file type bits from st_mode and leaves the permissions alone.
    EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST_F(ProfileManagerTest, FreshInstallStartsFullScreenWithoutProfilesAndSavesNothing) {
    CProfileManager& manager = MakeAndLoad();
    EXPECT_EQ(0u, manager.GetProfileCount());
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    EXPECT_EQ(std::vector<std::string>{"full 0x0"}, effects.calls);
    // Save reports success here although it writes nothing, not even settings.xml.
    EXPECT_TRUE(manager.Save());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ProfileManagerTest, ProfileAndSettingsFilesMatchTheirGoldenTexts) {
    const fs::path golden = fs::path(KW_SOURCE_DIR) / "tests/game/golden";
    fs::create_directories(folder);
    fs::copy_file(golden / "profile.prf", folder / "k3x9a0zq.prf");
    fs::copy_file(golden / "settings.xml", folder / "settings.xml");
    CProfileManager& manager = MakeAndLoad();
    ASSERT_EQ(1u, manager.GetProfileCount());
    CProfile* profile = manager.GetProfile(0);
    EXPECT_EQ(u"Jo&<Li>\"'", std::u16string(profile->GetName()));
    EXPECT_EQ(profile, manager.GetCurrentProfile());
    EXPECT_EQ(35u, profile->GetSettings().sound_vol);
    EXPECT_EQ(1u, profile->GetSettings().difficulty);
    EXPECT_TRUE(profile->GetSettings().Map);
    // The recorder starts with keep set to true, so false shows that the stored value was passed
    // on through SetKeepAspect.
    EXPECT_FALSE(effects.keep);
    // The loaded files are removed so that the comparison below can only see files written anew by
    // Save, which must match byte for byte.
    fs::remove(folder / "k3x9a0zq.prf");
    fs::remove(folder / "settings.xml");
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(ReadText(golden / "profile.prf"), ReadText(folder / "k3x9a0zq.prf"));
    EXPECT_EQ(ReadText(golden / "settings.xml"), ReadText(folder / "settings.xml"));

    // The second golden text covers settings with no current profile, full screen on and the
    // aspect kept.
    manager.SetCurrentProfile(nullptr);
    manager.SetFullScreen(1);
    effects.keep = true;
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(ReadText(golden / "settings_none.xml"), ReadText(folder / "settings.xml"));
}

class ProfileNameTest : public ProfileManagerTest, public ::testing::WithParamInterface<std::pair<std::u16string, std::u16string>> {};

TEST_P(ProfileNameTest, NameReadsBackAsWrittenAndNeverOverrunsTenUnits) {
    CProfileManager& manager = Make();
    CProfile* profile = manager.AddProfile(GetParam().first.c_str());
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(GetParam().second, std::u16string(profile->GetName()));
    // The uid is copied because the second Load rebuilds the list; afterwards the profile is
    // fetched again by index and the old pointer is not used.
    std::string uid = profile->GetUid();
    ASSERT_TRUE(manager.Save());
    manager.Load();
    // A count of one shows that Load replaces the profiles in memory and does not add to them.
    ASSERT_EQ(1u, manager.GetProfileCount());
    EXPECT_EQ(GetParam().second, std::u16string(manager.GetProfile(0)->GetName()));
    EXPECT_EQ(uid, manager.GetProfile(0)->GetUid());
}

// The limit is ten UTF-16 units, not characters. "Zoë Ångström" has 12 and loses its last two. The
// emoji takes two units, so "abcdefghi" plus an emoji makes 11; a plain cut at ten would leave
// half a surrogate pair, so the whole emoji goes and nine units remain.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNameTest,
    ::testing::Values(std::pair{std::u16string(u"a&b<c>\"d'"), std::u16string(u"a&b<c>\"d'")},
                      std::pair{std::u16string(u"Zoë Ångström"), std::u16string(u"Zoë Ångstr")},
                      std::pair{std::u16string(u"Renée"), std::u16string(u"Renée")},
                      std::pair{std::u16string(u"Анна Юрьевна"), std::u16string(u"Анна Юрьев")},
                      std::pair{std::u16string(u"x\U0001F600y"), std::u16string(u"x\U0001F600y")},
                      std::pair{std::u16string(u"abcdefghij"), std::u16string(u"abcdefghij")},
                      std::pair{std::u16string(u"abcdefghi\U0001F600"), std::u16string(u"abcdefghi")}));

// One damaged file and whether it should still load. An empty root is a marker for the malformed
// case: the attributes are then ignored and a tag that is never closed is written.
struct DamagedCase {
    const char* what;
    std::string attributes;
    bool loads;
    std::string root = "Profile";
};

// GoogleTest finds this overload by argument type and prints the short label for the parameter.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.what; }

class DamagedProfileTest : public ProfileManagerTest, public ::testing::WithParamInterface<DamagedCase> {};

// The good a.prf beside the damaged b.prf shows that a bad file costs only its own profile.
// Expected counts are therefore 2 when b.prf loads and 1 when it does not, and b.prf must survive
// in both cases.
TEST_P(DamagedProfileTest, DamagedFileIsSkippedAndStaysOnDisk) {
    fs::create_directories(folder);
    WriteText(folder / "a.prf", ProfileText("name=\"Good\" uid=\"good0000\""));
    WriteText(folder / "b.prf", GetParam().root.empty() ? std::string("<Profile name=\"x\" uid=\"abcd1234\"")
                                                        : ProfileText(GetParam().attributes, GetParam().root));
    CProfileManager& manager = MakeAndLoad();
    EXPECT_EQ(GetParam().loads ? 2u : 1u, manager.GetProfileCount()) << GetParam().what;
    EXPECT_EQ(u"Good", std::u16string(manager.GetProfile(0)->GetName()));
    EXPECT_TRUE(fs::exists(folder / "b.prf"));
    for (unsigned i = 0; i < manager.GetProfileCount(); ++i)
        EXPECT_TRUE(game::IsValidProfileUid(manager.GetProfile(static_cast<int>(i))->GetUid()));
}

// A uid needs exactly eight characters and is also used to build file names, so "../../ab", which
// has the right length, must fail on its characters. A volume must be a whole number up to 65535
// with nothing after it: "5 " is refused, while an empty value is accepted. The name of the root
// element is not checked, as "Player" loads.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedProfileTest,
    ::testing::Values(DamagedCase{"uid of 7", "name=\"x\" uid=\"abcd123\"", false},
                      DamagedCase{"uid of 8", "name=\"x\" uid=\"abcd1234\"", true},
                      DamagedCase{"uid of 9", "name=\"x\" uid=\"abcd12345\"", false},
                      DamagedCase{"no uid", "name=\"x\"", false},
                      DamagedCase{"uid climbing out", "name=\"x\" uid=\"../../ab\"", false},
                      DamagedCase{"uid with slash", "name=\"x\" uid=\"abc/1234\"", false},
                      DamagedCase{"uid with dots", "name=\"x\" uid=\"abc..234\"", false},
                      DamagedCase{"uid in capitals", "name=\"x\" uid=\"ABCD1234\"", false},
                      DamagedCase{"empty volume", "name=\"x\" uid=\"abcd1234\" sound_vol=\"\"", true},
                      DamagedCase{"text volume", "name=\"x\" uid=\"abcd1234\" sound_vol=\"abc\"", false},
                      DamagedCase{"largest volume", "name=\"x\" uid=\"abcd1234\" music_vol=\"65535\"", true},
                      DamagedCase{"volume too large", "name=\"x\" uid=\"abcd1234\" music_vol=\"65536\"", false},
                      DamagedCase{"negative volume", "name=\"x\" uid=\"abcd1234\" sound_vol=\"-1\"", false},
                      DamagedCase{"volume with blank", "name=\"x\" uid=\"abcd1234\" sound_vol=\"5 \"", false},
                      DamagedCase{"difficulty as text", "name=\"x\" uid=\"abcd1234\" difficulty=\"one\"", false},
                      DamagedCase{"another root", "name=\"x\" uid=\"abcd1234\"", true, "Player"},
                      DamagedCase{"malformed", "", false, ""}));

// An absent attribute and an empty one differ: the missing music_vol gives 70, but the empty
// sound_vol gives 0. The match for custom_cursors is case-sensitive, so "True" reads as false.
TEST_F(ProfileManagerTest, MissingAndOddValuesKeepTheirDefaults) {
    fs::create_directories(folder);
    WriteText(folder / "a.prf", ProfileText("name=\"x\" uid=\"abcd1234\" custom_cursors=\"True\" sound_vol=\"\""));
    CProfileManager& manager = MakeAndLoad();
    ASSERT_EQ(1u, manager.GetProfileCount());
    const game::CProfileSettings& s = manager.GetProfile(0)->GetSettings();
    EXPECT_EQ(0u, s.difficulty);
    EXPECT_FALSE(s.custom_cursors);
    EXPECT_EQ(0u, s.sound_vol);
    EXPECT_EQ(70u, s.music_vol);
    EXPECT_TRUE(s.full_screen_mode);
}

TEST_F(ProfileManagerTest, EleventhFileIsNotReadAndIsLoggedOnce) {
    fs::create_directories(folder);
    for (int i = 0; i < 11; ++i) {
        // Eight characters and the terminator: "uid" with five digits, such as uid00010, is a
        // valid uid. The zero padding also makes name order equal to number order, so uid00010 is
        // the file left over.
        char uid[9];
        std::snprintf(uid, sizeof uid, "uid%05d", i);
        WriteText(folder / (std::string(uid) + ".prf"), ProfileText("name=\"p" + std::to_string(i) + "\" uid=\"" + uid + "\""));
    }
    std::string log = Logged([&] { MakeAndLoad(); });
    CProfileManager& manager = *CProfileManager::GetInstance();
    EXPECT_EQ(10u, manager.GetProfileCount());
    EXPECT_EQ(1, CountOf(log, "Can't load profile: maximum number of profiles reached."));
    EXPECT_TRUE(fs::exists(folder / "uid00010.prf"));
    // Listed by name: slot order does not depend on the folder's order.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kw::core::Utf8ToWide("p" + std::to_string(i)), std::u16string(manager.GetProfile(i)->GetName()));
    // The limit of ten holds for new profiles as well: AddProfile answers null and leaves the list
    // as it was.
    EXPECT_EQ(nullptr, manager.AddProfile(u"extra"));
    EXPECT_EQ(10u, manager.GetProfileCount());
}

// The files are taken in name order, so a.prf claims the uid and b.prf is refused. The file names
// here differ from the uid inside, which does not stop a file from loading.
TEST_F(ProfileManagerTest, SecondProfileWithTheSameUidIsSkipped) {
    fs::create_directories(folder);
    WriteText(folder / "a.prf", ProfileText("name=\"First\" uid=\"same0000\""));
    WriteText(folder / "b.prf", ProfileText("name=\"Second\" uid=\"same0000\""));
    std::string log = Logged([&] { MakeAndLoad(); });
    CProfileManager& manager = *CProfileManager::GetInstance();
    ASSERT_EQ(1u, manager.GetProfileCount());
    EXPECT_EQ(u"First", std::u16string(manager.GetProfile(0)->GetName()));
    // The log has to name the refused file, so that a player's missing profile can be traced.
    EXPECT_NE(std::string::npos, log.find("b.prf"));
    EXPECT_TRUE(fs::exists(folder / "b.prf"));
}

TEST_F(ProfileManagerTest, NewUidAvoidsProfilesAndLeftoverFiles) {
    CProfileManager& manager = Make();
    // Draws spelling "00000000" twice, then "11111111", then "22222222".
    std::vector<unsigned> draws(8, 0);
    // Each uid uses up eight draws, one per character. The first profile takes the first eight
    // zeros. The second meets zeros again, which the first profile holds, then ones, which a file
    // on disk holds, and settles on twos.
    draws.insert(draws.end(), 8, 0);
    draws.insert(draws.end(), 8, 1);
    draws.insert(draws.end(), 8, 2);
    size_t next = 0;
    manager.SetRandomSource([&] { return next < draws.size() ? draws[next++] : 7u; });
    CProfile* first = manager.AddProfile(u"One");
    EXPECT_STREQ("00000000", first->GetUid());
    // Even a lone backup makes a uid unusable; otherwise a new profile would share its file names
    // with an old save.
    WriteText(folder / "11111111.save.bp", "old backup");
    CProfile* second = manager.AddProfile(u"Two");
    EXPECT_STREQ("22222222", second->GetUid());
    // A source that never changes still gives a free uid.
    manager.SetRandomSource([] { return 3u; });
    // The third and fourth profiles see the same draws, so the second of them cannot get a free
    // uid from redrawing alone. It must still end with one that is valid and different.
    CProfile* third = manager.AddProfile(u"Three");
    CProfile* fourth = manager.AddProfile(u"Four");
    EXPECT_TRUE(game::IsValidProfileUid(fourth->GetUid()));
    EXPECT_STRNE(third->GetUid(), fourth->GetUid());
}

TEST_F(ProfileManagerTest, DeleteRemovesEveryFileAndPicksTheNextCurrent) {
    CProfileManager& manager = Make();
    CProfile* a = manager.AddProfile(u"A");
    CProfile* b = manager.AddProfile(u"B");
    ASSERT_TRUE(manager.Save());
    // Copied before the deletion, because the file names are still needed once the profile is
    // gone.
    std::string uid = a->GetUid();
    WriteText(folder / (uid + ".save"), "save");
    WriteText(folder / (uid + ".save.bp"), "backup");
    manager.SetCurrentProfile(a);
    manager.DeleteProfile(a);
    EXPECT_FALSE(fs::exists(folder / (uid + ".prf")));
    EXPECT_FALSE(fs::exists(folder / (uid + ".save")));
    EXPECT_FALSE(fs::exists(folder / (uid + ".save.bp")));
    // Deleting the current profile makes the remaining one current; deleting the last leaves none.
    EXPECT_EQ(b, manager.GetCurrentProfile());
    EXPECT_EQ(1u, manager.GetProfileCount());
    manager.DeleteProfile(b);
    EXPECT_EQ(nullptr, manager.GetCurrentProfile());
    EXPECT_EQ(0u, manager.GetProfileCount());
}

// One failed file must not stop the rest: Save goes on to the second profile and settings.xml, and
// only its result and the log tell of the failure.
TEST_F(ProfileManagerTest, FailedWriteIsReportedAndTheOtherFilesAreWritten) {
    CProfileManager& manager = Make();
    CProfile* a = manager.AddProfile(u"A");
    manager.AddProfile(u"B");
    // A folder where the profile file should go: the rename cannot replace it.
    fs::create_directories(folder / (std::string(a->GetUid()) + ".prf") / "inside");
    std::string log = Logged([&] { EXPECT_FALSE(manager.Save()); });
    EXPECT_NE(std::string::npos, log.find("could not all be saved"));
    EXPECT_TRUE(fs::is_directory(folder / (std::string(a->GetUid()) + ".prf") / "inside"));
    EXPECT_TRUE(fs::exists(folder / (std::string(manager.GetProfile(1)->GetUid()) + ".prf")));
    EXPECT_TRUE(fs::exists(folder / "settings.xml"));
}

// The screen field is the single effect call expected from Load, and the current field tells
// whether a current profile should be set afterwards.
struct SettingsCase {
    const char* what;
    std::string text;  // empty: no file
    std::string screen;
    bool current;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.what; }

class SettingsFileTest : public ProfileManagerTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileTest, SettingsFileDecidesScreenAndCurrentProfile) {
    fs::create_directories(folder);
    // The volume of 12 is there to be noticed: if Load applied the profile, a sound=12 entry would
    // join the list and the comparison would fail.
    WriteText(folder / "a.prf", ProfileText("name=\"x\" uid=\"abcd1234\" sound_vol=\"12\""));
    if (!GetParam().text.empty()) WriteText(folder / "settings.xml", GetParam().text);
    CProfileManager& manager = MakeAndLoad();
    ASSERT_EQ(1u, manager.GetProfileCount());
    // The stored current profile is not applied at load.
    EXPECT_EQ(std::vector<std::string>{GetParam().screen}, effects.calls) << GetParam().what;
    EXPECT_EQ(GetParam().current, manager.GetCurrentProfile() != nullptr) << GetParam().what;
}

// A missing file and a malformed one both give full screen, but a readable file without a usable
// screen_mode gives a 1024x768 window. The malformed text does contain a screen_mode, and it is
// not used. A bad screen_mode does not spoil the stored uid beside it, while a uid that is unknown
// or too short leaves no current profile.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFileTest,
    ::testing::Values(SettingsCase{"missing", "", "full 0x0", false},
                      SettingsCase{"no screen mode", ProfileText("", "GameSettings"), "window 1024x768", false},
                      SettingsCase{"full screen", ProfileText("screen_mode=\"1\"", "GameSettings"), "full 0x0", false},
                      SettingsCase{"not a number", ProfileText("screen_mode=\"big\" current_profile_uid=\"abcd1234\"", "GameSettings"),
                                   "window 1024x768", true},
                      SettingsCase{"unknown profile", ProfileText("screen_mode=\"1\" current_profile_uid=\"zzzz9999\"", "GameSettings"),
                                   "full 0x0", false},
                      SettingsCase{"short uid", ProfileText("screen_mode=\"1\" current_profile_uid=\"abcd123\"", "GameSettings"),
                                   "full 0x0", false},
                      SettingsCase{"malformed", "<GameSettings screen_mode=\"0\"", "full 0x0", false}));

TEST_F(ProfileManagerTest, AccessorsWithoutProfileAnswerDefaultsAndSettersApplyCapped) {
    CProfileManager& manager = Make();
    EXPECT_EQ(0u, manager.GetSoundVolume());
    EXPECT_TRUE(manager.GetTutorial());
    EXPECT_TRUE(manager.GetEndGame());
    EXPECT_FALSE(manager.GetCustomCursors());
    EXPECT_EQ(std::u16string(), manager.GetCurrentProfileName());
    effects.calls.clear();
    // Without a current profile there is nowhere to store the value, so these setters do nothing
    // and no effect is called.
    manager.SetMusicVolume(50);
    manager.SetCustomCursors(true);
    EXPECT_TRUE(effects.calls.empty());

    CProfile* p = manager.AddProfile(u"P");
    manager.SetCurrentProfile(p);
    // Making a profile current applies its settings at once, in this order: sound, music, cursors.
    EXPECT_EQ((std::vector<std::string>{"sound=70", "music=70", "cursors=on"}), effects.calls);
    effects.calls.clear();
    manager.SetMusicVolume(250);
    // The value is cut to 16 bits before the cap of 100 is applied: 65541 becomes 5. Capping first
    // would give 100.
    manager.SetSoundVolume(65536 + 5);
    EXPECT_EQ((std::vector<std::string>{"music=100", "sound=5"}), effects.calls);
    EXPECT_EQ(100u, manager.GetMusicVolume());
    manager.SetFullScreen(0);
    EXPECT_FALSE(p->GetSettings().full_screen_mode);
    EXPECT_EQ(0, manager.GetFullScreen());
    // A profile that the manager does not own is ignored and the current one stays, unlike null,
    // which clears it.
    CProfile stranger;
    manager.SetCurrentProfile(&stranger);
    EXPECT_EQ(p, manager.GetCurrentProfile());
}

TEST_F(ProfileManagerTest, CopyFileOverwriteReplacesTheTarget) {
    // No manager is created in this test, so the folder has to be made by hand.
    fs::create_directories(folder);
    WriteText(folder / "a", "new text");
    // The target starts out longer than the source, so a copy that failed to shorten it would
    // leave old text at the end.
    WriteText(folder / "b", "old, longer text");
    EXPECT_TRUE(game::CopyFileOverwrite(kw::core::Utf8ToWide((folder / "a").string()).c_str(),
                                        kw::core::Utf8ToWide((folder / "b").string()).c_str()));
    EXPECT_EQ("new text", ReadText(folder / "b"));
    // With no source to copy, the call must fail before it touches the target, whose text is
    // checked again below.
    EXPECT_FALSE(game::CopyFileOverwrite(kw::core::Utf8ToWide((folder / "none").string()).c_str(),
                                         kw::core::Utf8ToWide((folder / "b").string()).c_str()));
    EXPECT_EQ("new text", ReadText(folder / "b"));
}

}  // namespace
