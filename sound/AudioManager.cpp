/*
 * Turns sound declarations into a table of types keyed by id, and runs the playing sounds, which
 * refer to those types and are known to callers by an integer handle. A name can be played only
 * after its type is registered. A started sound enters the handle table and is counted under its
 * priority; it stays there after a stop until an Update finds it stopped, uncounts it and erases
 * it, so Update has to keep running. Master volume, group volumes and the duck of each priority
 * are shared state, and changing one refreshes the sounds it affects.
 */
#include "sound/AudioManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileHelpers.h"
#include "core/TimeManager.h"
#include "sound/OpenALPool.h"
#include "sound/SoundDeclarations.h"

namespace kw::sound {
namespace {

float Clamp100(float v) { return v < 0 ? 0.0f : (v > 100 ? 100.0f : v); }

// A key holds capacity - 1 characters; a longer name would be cut to a
// prefix that may be another key, so it is never looked up.
bool FitsKey(const char* name) { return std::strlen(name) < core::CFixedString::kCapacity; }

}  // namespace

ISoundMixer& SoundMixer() { return CAudioManager::Instance(); }

CAudioManager& CAudioManager::Instance() {
    // Never destroyed: OpenAL and the voices live until the process ends.
    static CAudioManager* manager = new CAudioManager();
    return *manager;
}

// The time group made here is the one whose pause depth StartSound reads, so that a sound started
// during a pause begins paused.
CAudioManager::CAudioManager() {
    m_TimeGroup = core::CTimeManager::Instance().CreateGroup(core::CTimeGroup::Name("AudioManager"), nullptr);
    m_OpenALOk = OpenALStart(true);
}

// The order matters: sounds refer to their types, so they are cleared first, and OpenAL is stopped
// only when neither table holds anything.
CAudioManager::~CAudioManager() {
    StopAll(0);
    m_Sounds.clear();
    m_Types.clear();
    OpenALStop(true);
}

// Builds each type in a local object and stores it once it is complete. A record that cannot be
// read, or whose file the type refuses, is skipped and the rest still register.
void CAudioManager::RegisterDeclarations(const CSoundDeclarations& declarations) {
    const uint32_t count = declarations.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        SoundDeclaration record;
        if (!declarations.GetRecord(i, record)) continue;
        CSoundType type;
        // Either the global flag or bit 0 of the record's group flags is enough. The global flag
        // is read here for each record, so it has to be set before the declarations are registered
        // to count for them.
        bool onDemand = m_AllOnDemand || (record.groupFlags & 1u) != 0;
        if (!type.SetFile(record.file.c_str(), record.maxConcurrent, onDemand)) continue;
        core::CFixedString group(record.groupTemplate.View());
        // Adds the group at full volume only when it has no entry yet, so a volume set before
        // registration survives.
        m_GroupVolumes.try_emplace(group, 100.0f);
        type.SetGroup(group);
        // The qualified calls pick the CBaseSound setters, whatever CSoundType declares under the
        // same names.
        type.CBaseSound::SetBalance(record.balance, 0, 0);
        type.CBaseSound::SetVolume(record.volume, 0, 0);
        type.CBaseSound::SetPriority(record.priority);
        type.CBaseSound::SetRepeat(record.repeat);
        type.SetDelay(record.delay);
        type.CBaseSound::SetSpeed(record.speed);
        core::CFixedString id(record.id.View());
        // A repeated id assigns over the existing entry, so the last record wins. Sounds are
        // matched to types by address, which is why the entry is not removed and added again.
        m_Types.insert_or_assign(id, type);
    }
}

// A null, empty or overlong name is answered like an unknown one, with null, so the callers below
// need only one test.
const CSoundType* CAudioManager::FindType(const char* name) const {
    if (!name || !*name || !FitsKey(name)) return nullptr;
    auto it = m_Types.find(core::CFixedString(name));
    return it == m_Types.end() ? nullptr : &it->second;
}

void CAudioManager::TouchTypes() {
    for (auto& [id, type] : m_Types) type.Touch();
}

CSoundType* CAudioManager::FindTypeMutable(const char* name) { return const_cast<CSoundType*>(FindType(name)); }

CSound* CAudioManager::FindSound(int handle) {
    auto it = m_Sounds.find(handle);
    return it == m_Sounds.end() ? nullptr : &it->second;
}

const CSound* CAudioManager::FindSound(int handle) const {
    auto it = m_Sounds.find(handle);
    return it == m_Sounds.end() ? nullptr : &it->second;
}

// Common path of Play and PlayInGroup; returns the new handle, or 0 when the name is unknown, the
// type cannot play now or the start fails. A null group leaves the group as the CSound constructor
// set it.
int CAudioManager::StartSound(const char* name, const char* group, float balance, float volume, int priority,
                              int repeat, float speed) {
    CSoundType* type = FindTypeMutable(name);
    if (!type || !type->CanPlay()) return 0;
    // The number is used up even when the start fails below, so a failed start never shares its
    // handle with the next sound.
    const int handle = ++m_HandleCounter;
    CSound& sound = m_Sounds.try_emplace(handle, type).first->second;
    if (group) sound.SetGroup(core::CFixedString(group));
    if (!sound.Start(balance, volume, priority, repeat, speed)) {
        m_Sounds.erase(handle);
        return 0;
    }
    // Repeats the pause once per level of the time group's depth: at depth 2 the new sound gets
    // two Pause calls, so that it takes as many resumes as the sounds that were already there.
    const int depth = m_TimeGroup ? m_TimeGroup->GetPauseDepth() : 0;
    for (int i = 0; i < depth; ++i) Pause(handle, true);
    // Counted only after a successful start, since the failure path above erases the sound without
    // uncounting it. The priority is read back from the sound because that is the value Update
    // later uncounts.
    RegisterPriority(sound.GetPriority());
    return handle;
}

int CAudioManager::Play(const char* name, float balance, float volume, int priority, int repeat, float speed) {
    return StartSound(name, nullptr, balance, volume, priority, repeat, speed);
}

int CAudioManager::PlayInGroup(const char* name, const char* group, float balance, float volume, int priority,
                               int repeat, float speed) {
    // Null becomes the empty group name here, because StartSound takes null to mean that no group
    // was given.
    return StartSound(name, group ? group : "", balance, volume, priority, repeat, speed);
}

// Tells whether the handle is still in the table, so it is also true for a paused sound and for a
// stopped one that Update has not erased yet.
bool CAudioManager::IsPlaying(int handle) const { return FindSound(handle) != nullptr; }

bool CAudioManager::Pause(int handle, bool pause) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    if (pause)
        sound->Pause();
    else
        sound->Resume();
    return true;
}

// Reaches only the sounds present at the call, and passes the request on without looking at
// IsPaused, unlike PauseGroup.
void CAudioManager::PauseAll(bool pause) {
    for (auto& [handle, sound] : m_Sounds) Pause(handle, pause);
}

// Ramps the volume to 0 over the same time that is given to the sound's own stop. The entry is not
// erased here, which lets StopAll and StopByName call this while they walk the table.
bool CAudioManager::Stop(int handle, int fadeMs) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    SetVolume(handle, 0, fadeMs, 0);
    sound->Stop(static_cast<float>(fadeMs));
    return true;
}

void CAudioManager::StopAll(int fadeMs) {
    for (auto& [handle, sound] : m_Sounds) Stop(handle, fadeMs);
}

bool CAudioManager::SetVolume(int handle, float volume, int fadeMs, int delayMs) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->SetVolume(volume, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

float CAudioManager::GetVolume(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetVolume() : 0.0f;
}

// Reads the type's current volume, so a change made through SetTypeVolume shows here as well.
float CAudioManager::GetDeclaredVolume(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetType()->GetVolume() : 0.0f;
}

// Null names the empty group, and a group without an entry gets one. The volume is held to 0..100,
// so 130 is stored as 100; playing sounds are then refreshed to take it up. An overlong name
// changes nothing.
void CAudioManager::SetGroupVolume(const char* group, float volume) {
    if (group && !FitsKey(group)) return;
    m_GroupVolumes[core::CFixedString(group ? group : "")] = Clamp100(volume);
    RefreshAll();
}

float CAudioManager::GetGroupVolume(const core::CFixedStringBase<char>& group) const {
    return GetGroupVolume(group.c_str());
}

// A group that was never set or declared counts as full volume, 100, and so does a name too long
// to be a key.
float CAudioManager::GetGroupVolume(const char* group) const {
    if (group && !FitsKey(group)) return 100.0f;
    auto it = m_GroupVolumes.find(core::CFixedString(group ? group : ""));
    return it == m_GroupVolumes.end() ? 100.0f : it->second;
}

int CAudioManager::GetSoundRepeat(const char* name) const {
    const CSoundType* type = FindType(name);
    return type ? type->GetRepeat() : 0;
}

double CAudioManager::GetSoundLength(const char* name) const {
    const CSoundType* type = FindType(name);
    return type ? type->GetLength() : 0.0;
}

double CAudioManager::GetLength(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetLength() : 0.0;
}

bool CAudioManager::Seek(int handle, float seconds) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->Seek(static_cast<double>(seconds));
    return true;
}

// Removal of sounds happens here, apart from a failed start. A sound that stops during its own
// Update call below is therefore erased by the next pass.
bool CAudioManager::Update() {
    for (auto it = m_Sounds.begin(); it != m_Sounds.end();) {
        if (it->second.IsStopped()) {
            // Must come before the erase, which destroys the sound the priority is read from. It
            // may refresh other sounds but erases none, so the iterator stays valid.
            UnregisterPriority(it->second.GetPriority());
            it = m_Sounds.erase(it);
            continue;
        }
        it->second.Update();
        ++it;
    }
    if (m_DebugLevel >= 3) WriteStatistics();
    return true;
}

uint32_t CAudioManager::Ticks() const { return core::GetTickCountMs(); }

// Writes a count of sounds per type at most once every five seconds; the first call only starts
// the clock.
void CAudioManager::WriteStatistics() {
    const uint32_t now = Ticks();
    if (!m_StatisticsStarted) {
        m_StatisticsStarted = true;
        m_LastStatistics = now;
        return;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x1400 the
    // difference is 0x1500, or 5376 ms, which is due.
    if (now - m_LastStatistics <= 5000) return;
    // Set before the file is opened, so a failed open waits for the next interval instead of being
    // tried again every frame.
    m_LastStatistics = now;
    char name[16];
    std::snprintf(name, sizeof(name), "sound_stat_%c", static_cast<char>(m_StatisticsLetter));
    // A to Z, then A again.
    m_StatisticsLetter = m_StatisticsLetter >= 'Z' ? 'A' : uint8_t(m_StatisticsLetter + 1);
    // Mode "w" empties an existing file, so once the letters come round again the older statistics
    // are replaced.
    FILE* f = core::OpenFileA(name, "w");
    if (!f) return;
    for (const auto& [id, type] : m_Types) {
        int count = 0;
        // Compares type addresses, not names; types without a sound are left out of the file.
        for (const auto& [handle, sound] : m_Sounds) count += sound.GetType() == &type ? 1 : 0;
        if (count > 0) std::fprintf(f, "%20s %i\n", id.c_str(), count);
    }
    std::fclose(f);
}

void CAudioManager::SetMasterVolume(float volume) {
    m_MasterVolume = Clamp100(volume);
    RefreshAll();
}

bool CAudioManager::HasSound(const char* name) const { return FindType(name) != nullptr; }

// Skips sounds already in the wanted state, so repeated calls do not stack pauses on a sound. The
// result is true even when no sound matched.
bool CAudioManager::PauseGroup(const char* group, bool pause) {
    if (group && !FitsKey(group)) return true;
    core::CFixedString key(group ? group : "");
    for (auto& [handle, sound] : m_Sounds) {
        if (sound.GetGroup() != key || sound.IsPaused() == pause) continue;
        if (pause)
            sound.Pause();
        else
            sound.Resume();
    }
    return true;
}

// False means only that the name is unknown; a known type with no sound playing still gives true.
bool CAudioManager::StopByName(const char* name, int fadeMs) {
    const CSoundType* type = FindType(name);
    if (!type) return false;
    for (auto& [handle, sound] : m_Sounds)
        if (sound.GetType() == type) Stop(handle, fadeMs);
    return true;
}

void CAudioManager::StopGroup(const char* group, int fadeMs) {
    if (group && !FitsKey(group)) return;
    core::CFixedString key(group ? group : "");
    for (auto& [handle, sound] : m_Sounds)
        if (sound.GetGroup() == key) sound.Stop(static_cast<float>(fadeMs));
}

bool CAudioManager::ChangeTypeVolume(const char* name, float delta, int fadeMs, int delayMs) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->ChangeVolume(delta, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

bool CAudioManager::ChangeVolume(int handle, float delta, int fadeMs, int delayMs) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->ChangeVolume(delta, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

bool CAudioManager::SetTypeVolume(const char* name, float volume, int fadeMs, int delayMs) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetVolume(volume, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

float CAudioManager::GetTypeVolume(const char* name) const {
    const CSoundType* type = FindType(name);
    return type ? type->GetVolume() : 0.0f;
}

bool CAudioManager::SetTypePriority(const char* name, int priority) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetPriority(priority);
    return true;
}

// Moves the sound's count from the old priority to the new one. The old value has to be uncounted
// before the setter overwrites it, or that level would keep ducking the sounds below it.
bool CAudioManager::SetPriority(int handle, int priority) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    UnregisterPriority(sound->GetPriority());
    sound->SetPriority(priority);
    RegisterPriority(sound->GetPriority());
    return true;
}

int CAudioManager::GetTypePriority(const char* name) const {
    const CSoundType* type = FindType(name);
    return type ? type->GetPriority() : 0;
}

int CAudioManager::GetPriority(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetPriority() : 0;
}

// Like the other setters that take a name, this looks up the type; the one below takes a handle
// and addresses a single sound.
bool CAudioManager::SetTypeRepeat(const char* name, int repeat) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetRepeat(repeat);
    return true;
}

bool CAudioManager::SetRepeat(int handle, int repeat) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->SetRepeat(repeat);
    return true;
}

int CAudioManager::GetRepeat(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetRepeat() : 0;
}

bool CAudioManager::SetTypeBalance(const char* name, float balance, int fadeMs, int delayMs) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetBalance(balance, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

bool CAudioManager::SetBalance(int handle, float balance, int fadeMs, int delayMs) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->SetBalance(balance, static_cast<float>(fadeMs), static_cast<float>(delayMs));
    return true;
}

float CAudioManager::GetTypeBalance(const char* name) const {
    const CSoundType* type = FindType(name);
    return type ? type->GetBalance() : 0.0f;
}

float CAudioManager::GetBalance(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetBalance() : 0.0f;
}

bool CAudioManager::SetTypeSpeed(const char* name, float speed) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetSpeed(speed);
    return true;
}

bool CAudioManager::SetSpeed(int handle, float speed) {
    CSound* sound = FindSound(handle);
    if (!sound) return false;
    sound->SetSpeed(speed);
    return true;
}

// Counts one more sound at this level. Lower sounds are refreshed only when the level goes from 0
// to 1 and has a duck, since a second sound there does not change the sum. A new entry has duck 0
// and needs no refresh.
void CAudioManager::RegisterPriority(int priority) {
    auto it = m_Priorities.find(priority);
    if (it == m_Priorities.end()) {
        m_Priorities.emplace(priority, PriorityEntry{1, 0.0f});
        return;
    }
    if (++it->second.count == 1 && it->second.duck != 0) RefreshBelow(priority);
}

// The entry stays when its count reaches 0, so the duck set for the level is kept for the next
// sound that uses it.
void CAudioManager::UnregisterPriority(int priority) {
    auto it = m_Priorities.find(priority);
    if (it == m_Priorities.end() || it->second.count <= 0) return;
    if (--it->second.count == 0 && it->second.duck != 0) RefreshBelow(priority);
}

int CAudioManager::GetPriorityCount(int priority) const {
    auto it = m_Priorities.find(priority);
    return it == m_Priorities.end() ? 0 : it->second.count;
}

// Works before any sound plays at the level: the entry is then made with count 0 and the duck
// waits for RegisterPriority. A zero duck for a level without an entry is already the default and
// stores nothing.
void CAudioManager::SetDuck(int priority, float duck) {
    auto it = m_Priorities.find(priority);
    if (it == m_Priorities.end()) {
        if (duck == 0) return;
        m_Priorities.emplace(priority, PriorityEntry{0, duck});
        RefreshBelow(priority);
        return;
    }
    if (it->second.duck == duck) return;
    it->second.duck = duck;
    RefreshBelow(priority);
}

// Adds up the ducks of the levels strictly above this one that have sounds. With duck 20 at level
// 5 and 30 at level 8, both in use, level 3 gets 50, level 5 gets 30 and level 8 gets 0.
float CAudioManager::GetDuck(int priority) const {
    float sum = 0;
    for (auto it = m_Priorities.upper_bound(priority); it != m_Priorities.end(); ++it)
        if (it->second.count != 0) sum += it->second.duck;
    return sum;
}

bool CAudioManager::SetDelay(const char* name, float ms) {
    CSoundType* type = FindTypeMutable(name);
    if (!type) return false;
    type->SetDelay(ms);
    return true;
}

double CAudioManager::GetPosition(int handle) const {
    const CSound* sound = FindSound(handle);
    return sound ? sound->GetPosition() : 0.0;
}

// Searches by address, so only a pointer to an entry of the type table is found. The returned text
// belongs to the table's key and must not outlive that entry.
const char* CAudioManager::GetTypeName(const CSoundType* type) const {
    for (const auto& [id, t] : m_Types)
        if (&t == type) return id.c_str();
    return nullptr;
}

// Strictly lower, to match GetDuck: a level's duck does not act on sounds of the same level.
void CAudioManager::RefreshBelow(int priority) {
    for (auto& [handle, sound] : m_Sounds)
        if (sound.GetPriority() < priority) sound.Refresh();
}

void CAudioManager::RefreshAll() {
    for (auto& [handle, sound] : m_Sounds) sound.Refresh();
}

}  // namespace kw::sound
