#pragma once
// The journal, its button, the say bubble and the object tooltip as panels
// of the play screen: each takes its slot and answers the screen's calls,
// and the journal reaches the screen's modes, map and tutorial through it.

#include "game/window/GameScreen.h"
#include "game/window/Notepad.h"
#include "game/window/SayBubble.h"

#include <memory>

namespace game {

class CJournalPanels : private CNotepadHost {
public:
    // audio: the sounds of the group "sound" (null: the process's audio manager).
    explicit CJournalPanels(CGameScreen& screen, CGameAudio* audio = nullptr);
    ~CJournalPanels() override;
    CJournalPanels(const CJournalPanels&) = delete;
    CJournalPanels& operator=(const CJournalPanels&) = delete;

    // The stack whose top scene decides where the journal button is locked
    // and where bubbles point.
    void SetSceneStack(CSceneStack* stack);
    // Puts the four panels into the screen's slots.
    void Install();

    CNotepad& GetNotepad() { return m_Notepad; }
    CNotepadButton& GetNotepadButton() { return m_Button; }
    CSayBubble& GetSayBubble() { return m_Bubble; }
    CObjectTooltip& GetTooltip() { return m_Tooltip; }

private:
    void PlaySound(const char* name) override;
    void PushMode(int mode) override { m_Screen.PushMode(mode); }
    void PopMode() override { m_Screen.PopMode(); }
    int GetMode() const override { return m_Screen.GetMode(); }
    void SetMapFlag(bool on) override;
    void OnNotepadOpened() override { m_Screen.GetTutorial().OnNotepadOpened(); }
    void OnNotepadClosed() override { m_Screen.GetTutorial().OnNotepadClosed(); }
    void OnMapOpened() override { m_Screen.GetTutorial().OnMapOpened(); }
    void ShowMap() override { m_Screen.GetMap().Open(); }
    std::string GetShownSceneName() const override;

    CGameScreen& m_Screen;
    std::unique_ptr<CGameAudio> m_OwnAudio;
    CGameAudio* m_Audio;
    CSceneStack* m_Stack = nullptr;
    CNotepad m_Notepad;
    CNotepadButton m_Button;
    CSayBubble m_Bubble;
    CObjectTooltip m_Tooltip;
    std::unique_ptr<CGamePanel> m_Panels[4];
};

}  // namespace game
