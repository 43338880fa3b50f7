// arguments.h - strict reading of the values panelsim takes.
//
// Every value is read whole: "45000x", " 3", "", "0x10" or "1e999" is an error naming the
// argument, never a number that happens to parse. A UsageError means the command line is wrong
// (exit 2); any other PanelError means the work failed (exit 1).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/panel_error.h"

namespace panel::values {

// What is wrong with a value, without naming where it came from; the caller adds that. Its kind
// is EmptyValue, NotANumber or OutOfRange.
class ValueProblem : public std::runtime_error {
public:
    ValueProblem(const std::string& message, files::ErrorKind kind) : std::runtime_error(message), kind_(kind) {}
    files::ErrorKind kind() const { return kind_; }

private:
    files::ErrorKind kind_;
};

// A double: decimal digits with an optional sign, point and exponent, or nan, inf, -inf in any
// case (a sign on nan is allowed and dropped). Throws ValueProblem.
double ReadValue(const std::string& text);
// A simulator variable's number: decimal digits, 0 to 4294967295. Throws ValueProblem.
uint32_t ReadVariableNumber(const std::string& text);
// A whole number within [low, high], decimal digits only. Throws ValueProblem.
long ReadWhole(const std::string& text, long low, long high);
// "VAR=VALUE". Throws ValueProblem.
std::pair<uint32_t, double> ReadAssignment(const std::string& text);

// The same, throwing UsageError("<what>: <problem>"); an assignment's problem names it too
// ("--set 152=45k: '45k' is not a number ...").
double ParseValue(const std::string& text, const std::string& what);
uint32_t ParseVariableNumber(const std::string& text, const std::string& what);
long ParseWhole(const std::string& text, long low, long high, const std::string& what);
std::pair<uint32_t, double> ParseAssignment(const std::string& text, const std::string& what);

}  // namespace panel::values
