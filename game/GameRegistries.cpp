/*
 * Connects the game's own commands and minigames to the quest engine. Commands go in through
 * RegisterWindowCommands, once the engine's command registry has been obtained. Minigames come
 * from one table of names and creator functions, which RegisterMinigames passes on entry by entry,
 * so the engine can build a game from its name alone. A new minigame therefore needs only a row in
 * that table.
 */
#include "game/GameRegistries.h"

#include "game/commands/GameCommands.h"
#include "game/minigames/BookMinigame.h"
#include "game/minigames/ClockMinigame.h"
#include "game/minigames/Hog.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/MusicBoxGame.h"
#include "game/minigames/PierParcelGame.h"
#include "game/minigames/PortraitGame.h"
#include "game/minigames/SafeGame.h"
#include "game/minigames/StonesGame.h"
#include "game/minigames/SwitchboardMinigame.h"
#include "game/minigames/TumbaMinigame.h"
#include "quest/Command.h"
#include "quest/MiniGame.h"

#include <vector>

namespace game {

// Each of the game's commands adds its creator here as it is built; the
// registry exists from here on, with the quest engine's own keywords.
void RegisterGameCommands() {
    (void)qe::scripts::GetCommandRegistry();
    RegisterWindowCommands();
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<MinigameKind>& GetMinigameKinds() {
    // In registration order.
    static const std::vector<MinigameKind> kinds = {
        {"hog", &NewMinigame<CHog>},
        {"minigame_pier_parcel", &NewMinigame<CPierParcelGame>},
        {"minigame_musicbox", &NewMinigame<CMusicBoxGame>},
        {"minigame_stones", &NewMinigame<CStonesGame>},
        {"minigame_safe", &NewMinigame<CSafeGame>},
        {"minigame_portrait", &NewMinigame<CPortraitGame>},
        {"minigame_tumba", &NewMinigame<CTumbaMinigame>},
        {"minigame_switchboard", &NewMinigame<CSwitchboardMinigame>},
        {"minigame_clock", &NewMinigame<CClockMinigame>},
        {"minigame_book", &NewMinigame<CBookMinigame>},
    };
    return kinds;
}

void RegisterMinigames() {
    for (const MinigameKind& kind : GetMinigameKinds()) {
        // The creator is copied out so that the lambda holds the function pointer itself, not a
        // reference to the loop's entry. The creator takes no argument, so the text the engine
        // passes is ignored.
        qe::CMinigameBase* (*create)() = kind.create;
        qe::RegisterMinigame(kind.name, [create](std::string_view) { return create(); });
    }
}

}  // namespace game
