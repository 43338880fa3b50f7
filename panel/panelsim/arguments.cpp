// arguments.cpp - option lists and strict number reading.
#include "arguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

// Sorts a command's words into options and positionals in one pass, and turns option text into
// numbers without accepting a partly read value. The constructor checks each word against the
// known options and fills the private members, which the accessors then only look up. The Parse
// functions keep no state: each takes the text and a name for the argument, and puts that name
// into the UsageError it throws.
Arguments::Arguments(const std::string& command, const std::vector<std::string>& args,
                     const std::vector<OptionSpec>& options, size_t minPositionals, size_t maxPositionals)
    : command_(command) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Returning here skips the positional counts below, so help works for a command whose
        // module is left out.
        if (word == "--help" || word == "-h") {
            help_ = true;
            return;
        }
        // A dash followed by a digit, as in "-5", and a lone "-" count as positionals.
        if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]))) {
            const OptionSpec* option = nullptr;
            for (const OptionSpec& known : options)
                if (word == known.name) option = &known;
            if (!option) throw UsageError("panelsim " + command + ": unknown option '" + word + "'");
            if (!option->repeatable && has(word)) throw UsageError("panelsim " + command + ": " + word + " given twice");
            std::string value;
            if (option->takesValue) {
                if (i + 1 >= args.size()) throw UsageError("panelsim " + command + ": " + word + " wants a value");
                // The next word is taken whatever it starts with, so "--from -inf" works although
                // "-inf" alone would be read as an option.
                value = args[++i];
            }
            // An option without a value is stored with an empty string, so that has() finds it.
            values_.emplace(word, value);
            continue;
        }
        positionals_.push_back(word);
    }
    if (positionals_.size() < minPositionals)
        throw UsageError("panelsim " + command + ": " + (minPositionals == 1 ? "no module given" : "too few arguments") +
                         " (see panelsim " + command + " --help)");
    if (positionals_.size() > maxPositionals)
        throw UsageError("panelsim " + command + ": unexpected argument '" + positionals_[maxPositionals] + "'");
}

const std::string& Arguments::value(const std::string& option) const { return values_.find(option)->second; }

// The multimap keeps equal keys in insertion order, so the values come back as they were given; an
// absent option gives an empty list.
std::vector<std::string> Arguments::values(const std::string& option) const {
    std::vector<std::string> list;
    auto [from, to] = values_.equal_range(option);
    for (auto it = from; it != to; ++it) list.push_back(it->second);
    return list;
}

const std::string& Arguments::required(const std::string& option) const {
    if (!has(option)) throw UsageError("panelsim " + command_ + ": " + option + " is required");
    return value(option);
}

double ParseValue(const std::string& text, const std::string& what) {
    if (text == "nan") return NAN;
    if (text == "inf" || text == "+inf") return INFINITY;
    if (text == "-inf") return -INFINITY;
    const auto bad = [&](const char* why) {
        return UsageError(what + ": '" + text + "' " + why + " (want a number, nan, inf or -inf)");
    };
    if (text.empty()) throw bad("is empty");
    const char first = text[0];
    // strtod would skip leading blanks and accept words such as "infinity"; checking the first
    // character refuses both.
    if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-' && first != '+' && first != '.')
        throw bad("is not a number");
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || end == text.c_str()) throw bad("is not a number");
    // ERANGE is also set on underflow. The test against 1.0 refuses overflow only, so "1e-400" is
    // accepted as zero or a tiny number.
    if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1.0)) throw bad("is out of range");
    return value;
}

uint32_t ParseVariableNumber(const std::string& text, const std::string& what) {
    // Ten digits at most cannot overflow the 64-bit result: "4294967296" passes here and is
    // refused by the comparison below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(what + ": '" + text + "' is not a variable number (want 0 to 4294967295)");
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (number > 0xFFFFFFFFull) throw UsageError(what + ": variable number " + text + " is above 4294967295");
    return static_cast<uint32_t>(number);
}

long ParseWhole(const std::string& text, long low, long high, const std::string& what) {
    const auto bad = UsageError(what + ": '" + text + "' is not a whole number from " + std::to_string(low) +
                                " to " + std::to_string(high));
    // Nine digits fit a 32-bit long, so strtol cannot overflow. No sign is accepted, so results
    // lie between 0 and 999999999 whatever the limits.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) throw bad;
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number < low || number > high) throw bad;
    return number;
}

// Splits at the first '=': "152=45000" gives {152, 45000.0}. The number is read before the value,
// so when both are wrong the error is about the number.
std::pair<uint32_t, double> ParseAssignment(const std::string& text, const std::string& what) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(what + ": '" + text + "' is not VAR=VALUE");
    const std::string where = what + " " + text;
    return {ParseVariableNumber(text.substr(0, equals), where), ParseValue(text.substr(equals + 1), where)};
}
