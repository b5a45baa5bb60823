/*
 * Leads the player through a fixed chain of steps, with m_Step as the current index and -1 for
 * off. The table below gives each step its names and target and places its two clips. Event stores
 * what happened and runs AdvanceSteps at once, and Update runs it again; the hint, journal, map,
 * mouse and click handlers move particular steps themselves. IsClickAllowed and IsShown then
 * answer from the current step's state. Saving keeps the step flags but not the event names.
 */
#include "game/window/Tutorial.h"

#include "core/Log.h"

#include <cstring>

namespace game {

namespace {

// A step: its scene, names 1 to 4, target rectangle, text clip, the
// arrow's place and angle (radians; the arrow points down at angle 0) and
// the text's place.
struct StepRow {
    const char* scene;
    // AdvanceSteps reads a fixed slot for each kind of event: opened scenes from names[0], a
    // closed scene or clicked mini-game from names[1], taken items from names[2] and a removed
    // item from names[3].
    const char* names[4];
    kw::core::CRect target;
    const char* text;
    float arrowX, arrowY, angle;
    float textX, textY;
};

constexpr const char* kArrowClip = "guifx_screens_tutorial_arrow";

// The step with no arrow.
constexpr int kNoArrowStep = 4;

// The row index is the step number, and the code below names steps by literal number. Inserting or
// moving a row means changing kNoArrowStep, the switches and the On... handlers with it.
const StepRow kRows[CTutorial::kStepCount] = {
    {"Bedroom", {"", "", "Roses_inv", ""}, {95, 455, 216, 114}, "help_1", 225, 565, 2.5f, 460, 600},
    {"Bedroom", {"", "Bedroom_Letter", "", ""}, {155, 725, 716, 47}, "help_12", 515, 675, 0.0f, 515, 550},
    {"Bedroom", {"Bedroom_Closeup_Table", "Bedroom_Letter", "", ""}, {791, 85, 233, 443},
     "help_2", 865, 425, 3.42f, 615, 300},
    {"Bedroom_Closeup_Table", {"Bedroom_Closeup_Table", "", "", "Roses_inv"}, {261, 108, 498, 508},
     "help_4", 475, 425, 2.5f, 735, 300},
    {"Bedroom_Closeup_Table", {"Bedroom_Closeup_Table", "Bedroom_Closeup_Table", "Table_Ether_Oil_inv", "Bedroom"},
     {261, 108, 498, 508}, "help_3", 0, 0, 0.0f, 525, 300},
    {"Bedroom", {"Guestroom", "", "", ""}, {325, 193, 81, 211}, "help_8_8", 295, 365, 4.0f, 615, 300},
    {"Guestroom", {"HOG_Fireplace", "", "", ""}, {475, 303, 195, 219}, "help_5", 495, 495, 4.0f, 515, 620},
    {"HOG_Fireplace", {"HOG_Fireplace", "", "", ""}, {0, 0, 1024, 768}, "help_6", 355, 635, 0.0f, 670, 500},
    {"Guestroom", {"HOG_Fireplace", "", "", ""}, {929, 646, 122, 83}, "help_13", 845, 625, 5.0f, 615, 490},
    {"Gallery", {"Gallery", "Notepad", "", ""}, {0, 610, 165, 121}, "help_8", 175, 575, 0.7f, 415, 460},
    {"Gallery", {"Guestroom_Closeup_Musicbox", "minigame_musicbox", "", ""}, {0, 0, 1024, 768},
     "help_10", 355, 135, 4.0f, 520, 310},
    {"Guestroom_Closeup_Musicbox", {"Guestroom_Closeup_Musicbox", "minigame_musicbox", "", ""}, {0, 0, 1024, 768},
     "help_7", 855, 155, 4.0f, 785, 310},
};

// A clip that fails to load is only logged; the step still runs and still limits clicks.
void LoadClip(kw::misc::anim::CClip& clip, const char* name) {
    if (!clip.Load(name))
        kw::core::CLog::Instance().Print("game", kw::core::kLogWarning, "tutorial: can't load clip '%s'", name);
}

// The null test comes first because comparing a std::string with a null pointer is undefined. A
// null name therefore matches nothing.
bool Same(const std::string& a, const char* b) { return b && a == b; }

}  // namespace

CTutorial::CTutorial() {
    for (int i = 0; i < kStepCount; ++i) {
        const StepRow& row = kRows[i];
        Step& step = m_Steps[size_t(i)];
        step.scene = row.scene;
        for (int n = 0; n < 4; ++n) step.names[n] = row.names[n];
        step.target = row.target;
        kw::misc::anim::CClip& arrow = m_Arrows[size_t(i)];
        kw::misc::anim::CClip& text = m_Texts[size_t(i)];
        LoadClip(arrow, kArrowClip);
        // Step 4 keeps its place in m_Arrows with an emptied clip, so Draw can index both arrays
        // by m_Step without a special case.
        if (i == kNoArrowStep) arrow.Clear();
        arrow.SetPosition({row.arrowX, row.arrowY});
        arrow.SetAngle(row.angle);
        LoadClip(text, row.text);
        text.SetPosition({row.textX, row.textY});
        arrow.Play();
        text.Play();
    }
    // Step 0 starts active and shown, so it can be drawn before the first Update has compared
    // scenes.
    m_Steps[0].active = true;
    m_Steps[0].sceneShown = true;
}

void CTutorial::UpdateClips() {
    for (kw::misc::anim::CClip& clip : m_Arrows) clip.Update();
    for (kw::misc::anim::CClip& clip : m_Texts) clip.Update();
}

void CTutorial::Draw(kw::graphics::CRenderer& renderer, const char* topScene, bool mapFlag) {
    if (!IsShown(topScene, mapFlag)) return;
    m_Arrows[size_t(m_Step)].Draw(renderer);
    m_Texts[size_t(m_Step)].Draw(renderer);
}

// Stores the name under its kind and tries the current step at once. A stored name stays until the
// next event of the same kind, so a step can also be finished by something that happened before it
// became current.
void CTutorial::Event(int32_t kind, const char* name) {
    m_LastEvent = kind;
    std::string text = name ? name : "";
    if (kind == kTake) m_Taken = text;
    if (kind == kOpenScene) m_Opened = text;
    if (kind == kCloseScene) m_Closed = text;
    if (kind == kRemove) m_Removed = text;
    // The step the event finishes advances now: the game is saved when its
    // script goes idle, before the next update, and the record keeps no
    // event names to finish it after a load.
    AdvanceSteps(nullptr);
}

// The done marks are set whatever the current step is, and before Event, whose AdvanceSteps call
// reads them. Opening the table close-up early, during step 1, is thus remembered, and OnMouseMove
// later goes from step 1 straight to step 3.
void CTutorial::OnOpenScene(const char* name) {
    if (name && !std::strcmp(name, "HOG_Fireplace")) m_Steps[6].done = true;
    if (name && !std::strcmp(name, "Guestroom")) m_Steps[5].done = true;
    if (name && !std::strcmp(name, "Bedroom_Closeup_Table")) m_Steps[2].done = true;
    Event(kOpenScene, name);
}

void CTutorial::OnHintUsed() {
    if (m_Step != 8) return;
    m_Steps[8].done = true;
    Advance(8);
    // Free clicks lift the limit of step 9, whose target is only the 165 by 121 area at (0, 610).
    m_FreeClicks = true;
}

void CTutorial::OnNotepadOpened() {
    if (m_Step != 9) return;
    m_JournalOpened = true;
    Advance(9);
}

void CTutorial::OnMapOpened() {
    if (m_Step != 10) return;
    m_MapOpened = true;
    m_Steps[10].done = true;
    Advance(10);
}

// Closes one step and opens the following one. The Valid test keeps the write inside m_Steps if
// the last step is ever passed in, since 11 + 1 = 12 is one past the end.
void CTutorial::Advance(int from) {
    m_Steps[size_t(from)].active = false;
    m_Steps[size_t(from)].done = true;
    m_Step = from + 1;
    if (Valid(m_Step)) m_Steps[size_t(m_Step)].active = true;
}

// Tests the current step and moves on by at most one step per call, because the switch looks at
// m_Step once. If the next step is already satisfied, it advances on the next event or Update.
void CTutorial::AdvanceSteps(const char* lastClickedMinigame) {
    // NextStep has no upper limit and LoadState accepts 12, so a step past the last one is turned
    // into -1 here, which switches the tutorial off.
    if (m_Step > kStepCount - 1) m_Step = -1;
    if (!Valid(m_Step)) return;
    Step& step = m_Steps[size_t(m_Step)];
    switch (m_Step) {
    case 0:
        // Advance is not used here because it would activate step 1 at once. Step 1 has to stay
        // inactive, and so hidden, with clicks free, until the letter is closed.
        if (m_Taken == step.names[2]) {
            step.active = false;
            m_Step = 1;
            m_Steps[1].done = true;
            m_FreeClicks = true;
        }
        break;
    case 1:
        // Closing the letter shows step 1 and brings back the click limit. The step is left in
        // OnMouseMove, not here.
        if (m_LastEvent == kCloseScene && m_Closed == step.names[1]) {
            m_FreeClicks = false;
            step.active = true;
        }
        break;
    case 2:
        // OnOpenScene has already set done when the table close-up opens, so this branch comes
        // before the name tests.
        if (step.done) {
            step.active = false;
            m_Step = 3;
            m_Steps[3].active = true;
            break;
        }
        if (m_LastEvent == kCloseScene && m_Closed == step.names[1]) step.active = true;
        if (step.active && m_Opened == step.names[0]) Advance(2);
        break;
    case 3:
        if (m_Removed == step.names[3]) Advance(3);
        break;
    case 4:
        if (m_Taken == step.names[2]) Advance(4);
        break;
    case 5:
        if (step.done) {
            m_Step = 6;
            m_Steps[6].active = true;
        } else if (m_Opened == step.names[0]) {
            Advance(5);
            m_FreeClicks = true;
        }
        break;
    case 6:
        if (step.done || m_Opened == step.names[0]) Advance(6);
        break;
    // No event ends step 7; the first click inside its target does, in IsClickAllowed.
    case 7: m_FreeClicks = true; break;
    case 11:
        if (m_Opened == step.names[0]) step.active = true;
        // Event passes a null mini-game name, which Same rejects, so only a call from Update can
        // complete this step.
        if (step.active && Same(step.names[1], lastClickedMinigame)) {
            step.active = false;
            step.done = true;
        }
        break;
    // Steps 8, 9 and 10 are ended by OnHintUsed, OnNotepadOpened and OnMapOpened.
    default: break;
    }
}

// Ends step 1 when the pointer enters its target strip, but only after the letter was closed:
// until then m_FreeClicks is true and the move is ignored.
void CTutorial::OnMouseMove(kw::core::CPoint point) {
    if (m_Challenge || m_Step != 1 || m_FreeClicks || !m_Steps[1].target.Contains(point.X, point.Y)) return;
    if (m_Steps[2].done) {
        m_Step = 3;
        m_Steps[3].active = true;
        return;
    }
    m_Steps[1].active = false;
    m_Steps[1].done = true;
    m_Step = 2;
    // Set here because Update would otherwise fill it in only on its next call, and IsShown needs
    // both flags.
    m_Steps[2].sceneShown = true;
    m_Steps[2].active = true;
}

// Besides answering, this ends step 7 on a click inside its target, so call it once per real click
// and not as a mere query. While the tutorial is off, every click passes.
bool CTutorial::IsClickAllowed(kw::core::CPoint point) {
    if (IsOff()) return true;
    const Step& step = m_Steps[size_t(m_Step)];
    bool inside = step.target.Contains(point.X, point.Y);
    switch (m_Step) {
    // Step 2 is the strict one: m_FreeClicks does not widen it.
    case 2: return inside;
    // The open inventory panel counts as well, since this step waits for an item to be removed. A
    // click at (400, 730) misses the target, which ends at y = 108 + 508 = 616, but lies in the
    // panel.
    case 3: return inside || (m_InventoryOpen && m_Panel.Contains(point.X, point.Y)) || m_FreeClicks;
    case 6: return inside || m_FreeClicks;
    default:
        if (inside && m_Step == 7) {
            m_Steps[7].done = true;
            Advance(7);
        }
        return inside || m_FreeClicks;
    }
}

void CTutorial::Update(const char* topScene, const char* lastClickedMinigame) {
    // This discards the current step, so turning challenge off later through SetMode does not
    // bring it back.
    if (m_Challenge) m_Step = -1;
    UpdateClips();
    AdvanceSteps(lastClickedMinigame);
    if (!Valid(m_Step)) return;
    Step& step = m_Steps[size_t(m_Step)];
    // Computed after AdvanceSteps so that it describes the step just reached. Step 1 counts as
    // shown over any scene.
    step.sceneShown = m_Step == 1 || Same(step.scene, topScene);
}

// Steps 8, 10 and 11, and step 9 until the journal was opened, have their own rules and ignore the
// active and sceneShown flags; the other steps need both.
bool CTutorial::IsShown(const char* topScene, bool mapFlag) const {
    if (IsOff()) return false;
    const Step& step = m_Steps[size_t(m_Step)];
    std::string top = topScene ? topScene : "";
    if (m_Step == 8) return true;
    if (m_Step == 9 && !m_JournalOpened) return top != "HOG_Fireplace";
    if (m_Step == 10) return mapFlag;
    if (m_Step == 11) return top == "Guestroom_Closeup_Musicbox";
    return step.active && step.sceneShown;
}

// Writes 12 x 3 + 7 = 43 values, which at four bytes each make kRecordSize, 172. The order must
// match LoadState, and it differs from the order of the fields in Step: done comes before
// sceneShown.
void CTutorial::SaveState(qe::CSaveWriter& writer) const {
    for (const Step& step : m_Steps) {
        writer.WriteBool(step.active);
        writer.WriteBool(step.done);
        writer.WriteBool(step.sceneShown);
    }
    writer.WriteBool(m_Reserved);
    writer.WriteInt(m_LastEvent);
    writer.WriteInt(m_Step);
    writer.WriteBool(m_FreeClicks);
    writer.WriteBool(m_MapOpened);
    writer.WriteBool(m_JournalClosed);
    writer.WriteBool(m_JournalOpened);
}

bool CTutorial::LoadState(qe::CSaveReader& reader) {
    // Everything is read into locals first, so a short or invalid record returns false with the
    // tutorial untouched.
    bool flags[kStepCount][3];
    for (auto& f : flags)
        for (bool& b : f) b = reader.ReadBool();
    bool reserved = reader.ReadBool();
    int32_t lastEvent = reader.ReadInt();
    int32_t step = reader.ReadInt();
    bool freeClicks = reader.ReadBool(), mapOpened = reader.ReadBool(), journalClosed = reader.ReadBool(),
         journalOpened = reader.ReadBool();
    if (!reader.Ok() || step < -1 || step > kStepCount || lastEvent < kNone || lastEvent > kRemove) return false;
    for (int i = 0; i < kStepCount; ++i) {
        m_Steps[size_t(i)].active = flags[i][0];
        m_Steps[size_t(i)].done = flags[i][1];
        m_Steps[size_t(i)].sceneShown = flags[i][2];
    }
    m_Reserved = reserved;
    m_LastEvent = lastEvent;
    m_Step = step;
    m_FreeClicks = freeClicks;
    m_MapOpened = mapOpened;
    m_JournalClosed = journalClosed;
    m_JournalOpened = journalOpened;
    return true;
}

}  // namespace game
