// arguments.cpp - strict number reading.
#include "values/arguments.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "files/text.h"

namespace panel::values {

using files::AllDigits;
using files::ErrorKind;
using files::UsageError;

namespace {

// Turns text into doubles, variable numbers, bounded whole numbers and VAR=VALUE pairs, taking
// each text whole or throwing. The Read functions throw ValueProblem, which says what is wrong but
// not where; each Parse function calls its Read counterpart and rethrows the problem as a
// UsageError with the caller's `what` in front. For a double, ReadValue tries the words nan and
// inf, then checks the form with IsDecimal, and only then converts with DecimalValue, so the later
// helpers can rely on that form.
bool SameLetters(const std::string& text, const char* word) {
    size_t i = 0;
    // Only `text` is lowered, so `word` has to be given in lower case.
    for (; word[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    // Refuses a longer text that merely starts with the word, such as "nano".
    return i == text.size();
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point.
bool IsDecimal(const std::string& text) {
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    size_t mantissaEnd = text.find_first_of("eE", i);
    if (mantissaEnd == std::string::npos) mantissaEnd = text.size();
    const size_t point = text.find('.', i);
    bool digits = false;
    // A point after the e is no part of the mantissa: "1e2.5" takes the other branch and fails on
    // its exponent "2.5".
    if (point != std::string::npos && point < mantissaEnd) {
        if (point > i && !AllDigits(text.substr(i, point - i))) return false;
        if (point + 1 < mantissaEnd && !AllDigits(text.substr(point + 1, mantissaEnd - point - 1))) return false;
        // "5." and ".5" both pass; a lone "." has digits on neither side and is refused.
        digits = point > i || point + 1 < mantissaEnd;
    } else {
        digits = AllDigits(text.substr(i, mantissaEnd - i));
    }
    if (!digits) return false;
    if (mantissaEnd == text.size()) return true;
    size_t e = mantissaEnd + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    return AllDigits(text.substr(e));
}

const char* const WantValue = " (want a decimal number, nan, inf or -inf)";

// Whether the unsigned decimal `text` (IsDecimal's form) is below 1: where its first significant
// digit stands, counted from the units, is negative.
bool BelowOne(const std::string& text) {
    const size_t mark = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, mark);
    long long exponent = 0;
    if (mark != std::string::npos) {
        const char* from = text.data() + mark + 1;
        const bool negative = *from == '-';
        from += *from == '-' || *from == '+';
        if (std::from_chars(from, text.data() + text.size(), exponent).ec != std::errc()) return negative;  // beyond any digits
        if (negative) exponent = -exponent;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string::npos) return true;  // zero
    // The power of ten of the first significant digit: "250" has point 3 and first 0, giving 2;
    // "0.004" has point 1 and first 4, giving -3. With an exponent, "0.004e5" comes to 2 and so is
    // not below 1.
    const long long place = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    return place + exponent < 0;
}

// The double nearest to the decimal `text` (IsDecimal's form), as std::from_chars reads it (no
// locale, no errno): a number too small for a double is a zero of its sign, one too large none.
std::optional<double> DecimalValue(const std::string& text) {
    const bool negative = text[0] == '-';
    const size_t digits = text[0] == '+' || negative ? 1 : 0;  // from_chars takes no '+'
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + digits, text.data() + text.size(), value, std::chars_format::general);
    // from_chars reports too large and too small with the same error and leaves `value` alone, so
    // the text itself has to tell them apart: "1e-400" becomes 0, "1e999" gives no value.
    if (error == std::errc::result_out_of_range) {
        if (!BelowOne(text.substr(digits))) return std::nullopt;
        value = 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

double ReadValue(const std::string& text) {
    // The sign is taken off for the two word comparisons only; the decimal path below gets the
    // text with its sign.
    const std::string unsigned_ = !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
    if (SameLetters(unsigned_, "nan")) return NAN;
    if (SameLetters(unsigned_, "inf")) return text[0] == '-' ? -INFINITY : INFINITY;
    if (text.empty()) throw ValueProblem("the value is empty" + std::string(WantValue), ErrorKind::EmptyValue);
    if (!IsDecimal(text)) throw ValueProblem("'" + text + "' is not a number" + WantValue, ErrorKind::NotANumber);
    const std::optional<double> value = DecimalValue(text);
    if (!value || !std::isfinite(*value)) throw ValueProblem("'" + text + "' is out of range" + WantValue, ErrorKind::OutOfRange);
    return *value;
}

uint32_t ReadVariableNumber(const std::string& text) {
    // Ten digits are as many as 4294967295 has. A longer text is refused as NotANumber even when
    // leading zeros make it long, as in "00000000001".
    if (text.size() > 10 || !AllDigits(text))
        throw ValueProblem("'" + text + "' is not a variable number (want 0 to 4294967295)", ErrorKind::NotANumber);
    unsigned long long number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);  // at most ten digits
    // Ten digits still reach 9999999999, so the range needs its own test before the cast.
    if (number > 0xFFFFFFFFull) throw ValueProblem("variable number " + text + " is above 4294967295", ErrorKind::OutOfRange);
    return static_cast<uint32_t>(number);
}

// No sign is accepted, so a negative `low` admits nothing below 0. With 0 to 50, "70" is
// OutOfRange, while "-7" or a text over ten characters is NotANumber.
long ReadWhole(const std::string& text, long low, long high) {
    const bool digits = text.size() <= 10 && AllDigits(text);
    long long number = 0;
    if (digits) std::from_chars(text.data(), text.data() + text.size(), number);
    if (!digits || number < low || number > high)
        throw ValueProblem("'" + text + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                           digits ? ErrorKind::OutOfRange : ErrorKind::NotANumber);
    return static_cast<long>(number);
}

std::pair<uint32_t, double> ReadAssignment(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) throw ValueProblem("'" + text + "' is not VAR=VALUE", ErrorKind::NotANumber);
    // Splits at the first '=', so "1=2=3" leaves "2=3" for ReadValue to refuse. Braces evaluate
    // left to right: when both halves are bad, the variable number is the one reported.
    return {ReadVariableNumber(text.substr(0, equals)), ReadValue(text.substr(equals + 1))};
}

double ParseValue(const std::string& text, const std::string& what) {
    try {
        return ReadValue(text);
    } catch (const ValueProblem& problem) {
        throw UsageError(what + ": " + problem.what());
    }
}

uint32_t ParseVariableNumber(const std::string& text, const std::string& what) {
    try {
        return ReadVariableNumber(text);
    } catch (const ValueProblem& problem) {
        throw UsageError(what + ": " + problem.what());
    }
}

long ParseWhole(const std::string& text, long low, long high, const std::string& what) {
    try {
        return ReadWhole(text, low, high);
    } catch (const ValueProblem& problem) {
        throw UsageError(what + ": " + problem.what());
    }
}

std::pair<uint32_t, double> ParseAssignment(const std::string& text, const std::string& what) {
    try {
        return ReadAssignment(text);
    } catch (const ValueProblem& problem) {
        // Without an '=' the problem already quotes the whole text, so it is not named twice.
        throw UsageError(what + (text.find('=') == std::string::npos ? "" : " " + text) + ": " + problem.what());
    }
}

}  // namespace panel::values
