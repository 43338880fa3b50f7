// gauge_settings.cpp - the gauge options read.
#include "values/gauge_settings.h"

#include "values/arguments.h"

namespace panel::values {

// Reads the texts of both options into numbers in the order given, sets before fails, keeping
// repeats and letting the first bad text end the reading.
GaugeSettings ReadGaugeSettings(const GaugeWords& words) {
    GaugeSettings settings;
    for (const std::string& text : words.sets) settings.sets.push_back(ParseAssignment(text, "--set"));
    for (const std::string& text : words.fails)
        settings.fails.push_back(static_cast<uint32_t>(ParseWhole(text, 1, 2147483647, "--fail")));
    return settings;
}

}  // namespace panel::values
