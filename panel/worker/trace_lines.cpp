// trace_lines.cpp - trace lines.
#include "trace_lines.h"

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

std::string FormatValue(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}
