// text.cpp - the text helpers.
#include "files/text.h"

#include <cctype>
#include <cstdio>

namespace panel::files {

std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // be escaped as controls; here they pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
            continue;
        }
        // An escape takes four characters and a terminator: a newline becomes \x0a.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        line += escaped;
    }
    return line;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, hence the unsigned cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool AllDigits(const std::string& text) {
    // The loop below would accept empty text.
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool IsGaugeKey(const std::string& lowerKey) {
    // "gauge00" leaves "00" for AllDigits; bare "gauge" fails on size.
    return lowerKey.size() > 5 && lowerKey.compare(0, 5, "gauge") == 0 && AllDigits(lowerKey.substr(5));
}

}  // namespace panel::files
