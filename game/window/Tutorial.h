#pragma once
// The tutorial's twelve steps over the first level: each waits for one game
// event (an item taken or used, a scene opened or closed, a hint, the
// journal, the map, a mini-game click) and may restrict clicks to its
// target rectangle. Off (-1) on challenge difficulty and after the last
// step. Each step shows an arrow clip and a text clip while IsShown.

#include "anim/clips/Clip.h"
#include "core/Geometry.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"

#include <array>
#include <cstdint>
#include <string>

namespace game {

class CTutorial {
public:
    static constexpr int kStepCount = 12;
    static constexpr int32_t kRecordSize = 172;
    enum EventKind : int32_t { kNone = 0, kTake = 1, kOpenScene = 2, kCloseScene = 3, kRemove = 4 };

    struct Step {
        bool active = false;
        bool sceneShown = false;
        bool done = false;
        std::string scene;
        std::string names[4];
        kw::core::CRect target;
    };

    CTutorial();

    // Challenge difficulty and the profile's tutorial flag.
    void SetMode(bool challenge, bool profileTutorial) {
        m_Challenge = challenge;
        m_ProfileTutorial = profileTutorial;
    }

    void OnTake(const char* name) { Event(kTake, name); }
    void OnRemove(const char* name) { Event(kRemove, name); }
    void OnCloseScene(const char* name) { Event(kCloseScene, name); }
    void OnOpenScene(const char* name);
    void OnHintUsed();
    void OnNotepadOpened();
    void OnNotepadClosed() {}
    void OnMapOpened();
    void NextStep() { ++m_Step; }
    void ResetNotepadFlag() { m_JournalOpened = false; }
    void SetInventoryOpen(bool open) { m_InventoryOpen = open; }

    // False swallows the click.
    bool IsClickAllowed(kw::core::CPoint point);
    void OnMouseMove(kw::core::CPoint point);
    // The step machine, then the scene check against the top scene.
    void Update(const char* topScene, const char* lastClickedMinigame);
    // Whether the current step's clips are drawn.
    bool IsShown(const char* topScene, bool mapFlag) const;
    // The current step's arrow and text, when shown.
    void Draw(kw::graphics::CRenderer& renderer, const char* topScene, bool mapFlag);
    const kw::misc::anim::CClip& GetArrowClip(int index) const { return m_Arrows[size_t(index)]; }
    const kw::misc::anim::CClip& GetTextClip(int index) const { return m_Texts[size_t(index)]; }

    int32_t GetStep() const { return m_Step; }
    bool IsNotAtStep10() const { return m_Step != 10; }
    const Step& GetStepRecord(int index) const { return m_Steps[size_t(index)]; }
    int32_t GetLastEvent() const { return m_LastEvent; }

    void SaveState(qe::CSaveWriter& writer) const;
    // False, nothing changed, for a current step outside -1..12 or a last
    // event kind outside 0..4.
    bool LoadState(qe::CSaveReader& reader);

private:
    void UpdateClips();
    bool Valid(int32_t step) const { return step >= 0 && step < kStepCount; }
    void Event(int32_t kind, const char* name);
    void Advance(int from);
    void AdvanceSteps(const char* lastClickedMinigame);
    bool IsOff() const { return m_Challenge || !m_ProfileTutorial || !Valid(m_Step); }

    bool m_InventoryOpen = false;
    bool m_Reserved = false;
    bool m_FreeClicks = false;
    int32_t m_LastEvent = kNone;
    std::string m_Closed = "46", m_Opened = "46", m_Taken = "46", m_Removed = "46";
    bool m_JournalOpened = false;
    bool m_MapOpened = false;
    bool m_JournalClosed = false;
    int32_t m_Step = 0;
    std::array<Step, kStepCount> m_Steps;
    std::array<kw::misc::anim::CClip, kStepCount> m_Arrows;
    std::array<kw::misc::anim::CClip, kStepCount> m_Texts;
    kw::core::CRect m_Panel{235, 700, 550, 80};
    bool m_Challenge = false;
    bool m_ProfileTutorial = true;
};

}  // namespace game
