#pragma once
// The players' profiles: up to ten named profiles, one XML file each in the
// saves folder ("<uid>.prf"), and "settings.xml" beside them (screen mode,
// aspect preservation, the current profile). Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/FixedString.h"

namespace game {

struct CProfileSettings {
    uint16_t sound_vol = 70;
    uint16_t music_vol = 70;
    bool custom_cursors = true;
    uint16_t difficulty = 0;
    bool tutorial = false;
    bool endGame = false;
    bool full_screen_mode = true;
    bool start = false;
    bool Map = false;
};

constexpr size_t kProfileUidLength = 8;
constexpr size_t kMaxProfileNameLength = 10;

class CProfile {
public:
    const char16_t* GetName() const { return m_Name.c_str(); }
    // Longer names are cut to 10 units (never inside a surrogate pair).
    void SetName(const char16_t* name);
    const char* GetUid() const { return m_Uid; }
    CProfileSettings& GetSettings() { return m_Settings; }
    const CProfileSettings& GetSettings() const { return m_Settings; }
    bool IsFree() const { return m_Free; }
    // A profile being created in a name editor: not written until its name
    // is confirmed.
    bool IsProvisional() const { return m_Provisional; }
    void SetProvisional(bool provisional) { m_Provisional = provisional; }

    // One ".prf" file into this profile; false when it cannot be read or a
    // value is not valid (the profile is then left as it was).
    bool LoadXml(const char16_t* path);
    // The whole file text.
    std::string MakeXml() const;
    bool SaveXml(const char16_t* path) const;

private:
    friend class CProfileManager;
    void Reset();

    kw::core::CFixedWString<kMaxProfileNameLength + 1> m_Name;
    char m_Uid[kProfileUidLength + 1] = {};
    CProfileSettings m_Settings;
    bool m_Free = true;
    bool m_Provisional = false;
};

// What a change of the current options does outside the manager. The
// default effects drive the audio groups and the cursor manager; the screen
// and the renderer are reached once the application sets them.
class IProfileEffects {
public:
    virtual ~IProfileEffects() = default;
    virtual void SetGroupVolume(const char* group, unsigned volume) = 0;
    virtual void SetCustomCursors(bool on) = 0;
    virtual void ChangeScreenMode(bool fullscreen, int width, int height) = 0;
    virtual bool GetKeepAspect() const = 0;
    virtual void SetKeepAspect(bool keep) = 0;
};

// Exactly 8 characters of "0"-"9" and "a"-"z".
bool IsValidProfileUid(const char* uid);
// A decimal unsigned 16-bit number with nothing around it; "" reads as 0.
bool ParseProfileNumber(const std::string& text, uint16_t& value);

class CProfileManager {
public:
    static constexpr int kMaxProfiles = 10;
    static constexpr size_t kPathCapacity = 256;

    // Creates the singleton once (later calls do nothing) and the saves
    // folder when it is missing, readable by the user only.
    static void CreateInstance(const char16_t* savesFolder);
    static CProfileManager* GetInstance();
    // Tests: a fresh manager on another folder.
    static void DestroyInstanceForTests();

    void SetEffects(IProfileEffects* effects) { m_Effects = effects; }
    // The random source behind new uids (default: the C library's rand).
    void SetRandomSource(std::function<unsigned()> source) { m_Random = std::move(source); }

    void Load();
    // False when a file could not be written (that file keeps its old text).
    bool Save();
    CProfile* AddProfile(const char16_t* name);
    void DeleteProfile(CProfile* profile);
    void Clear();

    void SetCurrentProfile(CProfile* profile);
    CProfile* GetCurrentProfile() const { return m_Current; }
    unsigned GetProfileCount() const { return m_Count; }
    CProfile* GetProfile(int index);
    const char16_t* GetCurrentProfileName() const;
    CProfile* FindProfileByName(const char16_t* name);
    void ApplyProfileSettings();

    unsigned GetSoundVolume() const;
    unsigned GetMusicVolume() const;
    void SetSoundVolume(unsigned volume);
    void SetMusicVolume(unsigned volume);
    unsigned GetDifficulty() const;
    void SetDifficulty(unsigned difficulty);
    bool GetTutorial() const;
    void SetTutorial(bool on);
    bool GetCustomCursors() const;
    void SetCustomCursors(bool on);
    bool GetEndGame() const;
    void SetEndGame(bool on);
    bool GetStart() const;
    void SetStart(bool on);
    bool GetMap() const;
    void SetMap(bool on);
    int GetFullScreen();
    void SetFullScreen(int mode);
    bool GetPreserveAspectRatio() const;
    void SetPreserveAspectRatio(bool keep);

    bool GetProfileBasePath(const char* uid, char16_t* buffer, size_t capacity) const;
    bool GetProfilePath(const char* uid, char16_t* buffer, size_t capacity) const;
    bool GetSavePath(const CProfile* profile, char16_t* buffer, size_t capacity) const;
    bool GetSettingsPath(char16_t* buffer) const;
    const char16_t* GetSavesFolder() const { return m_Folder.c_str(); }

    // 8 random characters, redrawn until no profile and no file in the saves
    // folder uses them.
    void MakeProfileUid(char* uid);

    // The settings file text.
    std::string MakeSettingsXml() const;

private:
    explicit CProfileManager(const char16_t* savesFolder);
    bool UidInUse(const char* uid) const;
    void DeleteFileFor(const char* uid, const char16_t* suffix);

    kw::core::CFixedWString<kPathCapacity> m_Folder;
    int m_ScreenMode = 1;
    CProfile m_Slots[kMaxProfiles];
    unsigned m_Count = 0;
    CProfile* m_Current = nullptr;
    IProfileEffects* m_Effects = nullptr;
    std::function<unsigned()> m_Random;
};

// Copies a file over the target (written completely, then renamed).
bool CopyFileOverwrite(const char16_t* source, const char16_t* target);

// Set once profiles exist after the splash or a profile was created.
void SetCheatTestFlag(bool on);
bool GetCheatTestFlag();

}  // namespace game
