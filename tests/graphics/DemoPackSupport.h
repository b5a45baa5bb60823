#pragma once
// The demo's game.pack opened as the game opens it, for the tests that draw
// the demo data: no sound, a stepped clock, the pictures, the fonts and the
// string table. The process stays in the bin folder, as the game does.

#include <filesystem>

#include "core/GamePack.h"
#include "core/StringTable.h"
#include "core/TimeManager.h"
#include "graphics/FontDeclarations.h"
#include "graphics/FontManager.h"
#include "graphics/ResourceDeclarations.h"
#include "graphics/TextureManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kw::graphics::test {

// False when the pack is not built or does not load. beforePictures runs
// once the clock is in place, before the pictures are declared.
inline bool OpenDemoPack(kw::platform::CSteppedClock*& clock, void (*beforePictures)() = nullptr) {
    namespace fs = std::filesystem;
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    clock = new kw::platform::CSteppedClock(100000.0);
    if (beforePictures) beforePictures();
    kw::core::CTimeManager::Instance().Update();
    const fs::path bin = fs::path(KW_BIN_DIR);
    if (!fs::exists(bin / "game.pack")) return false;
    fs::current_path(bin);
    if (!kw::core::CGamePack::Instance().IsPackOpen("game.pack")) return false;
    // The untranslated texts, whatever the environment's language.
    kw::core::CGamePack::Instance().SetLanguage(nullptr);
    CTextureDeclarations& textures = CTextureDeclarations::Instance();
    if (!textures.Load()) return false;
    static kw::core::FontDeclarations fonts;
    fonts.Load("properties/fonts.xml", nullptr);
    if (!CTextureManager::Instance().IsInfoCreated()) CTextureManager::Instance().CreateTextureInfo(textures);
    kw::core::CFontManager::Instance().LoadAll(fonts.GetRoot(), nullptr);
    kw::core::StringTable::Instance().Load();
    return true;
}

}  // namespace kw::graphics::test
