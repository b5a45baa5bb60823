// The quest data image reader on arbitrary bytes; an accepted image has
// its levels walked and their names read.
#include "core/Log.h"
#include "quest/QuestData.h"
#include "quest/QuestRecords.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kw::core::SetMessageBoxesSuppressed(true);
    qe::CQuestData quest;
    if (!quest.LoadImage(data, size)) return 0;
    int levels = quest.GetLevelCount();
    for (int i = 0; i < levels; ++i)
        if (!quest.FindLevel(quest.GetLevel(i).Name(qe::level::kName).c_str())) __builtin_trap();
    return 0;
}
