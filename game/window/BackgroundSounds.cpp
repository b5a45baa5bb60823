/*
 * Keeps ambient sounds in step with the scenes on show. Load builds the list from XML; scene
 * changes and enabling go through Refresh, which starts, re-levels or stops the enabled sounds. An
 * active sound is either playing, with a handle other than 0, or waiting, with handle 0 and a
 * timer, and Update moves it between the two. LoadState only stores the on/off states, so it has
 * to run before the Load that should use them.
 */
#include "game/window/BackgroundSounds.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "core/TimeManager.h"
#include "game/window/SoundCalls.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace game {

using kw::core::CFixedString;

CBackgroundSounds::CBackgroundSounds() : CBackgroundSounds(CAudioManagerCalls::Instance()) {}

CBackgroundSounds::CBackgroundSounds(CSoundCalls& audio, std::function<int()> random)
    : m_Audio(audio), m_Random(random ? std::move(random) : [] { return std::rand(); }) {}

// Clear still calls m_Audio, which is held by reference, so the audio object must outlive this
// one.
CBackgroundSounds::~CBackgroundSounds() { Clear(); }

void CBackgroundSounds::Clear() {
    for (CBackgroundSound& sound : m_Sounds)
        if (sound.handle != 0) m_Audio.Stop(sound.handle, 0);
    m_Sounds.clear();
}

void CBackgroundSounds::Load(const char* path, const qe::CQuestWorld& world, qe::CScene* scene) {
    Clear();
    kw::core::CSettings document;
    document.LoadXml(path);
    const kw::core::CSettingsGroup* level = document.GetFirstChildOrEmpty()->FindChildByAttribute(
        CFixedString("level"), CFixedString("id"), world.GetName().View());
    if (!level) {
        kw::core::ShowMessageBoxF("Error", "Can't find level '%s' in background_sounds.xml", world.GetName().c_str());
        return;
    }
    for (const kw::core::CSettingsGroupPtr& element : level->GetChildren()) {
        CBackgroundSound sound;
        // One bad number drops the whole sound, scenes included, while the rest of the level still
        // loads.
        try {
            element->QueryFixedString(CFixedString("id"), sound.id);
            sound.startDelay = element->GetInt(CFixedString("start_delay"));
            sound.minDelay = element->GetInt(CFixedString("min_delay"));
            sound.maxDelay = element->GetInt(CFixedString("max_delay"));
            sound.enabled = element->GetBool(CFixedString("play_from_start"));
            for (const kw::core::CSettingsGroupPtr& record : element->GetChildren()) {
                CBackgroundSoundScene scene;
                record->QueryFixedString(CFixedString("id"), scene.scene);
                scene.volume = record->GetFloat(CFixedString("vol"));
                sound.scenes.push_back(scene);
            }
        } catch (const kw::core::SettingsConversionError&) {
            kw::core::CLog::Instance().Print("game", kw::core::kLogError,
                                             "%s: background sound '%s' has a number that is not one; left out", path,
                                             sound.id.c_str());
            continue;
        }
        m_Sounds.push_back(std::move(sound));
    }
    // The main scene is set before the states are applied because EnableSound runs Refresh, which
    // does nothing without one. The last Refresh covers sounds that have no saved state.
    m_MainScene = scene;
    ApplySavedStates();
    Refresh();
}

// Saved states override play_from_start. An id the level lacks is ignored, and the list is kept,
// so a later Load applies it again.
void CBackgroundSounds::ApplySavedStates() {
    for (const CBackgroundSoundState& state : m_SavedStates) {
        if (state.enabled)
            EnableSound(state.id.c_str());
        else
            DisableSound(state.id.c_str());
    }
}

// More than a test: a match starts an inactive sound or sets the volume of a playing one. The
// first record for the scene decides. A waiting sound is left alone, since PlaySound looks up its
// volume when the timer runs out.
bool CBackgroundSounds::MatchScene(CBackgroundSound& sound, const CFixedString& scene) {
    for (const CBackgroundSoundScene& record : sound.scenes) {
        if (record.scene != scene) continue;
        if (sound.active) {
            if (sound.handle != 0) m_Audio.SetVolume(sound.handle, record.volume * 100.0f);
        } else {
            StartSound(sound, record.volume);
        }
        return true;
    }
    return false;
}

void CBackgroundSounds::StartSound(CBackgroundSound& sound, float volume) {
    sound.active = true;
    sound.handle = 0;
    sound.timer = sound.startDelay;
    if (sound.startDelay <= 0) PlaySound(sound, volume);
}

void CBackgroundSounds::PlaySound(CBackgroundSound& sound, float volume) {
    sound.timer = -1;
    // A negative volume asks for a lookup: Update passes -1 because the shown scene may have
    // changed during the pause. The first record that names either shown scene wins.
    if (volume < 0.0f) {
        for (const CBackgroundSoundScene& record : sound.scenes) {
            if ((m_MainScene && record.scene == m_MainScene->GetName()) ||
                (m_OverlayScene && record.scene == m_OverlayScene->GetName())) {
                volume = record.volume;
                break;
            }
        }
    }
    // An endless sound repeats inside the audio manager; the others play once, so that Update can
    // notice the end and begin the pause.
    const int repeat = sound.IsEndless() ? -1 : 1;
    sound.handle = m_Audio.Play(sound.id.c_str(), -2.0f, volume * 100.0f, -2, repeat, -2.0f);
}

void CBackgroundSounds::StopSound(CBackgroundSound& sound) {
    if (sound.handle != 0) m_Audio.Stop(sound.handle, 0);
    sound.handle = 0;
    sound.active = false;
}

void CBackgroundSounds::Refresh() {
    for (CBackgroundSound& sound : m_Sounds) {
        if (!sound.enabled) continue;
        if (!m_MainScene) return;
        const bool a = MatchScene(sound, m_MainScene->GetName());
        bool b = false, silenced = false;
        if (m_OverlayScene) {
            // The overlay is matched second, so on a playing sound listed for both scenes its
            // volume is the one that stays.
            b = MatchScene(sound, m_OverlayScene->GetName());
            for (const CBackgroundSoundScene& record : sound.scenes)
                if (record.scene == m_OverlayScene->GetName()) {
                    // An overlay record with a volume near 0 stops the sound even where the main
                    // scene lists it. An overlay without a record leaves the main scene's sound
                    // running.
                    silenced = record.volume < 0.001f;
                    break;
                }
        }
        if ((!a && !b) || silenced) StopSound(sound);
    }
}

void CBackgroundSounds::Update() { Update(kw::core::CTimeManager::Instance().GetFrameDelta()); }

void CBackgroundSounds::Update(int32_t deltaMs) {
    for (CBackgroundSound& sound : m_Sounds) {
        if (!sound.active) continue;
        if (sound.handle != 0) {
            if (sound.IsEndless() || m_Audio.IsPlaying(sound.handle)) continue;
            sound.handle = 0;
            sound.timer = sound.minDelay;
            // Equal delays skip the draw, which would otherwise divide by zero. With 2000 and 5000
            // and a random 7500, the span is 3000, the pick 1500 and the pause 3500 ms; the
            // maximum itself is not reached. The 64-bit sums and the cap keep extreme delays
            // within the timer's range.
            if (sound.minDelay != sound.maxDelay) {
                const int64_t span = int64_t(sound.maxDelay) - sound.minDelay;
                int64_t pick = int64_t(m_Random()) % span;
                if (pick < 0) pick = -pick;
                sound.timer = int32_t(std::min<int64_t>(int64_t(sound.timer) + pick, INT32_MAX));
            }
            if (sound.timer <= 0) PlaySound(sound, -1.0f);
        } else {
            sound.timer -= deltaMs;
            if (sound.timer <= 0) PlaySound(sound, -1.0f);
        }
    }
}

// Setting the same scene again does nothing, so an open overlay survives; a new main scene drops
// it.
void CBackgroundSounds::SetMainScene(qe::CScene* scene) {
    if (scene == m_MainScene) return;
    m_MainScene = scene;
    m_OverlayScene = nullptr;
    Refresh();
}

void CBackgroundSounds::SetOverlayScene(qe::CScene* scene) {
    m_OverlayScene = scene;
    Refresh();
}

void CBackgroundSounds::OnViewClosed(const qe::CSceneView&) { ClearOverlayScene(); }

void CBackgroundSounds::ClearOverlayScene() {
    m_OverlayScene = nullptr;
    Refresh();
}

// True stops the enabled sounds listed for the shown scenes, and false brings them back through
// Refresh. No flag is kept, so any later Refresh restarts them too.
void CBackgroundSounds::SetScenesActive(bool active) {
    if (!active) {
        Refresh();
        return;
    }
    for (CBackgroundSound& sound : m_Sounds) {
        if (!sound.enabled) continue;
        if (!m_MainScene) return;
        bool matched = MatchScene(sound, m_MainScene->GetName());
        if (m_OverlayScene) matched = MatchScene(sound, m_OverlayScene->GetName()) || matched;
        if (matched) StopSound(sound);
    }
}

CBackgroundSound* CBackgroundSounds::Find(const char* id) {
    const CFixedString name(id ? id : "");
    for (CBackgroundSound& sound : m_Sounds)
        if (sound.id == name) return &sound;
    return nullptr;
}

bool CBackgroundSounds::EnableSound(const char* id) {
    CBackgroundSound* sound = Find(id);
    if (!sound) return false;
    sound->enabled = true;
    Refresh();
    return true;
}

bool CBackgroundSounds::DisableSound(const char* id) {
    CBackgroundSound* sound = Find(id);
    if (!sound) return false;
    sound->enabled = false;
    // Refresh skips disabled sounds and would not stop this one, so it is stopped here.
    if (sound->active) StopSound(*sound);
    return true;
}

// LoadState reads the same order: the count, then a name and a flag for each sound.
void CBackgroundSounds::SaveState(qe::CSaveWriter& writer) const {
    writer.WriteInt(int32_t(m_Sounds.size()));
    for (const CBackgroundSound& sound : m_Sounds) {
        writer.WriteName(sound.id);
        writer.WriteBool(sound.enabled);
    }
}

// All or nothing: the earlier states go first, and a record that fails to read empties the list,
// so Load does not meet a half-read set.
bool CBackgroundSounds::LoadState(qe::CSaveReader& reader) {
    m_SavedStates.clear();
    const int32_t count = reader.ReadInt();
    if (!reader.Ok() || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        CBackgroundSoundState state;
        reader.ReadName(state.id);
        state.enabled = reader.ReadBool();
        if (!reader.Ok()) {
            m_SavedStates.clear();
            return false;
        }
        m_SavedStates.push_back(state);
    }
    return true;
}

}  // namespace game
