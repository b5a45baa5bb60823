/*
 * Turns a saves folder into a plain copy of the saved state that tests can query after the game
 * objects are gone. Open must have succeeded first: it loads the quest and script data that a game
 * window needs. Read then sets up a profile manager for the folder, loads the game into a
 * temporary window and lets Fill copy names, flags and ids into a SavedGameView. The reader
 * replaces the process-wide profile manager and Open changes the working folder, so a test can't
 * keep its own of either across these calls.
 */
#pragma once
// What a player's saved game holds, read by the game's own loader: the demo
// pack's quest and script data are loaded into this process once, and each
// reading loads the current profile of a saves folder into a fresh game
// window, as the main menu's "play" does, then reads its state back.

#include "core/GamePack.h"
#include "core/TextConvert.h"
#include "game/GameRegistries.h"
#include "game/GameWindow.h"
#include "game/menus/ProfileManager.h"
#include "quest/Block.h"
#include "quest/Guid.h"
#include "quest/QuestData.h"
#include "quest/QuestScript.h"
#include "quest/QuestWorld.h"
#include "quest/SceneObject.h"
#include "quest/ScriptData.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace game::test {

// The odd defaults, -2 and 99, remain where nothing was read. Check loaded before trusting the
// rest: difficulty and endGame come from the profile and can be set although the game itself
// didn't load.
struct SavedGameView {
    bool loaded = false;
    std::string level, mainScene;
    // Full names ("Scene/object") in the inventory's order.
    std::vector<std::string> inventory;
    // Note ids in the notepad's order.
    std::vector<std::string> notes;
    int tutorialStep = -2;
    unsigned difficulty = 99;
    bool endGame = false;
    std::set<qe::Guid> doneBlocks;
    std::set<std::string> hiddenObjects;

    // Takes the full name or the part after the first slash: "Hall/key" is found as "Hall/key" or
    // "key". For a name without a slash, npos + 1 wraps to 0 and the whole name is compared.
    bool Has(const std::string& item) const {
        for (const std::string& name : inventory)
            if (name == item || name.substr(name.find('/') + 1) == item) return true;
        return false;
    }
    bool HasNote(const std::string& id) const {
        for (const std::string& note : notes)
            if (note == id) return true;
        return false;
    }
    bool IsDone(const char* guid) const { return doneBlocks.count(qe::ParseGuid(guid)) != 0; }
    // Needs the full "Scene/object" name, unlike Has.
    bool IsHidden(const std::string& path) const { return hiddenObjects.count(path) != 0; }
    // Matches as Has does and gives the first position, or -1 when the item isn't there.
    int ItemIndex(const std::string& item) const {
        for (size_t i = 0; i < inventory.size(); ++i)
            if (inventory[i] == item || inventory[i].substr(inventory[i].find('/') + 1) == item) return int(i);
        return -1;
    }
    // A one-line summary for failure messages. Hidden objects are limited to the main scene to
    // keep it short.
    std::string Describe() const {
        std::string text = "level " + level + ", scene " + mainScene + ", tutorial step " +
                           std::to_string(tutorialStep) + ", difficulty " + std::to_string(difficulty) +
                           (endGame ? ", level complete" : "") + "; inventory:";
        for (const std::string& i : inventory) text += " " + i;
        text += "; notes:";
        for (const std::string& n : notes) text += " " + n;
        text += "; hidden in " + mainScene + ":";
        // rfind from position 0 can match only at the start, so this is a prefix test.
        for (const std::string& h : hiddenObjects)
            if (h.rfind(mainScene + "/", 0) == 0) text += " " + h.substr(mainScene.size() + 1);
        return text;
    }
};

class SavedGameReader {
public:
    // The pack beside the built program; false when it is not built.
    static bool Open() {
        // The static runs the lambda once per process, and a failure is remembered too: a later
        // call doesn't try again.
        static const bool ready = [] {
            namespace fs = std::filesystem;
            const fs::path bin = fs::path(KW_BIN_DIR);
            if (!fs::exists(bin / "game.pack")) return false;
            // The pack is opened by its bare name, so the folder has to change first. It stays
            // changed, which affects relative paths used afterwards.
            fs::current_path(bin);
            if (!kw::core::CGamePack::Instance().IsPackOpen("game.pack")) return false;
            kw::core::CGamePack::Instance().SetLanguage(nullptr);
            RegisterGameCommands();
            RegisterMinigames();
            qe::CQuestData::GetInstance().Load();
            qe::scripts::CScriptData::Instance().Load();
            return qe::CQuestData::GetInstance().GetLevelCount() > 0;
        }();
        return ready;
    }

    // The current profile of the saves folder and its saved game.
    static SavedGameView Read(const std::filesystem::path& saves) {
        SavedGameView view;
        CProfileManager::DestroyInstanceForTests();
        CProfileManager::CreateInstance(kw::core::Utf8ToWide(saves.string()).c_str());
        CProfileManager& profiles = *CProfileManager::GetInstance();
        profiles.Load();
        // Without a current profile the view goes back with its defaults.
        if (!profiles.GetCurrentProfile()) return view;
        view.difficulty = profiles.GetDifficulty();
        view.endGame = profiles.GetEndGame();
        {
            // The block ends the window's life before the profile manager is destroyed below.
            boost::intrusive_ptr<CGameWindow> window(new CGameWindow());
            view.loaded = window->LoadGame();
            if (view.loaded && window->GetQuestWorld()) Fill(*window, view);
        }
        CProfileManager::DestroyInstanceForTests();
        return view;
    }

private:
    static void Fill(CGameWindow& window, SavedGameView& view) {
        qe::CQuestWorld& world = *window.GetQuestWorld();
        view.level = world.GetName().c_str();
        // mainScene stays empty when the main view has no scene.
        if (qe::CScene* main = window.GetSceneStack().GetMainView().GetScene())
            view.mainScene = main->GetName().c_str();
        CInventory& inventory = window.GetGameScreen().GetInventory();
        // Empty slots are skipped, so positions in the view count items, not slots.
        for (int i = 0; i < inventory.GetItemCount(); ++i)
            if (qe::CSceneObject* item = inventory.GetItem(i)) view.inventory.push_back(item->GetFullName().c_str());
        CNotesNotepadTab& notes = window.GetJournalPanels().GetNotepad().GetNotes();
        for (int i = 0; i < notes.GetNoteCount(); ++i) view.notes.push_back(notes.GetNote(i).c_str());
        view.tutorialStep = window.GetTutorial().GetStep();
        // Goes through every scene of the world, not just the one on display.
        for (int s = 0; s < world.GetSceneCount(); ++s) {
            qe::CScene* scene = world.GetScene(s);
            for (int o = 0; o < scene->GetObjectCount(); ++o)
                if (qe::CSceneObject* object = scene->GetObject(o);
                    object && object->HasFlags(qe::CSceneObject::kHidden))
                    view.hiddenObjects.insert(object->GetFullName().c_str());
        }
        // With any other kind of script the cast gives null and doneBlocks stays empty. Finished
        // blocks from all scene scripts go into one set, keyed by guid.
        if (auto* script = dynamic_cast<qe::scripts::CQuestScript*>(&world.GetScript()))
            for (int s = 0; s < script->GetSceneScriptCount(); ++s) {
                qe::scripts::CSceneScript* scene = script->GetSceneScript(s);
                for (int b = 0; b < scene->GetBlockCount(); ++b)
                    if (scene->GetBlock(b)->GetFlags() & qe::scripts::block_flags::kDone)
                        view.doneBlocks.insert(scene->GetBlock(b)->GetGuid());
            }
    }
};

}  // namespace game::test
