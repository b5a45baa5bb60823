// The compiled particle declarations on arbitrary bytes; every effect of an
// accepted image becomes a particle system that is moved, run, fast-forwarded
// and copied, then all are released with the declarations.
#include "anim/particles/ParticleDeclarations.h"
#include "anim/particles/ParticleSystem.h"
#include "core/Log.h"
#include "core/TimeManager.h"
#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kw::misc::anim;

namespace {
// Created once in LLVMFuzzerInitialize and kept for the life of the process. It is advanced by
// hand below.
kw::platform::CSteppedClock* g_Clock = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kw::core::SetMessageBoxesSuppressed(true);
    g_Clock = new kw::platform::CSteppedClock(1000.0);
    kw::core::CTimeManager::Instance().Update();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ParticleDeclaration> records;
    int version = 0;
    // This separate parse supplies the record ids; the systems themselves load from the shared
    // declarations filled below.
    if (!ReadParticlesImage(data, size, records, &version)) return 0;
    CParticleDeclarations& declarations = CParticleDeclarations::Instance();
    if (!declarations.LoadImage(data, size)) return 0;
    // Done for each input, so that a result does not depend on the inputs that ran before it.
    ResetParticleRandom();
    {
        // The inner scope destroys every system before Clear drops the declarations they were
        // loaded from.
        std::vector<CParticleSystem> systems;
        for (size_t i = 0; i < records.size() && i < 16; ++i) {
            CParticleSystem system;
            // An id that cannot be loaded is skipped, and the remaining records are still tried.
            if (!system.Load(records[i].id)) continue;
            system.MoveTo(100, 100);
            system.Step(16);
            system.MoveTo(140, 90);
            system.Step(33);
            system.Advance(2000, 50);
            system.ArmBurst();
            system.Restart();
            system.Update();
            for (int p = 0; p < system.GetParticleCount(); ++p) (void)system.GetParticle(p).size;
            system.IsFinished();
            // Stores a copy, and the local system is destroyed at the end of this pass. The later
            // Update therefore runs on copies that have outlived their source.
            systems.push_back(system);
        }
        // The clock moves first, then the time manager picks it up, and only then are the systems
        // updated.
        g_Clock->Advance(40);
        kw::core::CTimeManager::Instance().Update();
        for (CParticleSystem& system : systems) system.Update();
    }
    declarations.Clear();
    return 0;
}
