#pragma once
// A level's ambient sounds by scene: each sound has the scenes it may be
// heard in, each with a volume, and plays again after a random delay while
// one of them is shown (the main scene or a view shown over it).

#include "core/FixedString.h"
#include "quest/SaveStream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qe {
class CQuestWorld;
class CScene;
class CSceneView;
}  // namespace qe

namespace game {

class CSoundCalls;

struct CBackgroundSoundState {
    kw::core::CFixedString id;
    bool enabled = false;
};

struct CBackgroundSoundScene {
    kw::core::CFixedString scene;
    float volume = 0.0f;
};

struct CBackgroundSound {
    kw::core::CFixedString id;
    int32_t startDelay = 0, minDelay = 0, maxDelay = 0;
    std::vector<CBackgroundSoundScene> scenes;
    bool enabled = false;
    bool active = false;
    int32_t timer = -1;  // ms to the next play; -1 while one runs
    int32_t handle = 0;
    // Both delays 0 or both -1: plays endlessly.
    bool IsEndless() const { return (minDelay == 0 && maxDelay == 0) || (minDelay == -1 && maxDelay == -1); }
};

class CBackgroundSounds {
public:
    static constexpr int32_t kStateId = 25504;

    // The random source of the pauses (default: the C library's rand).
    // Over the audio manager.
    CBackgroundSounds();
    explicit CBackgroundSounds(CSoundCalls& audio, std::function<int()> random = nullptr);
    ~CBackgroundSounds();
    CBackgroundSounds(const CBackgroundSounds&) = delete;
    CBackgroundSounds& operator=(const CBackgroundSounds&) = delete;

    // The sounds of the world's level in the file; the scene becomes the
    // main scene.
    void Load(const char* path, const qe::CQuestWorld& world, qe::CScene* scene);
    // With the game's frame time.
    void Update();
    void Update(int32_t deltaMs);

    void SetMainScene(qe::CScene* scene);
    void SetOverlayScene(qe::CScene* scene);
    void OnViewClosed(const qe::CSceneView& view);
    void ClearOverlayScene();
    void SetScenesActive(bool active);

    // False when no sound has the id.
    bool EnableSound(const char* id);
    bool DisableSound(const char* id);

    void SaveState(qe::CSaveWriter& writer) const;
    // The states take effect at the next Load. False for a negative count
    // or a record past the end.
    bool LoadState(qe::CSaveReader& reader);
    int32_t GetStateSize() const { return int32_t(m_Sounds.size()) * 100 + 4; }
    int32_t GetStateId() const { return kStateId; }

    const std::vector<CBackgroundSound>& GetSounds() const { return m_Sounds; }
    const std::vector<CBackgroundSoundState>& GetSavedStates() const { return m_SavedStates; }
    qe::CScene* GetMainScene() const { return m_MainScene; }
    qe::CScene* GetOverlayScene() const { return m_OverlayScene; }

private:
    void Clear();
    void Refresh();
    bool MatchScene(CBackgroundSound& sound, const kw::core::CFixedString& scene);
    void StartSound(CBackgroundSound& sound, float volume);
    void PlaySound(CBackgroundSound& sound, float volume);
    void StopSound(CBackgroundSound& sound);
    void ApplySavedStates();
    CBackgroundSound* Find(const char* id);

    CSoundCalls& m_Audio;
    std::function<int()> m_Random;
    std::vector<CBackgroundSoundState> m_SavedStates;
    std::vector<CBackgroundSound> m_Sounds;
    qe::CScene* m_MainScene = nullptr;
    qe::CScene* m_OverlayScene = nullptr;
};

}  // namespace game
