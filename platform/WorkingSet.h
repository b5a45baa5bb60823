#pragma once
// The process's resident set, trimmed the way a Windows program empties its
// working set after loading: pages that loading touched once (library code,
// relocation and symbol tables, start-up code) stop counting against the
// process, and the ones still in use come back on their next touch.

#include <cstddef>

namespace kw::platform {

struct TrimmedMemory {
    size_t fileBytes = 0;  // clean file pages taken out of the resident set
    bool heapTrimmed = false;
};

// Gives the heap's free pages back to the system and takes the clean pages
// of read-only private file mappings (libraries, read-only data files) out
// of the resident set; they stay in the page cache. A mapping that holds
// any page of its own (copied on write, such as relocated data) is left
// whole, so no contents change.
TrimmedMemory TrimWorkingSet();

}  // namespace kw::platform
