// gauge_settings.h - --set VAR=VALUE and --fail CODE, for the commands that drive a gauge: given
// as text, read strictly before any work starts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace panel::values {

struct GaugeWords {
    std::vector<std::string> sets, fails;
};
struct GaugeSettings {
    std::vector<std::pair<uint32_t, double>> sets;
    std::vector<uint32_t> fails;
};

// Throws UsageError naming the option ("--set 152=45k: ...", "--fail: ...").
GaugeSettings ReadGaugeSettings(const GaugeWords& words);

}  // namespace panel::values
