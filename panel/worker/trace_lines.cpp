// trace_lines.cpp - trace lines.
#include "trace_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "failures.h"

namespace {

std::string HexWord(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(word));
    return text;
}

}  // namespace

std::string TraceLine(const std::string& phase, const TracedCall& call) {
    std::string line = phase + std::string(2 + 4 * call.depth, ' ') + std::to_string(call.entry) + " " +
                       (call.name.empty() ? "?" : call.name) + "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        line += (i ? ", " : "") + HexWord(call.args[i]);
        if (i == 0 && call.variable) line += " var " + std::to_string(*call.variable);
    }
    return line + ") -> " + std::to_string(call.result);
}

std::string ReadingLine(const std::string& phase, const ElementReading& reading) {
    std::string line = phase + "  value of " + reading.element + " = " + FormatValue(reading.value);
    if (reading.failureAction)
        line += std::string(" (failure action ") + FailureActionName(reading.failureAction) + ")";
    return line;
}

namespace {

// The digits of a %g form from the first to the last that is not 0.
int SignificantDigits(const char* text) {
    int digits = 0, zeros = 0;
    bool begun = false;
    for (const char* c = text; *c && *c != 'e'; ++c) {
        if (*c < '0' || *c > '9') continue;
        if (*c == '0' && !begun) continue;
        begun = true;
        if (*c == '0') ++zeros;
        else digits += zeros + 1, zeros = 0;
    }
    return digits;
}

}  // namespace

// The fewest significant digits that read back, in %g's form at 6 digits or more so that 45000
// stays 45000 rather than 4.5e+04; unless 6 show more than those digits, as for a subnormal
// number (1e-320 is stored as 9.99989e-321 to 6 digits).
std::string FormatValue(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    std::snprintf(text, sizeof text, "%.*g", std::max(digits, 6), value);
    if (SignificantDigits(text) > digits) std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}
