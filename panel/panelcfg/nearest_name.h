// nearest_name.h - the name a user most likely meant, for "did you mean" hints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace panel::panelcfg {

// Edits (insert, delete, change, swap of neighbours) between two names, ignoring case.
size_t NameDistance(const std::string& a, const std::string& b);

// The candidate closest to `name`, when it is close enough to be a slip of the hand: at most
// one edit in four characters, and at least one allowed. Ties go to the first candidate.
std::optional<std::string> NearestName(const std::string& name, const std::vector<std::string>& candidates);

bool SameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace panel::panelcfg
