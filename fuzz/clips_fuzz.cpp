// The compiled clip declarations on arbitrary bytes; every clip of an
// accepted image is built (its layers and paths, over the demo particle
// effects), played, sought and copied, then all are released with the
// declarations.
#include "anim/clips/Clip.h"
#include "anim/clips/ClipsLoader.h"
#include "anim/particles/ParticleDeclarations.h"
#include "core/Log.h"
#include "core/TimeManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

using namespace kw::misc::anim;

namespace {
// Created once in LLVMFuzzerInitialize and kept for the whole process; Tick needs it to be set.
kw::platform::CSteppedClock* g_Clock = nullptr;

void Tick(double ms) {
    // The clock moves first, so that the time manager's update comes after the step.
    g_Clock->Advance(ms);
    kw::core::CTimeManager::Instance().Update();
}
}  // namespace

// libFuzzer calls this once before the first input, so what is set up here is shared by all
// inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    kw::platform::SelectAudioDevice(kw::platform::AudioDeviceKind::None);
    g_Clock = new kw::platform::CSteppedClock(1000.0);
    kw::core::CTimeManager::Instance().Update();
    std::ifstream in(std::string(KW_FUZZ_SEED_DIR) + "/particles.bindump", std::ios::binary);
    std::vector<uint8_t> particles(std::istreambuf_iterator<char>(in), {});
    // The effects stay loaded between inputs. If the file cannot be opened, the vector is empty
    // and the size passed is 0.
    CParticleDeclarations::Instance().LoadImage(particles.data(), particles.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ClipHeader> headers;
    // Read separately from the loader's own load because the headers supply the names for Load
    // below.
    if (!ReadClipsImage(data, size, headers)) return 0;
    ClipsLoader& loader = ClipsLoader::Instance();
    if (!loader.LoadImage(data, size)) return 0;
    {
        // The enclosing block destroys this vector and its clips before loader.Clear() drops the
        // declarations.
        std::vector<CClip> clips;
        // At most 16 clips, which bounds the time one input can take.
        for (size_t i = 0; i < headers.size() && i < 16; ++i) {
            CClip clip;
            if (!clip.Load(headers[i].name)) continue;
            clip.SetPosition(CVector2(200, 150));
            clip.Play();
            clip.Update();
            Tick(16);
            clip.Update();
            clip.JumpTo(250);
            clip.Update();
            clip.SeekTo(100000);
            clip.SetSize(CVector2(50, 20));
            clip.SetAngle(0.5f);
            clip.Update();
            for (int p = 0; p < clip.GetPathCount(); ++p) clip.GetPath(p);
            clip.FindLayer(CFixedString("coin"));
            // The copy is taken while the original plays, and only the original is stopped, so the
            // copies are updated again after the next Tick.
            clips.push_back(clip);
            clip.Stop();
        }
        Tick(40);
        for (CClip& clip : clips) clip.Update();
        // A loop of its own, so every copy is updated before the first one is cleared.
        for (CClip& clip : clips) clip.Clear();
    }
    // The loader is a single shared instance; clearing it keeps this image from carrying over to
    // the next input.
    loader.Clear();
    return 0;
}
