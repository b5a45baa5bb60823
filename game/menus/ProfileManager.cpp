/*
 * Keeps the player profiles in a fixed set of slots and mirrors them to files in one folder: a
 * .prf per profile, named by its uid, and a settings.xml with the screen mode, aspect choice and
 * current uid. Load fills free slots from the files and Save writes them back; changes in between
 * stay in memory, except that deleting a profile removes its files at once. Setters write to the
 * current profile and pass volumes, cursors and screen changes to m_Effects when there is one.
 * Profile pointers handed out point into the slots, so a deleted profile's slot can later hold
 * another player.
 */
#include "game/menus/ProfileManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/FileHelpers.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextConvert.h"
#include "core/XmlWriter.h"

namespace game {

namespace {
// Raised when the main menu's splash ends with a profile present; the menu's Update reads it.
bool g_CheatTest = false;
}  // namespace

void SetCheatTestFlag(bool on) { g_CheatTest = on; }
bool GetCheatTestFlag() { return g_CheatTest; }

using kw::core::CLog;

namespace {

const char* BoolText(bool value) { return value ? "true" : "false"; }

// A null text has length 0.
size_t WideLength(const char16_t* text) {
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

bool EndsInSeparator(const char16_t* folder, size_t length) {
    return length > 0 && (folder[length - 1] == u'/' || folder[length - 1] == u'\\');
}

// The comparison leaves room for the terminator: a buffer of 6 takes 5 characters at most. On
// failure neither the buffer nor used changes, so a caller can tell how far it got.
bool AppendWide(char16_t* buffer, size_t capacity, size_t& used, std::u16string_view text) {
    if (used + text.size() >= capacity) return false;
    std::copy(text.begin(), text.end(), buffer + used);
    used += text.size();
    buffer[used] = 0;
    return true;
}

// Appends the text and the suffix; false (buffer emptied) when it does not fit.
bool AppendSuffix(char16_t* buffer, size_t capacity, std::u16string_view suffix) {
    size_t used = WideLength(buffer);
    if (AppendWide(buffer, capacity, used, suffix)) return true;
    if (capacity) buffer[0] = 0;
    return false;
}

// A function-local static is built on first use, so the order of static initialisation across
// files does not matter.
std::unique_ptr<CProfileManager>& Slot() {
    static std::unique_ptr<CProfileManager> instance;
    return instance;
}

}  // namespace

// The uid becomes part of file names, so only digits and lower-case letters pass; separators, dots
// and capitals do not. The length test sits inside the loop, which ends the scan of an overlong
// text at the first extra character.
bool IsValidProfileUid(const char* uid) {
    if (!uid) return false;
    size_t n = 0;
    for (; uid[n]; ++n) {
        char c = uid[n];
        if (n >= kProfileUidLength || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return n == kProfileUidLength;
}

// An empty text reads as 0. Otherwise only digits pass, without sign or blanks: "65535" is
// accepted, "65536" is too large and "000100" has too many characters. On failure value is left
// untouched.
bool ParseProfileNumber(const std::string& text, uint16_t& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    // Five digits reach 99999 at most, so the sum below cannot overflow before the range test.
    if (text.size() > 5) return false;
    unsigned result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<unsigned>(c - '0');
    }
    if (result > 0xFFFF) return false;
    value = static_cast<uint16_t>(result);
    return true;
}

// The limit counts UTF-16 units, not characters. A character made of two units that straddles the
// limit is dropped whole, so the name ends one unit short of it.
void CProfile::SetName(const char16_t* name) {
    size_t length = std::min(WideLength(name), kMaxProfileNameLength);
    // A high surrogate whose partner was cut off goes too.
    if (length == kMaxProfileNameLength && WideLength(name) > length && name[length - 1] >= 0xD800 &&
        name[length - 1] <= 0xDBFF)
        --length;
    m_Name.AssignN(name, length);
}

// Returns the slot to the free state with default settings. It does not touch the manager's count
// or current pointer, which the caller has to keep in step.
void CProfile::Reset() {
    m_Name = u"";
    std::memset(m_Uid, 0, sizeof(m_Uid));
    m_Settings = CProfileSettings();
    m_Free = true;
    m_Provisional = false;
}

// Everything is read into a local copy and checked first; the members are written only after the
// uid and numbers have passed, so a rejected file leaves the profile as it was. An attribute that
// is absent keeps the value the profile already had, which is why Load resets the slot beforehand.
// The caller marks the slot as taken.
bool CProfile::LoadXml(const char16_t* path) {
    kw::core::CSettings document;
    if (!document.LoadXml(path)) return false;
    kw::core::CSettingsGroup* root = document.GetFirstChild();
    if (!root) return false;
    const std::string& uid = root->GetAttribute("uid");
    if (!IsValidProfileUid(uid.c_str())) {
        CLog::Instance().PrintW("game", 2, u"Profile skipped, its uid is not valid (\"%ls\")", path);
        return false;
    }
    CProfileSettings settings = m_Settings;
    struct NumberField {
        const char* name;
        uint16_t* field;
    };
    const NumberField numbers[] = {
        {"sound_vol", &settings.sound_vol}, {"music_vol", &settings.music_vol}, {"difficulty", &settings.difficulty}};
    for (const NumberField& number : numbers)
        if (root->HasAttribute(number.name) && !ParseProfileNumber(root->GetAttribute(number.name), *number.field)) {
            CLog::Instance().PrintW("game", 2, u"Profile skipped, \"%hs\" is not a number (\"%ls\")", number.name,
                                    path);
            return false;
        }
    struct BoolField {
        const char* name;
        bool* field;
    };
    const BoolField flags[] = {{"custom_cursors", &settings.custom_cursors}, {"tutorial", &settings.tutorial},
                               {"full_screen_mode", &settings.full_screen_mode}, {"endGame", &settings.endGame},
                               {"Map", &settings.Map}, {"start", &settings.start}};
    for (const BoolField& flag : flags)
        if (root->HasAttribute(flag.name)) *flag.field = root->GetBool(flag.name);
    std::u16string name = kw::core::Utf8ToWide(root->GetAttribute("name"));
    SetName(name.c_str());
    std::memcpy(m_Uid, uid.c_str(), kProfileUidLength + 1);
    m_Settings = settings;
    return true;
}

// The attribute names must match those LoadXml reads. The inner block ends the element writer's
// life before the text is fetched.
std::string CProfile::MakeXml() const {
    kw::core::CXmlWriter writer(true);
    {
        kw::core::CXmlElementWriter element(writer, "Profile");
        element.WriteAttributeW("name", m_Name.c_str());
        element.WriteAttribute("uid", m_Uid);
        element.WriteAttribute("sound_vol", std::to_string(m_Settings.sound_vol).c_str());
        element.WriteAttribute("music_vol", std::to_string(m_Settings.music_vol).c_str());
        element.WriteAttribute("custom_cursors", BoolText(m_Settings.custom_cursors));
        element.WriteAttribute("difficulty", std::to_string(m_Settings.difficulty).c_str());
        element.WriteAttribute("tutorial", BoolText(m_Settings.tutorial));
        element.WriteAttribute("full_screen_mode", BoolText(m_Settings.full_screen_mode));
        element.WriteAttribute("endGame", BoolText(m_Settings.endGame));
        element.WriteAttribute("Map", BoolText(m_Settings.Map));
        element.WriteAttribute("start", BoolText(m_Settings.start));
    }
    return writer.GetText();
}

bool CProfile::SaveXml(const char16_t* path) const {
    std::string text = MakeXml();
    kw::core::CXmlWriter writer(false);
    writer.Append(text.data(), static_cast<ptrdiff_t>(text.size()));
    return writer.Save(path);
}

// A null folder becomes an empty one, and then no directory is created. Mode 0700 gives access to
// the owner alone on POSIX systems.
CProfileManager::CProfileManager(const char16_t* savesFolder) {
    m_Folder = savesFolder ? savesFolder : u"";
    if (m_Folder.GetLength() && kw::core::FileAccess(m_Folder.c_str(), 0) != 0)
        kw::core::CreateDirectories(m_Folder.c_str(), 0700);
}

// A second call is ignored, even with another folder.
void CProfileManager::CreateInstance(const char16_t* savesFolder) {
    if (Slot()) return;
    Slot().reset(new CProfileManager(savesFolder));
}

// Null until CreateInstance has run.
CProfileManager* CProfileManager::GetInstance() { return Slot().get(); }

void CProfileManager::DestroyInstanceForTests() { Slot().reset(); }

// Builds folder, separator and uid, without a suffix. On failure a buffer with any capacity is
// emptied, so no partial path is left behind.
bool CProfileManager::GetProfileBasePath(const char* uid, char16_t* buffer, size_t capacity) const {
    size_t length = m_Folder.GetLength();
    // The 14 covers a separator, 8 uid characters, a four-character suffix such as ".prf" and the
    // terminator. With a capacity of 512 the folder may have up to 497 characters. Longer suffixes
    // are checked again by AppendSuffix.
    if (!buffer || !IsValidProfileUid(uid) || length + 14 >= capacity) {
        if (buffer && capacity) buffer[0] = 0;
        return false;
    }
    size_t used = 0;
    buffer[0] = 0;
    AppendWide(buffer, capacity, used, m_Folder.View());
    if (!EndsInSeparator(m_Folder.c_str(), length)) AppendWide(buffer, capacity, used, u"/");
    for (size_t i = 0; i < kProfileUidLength; ++i) buffer[used++] = static_cast<char16_t>(uid[i]);
    buffer[used] = 0;
    return true;
}

bool CProfileManager::GetProfilePath(const char* uid, char16_t* buffer, size_t capacity) const {
    return GetProfileBasePath(uid, buffer, capacity) && AppendSuffix(buffer, capacity, u".prf");
}

// A null profile gives false and leaves the buffer untouched.
bool CProfileManager::GetSavePath(const CProfile* profile, char16_t* buffer, size_t capacity) const {
    return profile && GetProfileBasePath(profile->GetUid(), buffer, capacity) &&
           AppendSuffix(buffer, capacity, u".save");
}

// The caller must supply at least kPathCapacity characters, as no size is passed.
bool CProfileManager::GetSettingsPath(char16_t* buffer) const {
    size_t length = m_Folder.GetLength();
    if (!buffer) return false;
    buffer[0] = 0;
    // Again 14: a separator, the 12 characters of "settings.xml" and the terminator, so the folder
    // may have up to 241 characters.
    if (length + 14 > 255) return false;
    size_t used = 0;
    AppendWide(buffer, kPathCapacity, used, m_Folder.View());
    if (!EndsInSeparator(m_Folder.c_str(), length)) AppendWide(buffer, kPathCapacity, used, u"/");
    return AppendWide(buffer, kPathCapacity, used, u"settings.xml");
}

// Files count as well as slots, so a new profile cannot pick up a save or backup left behind by
// one that is no longer loaded.
bool CProfileManager::UidInUse(const char* uid) const {
    for (const CProfile& slot : m_Slots)
        if (!slot.m_Free && std::strcmp(slot.m_Uid, uid) == 0) return true;
    char16_t base[kPathCapacity];
    // When no path can be built there are no files to collide with, so the uid counts as unused
    // and MakeProfileUid can finish.
    if (!GetProfileBasePath(uid, base, kPathCapacity)) return false;
    for (const char16_t* suffix : {u".prf", u".save", u".save.bp"}) {
        std::u16string path = std::u16string(base) + suffix;
        if (kw::core::FileAccess(path.c_str(), 0) == 0) return true;
    }
    return false;
}

void CProfileManager::MakeProfileUid(char* uid) {
    // 36^8 names against at most ten profiles and their files: a free one
    // comes within a few draws even from a poor source.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        for (size_t i = 0; i < kProfileUidLength; ++i) {
            unsigned draw = (m_Random ? m_Random() : static_cast<unsigned>(std::rand())) % 36;
            // Draws 0 to 9 become digits and 10 to 35 letters: 10 is 'a' and 35 is 'z'.
            uid[i] = static_cast<char>(draw < 10 ? '0' + draw : 'a' + (draw - 10));
        }
        uid[kProfileUidLength] = 0;
        if (!UidInUse(uid)) return;
    }
    // A source that keeps repeating itself: count up from its last draw.
    for (unsigned long long n = 0;; ++n) {
        unsigned long long value = n;
        // Writes n in base 36 from the right, replacing all characters: 0 gives only zeros, and 37
        // ends in "11".
        for (size_t i = kProfileUidLength; i-- > 0;) {
            unsigned digit = static_cast<unsigned>(value % 36);
            value /= 36;
            uid[i] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        }
        if (!UidInUse(uid)) return;
    }
}

// Returns null when all slots are taken; a null name becomes an empty one. The new profile is
// neither made current nor written to disk here.
CProfile* CProfileManager::AddProfile(const char16_t* name) {
    if (m_Count >= kMaxProfiles) return nullptr;
    for (CProfile& slot : m_Slots) {
        if (!slot.m_Free) continue;
        slot.Reset();
        slot.SetName(name ? name : u"");
        // The slot must still be marked free at this point. Marked as taken, it would match its
        // own uid in UidInUse and every draw would be refused.
        MakeProfileUid(slot.m_Uid);
        slot.m_Free = false;
        ++m_Count;
        return &slot;
    }
    return nullptr;
}

// Nothing is deleted when the path cannot be built.
void CProfileManager::DeleteFileFor(const char* uid, const char16_t* suffix) {
    char16_t path[kPathCapacity];
    if (GetProfileBasePath(uid, path, kPathCapacity) && AppendSuffix(path, kPathCapacity, suffix))
        kw::core::DeleteFilePath(path);
}

// Ignores a pointer that is not an occupied slot of this manager. When the current profile goes,
// the first remaining one in slot order takes over, or none if it was the last.
void CProfileManager::DeleteProfile(CProfile* profile) {
    if (!m_Count || !profile) return;
    CProfile* found = nullptr;
    for (CProfile& slot : m_Slots)
        if (&slot == profile && !slot.m_Free) found = &slot;
    if (!found) return;
    // The files go first, because Reset wipes the uid their names are built from.
    for (const char16_t* suffix : {u".prf", u".save", u".save.bp"}) DeleteFileFor(found->m_Uid, suffix);
    bool wasCurrent = found == m_Current;
    found->Reset();
    --m_Count;
    if (!wasCurrent) return;
    m_Current = nullptr;
    for (CProfile& slot : m_Slots)
        if (!slot.m_Free) {
            SetCurrentProfile(&slot);
            return;
        }
}

// Empties memory only; the files stay on disk.
void CProfileManager::Clear() {
    for (CProfile& slot : m_Slots) slot.Reset();
    m_Count = 0;
    m_Current = nullptr;
}

// Replaces what is in memory with the files' content. A bad profile file is skipped and the rest
// still load. Settings are read after the profiles, since the current uid can only be matched
// against filled slots.
void CProfileManager::Load() {
    if (m_Count) Clear();
    std::vector<std::u16string> files;
    if (m_Folder.GetLength()) {
        std::u16string mask = m_Folder.str();
        if (!EndsInSeparator(mask.c_str(), mask.size())) mask += u'/';
        mask += u"*.prf";
        kw::core::ListFiles(files, mask.c_str());
    }
    for (const std::u16string& file : files) {
        CProfile* slot = nullptr;
        for (CProfile& candidate : m_Slots)
            if (candidate.m_Free) {
                slot = &candidate;
                break;
            }
        if (!slot) {
            CLog::Instance().Print("game", kw::core::kLogWarning,
                                   "Can't load profile: maximum number of profiles reached.");
            break;
        }
        // The defaults set here stand in for attributes the file lacks.
        slot->Reset();
        if (!slot->LoadXml(file.c_str())) {
            slot->Reset();
            continue;
        }
        bool taken = false;
        // Two files can carry the same uid inside, for instance after one was copied under another
        // name. The first one listed wins; the other is left on disk.
        for (const CProfile& other : m_Slots)
            if (&other != slot && !other.m_Free && std::strcmp(other.m_Uid, slot->m_Uid) == 0) taken = true;
        if (taken) {
            CLog::Instance().PrintW("game", 2, u"Profile skipped, its uid is taken by another profile (\"%ls\")",
                                    file.c_str());
            slot->Reset();
            continue;
        }
        slot->m_Free = false;
        ++m_Count;
    }

    char16_t settingsPath[kPathCapacity];
    if (!GetSettingsPath(settingsPath)) return;
    kw::core::CSettings document;
    if (kw::core::FileAccess(settingsPath, 0) != 0 || !document.LoadXml(settingsPath)) {
        // Without readable settings the screen mode already held is applied and no profile is
        // selected.
        SetFullScreen(m_ScreenMode);
        return;
    }
    kw::core::CSettingsGroup* root = document.GetFirstChildOrEmpty();
    int screenMode = 0;
    if (root->HasAttribute("screen_mode")) {
        try {
            // A value that does not parse throws; the catch falls back to 0, so a bad attribute
            // does not stop the load.
            screenMode = root->GetInt("screen_mode");
        } catch (...) {
            CLog::Instance().Print("game", kw::core::kLogWarning,
                                   "settings.xml: screen_mode is not a number, a window is used");
            screenMode = 0;
        }
    }
    // This comes before a profile is selected, because SetFullScreen would otherwise overwrite
    // that profile's own full screen flag with the value from settings.xml.
    SetFullScreen(screenMode);
    SetPreserveAspectRatio(root->GetBool("preserve_aspect_ratio"));
    m_Current = nullptr;
    const std::string& uid = root->GetAttribute("current_profile_uid");
    if (uid.size() == kProfileUidLength)
        for (CProfile& slot : m_Slots)
            if (!slot.m_Free && uid == slot.m_Uid) {
                // Only the pointer is stored. The profile's volumes and cursors reach m_Effects
                // when SetCurrentProfile is called, as the main menu does at the end of its
                // splash.
                m_Current = &slot;
                break;
            }
}

std::string CProfileManager::MakeSettingsXml() const {
    kw::core::CXmlWriter writer(true);
    {
        kw::core::CXmlElementWriter element(writer, "GameSettings");
        element.WriteAttribute("screen_mode", std::to_string(m_ScreenMode).c_str());
        element.WriteAttribute("preserve_aspect_ratio", BoolText(GetPreserveAspectRatio()));
        // Save writes no file for a provisional profile, so its uid would point to nothing at the
        // next load.
        if (m_Current && !m_Current->m_Provisional) element.WriteAttribute("current_profile_uid", m_Current->m_Uid);
    }
    return writer.GetText();
}

// Without profiles nothing is written, settings.xml included, and the result is true. A failed
// write is remembered in ok but does not keep the other files from being written.
bool CProfileManager::Save() {
    if (!m_Count) return true;
    bool ok = true;
    for (const CProfile& slot : m_Slots) {
        if (slot.m_Free || slot.m_Provisional) continue;
        char16_t path[kPathCapacity];
        if (!GetProfilePath(slot.m_Uid, path, kPathCapacity)) continue;
        if (!slot.SaveXml(path)) ok = false;
    }
    char16_t settingsPath[kPathCapacity];
    if (!GetSettingsPath(settingsPath)) return ok;
    std::string text = MakeSettingsXml();
    kw::core::CXmlWriter writer(false);
    writer.Append(text.data(), static_cast<ptrdiff_t>(text.size()));
    if (!writer.Save(settingsPath)) ok = false;
    if (!ok) CLog::Instance().Print("game", kw::core::kLogError,
                                    "The profiles could not all be saved; the old files stay");
    return ok;
}

// Null clears the choice. A pointer that is not an occupied slot is ignored and the former profile
// stays current.
void CProfileManager::SetCurrentProfile(CProfile* profile) {
    if (!profile) {
        m_Current = nullptr;
        return;
    }
    for (CProfile& slot : m_Slots)
        if (&slot == profile && !slot.m_Free) {
            m_Current = profile;
            ApplyProfileSettings();
            return;
        }
}

// The index counts occupied slots only: with slots 0 and 2 taken, index 1 gives slot 2. The index
// is lowered only when a slot is occupied, as the free test comes first. Deleting a profile
// therefore shifts the indices after it.
CProfile* CProfileManager::GetProfile(int index) {
    if (index < 0 || static_cast<unsigned>(index) >= m_Count) return nullptr;
    for (CProfile& slot : m_Slots)
        if (!slot.m_Free && index-- == 0) return &slot;
    return nullptr;
}

const char16_t* CProfileManager::GetCurrentProfileName() const { return m_Current ? m_Current->GetName() : u""; }

// Returns the first match in slot order; AddProfile does not prevent two profiles from sharing a
// name.
CProfile* CProfileManager::FindProfileByName(const char16_t* name) {
    for (CProfile& slot : m_Slots)
        if (!slot.m_Free && slot.m_Name.Compare(name) == 0) return &slot;
    return nullptr;
}

// Sends the profile's own values back through the setters so that m_Effects hears of them. A
// stored volume of 150 is also corrected to 100 on the way. The screen mode is not applied here.
void CProfileManager::ApplyProfileSettings() {
    if (!m_Current) return;
    CProfileSettings settings = m_Current->m_Settings;
    SetSoundVolume(settings.sound_vol);
    SetMusicVolume(settings.music_vol);
    SetDifficulty(settings.difficulty);
    SetTutorial(settings.tutorial);
    SetCustomCursors(settings.custom_cursors);
}

// Without a current profile the getters return fixed defaults: 0 for volumes and difficulty, true
// for the tutorial and endGame, false for the other flags.
unsigned CProfileManager::GetSoundVolume() const { return m_Current ? m_Current->m_Settings.sound_vol : 0; }
unsigned CProfileManager::GetMusicVolume() const { return m_Current ? m_Current->m_Settings.music_vol : 0; }

// Without a current profile the call does nothing, not even to m_Effects. The same value, at most
// 100, is both applied and stored.
void CProfileManager::SetSoundVolume(unsigned volume) {
    if (!m_Current) return;
    uint16_t value = std::min<uint16_t>(static_cast<uint16_t>(volume), 100);
    if (m_Effects) m_Effects->SetGroupVolume("sound", value);
    m_Current->m_Settings.sound_vol = value;
}

void CProfileManager::SetMusicVolume(unsigned volume) {
    if (!m_Current) return;
    uint16_t value = std::min<uint16_t>(static_cast<uint16_t>(volume), 100);
    if (m_Effects) m_Effects->SetGroupVolume("music", value);
    m_Current->m_Settings.music_vol = value;
}

unsigned CProfileManager::GetDifficulty() const { return m_Current ? m_Current->m_Settings.difficulty : 0; }
void CProfileManager::SetDifficulty(unsigned difficulty) {
    if (m_Current) m_Current->m_Settings.difficulty = static_cast<uint16_t>(difficulty);
}
bool CProfileManager::GetTutorial() const { return m_Current ? m_Current->m_Settings.tutorial : true; }
void CProfileManager::SetTutorial(bool on) {
    if (m_Current) m_Current->m_Settings.tutorial = on;
}
bool CProfileManager::GetCustomCursors() const { return m_Current ? m_Current->m_Settings.custom_cursors : false; }
void CProfileManager::SetCustomCursors(bool on) {
    if (!m_Current) return;
    if (m_Effects) m_Effects->SetCustomCursors(on);
    m_Current->m_Settings.custom_cursors = on;
}
bool CProfileManager::GetEndGame() const { return m_Current ? m_Current->m_Settings.endGame : true; }
void CProfileManager::SetEndGame(bool on) {
    if (m_Current) m_Current->m_Settings.endGame = on;
}
bool CProfileManager::GetStart() const { return m_Current ? m_Current->m_Settings.start : false; }
void CProfileManager::SetStart(bool on) {
    if (m_Current) m_Current->m_Settings.start = on;
}
bool CProfileManager::GetMap() const { return m_Current ? m_Current->m_Settings.Map : false; }
void CProfileManager::SetMap(bool on) {
    if (m_Current) m_Current->m_Settings.Map = on;
}

// Not a plain getter: a current profile's flag overwrites m_ScreenMode, so the mode saved to
// settings.xml follows the profile once this has been called.
int CProfileManager::GetFullScreen() {
    if (m_Current) m_ScreenMode = m_Current->m_Settings.full_screen_mode ? 1 : 0;
    return m_ScreenMode;
}

// Works without a current profile too, unlike the volume setters, so Load can apply the mode from
// settings.xml. Mode 1 passes 0 by 0 as the size; any other mode asks for 1024 by 768.
void CProfileManager::SetFullScreen(int mode) {
    m_ScreenMode = mode;
    if (m_Current) m_Current->m_Settings.full_screen_mode = mode != 0;
    if (!m_Effects) return;
    if (mode == 1)
        m_Effects->ChangeScreenMode(true, 0, 0);
    else
        m_Effects->ChangeScreenMode(false, 1024, 768);
}

// This choice lives in m_Effects and is saved in settings.xml, so it is shared by all profiles.
// Without m_Effects it reads as true and setting it has no effect.
bool CProfileManager::GetPreserveAspectRatio() const { return m_Effects ? m_Effects->GetKeepAspect() : true; }
void CProfileManager::SetPreserveAspectRatio(bool keep) {
    if (m_Effects) m_Effects->SetKeepAspect(keep);
}

// Returns false when the source cannot be read or the target cannot be written.
bool CopyFileOverwrite(const char16_t* source, const char16_t* target) {
    uint32_t size = 0;
    const void* data = kw::core::MapFileW(source, &size);
    if (!data) {
        // A file of 0 bytes maps as missing; it copies as an empty file.
        if (kw::core::FileAccess(source, 4) != 0) return false;
        return kw::core::WriteFileAtomic(target, std::string_view());
    }
    // The result is kept in a variable so that the mapping is released after a failed write too.
    bool ok = kw::core::WriteFileAtomic(target, data, size);
    kw::core::UnmapFile(data);
    return ok;
}

}  // namespace game
