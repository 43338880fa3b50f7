// failures.h - the simulator failures in force, and what an element does under them.
//
// An element's failure list pairs failure codes with actions. While a listed code is active the
// element gets that entry's action (the first active entry of the list wins):
//   1 Freeze  the element keeps its last value: no refresh of its source, no value routine call
//   2 Dark    the element is not drawn, nor anything below it in the tree; its parent shows
//             through (a failed indexer goes dark, a failed needle vanishes from its dial)
// Any other action is unknown to this panel: the element goes on as if nothing had failed, and
// the panel warns once, naming the element, the code and the action.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/module_image.h"
#include "framework/gauge_records.h"

namespace panel::core {

enum FailureAction : uint32_t {
    NoFailureAction = 0,
    FreezeAction = 1,
    DarkAction = 2,
};

const char* FailureActionName(uint32_t action);  // "freeze", "dark", or "unknown"

// The entries of a failure list up to its (0, 0) end, bound-checked against the module.
// Throws PanelError when the list leaves the module before it ends; the caller names the element.
std::vector<FailureEntry> ReadFailureList(const FailureEntry* list, const ModuleImage& image);

class FailureSet {
public:
    void activate(uint32_t code) { active_.insert(code); }
    void deactivate(uint32_t code) { active_.erase(code); }
    bool isActive(uint32_t code) const { return active_.count(code) != 0; }
    const std::set<uint32_t>& active() const { return active_; }

    // The first entry of `list` whose code is active, or null.
    const FailureEntry* firstActive(const std::vector<FailureEntry>& list) const;

private:
    std::set<uint32_t> active_;
};

}  // namespace panel::core
