// failures.cpp - failure lists and the set of active failures.
#include "core/failures.h"

#include "files/panel_error.h"

namespace panel::core {

namespace {
// Copies a module's failure list into a vector, and finds which of its entries applies to the
// codes now active.
constexpr size_t MaxFailureEntries = 256;
}

const char* FailureActionName(uint32_t action) {
    switch (action) {
        case FreezeAction: return "freeze";
        case DarkAction: return "dark";
        default: return "unknown";
    }
}

std::vector<FailureEntry> ReadFailureList(const FailureEntry* list, const ModuleImage& image) {
    std::vector<FailureEntry> entries;
    if (!list) return entries;
    for (size_t i = 0;; ++i) {
        // The limit is tested before the slot is read. The end entry must stand among the first
        // 256 slots, so at most 255 entries are returned.
        if (i == MaxFailureEntries || !image.holds(list + i))
            throw files::PanelError("its failure list is not ended by (0, 0) inside the module");
        // Both fields must be 0: (0, 2) is an entry, not the end.
        if (list[i].failureCode == 0 && list[i].action == 0) break;
        entries.push_back(list[i]);
    }
    return entries;
}

// The pointer returned goes into the caller's vector and holds only while that vector is
// unchanged.
const FailureEntry* FailureSet::firstActive(const std::vector<FailureEntry>& list) const {
    for (const FailureEntry& entry : list)
        if (isActive(entry.failureCode)) return &entry;
    return nullptr;
}

}  // namespace panel::core
