// sweep_labels.h - the values of a sweep's frames as its contact sheet labels them.
#pragma once

#include <string>
#include <vector>

namespace panel::panelsim {

// The text of each value in `xs`, a sweep from xs.front() to xs.back(): the ends as the command
// line gave them (`fromText`, `toText`), the others with the fewest decimals that still tell each
// from its neighbours, trailing zeros dropped ("5000", "0.3", "30000.002").
std::vector<std::string> SweepValueTexts(const std::vector<double>& xs, const std::string& fromText,
                                         const std::string& toText);

}  // namespace panel::panelsim
