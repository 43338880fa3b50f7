// arguments.h - panelsim's command-line reading: options of a command, and strict values.
//
// Every value is read whole: "45000x", " 3", "" or "1e999" is an error naming the argument,
// never a number that happens to parse. A UsageError means the command line is wrong (exit 2);
// any other PanelError means the work failed (exit 1).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "panel_error.h"

class UsageError : public PanelError {
public:
    using PanelError::PanelError;
};

struct OptionSpec {
    const char* name;   // "--set"
    bool takesValue;
    bool repeatable;
};

class Arguments {
public:
    // Reads `args` (the words after the command's name) against `options`; throws UsageError
    // naming the command and the word. "--help" or "-h" anywhere sets help() and nothing more.
    Arguments(const std::string& command, const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
              size_t minPositionals, size_t maxPositionals);

    bool help() const { return help_; }
    bool has(const std::string& option) const { return values_.count(option) != 0; }
    const std::string& value(const std::string& option) const;  // the one value; has() first
    std::vector<std::string> values(const std::string& option) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

    // A required option's value, or a UsageError naming it.
    const std::string& required(const std::string& option) const;

private:
    std::string command_;
    bool help_ = false;
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> positionals_;
};

// A double as panelsim takes it: a decimal (or C hexadecimal) number, "nan", "inf", "+inf" or
// "-inf". `what` names the argument in the error ("--from", "--set 152=...").
double ParseValue(const std::string& text, const std::string& what);
// A simulator variable's number: decimal digits, 0 to 4294967295.
uint32_t ParseVariableNumber(const std::string& text, const std::string& what);
// A whole number within [low, high].
long ParseWhole(const std::string& text, long low, long high, const std::string& what);
// "VAR=VALUE".
std::pair<uint32_t, double> ParseAssignment(const std::string& text, const std::string& what);
