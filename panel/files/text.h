// text.h - small text helpers every floor uses: a text kept to one line, numbers in hex, ASCII
// lower case, and the shapes of a panel.cfg gauge key and of a whole number.
#pragma once

#include <cstdint>
#include <string>

namespace panel::files {

// `text` with each control character (below 0x20, and 0x7F) written as \xNN, so that a message
// or a finding stays one line whatever the file or the request brought.
std::string OneLine(const std::string& text);

// `value` as 0x followed by lower-case hex digits, no leading zeros.
std::string Hex(uint32_t value);

// `text` in lower case, ASCII letters only (as Windows compares names, whatever the locale).
std::string Lower(std::string text);

// True when `text` is one or more of 0-9 and nothing else.
bool AllDigits(const std::string& text);

// True for "gauge" followed by one or more digits, of a key already in lower case ("gauge00").
bool IsGaugeKey(const std::string& lowerKey);

}  // namespace panel::files
