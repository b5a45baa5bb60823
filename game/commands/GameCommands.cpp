/*
 * Turns script keywords into actions on the current game window. RegisterWindowCommands ties each
 * keyword to a creator, which builds a command from its parsed arguments, and the work is done in
 * the constructor. Most commands call Finish first, so every early return leaves them complete.
 * The dialog and cut-scene commands stay open instead, and their Update finishes them once the
 * window no longer shows what they started. The window is looked up through GetGameWindow at each
 * use, because it may be gone by the next update.
 */
#include "game/commands/GameCommands.h"

#include "core/IntegerText.h"
#include "core/Log.h"
#include "game/GameWindow.h"
#include "quest/QuestWorld.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <string>

namespace game {

namespace {

// A missing argument reads as an empty string, so callers may ask past the end. The index must not
// be negative.
std::string Argument(qe::scripts::CommandView leaf, int index) {
    return index < leaf.ArgumentCount() ? std::string(leaf.Argument(index).Value()) : std::string();
}

// A missing argument reaches the number reader as empty text, so commands that need a number check
// the argument count first.
int32_t Number(qe::scripts::CommandView leaf, int index) { return kw::core::ReadSaturatedInt32(Argument(leaf, index)); }

// Makes the creator for one command class. The lambda captures nothing, so it depends on no state
// at registration time. T must have the (leaf, scene, gameWindow) constructor that the classes
// here share.
template <class T>
qe::scripts::CommandCreator Creator() {
    return [](qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow) -> qe::scripts::CommandPtr {
        return std::make_unique<T>(leaf, scene, gameWindow);
    };
}

// Accepts a null scene and then finds nothing, so callers need to test only the result.
qe::CSceneObject* FindInScene(qe::CScene* scene, const std::string& name) {
    return scene ? scene->FindObject(name.c_str()) : nullptr;
}

}  // namespace

// Shows lines and stays unfinished while they are on screen. The script's arguments are handed
// over in reverse: the second goes first to ShowLines. With a wrong count or no window it finishes
// at once, since there is nothing to wait for.
CDialogCommand::CDialogCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 2 || !window) {
        Finish();
        return;
    }
    window->GetGameScreen().GetPanel(PanelId::Replica).ShowLines(Argument(leaf, 1).c_str(), Argument(leaf, 0).c_str());
}

// A vanished window ends the command too; otherwise it would wait for a replica that can no longer
// close.
void CDialogCommand::Update() {
    CGameWindow* window = game::GetGameWindow();
    if (!window || !window->GetGameScreen().IsReplicaShown()) Finish();
}

// An item that does not fit the inventory stays in its scene, and the
// tutorial does not hear of a take that did not happen.
CTakeCommand::CTakeCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    // Finished before any check, so a bad argument, a missing object or a full inventory cannot
    // hold up the script.
    Finish();
    if (leaf.ArgumentCount() != 1) return;
    std::string name = Argument(leaf, 0);
    qe::CSceneObject* object = FindInScene(scene, name);
    if (!object) {
        kw::core::ShowMessageBoxF("Error", "Object not found '%s'.", name.c_str());
        return;
    }
    CGameWindow* window = game::GetGameWindow();
    // AddItem decides whether the take happens. Only after it succeeds is the tutorial told and
    // the object hidden; hiding it earlier would make an item that did not fit disappear.
    if (!window || !window->GetGameScreen().GetInventory().AddItem(object, true)) return;
    window->GetGameScreen().GetTutorial().OnTake(object->GetName().c_str());
    object->AddFlags(qe::CSceneObject::kHidden);
}

CSayBubbleCommand::CSayBubbleCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    // All three arguments are numbers and must be present; with any other count the command ends
    // without a bubble.
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 3 || !window) return;
    window->GetGameScreen().GetPanel(PanelId::SayBubble).ShowAt(Number(leaf, 0), Number(leaf, 1), Number(leaf, 2));
}

CSayCommand::CSayCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 1 || !window) return;
    window->GetGameScreen().GetPanel(PanelId::SayBubble).Say(Number(leaf, 0));
}

CAddNoteCommand::CAddNoteCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 1 || !window) return;
    std::string id = Argument(leaf, 0);
    // The note is entered before the tutorial question opens. Only "note_castle" asks it, and
    // AskTutorialMode itself does nothing outside comfort difficulty.
    window->GetGameScreen().GetPanel(PanelId::Notepad).AddEntry(id.c_str(), "notes");
    if (id == "note_castle") window->AskTutorialMode();
}

CHogToggleCommand::CHogToggleCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    // A second argument is accepted but not read.
    if (leaf.ArgumentCount() != 1 && leaf.ArgumentCount() != 2) return;
    // Flips the flag rather than setting it, so running the command twice restores the object. An
    // unknown object is passed over without a message, unlike in the take command.
    if (qe::CSceneObject* object = FindObject(Argument(leaf, 0))) object->ToggleFlags(qe::CSceneObject::kInactive);
}

CCutSceneCommand::CCutSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    // Finish is not called here, not even without a window: the first Update ends the command
    // then. The same happens when the cut scene did not start.
    if (CGameWindow* window = game::GetGameWindow()) window->PlayCutscene(Argument(leaf, 0).c_str());
}

void CCutSceneCommand::Update() {
    CGameWindow* window = game::GetGameWindow();
    if (!window || !window->IsCutscenePlaying()) Finish();
}

// Takes an item out of the inventory or off the cursor. The argument is an object name, or
// "scene/object" for an object of another scene in the same world.
CRemoveCommand::CRemoveCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    if (leaf.ArgumentCount() != 1) return;
    std::string path = Argument(leaf, 0);
    qe::CSceneObject* object = nullptr;
    size_t slash = path.find('/');
    // Only the first slash splits the path: "Room/key" has it at 4, giving scene "Room" and object
    // "key". A scene that is not found leaves the object null, which ends in the warning below.
    if (slash != std::string::npos) {
        qe::CQuestWorld* world = scene ? scene->GetWorld() : nullptr;
        qe::CScene* other = world ? world->FindScene(path.substr(0, slash).c_str()) : nullptr;
        object = FindInScene(other, path.substr(slash + 1));
    } else {
        object = FindObject(path);
    }
    CGameWindow* window = game::GetGameWindow();
    bool removed = false;
    if (object && window) {
        CGameScreen& screen = window->GetGameScreen();
        removed = screen.GetInventory().RemoveItem(object);
        // The tutorial hears of the removal before the cursor is tried, and whether or not the
        // item was in the inventory.
        screen.GetTutorial().OnRemove(object->GetName().c_str());
        // The cursor is tried only when the inventory did not have the item, so one command
        // removes it from one place.
        if (!removed) removed = screen.GetHeldItem().DropIfHolding(object);
    }
    // One warning covers every failure: an unknown scene or object, no window, or an item held in
    // neither place.
    if (!removed)
        kw::core::ShowMessageBoxF("Warning", "Remove command failed. Object '%s' is not in inventory or cursor.",
                                  path.c_str());
}

COpenSceneCommand::COpenSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 1 || !window) return;
    std::string name = Argument(leaf, 0);
    CGameScreen& screen = window->GetGameScreen();
    // Scenes whose names begin with exactly "HOG_" are not unlocked on the map. Names shorter than
    // four characters compare as different and so are unlocked.
    if (name.compare(0, 4, "HOG_") != 0) screen.GetMap().UnlockAsOpened(name.c_str());
    // The tutorial is told before the stack opens the scene, so its step may already have moved
    // when OnSceneChanged runs.
    screen.GetTutorial().OnOpenScene(name.c_str());
    window->GetSceneStack().OpenScene(name.c_str());
    screen.GetHintButton().SetRefreshFlag();
}

CCloseMinisceneCommand::CCloseMinisceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 1 || !window) return;
    std::string name = Argument(leaf, 0);
    // As with opening, the tutorial hears of it before the stack acts.
    window->GetGameScreen().GetTutorial().OnCloseScene(name.c_str());
    window->GetSceneStack().CloseScene(name.c_str());
}

// Ignores its arguments. It only marks the level complete and starts the credits; the window's
// Update moves on to the next level later.
CCompleteLevelCommand::CCompleteLevelCommand(qe::scripts::CommandView, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    if (CGameWindow* window = game::GetGameWindow()) window->CompleteLevel();
}

CTakeToCursorCommand::CTakeToCursorCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    if (leaf.ArgumentCount() != 2) return;
    // The second argument names the object taken and the first the one shown on the cursor. The
    // taken one is looked up first, so it is the one reported when both are missing.
    std::string takenName = Argument(leaf, 1);
    qe::CSceneObject* taken = FindInScene(scene, takenName);
    if (!taken) {
        kw::core::ShowMessageBoxF("Error", "Object not found '%s'.", takenName.c_str());
        return;
    }
    std::string shownName = Argument(leaf, 0);
    // An empty first argument shows the taken object itself. A name that is given but not found is
    // an error and does not fall back to it.
    qe::CSceneObject* shown = shownName.empty() ? taken : FindInScene(scene, shownName);
    if (!shown) {
        kw::core::ShowMessageBoxF("Error", "Object not found '%s'.", shownName.c_str());
        return;
    }
    if (CGameWindow* window = game::GetGameWindow()) window->GetGameScreen().GetHeldItem().Set(taken, shown, true);
}

CCloseCaptureCommand::CCloseCaptureCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    // The count check comes first, so Number never reads a missing argument here.
    if (leaf.ArgumentCount() != 1 || !window) return;
    window->GetGameScreen().GetMap().CapturePortal(Number(leaf, 0));
}

CTeaCommand::CTeaCommand(qe::scripts::CommandView, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    if (CGameWindow* window = game::GetGameWindow()) window->OpenTeaWindow();
}

// Each keyword is the exact text scripts use, and its class does nothing for scripts until it is
// listed here. Registration has to come before any script that uses these keywords is read.
void RegisterWindowCommands() {
    qe::scripts::RegisterCommand("dialog", Creator<CDialogCommand>());
    qe::scripts::RegisterCommand("take", Creator<CTakeCommand>());
    qe::scripts::RegisterCommand("say_bubble", Creator<CSayBubbleCommand>());
    qe::scripts::RegisterCommand("say", Creator<CSayCommand>());
    qe::scripts::RegisterCommand("add_note", Creator<CAddNoteCommand>());
    qe::scripts::RegisterCommand("hog_toggle", Creator<CHogToggleCommand>());
    qe::scripts::RegisterCommand("cut_scene", Creator<CCutSceneCommand>());
    qe::scripts::RegisterCommand("remove", Creator<CRemoveCommand>());
    qe::scripts::RegisterCommand("open_scene", Creator<COpenSceneCommand>());
    qe::scripts::RegisterCommand("close_miniscene", Creator<CCloseMinisceneCommand>());
    qe::scripts::RegisterCommand("complete_level", Creator<CCompleteLevelCommand>());
    qe::scripts::RegisterCommand("take_to_cursor", Creator<CTakeToCursorCommand>());
    qe::scripts::RegisterCommand("close_capture", Creator<CCloseCaptureCommand>());
    qe::scripts::RegisterCommand("tea", Creator<CTeaCommand>());
}

}  // namespace game
