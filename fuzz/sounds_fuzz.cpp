// The compiled sound declarations on arbitrary bytes, read as the game reads
// "properties/sounds.bindump"; an accepted image is registered with the audio
// manager (on the loopback device), every declared sound is played over the
// demo sound files, updated, measured and stopped.
#include "core/Log.h"
#include "platform/AudioDevice.h"
#include "sound/AudioManager.h"
#include "sound/OpenALPool.h"
#include "sound/SoundDeclarations.h"
#include "sound/SoundFiles.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

using namespace kw::sound;

namespace {
CMemorySoundFiles g_Files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    for (const char* name : {"sounds/click.ogg", "sounds/ambience_wind.ogg"}) {
        std::ifstream in(std::string(KW_FUZZ_SEED_DIR) + "/" + name, std::ios::binary);
        g_Files.Add(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    SetSoundFileSource(&g_Files);
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::Loopback);
    SetStreamingMode(StreamingMode::Pumped);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_Files.Add(CSoundDeclarations::kBindumpPath, std::vector<uint8_t>(data, data + size));
    CSoundDeclarations declarations;
    // Only the bindump is looked at: without an XML a refused image loads nothing.
    if (declarations.Load() && !declarations.IsBuiltFromXml()) {
        CAudioManager& audio = CAudioManager::Instance();
        audio.RegisterDeclarations(declarations);
        std::vector<int> handles;
        for (uint32_t i = 0; i < declarations.GetCount() && i < 64; ++i) {
            SoundDeclaration record;
            if (!declarations.GetRecord(i, record)) continue;
            const char* id = record.id.c_str();
            audio.GetSoundLength(id);
            audio.GetSoundRepeat(id);
            handles.push_back(audio.Play(id));
            handles.push_back(audio.PlayInGroup(id, record.groupTemplate.c_str()));
        }
        for (int frame = 0; frame < 3; ++frame) audio.Update();
        for (int handle : handles) {
            audio.GetLength(handle);
            audio.GetPosition(handle);
            audio.SetVolume(handle, 50, 20);
        }
        audio.Update();
        audio.StopAll();
        audio.Update();
    }
    declarations.Release();
    g_Files.Remove(CSoundDeclarations::kBindumpPath);
    return 0;
}
