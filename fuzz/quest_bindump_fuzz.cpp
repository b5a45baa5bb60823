// The quest data image reader on arbitrary bytes; an accepted image has
// every level built into a world whose state is saved and loaded back.
#include "core/Log.h"
#include "quest/QuestData.h"
#include "quest/QuestRecords.h"
#include "quest/QuestWorld.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::core::SetMessageBoxesSuppressed(true);
    qe::CQuestData quest;
    if (!quest.LoadImage(data, size)) return 0;
    int levels = quest.GetLevelCount();
    for (int i = 0; i < levels && i < 8; ++i) {
        qe::CRecordRef level = quest.GetLevel(i);
        std::unique_ptr<qe::CQuestWorld> world(quest.CreateQuestWorld(level.Name(qe::level::kName).c_str(), nullptr, nullptr));
        if (!world) continue;
        world->FindObject("a/b");
        qe::CSaveWriter writer;
        writer.GetBlock().Resize(world->GetSaveSize());
        world->SaveState(writer);
        if (!writer.Ok() || writer.GetLength() > world->GetSaveSize()) __builtin_trap();
        if (!world->LoadState(writer.GetBuffer(), writer.GetLength())) __builtin_trap();
    }
    return 0;
}
