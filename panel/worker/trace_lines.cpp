// trace_lines.cpp - trace lines.
#include "trace_lines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "failures.h"

namespace {

// By hand rather than through snprintf: a long trace formats millions of these.
void AppendHex(std::string& out, uint32_t word) {
    char text[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i) text[9 - i] = "0123456789abcdef"[(word >> (4 * i)) & 15];
    out.append(text, sizeof text);
}

void AppendDecimal(std::string& out, uint32_t number) {
    char text[10];
    int at = sizeof text;
    do text[--at] = static_cast<char>('0' + number % 10);
    while ((number /= 10) != 0);
    out.append(text + at, sizeof text - at);
}

}  // namespace

void AppendTraceLine(std::string& out, const std::string& phase, uint32_t entry, std::string_view name,
                     const std::vector<uint32_t>& args, uint32_t result, uint32_t depth, const uint32_t* variable) {
    out += phase;
    out.append(2 + 4 * depth, ' ');
    AppendDecimal(out, entry);
    out += ' ';
    out += name.empty() ? "?" : name;
    out += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        AppendHex(out, args[i]);
        if (i == 0 && variable) {
            out += " var ";
            AppendDecimal(out, *variable);
        }
    }
    out += ") -> ";
    AppendDecimal(out, result);
    out += '\n';
}

std::string TraceLine(const std::string& phase, const TracedCall& call) {
    std::string line;
    AppendTraceLine(line, phase, call.entry, call.name, call.args, call.result, call.depth,
                    call.variable ? &*call.variable : nullptr);
    line.pop_back();
    return line;
}

void AppendReadingLine(std::string& out, const std::string& phase, const std::string& element, double value,
                       uint32_t failureAction) {
    out += phase;
    out += "  value of ";
    out += element;
    out += " = ";
    out += FormatValue(value);
    if (failureAction) {
        out += " (failure action ";
        out += FailureActionName(failureAction);
        out += ')';
    }
    out += '\n';
}

std::string ReadingLine(const std::string& phase, const ElementReading& reading) {
    std::string line;
    AppendReadingLine(line, phase, reading.element, reading.value, reading.failureAction);
    line.pop_back();
    return line;
}

std::string FormatValue(double value) {
    if (std::isnan(value)) return "nan";
    // Whole numbers below a million read as %.6g writes them; they are most values of a trace.
    if (value == std::floor(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value)))
        return std::to_string(static_cast<long>(value));
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}
