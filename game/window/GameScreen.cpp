/*
 * Routes each frame and mouse event of the play screen to panels chosen by the current screen
 * mode. Small adapter classes give the screen's own pieces the common panel interface; the
 * constructor fills the slots with them, and SetPanel can put another panel in front. Events pass
 * down a fixed order until a panel answers true, while saving and loading walk one shared record
 * list. The pieces call back through CPieceHosts, above all for the hint search, which reads the
 * top scene and the inventory. That search finds nothing until SetOwners has supplied a scene
 * stack.
 */
#include "game/window/GameScreen.h"

#include "core/TimeManager.h"
#include "game/window/SceneStack.h"
#include "gui/CursorManager.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <cctype>

namespace game {

using kw::core::CPoint;

// The default clock for hosts that do not override it. The hint button, the replica slide and the
// inventory advance by this value.
int32_t CGameScreenHost::GetFrameDelta() const { return kw::core::CTimeManager::Instance().GetFrameDelta(); }

namespace {

// Compares until the prefix runs out, so "Help_8a" starts with "help_8", "help_7" does not, and an
// empty prefix matches any text. A text shorter than the prefix fails at its terminator, before
// anything past it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// Holds references only. The screen declares its pieces before m_Own, so the adapters are
// destroyed first and do not outlive the piece they wrap.
class CHintButtonPanel : public CGamePanel {
public:
    CHintButtonPanel(CHintButton& button, CGameScreenHost& host) : m_Button(button), m_Host(host) {}
    void Update() override { m_Button.Update(m_Host.GetFrameDelta()); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Button.Draw(renderer); }
    bool OnClick(CPoint p) override { return m_Button.OnClick(p); }
    bool OnMouseMove(CPoint p) override { return m_Button.OnMouseMove(p); }
    // Part of the sum in CGameScreen::GetStateSize. If the record the button writes changes its
    // length, this number has to change with it.
    int32_t GetStateSize() const override { return 8; }
    void SaveState(qe::CSaveWriter& w) const override { m_Button.SaveState(w); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld&) override { return m_Button.LoadState(r); }

private:
    CHintButton& m_Button;
    CGameScreenHost& m_Host;
};

// Has no saved record: the inherited hooks write nothing and declare size 0, and the replica is
// absent from the record order.
class CReplicaPanel : public CGamePanel {
public:
    CReplicaPanel(CReplicaWindow& replica, CGameScreenHost& host) : m_Replica(replica), m_Host(host) {}
    void Update() override { m_Replica.UpdateSlide(m_Host.GetFrameDelta()); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Replica.Draw(renderer); }
    bool OnClick(CPoint p) override { return m_Replica.OnClick(p); }
    bool OnMouseMove(CPoint p) override { return m_Replica.OnMouseMove(p); }
    bool IsShown() const override { return m_Replica.IsShown(); }
    // The "dialog" command's lines.
    void ShowLines(const char* numbers, const char* pictures) override { m_Replica.Show(numbers, pictures); }

private:
    CReplicaWindow& m_Replica;
    CGameScreenHost& m_Host;
};

// Works in both directions: the screen drives the inventory through the panel half, and the
// inventory reports back through the host half, which passes the open flag on to the tutorial.
class CInventoryPanel : public CGamePanel, public CInventoryHost {
public:
    CInventoryPanel(CInventory& inventory, CGameScreenHost& host, CTutorial& tutorial)
        : m_Inventory(inventory), m_Host(host), m_Tutorial(tutorial) {
        // Only the host is known at this point. CGameScreen::SetOwners hands over the held item
        // and the scene stack later, through their own setters.
        m_Inventory.SetOwners(this, nullptr, nullptr);
    }
    void Update() override { m_Inventory.Update(m_Host.GetFrameDelta()); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Inventory.Draw(renderer); }
    bool OnClick(CPoint p) override { return m_Inventory.OnClick(p); }
    bool OnMouseMove(CPoint p) override { return m_Inventory.OnMouseMove(p); }
    const qe::CSceneObject* ItemAt(CPoint p) const override { return m_Inventory.ItemAt(p); }
    void SetTutorialInventoryFlag(bool on) override { m_Tutorial.SetInventoryOpen(on); }
    int32_t GetStateSize() const override { return m_Inventory.GetStateSize(); }
    void SaveState(qe::CSaveWriter& w) const override { m_Inventory.SaveState(w); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld& world) override { return m_Inventory.LoadState(r, world); }

private:
    CInventory& m_Inventory;
    CGameScreenHost& m_Host;
    CTutorial& m_Tutorial;
};

// The held item's, the map's and the tutorial's records are not counted in
// the declared size: they live in the room the mini-game share leaves.
class CHeldItemPanel : public CGamePanel {
public:
    explicit CHeldItemPanel(CHeldItem& held) : m_Held(held) {}
    void Update() override { m_Held.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Held.Render(renderer); }
    void SaveState(qe::CSaveWriter& w) const override { m_Held.SaveState(w); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld& world) override { return m_Held.LoadState(r, world); }

private:
    CHeldItem& m_Held;
};

class CMapPanel : public CGamePanel {
public:
    explicit CMapPanel(CMap& map) : m_Map(map) {}
    void Update() override { m_Map.Update(); }
    void Render(kw::graphics::CRenderer& renderer) override { m_Map.Draw(renderer); }
    bool OnClick(CPoint p) override { return m_Map.OnClick(p); }
    bool OnMouseMove(CPoint p) override { return m_Map.OnMouseMove(p); }
    void SaveState(qe::CSaveWriter& w) const override { m_Map.Save(w); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld&) override { return m_Map.Load(r); }

private:
    CMap& m_Map;
};

// Gives the tutorial the name of the current scene, read through the screen's own view, so the
// name follows OnSceneChanged without the panel being told.
class CTutorialPanel : public CGamePanel {
public:
    CTutorialPanel(CTutorial& tutorial, CGameScreenHost& host, const qe::CSceneView& view)
        : m_Tutorial(tutorial), m_Host(host), m_View(view) {}
    // The mode follows the profile at once: a "yes" to the tutorial
    // question starts it in the running game.
    void Update() override {
        // The difficulty goes in inverted: comfort passes false, any other difficulty true. The
        // mode is set before the update so that a changed profile already counts in this frame.
        m_Tutorial.SetMode(!m_Host.IsComfortDifficulty(), m_Host.GetTutorialFlag());
        m_Tutorial.Update(Top(), m_Host.GetLastClickedMinigame());
    }
    void Render(kw::graphics::CRenderer& renderer) override { m_Tutorial.Draw(renderer, Top(), m_Host.GetMapFlag()); }
    bool IsClickAllowed(CPoint p) override { return m_Tutorial.IsClickAllowed(p); }
    bool OnMouseMove(CPoint p) override {
        m_Tutorial.OnMouseMove(p);
        // Watching the mouse must not consume the move. Answering true here would stop
        // CGameScreen::OnMouseMove before the panels of the mode are asked.
        return false;
    }
    void SaveState(qe::CSaveWriter& w) const override { m_Tutorial.SaveState(w); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld&) override { return m_Tutorial.LoadState(r); }

private:
    // Without a scene the name is an empty string and not null, so the tutorial can use it as text
    // without a check.
    const char* Top() const { return m_View.GetScene() ? m_View.GetScene()->GetName().c_str() : ""; }

    CTutorial& m_Tutorial;
    CGameScreenHost& m_Host;
    const qe::CSceneView& m_View;
};

// Until the journal's own button joins: its one saved flag.
class CNotepadButtonRecord : public CGamePanel {
public:
    int32_t GetStateSize() const override { return 4; }
    void SaveState(qe::CSaveWriter& w) const override { w.WriteBool(m_Flag); }
    bool LoadState(qe::CSaveReader& r, qe::CQuestWorld&) override {
        int32_t value = r.ReadInt();
        // Only 0 and 1 are accepted. A value such as 2 fails the load and leaves m_Flag as it was.
        if (!r.Ok() || (value != 0 && value != 1)) return false;
        m_Flag = value != 0;
        return true;
    }

private:
    bool m_Flag = false;
};

}  // namespace

// Members are built in the order the header declares them: m_OwnAudio comes before m_Audio, which
// may point to it, and m_Audio before m_Music, which takes a reference to it. Sounds of the
// screen's own are created only when the caller passes none.
CGameScreen::CGameScreen(CGameScreenHost& host, CGameAudio* audio)
    : m_Host(host),
      m_OwnAudio(audio ? nullptr : new CAudioManagerSounds()),
      m_Audio(audio ? audio : m_OwnAudio.get()),
      m_HintButton(m_PieceHosts),
      m_HeldItem(m_PieceHosts),
      m_Map(m_PieceHosts),
      m_Music(*m_Audio) {
    // Every slot first gets an empty panel, then those with a piece behind them are replaced.
    // Credits, MenuButton and other slots without a piece keep the empty one, so Panel can
    // dereference any slot without a null check.
    for (auto& panel : m_Own) panel = std::make_unique<CGamePanel>();
    m_Own[size_t(PanelId::HintButton)] = std::make_unique<CHintButtonPanel>(m_HintButton, m_Host);
    m_Own[size_t(PanelId::Replica)] = std::make_unique<CReplicaPanel>(m_Replica, m_Host);
    m_Own[size_t(PanelId::Inventory)] = std::make_unique<CInventoryPanel>(m_Inventory, m_Host, m_Tutorial);
    m_Own[size_t(PanelId::HeldItem)] = std::make_unique<CHeldItemPanel>(m_HeldItem);
    m_Own[size_t(PanelId::Map)] = std::make_unique<CMapPanel>(m_Map);
    m_Own[size_t(PanelId::Tutorial)] = std::make_unique<CTutorialPanel>(m_Tutorial, m_Host, m_SceneView);
    m_Own[size_t(PanelId::NotepadButton)] = std::make_unique<CNotepadButtonRecord>();
    for (int i = 0; i < kPanelCount; ++i) m_Slots[size_t(i)] = m_Own[size_t(i)].get();
    RecordInputTime();
}

CGameScreen::~CGameScreen() = default;

// Null falls back to the entry in m_Own, so a slot never becomes null. A panel passed in must stay
// alive until its slot is given back or the screen is gone.
void CGameScreen::SetPanel(PanelId id, CGamePanel* panel) {
    m_Slots[size_t(id)] = panel ? panel : m_Own[size_t(id)].get();
}

// A null stack is tolerated: FindHint then reports no hint, OpenScene does nothing, and
// HideHelpObjects uses the screen's own view.
void CGameScreen::SetOwners(CSceneStack* stack) {
    m_Stack = stack;
    m_Inventory.SetHeldItem(&m_HeldItem);
    m_Inventory.SetSceneStack(stack);
    RecordInputTime();
}

void CGameScreen::Reset() {
    m_Tutorial.SetMode(!m_Host.IsComfortDifficulty(), m_Host.GetTutorialFlag());
    m_HintButton.SetState(CHintButton::kReady);
    // Nothing of the old level stays on the cursor or under a glow: its
    // world is about to go.
    m_HeldItem.Clear();
    // Comes before the inventory reset because clearing a marked hint may also hide the bar that
    // was held up for it.
    ClearHint();
    m_Inventory.Reset();
}

void CGameScreen::RecordInputTime() { m_LastInput = uint64_t(kw::core::CTimeManager::Instance().GetClockMs()); }

bool CGameScreen::IsIdleFor(int seconds) const {
    uint64_t now = uint64_t(kw::core::CTimeManager::Instance().GetClockMs());
    // The limit itself does not count as idle: for 5 seconds, 5000 ms since the last input gives
    // false and 5001 gives true.
    return now - m_LastInput > uint64_t(seconds) * 1000u;
}

void CGameScreen::Update() {
    int32_t mode = GetMode();
    // The credits have the screen to themselves, so nothing else advances while they run.
    if (mode == 6) {
        Panel(PanelId::Credits).Update();
        return;
    }
    Panel(PanelId::HintButton).Update();
    Panel(PanelId::TestPanel).Update();
    Panel(PanelId::HeldItem).Update();
    Panel(PanelId::Tutorial).Update();
    // Mode 3 freezes the inventory; it is not drawn or offered clicks in that mode either.
    if (mode != 3) Panel(PanelId::Inventory).Update();
    Panel(PanelId::NavigationArrows).Update();
    // The journal and its button take turns: mode 4 updates the open journal, every other mode
    // that gets here updates the button.
    Panel(mode == 4 ? PanelId::Notepad : PanelId::NotepadButton).Update();
    Panel(PanelId::Map).Update();
    Panel(PanelId::Tooltip).Update();
    Panel(PanelId::Replica).Update();
}

void CGameScreen::Render(kw::graphics::CRenderer& renderer) {
    static constexpr PanelId kByMode[6][5] = {
        {PanelId::NavigationArrows, PanelId::Inventory, PanelId::Tooltip, PanelId::NotepadButton, PanelId::TestPanel},
        {PanelId::NavigationArrows, PanelId::Inventory, PanelId::NotepadButton, PanelId::TestPanel},
        {PanelId::NavigationArrows, PanelId::NotepadButton},
        {PanelId::SayBubble, PanelId::Notepad, PanelId::HintButton},
        {PanelId::Map},
        {PanelId::Credits},
    };
    // Shorter rows above are filled with zero, which is PanelId::HintButton, so these counts must
    // match the entries written in each row. Too high a count would draw the hint button from the
    // padding.
    static constexpr int kCounts[6] = {5, 4, 2, 3, 1, 1};
    int32_t mode = GetMode();
    if (mode >= 1 && mode <= 6)
        for (int i = 0; i < kCounts[mode - 1]; ++i) Panel(kByMode[mode - 1][i]).Render(renderer);
    if (mode == 6) return;
    // Drawn after the panels of the mode and so on top of them, with the replica last. A mode
    // outside 1 to 6 skips the table and still gets this group.
    for (PanelId id : {PanelId::HintButton, PanelId::MenuButton, PanelId::HeldItem, PanelId::SayBubble, PanelId::Tutorial,
                       PanelId::Replica})
        Panel(id).Render(renderer);
}

// Fades out the objects of the top scene whose names begin with "help_8" in any letter case.
// ClickByMode calls it once the notepad button has taken a click in mode 1 or 2.
void CGameScreen::HideHelpObjects() {
    qe::CScene* scene = m_Stack ? m_Stack->GetTopView().GetScene() : m_SceneView.GetScene();
    if (!scene) return;
    for (int i = 0; i < scene->GetObjectCount(); ++i) {
        qe::CSceneObject* object = scene->GetObject(i);
        if (object && StartsWithNoCase(object->GetName().c_str(), "help_8")) object->SetFadeState(0.0f);
    }
}

bool CGameScreen::OnClick(CPoint p) {
    RecordInputTime();
    int32_t mode = GetMode();
    // These panels are asked before the tutorial, so its veto cannot keep the player from an open
    // replica, the menu button of mode 3 or the credits.
    if (mode == 1 && Panel(PanelId::Replica).OnClick(p)) return true;
    if (mode == 3 && Panel(PanelId::MenuButton).OnClick(p)) return true;
    if (mode == 6 && Panel(PanelId::Credits).OnClick(p)) return true;
    // A forbidden click is reported as taken, so the caller does not pass it on to whatever lies
    // under the panels.
    if (!Panel(PanelId::Tutorial).IsClickAllowed(p)) return true;
    return ClickByMode(p, mode);
}

// Asks the panels of one mode in order of priority; the first that answers true ends the search.
// The say bubble hears the click too, but its answer is dropped so that it does not block the
// panels after it.
bool CGameScreen::ClickByMode(CPoint p, int32_t mode) {
    switch (mode) {
    case 1:
    case 2:
        if (Panel(PanelId::MenuButton).OnClick(p)) return true;
        Panel(PanelId::SayBubble).OnClick(p);
        if (Panel(PanelId::HintButton).OnClick(p)) return true;
        if (Panel(PanelId::NotepadButton).OnClick(p)) {
            HideHelpObjects();
            return true;
        }
        if (Panel(PanelId::Inventory).OnClick(p)) return true;
        return Panel(PanelId::TestPanel).OnClick(p);
    case 3:
        if (Panel(PanelId::MenuButton).OnClick(p)) return true;
        if (Panel(PanelId::NotepadButton).OnClick(p)) return true;
        Panel(PanelId::SayBubble).OnClick(p);
        // While hints are blocked the button is not even asked, and the click comes back as not
        // taken. The block applies to mode 3 only.
        return !m_HintBlocked && Panel(PanelId::HintButton).OnClick(p);
    case 4:
        if (Panel(PanelId::MenuButton).OnClick(p)) return true;
        Panel(PanelId::SayBubble).OnClick(p);
        Panel(PanelId::Notepad).OnClick(p);
        // The open journal covers the scene, so a click is taken even if it hits nothing. Mode 5
        // does the same for the map.
        return true;
    case 5:
        if (Panel(PanelId::MenuButton).OnClick(p)) return true;
        Panel(PanelId::SayBubble).OnClick(p);
        Panel(PanelId::Map).OnClick(p);
        return true;
    case 6:
        return Panel(PanelId::Credits).OnClick(p);
    default:
        return false;
    }
}

bool CGameScreen::OnMouseMove(CPoint p) {
    if (Panel(PanelId::MenuButton).OnMouseMove(p)) return true;
    if (Panel(PanelId::Tutorial).OnMouseMove(p)) return true;
    return MoveByMode(p, GetMode());
}

// Follows the same pattern as ClickByMode for hovering, and also keeps the tooltip's object up to
// date in modes 1 and 2.
bool CGameScreen::MoveByMode(CPoint p, int32_t mode) {
    CGamePanel& tooltip = Panel(PanelId::Tooltip);
    switch (mode) {
    case 1:
        tooltip.OnMouseMove(p);
        if (Panel(PanelId::Replica).OnMouseMove(p)) return true;
        // Mode 1 is mode 2 with the tooltip's own move and the replica in front, so it carries on
        // into the shared part.
        [[fallthrough]];
    case 2:
        Panel(PanelId::SayBubble).OnMouseMove(p);
        if (Panel(PanelId::HintButton).OnMouseMove(p) || Panel(PanelId::NotepadButton).OnMouseMove(p)) {
            // Over a button there is no item to describe, so the tooltip drops the one it was
            // showing.
            tooltip.SetObject(nullptr);
            return true;
        }
        if (Panel(PanelId::Inventory).OnMouseMove(p)) {
            // The inventory can take the move between items as well; ItemAt then gives null, which
            // clears the tooltip.
            tooltip.SetObject(Panel(PanelId::Inventory).ItemAt(p));
            return true;
        }
        return Panel(PanelId::NavigationArrows).OnMouseMove(p);
    case 3:
        if (Panel(PanelId::NotepadButton).OnMouseMove(p)) return true;
        if (Panel(PanelId::NavigationArrows).OnMouseMove(p)) return true;
        Panel(PanelId::SayBubble).OnMouseMove(p);
        if (!m_HintBlocked && Panel(PanelId::HintButton).OnMouseMove(p)) return true;
        return Panel(PanelId::NavigationArrows).OnMouseMove(p);
    case 4:
        Panel(PanelId::SayBubble).OnMouseMove(p);
        Panel(PanelId::Notepad).OnMouseMove(p);
        return true;
    case 5:
        Panel(PanelId::SayBubble).Clear();
        Panel(PanelId::Map).OnMouseMove(p);
        return true;
    case 6:
        return Panel(PanelId::MenuButton).OnMouseMove(p);
    default:
        return false;
    }
}

void CGameScreen::OnSceneChanged(qe::CSceneView& view) {
    // The screen keeps the scene in its own view, which the tutorial panel reads for its name.
    // Updating it first means the arrows and the music are notified when it is already current.
    m_SceneView.SetSceneRaw(view.GetScene());
    Panel(PanelId::NavigationArrows).OnSceneChanged(view);
    m_Music.OnSceneChanged(view.GetScene() ? view.GetScene()->GetName().c_str() : "");
}

void CGameScreen::PlayAmbience(qe::CSceneView& view) {
    if (view.GetScene()) m_Music.PlayAmbience(view.GetScene()->GetName().c_str());
}

// With the screen's own panels this is the inventory's size plus 8 for the hint button, 0 for the
// empty journal slot and 4 for the notepad button's flag.
int32_t CGameScreen::GetStateSize() const {
    return Panel(PanelId::Inventory).GetStateSize() + Panel(PanelId::HintButton).GetStateSize() +
           Panel(PanelId::Notepad).GetStateSize() + Panel(PanelId::NotepadButton).GetStateSize();
}

namespace {
// Shared by SaveState and LoadState. Records follow each other in this order, so moving an entry
// makes earlier saved games unreadable.
constexpr PanelId kRecordOrder[] = {PanelId::Inventory, PanelId::HintButton, PanelId::Notepad, PanelId::NotepadButton,
                                    PanelId::HeldItem,  PanelId::Map,        PanelId::Tutorial};
}

void CGameScreen::SaveState(qe::CSaveWriter& writer) const {
    for (PanelId id : kRecordOrder) Panel(id).SaveState(writer);
}

bool CGameScreen::LoadState(qe::CSaveReader& reader, qe::CQuestWorld& world) {
    for (PanelId id : kRecordOrder)
        if (!Panel(id).LoadState(reader, world) || !reader.Ok()) return false;
    Panel(PanelId::NavigationArrows).LoadLevel(&world);
    return true;
}

// Searches in stages: a target that needs no item, then one for each inventory item in order, then
// a redirect towards another scene. If a close-up yields nothing it is closed and the loop starts
// again on the scene then on top.
CHintButtonHost::HintResult CGameScreen::FindHint() {
    if (!m_Stack) return CHintButtonHost::kNoHint;
    for (;;) {
        qe::CSceneView& view = m_Stack->GetTopView();
        qe::CScene* scene = view.GetScene();
        // A running script may change the scene at any moment, so no hint is offered until it has
        // finished.
        if (!scene || !scene->GetWorld() || scene->GetWorld()->IsScriptBusy()) return CHintButtonHost::kNoHint;
        CHintButtonHost::HintResult result = CHintButtonHost::kHint;
        int cell = -1;
        qe::CSceneObject* target = scene->FindHintObject(nullptr, true);
        for (int i = 0; !target && i < m_Inventory.GetItemCount(); ++i) {
            target = scene->FindHintObject(m_Inventory.GetItem(i)->GetFullName().c_str(), true);
            // Remembers which item led to the target. With items 0 to 2 where only item 1 fits,
            // the loop stops with cell 1; a target that needs no item leaves cell at -1.
            if (target) cell = i;
        }
        if (!target) {
            // From here on a target only shows the way to another scene, so cell stays -1 even
            // when an item led to it, and no inventory cell is marked.
            result = CHintButtonHost::kRedirect;
            int32_t distance = 0;
            if (scene->FindHintScene(nullptr, distance)) target = scene->FindHintObject(nullptr, false);
            for (int i = 0; !target && i < m_Inventory.GetItemCount(); ++i) {
                // The name is held while both searches read it.
                const kw::core::CFixedString item = m_Inventory.GetItem(i)->GetFullName();
                if (scene->FindHintScene(item.c_str(), distance)) target = scene->FindHintObject(item.c_str(), false);
            }
        }
        if (!target) {
            if (!scene->HasFlag(qe::CScene::kCloseUp)) return CHintButtonHost::kNoHint;
            // The view and scene taken at the top of the loop are out of date after this call,
            // which is why the loop fetches both again.
            m_Stack->CloseSceneRecord(scene);
            m_HintButton.ClearRefreshFlag();
            continue;
        }
        const qe::CSceneObject* at = target;
        kw::core::CVector2 position;
        // A group is marked at its first visible child, so the glow sits on something the player
        // can see.
        if (target->GetType() == qe::kind::kGroup) {
            at = static_cast<qe::CGroupObject*>(target)->GetFirstVisibleChild();
            if (at) position = at->GetPos();
        } else {
            position = target->GetPos();
        }
        kw::core::CVector2 p = view.SceneToView(position);
        // Written only when a target was found; the returns above leave the earlier target, point
        // and cell untouched.
        m_HintTarget = target;
        m_HintPoint = {int(p.X), int(p.Y)};
        m_HintCell = cell;
        if (cell >= 0) {
            // The bar stays up for the hint and scrolls the item into view.
            m_Inventory.Show(true);
            m_HintButton.MarkItem(cell, m_Inventory.ScrollToCell(cell));
        }
        m_Audio->PlayInGroup("hint_use", "sound");
        m_HintButton.MarkTarget(m_HintPoint);
        return result;
    }
}

void CGameScreen::ClearHint() {
    m_HintTarget = nullptr;
    m_HintCell = -1;
    // The bar is hidden only if marks were really cleared, so calling this with no hint showing
    // does not close an inventory the player opened.
    if (m_HintButton.ClearMarks()) m_Inventory.Hide();
}

void CGameScreen::CPieceHosts::OnHintUsed() { m_Screen.m_Tutorial.OnHintUsed(); }

void CGameScreen::CPieceHosts::ShowInventory() { m_Screen.m_Inventory.Show(false); }

bool CGameScreen::CPieceHosts::TakeInventoryChanged() { return m_Screen.m_Inventory.TakeChangedMark(); }

CPoint CGameScreen::CPieceHosts::GetCellCenter(int cell) const { return m_Screen.m_Inventory.GetCellCenter(cell); }

// Asks the slot and not a fixed object, so a journal set through SetPanel is seen and the empty
// panel answers false.
bool CGameScreen::CPieceHosts::IsJournalShown() const { return m_Screen.Panel(PanelId::Notepad).IsShown(); }

void CGameScreen::CPieceHosts::PlaySound(const char* name) { m_Screen.m_Audio->PlayInGroup(name, "sound"); }

bool CGameScreen::CPieceHosts::IsComfortDifficulty() const { return m_Screen.m_Host.IsComfortDifficulty(); }

void CGameScreen::CPieceHosts::SetPointerHidden(bool hidden) { kw::gui::CCursorManager::Instance().SetHidden(hidden); }

bool CGameScreen::CPieceHosts::GetCustomCursors() const { return m_Screen.m_Host.GetCustomCursors(); }

void CGameScreen::CPieceHosts::SetCustomCursors(bool on) { m_Screen.m_Host.SetCustomCursors(on); }

// Does nothing while no scene stack has been set.
void CGameScreen::CPieceHosts::OpenScene(const char* name) {
    if (m_Screen.m_Stack) m_Screen.m_Stack->OpenScene(name);
}

}  // namespace game
