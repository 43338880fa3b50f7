// values_fuzz.cpp - a value, variable number or VAR=VALUE as --set and the viewer's URLs take it.
//
// Beyond no memory error: a value that reads, written back in its shortest form (as labels,
// listings and the viewer show it), reads as the same double, and no shorter form reads back; a
// variable number that reads is written back as the same text without leading zeros; an
// assignment reads as its two halves do.
#include <charconv>
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "values/arguments.h"
#include "worker/trace_lines.h"

using namespace panel::values;
using namespace panel::worker;

namespace {

// The digits from the first to the last that is not 0: "0.0125" has 3, "45000" 2, "1.5e+22" 2.
size_t SignificantDigits(const std::string& text) {
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 1;
    const size_t last = mantissa.find_last_of("123456789");
    size_t digits = 0;
    for (size_t i = first; i <= last; ++i) digits += mantissa[i] >= '0' && mantissa[i] <= '9';
    return digits;
}

void CheckValue(const std::string& text) {
    double value;
    try {
        value = ReadValue(text);
    } catch (const ValueProblem&) {
        return;
    }
    const std::string written = FormatValue(value);
    double again;
    try {
        again = ReadValue(written);
    } catch (const ValueProblem& problem) {
        PropertyFailed("the shortest form reads back", __FILE__, __LINE__, written + ": " + problem.what());
    }
    REQUIRE(SameDouble(value, again), text + " -> " + written);
    if (std::isfinite(value)) {
        char shortest[64];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
        REQUIRE(SignificantDigits(written) <= SignificantDigits(std::string(shortest, end)),
                text + " -> " + written + ", yet " + std::string(shortest, end) + " reads back");
    }
}

void CheckVariable(const std::string& text) {
    try {
        const uint32_t id = ReadVariableNumber(text);
        const size_t first = text.find_first_not_of('0');
        REQUIRE(std::to_string(id) == (first == std::string::npos ? "0" : text.substr(first)), text);
    } catch (const ValueProblem&) {
    }
}

void CheckAssignment(const std::string& text) {
    std::pair<uint32_t, double> assignment;
    try {
        assignment = ReadAssignment(text);
    } catch (const ValueProblem&) {
        return;
    }
    const size_t equals = text.find('=');
    REQUIRE(equals != std::string::npos, text);
    REQUIRE(ReadVariableNumber(text.substr(0, equals)) == assignment.first, text);
    REQUIRE(SameDouble(ReadValue(text.substr(equals + 1)), assignment.second), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = InputText(data, size);
    CheckValue(text);
    CheckVariable(text);
    CheckAssignment(text);
    return 0;
}
