/*
 * Wraps the journal, its button, the say bubble and the object tooltip in small adapter panels, so
 * the play screen can drive all four through one panel interface. Each adapter keeps a reference
 * and forwards the calls it overrides; the rest fall to the base class. CJournalPanels owns parts
 * and adapters, lends raw pointers to the screen in Install and takes them back when destroyed. In
 * the other direction it answers the journal's requests for sounds, the map flag and the scene
 * name.
 */
#include "game/window/JournalPanels.h"

#include "game/menus/ProfileManager.h"
#include "game/window/SceneStack.h"
#include "quest/Scene.h"
#include "quest/SceneView.h"

namespace game {

namespace {

// Turns the screen's integer points into floats. LoadState drops the world argument, since the
// journal is restored from the reader alone.
class CNotepadPanel : public CGamePanel {
public:
    explicit CNotepadPanel(CNotepad& notepad) : m_Notepad(notepad) {}
    void Update() override { m_Notepad.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Notepad.Draw(renderer); }
    bool OnClick(kw::core::CPoint p) override { return m_Notepad.OnClick(float(p.X), float(p.Y)); }
    bool OnMouseMove(kw::core::CPoint p) override { return m_Notepad.OnMouseMove(float(p.X), float(p.Y)); }
    bool IsShown() const override { return m_Notepad.IsShown(); }
    void AddEntry(const char* noteId, const char* tabId) override { m_Notepad.AddEntry(noteId, tabId); }
    int32_t GetStateSize() const override { return m_Notepad.GetStateSize(); }
    void SaveState(qe::CSaveWriter& writer) const override { m_Notepad.SaveState(writer); }
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld&) override { return m_Notepad.LoadState(reader); }

private:
    CNotepad& m_Notepad;
};

class CNotepadButtonPanel : public CGamePanel {
public:
    explicit CNotepadButtonPanel(CNotepadButton& button) : m_Button(button) {}
    void Update() override { m_Button.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Button.Draw(renderer); }
    bool OnClick(kw::core::CPoint p) override { return m_Button.OnClick(p); }
    bool OnMouseMove(kw::core::CPoint p) override { return m_Button.OnMouseMove(p); }
    int32_t GetStateSize() const override { return m_Button.GetStateSize(); }
    void SaveState(qe::CSaveWriter& writer) const override { m_Button.SaveState(writer); }
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld&) override { return m_Button.LoadState(reader); }

private:
    CNotepadButton& m_Button;
};

class CSayBubblePanel : public CGamePanel {
public:
    explicit CSayBubblePanel(CSayBubble& bubble) : m_Bubble(bubble) {}
    void Render(kw::graphics::CRenderer& renderer) override { m_Bubble.Draw(renderer); }
    bool OnClick(kw::core::CPoint p) override { return m_Bubble.OnClick(p); }
    bool OnMouseMove(kw::core::CPoint p) override { return m_Bubble.OnMouseMove(p); }
    void Clear() override { m_Bubble.Clear(); }
    void Say(int textId) override { m_Bubble.Say(textId); }
    // The "say_bubble" command's line at its point.
    void ShowAt(int textId, int x, int y) override { m_Bubble.ShowAt(textId, x, y); }

private:
    CSayBubble& m_Bubble;
};

class CTooltipPanel : public CGamePanel {
public:
    explicit CTooltipPanel(CObjectTooltip& tooltip) : m_Tooltip(tooltip) {}
    void Render(kw::graphics::CRenderer& renderer) override { m_Tooltip.Draw(renderer); }
    bool OnMouseMove(kw::core::CPoint p) override {
        // The tooltip only remembers the point; returning false leaves the move unclaimed.
        m_Tooltip.SetPoint(p);
        return false;
    }
    void SetObject(const qe::CSceneObject* object) override { m_Tooltip.SetObject(object); }

private:
    CObjectTooltip& m_Tooltip;
};

}  // namespace

// The order of the members matters: m_OwnAudio must exist before m_Audio can point at it, and
// m_Notepad before m_Button receives it. A passed audio object is only borrowed, so it has to
// outlive this one.
CJournalPanels::CJournalPanels(CGameScreen& screen, CGameAudio* audio)
    : m_Screen(screen),
      m_OwnAudio(audio ? nullptr : new CAudioManagerSounds()),
      m_Audio(audio ? audio : m_OwnAudio.get()),
      m_Notepad(*this),
      m_Button(m_Notepad, *this) {
    // The journal can learn of its button only now, because the button's constructor already
    // needed the journal.
    m_Notepad.SetButton(&m_Button);
    m_Panels[0] = std::make_unique<CNotepadPanel>(m_Notepad);
    m_Panels[1] = std::make_unique<CNotepadButtonPanel>(m_Button);
    m_Panels[2] = std::make_unique<CSayBubblePanel>(m_Bubble);
    m_Panels[3] = std::make_unique<CTooltipPanel>(m_Tooltip);
}

// Clears a slot only if it still holds one of these four panels, so a panel put there by someone
// else stays. The body runs before the members are destroyed, while the pointers can still be
// compared.
CJournalPanels::~CJournalPanels() {
    // The screen outlives nothing of ours: give its slots back.
    for (PanelId id : {PanelId::Notepad, PanelId::NotepadButton, PanelId::SayBubble, PanelId::Tooltip})
        if (&m_Screen.GetPanel(id) == m_Panels[0].get() || &m_Screen.GetPanel(id) == m_Panels[1].get() ||
            &m_Screen.GetPanel(id) == m_Panels[2].get() || &m_Screen.GetPanel(id) == m_Panels[3].get())
            m_Screen.SetPanel(id, nullptr);
}

void CJournalPanels::SetSceneStack(CSceneStack* stack) {
    m_Stack = stack;
    m_Bubble.SetSceneStack(stack);
}

// Ownership stays with m_Panels. The constructor does not do this, so the screen sees no panel
// before this call.
void CJournalPanels::Install() {
    m_Screen.SetPanel(PanelId::Notepad, m_Panels[0].get());
    m_Screen.SetPanel(PanelId::NotepadButton, m_Panels[1].get());
    m_Screen.SetPanel(PanelId::SayBubble, m_Panels[2].get());
    m_Screen.SetPanel(PanelId::Tooltip, m_Panels[3].get());
}

void CJournalPanels::PlaySound(const char* name) { m_Audio->PlayInGroup(name, "sound"); }

// Without a profile manager or a current profile the change is silently dropped.
void CJournalPanels::SetMapFlag(bool on) {
    CProfileManager* profiles = CProfileManager::GetInstance();
    if (profiles && profiles->GetCurrentProfile()) profiles->SetMap(on);
}

// Empty when there is no stack or its top view has no scene.
std::string CJournalPanels::GetShownSceneName() const {
    if (!m_Stack) return {};
    qe::CScene* scene = m_Stack->GetTopView().GetScene();
    return scene ? std::string(scene->GetName().c_str()) : std::string();
}

}  // namespace game
