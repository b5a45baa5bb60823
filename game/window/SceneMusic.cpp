/*
 * Keeps a small stack of screen modes and chooses the sounds that go with a scene. A scene change
 * looks the name up in a fixed table, then hands the music id to PlayMusic and the scene name to
 * PlayAmbience. Both remember what they last started, so repeating a request does not restart it
 * needlessly. Sound calls go through CGameAudio, and a handle of 0 is treated as no sound.
 */
#include "game/window/SceneMusic.h"

#include "core/Log.h"
#include "sound/AudioManager.h"

#include <cstdio>
#include <cstring>

namespace game {

bool CModeStack::PushMode(int32_t mode) {
    // Only the top entry is compared. A repeated push succeeds without adding an entry, so a pop
    // meant to match it would remove the earlier one.
    if (GetMode() == mode) return true;
    if (m_Top + 1 >= kCapacity) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogError,
                                         "screen mode %d refused: %d modes open", int(mode), GetDepth());
        return false;
    }
    m_Modes[size_t(++m_Top)] = mode;
    return true;
}

bool CModeStack::PopMode() {
    // Entry 0 stays for good, which keeps m_Top a valid index for GetMode.
    if (m_Top == 0) {
        kw::core::CLog::Instance().Print("game", kw::core::kLogError, "the scene mode is never closed");
        return false;
    }
    --m_Top;
    return true;
}

int CAudioManagerSounds::PlayInGroup(const char* name, const char* group) {
    return kw::sound::CAudioManager::Instance().PlayInGroup(name, group);
}
void CAudioManagerSounds::Stop(int handle, int fadeMs) { kw::sound::CAudioManager::Instance().Stop(handle, fadeMs); }
bool CAudioManagerSounds::IsPlaying(int handle) const {
    return kw::sound::CAudioManager::Instance().IsPlaying(handle);
}

namespace {

// One music id and the scenes that use it; unused places in the array are null and the search
// skips them.
struct MusicRow {
    const char* music;
    std::array<const char*, 23> scenes;
};

const MusicRow kMusicRows[] = {
    {"corvia_dream_music",
     {"Bedroom", "Guestroom", "Gallery", "Hall", "Secretcorridor", "Alchlaboratory", "Workshop", "Workshop1",
      "Kabare", "Grimerka", "PhotoStudy", "PhotoLab", "Dvor", "Teplica", "Kuhnya", "Rinok", "Tortoreroom",
      "HOG_Fireplace", "HOG_Fireplace1", "HOG_Dvor", "HOG_Dvor1", "HOG_rinok", "Salon"}},
    {"japan_music", {"Wintergarden", "Rockgarden", "Pagoda"}},
    {"desert_music",
     {"Garem", "Garem_EnterHog", "Garem_night", "Desertboudoir", "Desertwell", "HOG_Garem", "HOG_Garem1", "HOG_Well",
      "Dungeon"}},
    {"Kotel", {"Secretcorridor_Kotel"}},
    {"ciganka", {"Forest", "Tent"}},
    {"desert_music", {"Koridor", "Kunstkamera", "Liblary", "Podvalcheg", "Garderob"}},
    {"palata", {"Palata", "Operacionka"}},
};

}  // namespace

// Compares names exactly, including case, and returns the first matching row's music. Two rows
// share "desert_music", so going from "Garem" to "Koridor" lets the same track run on.
const char* FindSceneMusic(const char* sceneName) {
    if (!sceneName) return nullptr;
    for (const MusicRow& row : kMusicRows)
        for (const char* scene : row.scenes)
            if (scene && !std::strcmp(scene, sceneName)) return row.music;
    return nullptr;
}

void CSceneMusic::OnSceneChanged(const char* sceneName) {
    m_Audio.PlayInGroup("steps", "sound");
    const char* music = FindSceneMusic(sceneName);
    if (!music) return;
    PlayMusic(music);
    PlayAmbience(sceneName);
}

void CSceneMusic::PlayMusic(const char* id) {
    if (!id) return;
    // The id alone is not enough: a track that has ended, or one that got handle 0, is started
    // again.
    if (m_MusicId == id && m_MusicHandle && m_Audio.IsPlaying(m_MusicHandle)) return;
    if (m_MusicHandle) m_Audio.Stop(m_MusicHandle, 500);
    m_MusicHandle = m_Audio.PlayInGroup(id, "music");
    m_MusicId = id;
}

// Stops the previous scene's sounds over 100 ms and starts fifteen new ones, for "Hall" the names
// "Hall_back_1" to "Hall_back_15". Unlike PlayMusic it does not ask whether they still play, so
// the same scene name in succession does nothing.
void CSceneMusic::PlayAmbience(const char* sceneName) {
    if (!sceneName || m_AmbienceScene == sceneName) return;
    for (int i = 0; i < m_AmbienceCount; ++i)
        if (m_Ambience[size_t(i)]) m_Audio.Stop(m_Ambience[size_t(i)], 100);
    for (int i = 0; i < kAmbienceCount; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "%s_back_%d", sceneName, i + 1);
        m_Ambience[size_t(i)] = m_Audio.PlayInGroup(name, "music");
    }
    m_AmbienceCount = kAmbienceCount;
    m_AmbienceScene = sceneName;
}

}  // namespace game
