#pragma once
// The play screen's panels: the screen-mode stack that decides which take
// part, the fixed orders in which they are updated, drawn, clicked and
// hovered, their saved records, and the music and ambience of the top
// scene. Panels are plain objects in slots; a slot without its panel acts as
// an empty one (draws nothing, takes nothing).

#include "core/Geometry.h"
#include "game/window/HeldItem.h"
#include "game/window/HintButton.h"
#include "game/window/Inventory.h"
#include "game/window/Map.h"
#include "game/window/ReplicaWindow.h"
#include "game/window/SceneMusic.h"
#include "game/window/Tutorial.h"
#include "graphics/Renderer.h"
#include "quest/SaveStream.h"
#include "quest/SceneView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace qe {
class CQuestWorld;
class CSceneObject;
}  // namespace qe

namespace game {

class CSceneStack;

// One panel of the play screen. Click and move answer whether the panel
// took the event; the other hooks are for the panels that have them.
class CGamePanel {
public:
    virtual ~CGamePanel() = default;
    virtual void Update() {}
    virtual void Render(kw::graphics::CRenderer& renderer) {}
    virtual bool OnClick(kw::core::CPoint point) { return false; }
    virtual bool OnMouseMove(kw::core::CPoint point) { return false; }
    // The tutorial: false swallows the click before any panel sees it.
    virtual bool IsClickAllowed(kw::core::CPoint point) { return true; }
    // The say bubble: the shown line goes away.
    virtual void Clear() {}
    // The replica window: a line is shown.
    virtual bool IsShown() const { return false; }
    // The object tooltip: the object under the mouse (null: none).
    virtual void SetObject(const qe::CSceneObject* object) {}
    // The inventory: the item under the point.
    virtual const qe::CSceneObject* ItemAt(kw::core::CPoint point) const { return nullptr; }
    // The navigation arrows: the new top scene and the level's arrows.
    virtual void OnSceneChanged(qe::CSceneView& view) {}
    virtual void LoadLevel(qe::CQuestWorld* world) {}
    // The credits: start (continue the saved game after them or not), and
    // carry on after the level-complete chain.
    virtual void Start(bool continueAfter) {}
    virtual void Resume() {}
    // The say bubble: a string-table text.
    virtual void Say(int textId) {}
    // The say bubble: a string-table text at a point.
    virtual void ShowAt(int textId, int x, int y) {}
    // The replica window: lines by space-separated text numbers, with the
    // speakers' picture names.
    virtual void ShowLines(const char* numbers, const char* pictures) {}
    // The journal: a note into a tab.
    virtual void AddEntry(const char* noteId, const char* tabId) {}
    // A saved record: its declared size, and the record itself.
    virtual int32_t GetStateSize() const { return 0; }
    virtual void SaveState(qe::CSaveWriter& writer) const {}
    virtual bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world) { return true; }
};

enum class PanelId : int {
    HintButton,
    Replica,
    SayBubble,
    Inventory,
    Notepad,
    HeldItem,
    NavigationArrows,
    Map,
    Tutorial,
    Credits,
    MenuButton,
    NotepadButton,
    Compass,
    TestPanel,
    Tooltip,
};
constexpr int kPanelCount = 15;

// What the screen needs of the game around it.
class CGameScreenHost {
public:
    virtual ~CGameScreenHost() = default;
    // The current profile plays on comfort difficulty.
    virtual bool IsComfortDifficulty() const { return true; }
    virtual bool GetCustomCursors() const { return false; }
    virtual void SetCustomCursors(bool on) {}
    // The profile's tutorial flag.
    virtual bool GetTutorialFlag() const { return true; }
    // The profile's map flag (the journal has shown its map).
    virtual bool GetMapFlag() const { return false; }
    // The name of the mini-game offered the last click (the tutorial).
    virtual const char* GetLastClickedMinigame() const { return ""; }
    // The game-time milliseconds of this frame.
    virtual int32_t GetFrameDelta() const;
};

class CGameScreen {
public:
    // The notepad button's click point (a shortcut that nothing uses).
    static constexpr kw::core::CPoint kNotepadButtonPoint{977, 697};

    explicit CGameScreen(CGameScreenHost& host, CGameAudio* audio = nullptr);
    ~CGameScreen();
    CGameScreen(const CGameScreen&) = delete;
    CGameScreen& operator=(const CGameScreen&) = delete;

    // Links the panels with the scene stack; the input time is recorded.
    void SetOwners(CSceneStack* stack);
    // Hint button ready, nothing held, inventory empty: every level start.
    void Reset();
    void Layout() { m_HintButton.Layout(); }

    void Update();
    void Render(kw::graphics::CRenderer& renderer);
    bool OnClick(kw::core::CPoint point);
    bool OnMouseMove(kw::core::CPoint point);

    // The new top view: arrows, "steps", music and ambience.
    void OnSceneChanged(qe::CSceneView& view);
    void PlayMusic(const char* id) { m_Music.PlayMusic(id); }
    void PlayAmbience(qe::CSceneView& view);

    // The declared size S of the screen's share of the saved game.
    int32_t GetStateSize() const;
    void SaveState(qe::CSaveWriter& writer) const;
    // Stops at the first record that fails; the level's arrows reload.
    bool LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world);

    bool PushMode(int32_t mode) { return m_Modes.PushMode(mode); }
    bool PopMode() { return m_Modes.PopMode(); }
    int32_t GetMode() const { return m_Modes.GetMode(); }
    void SetHintBlocked(bool blocked) { m_HintBlocked = blocked; }
    bool IsReplicaShown() const { return Panel(PanelId::Replica).IsShown(); }

    // A panel built elsewhere takes its slot (null gives the slot back to
    // the screen's own panel or an empty one). The screen does not own it.
    void SetPanel(PanelId id, CGamePanel* panel);
    CGamePanel& GetPanel(PanelId id) { return Panel(id); }

    CHintButton& GetHintButton() { return m_HintButton; }
    CReplicaWindow& GetReplicaWindow() { return m_Replica; }
    CInventory& GetInventory() { return m_Inventory; }
    CHeldItem& GetHeldItem() { return m_HeldItem; }
    CMap& GetMap() { return m_Map; }
    CTutorial& GetTutorial() { return m_Tutorial; }
    const CTutorial& GetTutorial() const { return m_Tutorial; }
    CSceneMusic& GetSceneMusic() { return m_Music; }
    const qe::CSceneView& GetSceneView() const { return m_SceneView; }

    // The hint search over the top scene (close-ups without a hint are
    // closed): a target in the scene or for an inventory item, a redirect
    // towards the scene that has one, or none. "hint_use" plays for both.
    CHintButtonHost::HintResult FindHint();
    void ClearHint();
    // The object the last hint points at (null: none), where its glow is in
    // view coordinates, and the cell of the item it needs (-1: none).
    const qe::CSceneObject* GetHintTarget() const { return m_HintTarget; }
    kw::core::CPoint GetHintPoint() const { return m_HintPoint; }
    int GetHintCell() const { return m_HintCell; }

    void RecordInputTime();
    bool IsIdleFor(int seconds) const;
    void ClickNotepadButton() { OnClick(kNotepadButtonPoint); }

private:
    // What the hint button, the held item and the map ask of the screen.
    class CPieceHosts : public CHintButtonHost, public CHeldItemCursors, public CMapHost {
    public:
        explicit CPieceHosts(CGameScreen& screen) : m_Screen(screen) {}
        HintResult FindHint() override { return m_Screen.FindHint(); }
        void ClearGlow() override { m_Screen.ClearHint(); }
        void OnHintUsed() override;
        void PlaySound(const char* name) override;
        void ShowInventory() override;
        bool IsComfortDifficulty() const override;
        bool TakeInventoryChanged() override;
        kw::core::CPoint GetCellCenter(int cell) const override;
        bool IsJournalShown() const override;
        void SetPointerHidden(bool hidden) override;
        bool GetCustomCursors() const override;
        void SetCustomCursors(bool on) override;
        void PopMode() override { m_Screen.PopMode(); }
        void OpenScene(const char* name) override;

    private:
        CGameScreen& m_Screen;
    };

    CGamePanel& Panel(PanelId id) const { return *m_Slots[size_t(id)]; }
    bool ClickByMode(kw::core::CPoint point, int32_t mode);
    bool MoveByMode(kw::core::CPoint point, int32_t mode);
    void HideHelpObjects();

    CGameScreenHost& m_Host;
    std::unique_ptr<CGameAudio> m_OwnAudio;
    CGameAudio* m_Audio;
    CPieceHosts m_PieceHosts{*this};
    CHintButton m_HintButton;
    CReplicaWindow m_Replica;
    CInventory m_Inventory;
    CHeldItem m_HeldItem;
    CMap m_Map;
    CTutorial m_Tutorial;
    // The screen's own panels over the pieces above, the stand-ins of the
    // panels not here (empty), and the slots in use.
    std::array<std::unique_ptr<CGamePanel>, kPanelCount> m_Own;
    std::array<CGamePanel*, kPanelCount> m_Slots{};
    CSceneStack* m_Stack = nullptr;
    uint64_t m_LastInput = 0;
    bool m_HintBlocked = false;
    CModeStack m_Modes;
    CSceneMusic m_Music;
    qe::CSceneView m_SceneView;
    const qe::CSceneObject* m_HintTarget = nullptr;
    kw::core::CPoint m_HintPoint;
    int m_HintCell = -1;
};

}  // namespace game
