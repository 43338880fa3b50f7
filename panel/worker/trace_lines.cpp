// trace_lines.cpp - trace lines.
#include "worker/trace_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "core/failures.h"

namespace panel::worker {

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
        out += core::FailureActionName(failureAction);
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
    // Whole numbers below a million read as %.6g writes them; they are most values of a trace.
    if (value == std::floor(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value)))
        return std::to_string(static_cast<long>(value));
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        double back = 0;
        std::from_chars(text, text + std::strlen(text), back);  // no locale
        if (back == value) break;
    }
    std::snprintf(text, sizeof text, "%.*g", std::max(digits, 6), value);
    if (SignificantDigits(text) > digits) std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

}  // namespace panel::worker
