// The saved-state stream reader on arbitrary bytes: the level state of a
// small fixed level is loaded from them (and must never read outside).
#include "core/Log.h"
#include "quest/QuestData.h"
#include "quest/QuestWorld.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Scene a holds an area and a group with two more areas, so loading a state reaches nested
// objects; scene b has no content.
const char* kLevel =
    "<?xml version=\"1.0\"?><q><Structure><level id=\"L\">"
    "<scene id=\"a\" guid=\"A\" flags=\"1\"/><scene id=\"b\" guid=\"B\"/></level></Structure>"
    "<scene_content guid=\"A\"><objects><area id=\"x\" guid=\"X\"/>"
    "<group id=\"g\" guid=\"G\"><area id=\"y\" guid=\"Y\"/><area id=\"z\" guid=\"Z\"/></group>"
    "</objects></scene_content></q>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::core::SetMessageBoxesSuppressed(true);
    // The level does not depend on the input, so it is compiled once and kept for all runs.
    static qe::CQuestData* quest = [] {
        auto* q = new qe::CQuestData;
        q->CompileXmlText(kLevel);
        return q;
    }();
    // A new world for each input keeps loaded state from carrying over.
    std::unique_ptr<qe::CQuestWorld> world(quest->CreateQuestWorld("L", nullptr, nullptr));
    // The level is fixed, so a failure here cannot come from the input bytes.
    if (!world) __builtin_trap();
    // The length parameter is a signed 32-bit number; a larger size is cut to its maximum instead
    // of turning negative.
    world->LoadState(data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));

    qe::CSaveReader reader(data, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
    qe::CFixedString name;
    // Reads the raw field types in turn, whatever LoadState made of the bytes. The loop ends only
    // when a read past the data clears Ok.
    while (reader.Ok()) {
        reader.ReadName(name);
        reader.ReadInt64();
        reader.ReadFloat();
        reader.ReadByte();
    }
    return 0;
}
