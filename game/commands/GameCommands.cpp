#include "game/commands/GameCommands.h"

#include "core/Log.h"
#include "game/GameWindow.h"
#include "quest/Scene.h"
#include "quest/SceneObject.h"

#include <string>

namespace game {

namespace {

std::string Argument(qe::scripts::CommandView leaf, int index) {
    return index < leaf.ArgumentCount() ? std::string(leaf.Argument(index).Value()) : std::string();
}

template <class T>
qe::scripts::CommandCreator Creator() {
    return [](qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow) -> qe::scripts::CommandPtr {
        return std::make_unique<T>(leaf, scene, gameWindow);
    };
}

}  // namespace

// An item that does not fit the inventory stays in its scene, and the
// tutorial does not hear of a take that did not happen.
CTakeCommand::CTakeCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    if (leaf.ArgumentCount() != 1) return;
    std::string name = Argument(leaf, 0);
    qe::CSceneObject* object = scene ? scene->FindObject(name.c_str()) : nullptr;
    if (!object) {
        kw::core::ShowMessageBoxF("Error", "Object not found '%s'.", name.c_str());
        return;
    }
    CGameWindow* window = game::GetGameWindow();
    if (!window || !window->GetGameScreen().GetInventory().AddItem(object, true)) return;
    window->GetGameScreen().GetTutorial().OnTake(object->GetName().c_str());
    object->AddFlags(qe::CSceneObject::kHidden);
}

COpenSceneCommand::COpenSceneCommand(qe::scripts::CommandView leaf, qe::CScene* scene, void* gameWindow)
    : CCommandBase(scene, gameWindow) {
    Finish();
    CGameWindow* window = game::GetGameWindow();
    if (leaf.ArgumentCount() != 1 || !window) return;
    std::string name = Argument(leaf, 0);
    CGameScreen& screen = window->GetGameScreen();
    if (name.compare(0, 4, "HOG_") != 0) {
        screen.GetMap().ClearNewMarks(screen.GetMap().UnlockEntry(name.c_str()));
        screen.GetMap().UnlockEntry(name.c_str());
    }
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
    window->GetGameScreen().GetTutorial().OnCloseScene(name.c_str());
    window->GetSceneStack().CloseScene(name.c_str());
}

void RegisterWindowCommands() {
    qe::scripts::RegisterCommand("take", Creator<CTakeCommand>());
    qe::scripts::RegisterCommand("open_scene", Creator<COpenSceneCommand>());
    qe::scripts::RegisterCommand("close_miniscene", Creator<CCloseMinisceneCommand>());
}

}  // namespace game
