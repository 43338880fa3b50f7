// feed_datagram.cpp - reading a feed's datagrams, and counting what was wrong with them.
#include "values/feed_datagram.h"

#include <cstdio>

#include "values/arguments.h"

namespace panel::values {

namespace {

// `text` as a message may hold it: at most `shown` bytes, every byte that is not printable ASCII
// as \xNN, so a datagram of any bytes stays one short readable line.
std::string Printable(std::string_view text, size_t shown) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7f) {
            // Backslash, x, two hex digits and the terminating zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += static_cast<char>(byte);
        }
    }
    // `shown` counts bytes read, not characters written: 60 bytes that all need escaping become
    // 240 characters before the dots.
    if (text.size() > shown) out += "...";
    return out;
}

std::string Quoted(std::string_view text) { return "'" + Printable(text, 60) + "'"; }

bool Separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

}  // namespace

bool DatagramReading::has(FeedProblem kind) const {
    for (const auto& [found, words] : problems)
        if (found == kind) return true;
    return false;
}

// A bad value or an unread variable costs only its own pair, while a word without a variable
// number rejects the whole datagram, pairs already read included. With all three variables read,
// "152=1 153=x 154=2" gives two values and one NotANumber problem.
DatagramReading ReadDatagram(std::string_view datagram, const std::function<bool(uint32_t)>& reads) {
    DatagramReading reading;
    const auto problem = [&](FeedProblem kind, std::string words) {
        // Keeps the first problem of each kind, so a datagram full of bad pairs still yields a
        // short list.
        if (!reading.has(kind)) reading.problems.emplace_back(kind, std::move(words));
    };
    if (datagram.size() > MaxDatagramBytes) {
        problem(FeedProblem::TooLarge, "a datagram of " + std::to_string(datagram.size()) + " bytes, over the " +
                                           std::to_string(MaxDatagramBytes) + " a datagram may hold");
        return reading;
    }
    const std::string_view whole = datagram;
    // The order matters: "\r\n" loses both bytes. Just one line end is removed, so a second
    // newline is caught as a control character below.
    if (datagram.size() >= 1 && datagram.back() == '\n') datagram.remove_suffix(1);
    if (datagram.size() >= 1 && datagram.back() == '\r') datagram.remove_suffix(1);
    // Drops what was gathered so far, leaving NotALine as the only problem and no values to apply.
    const auto notALine = [&](const std::string& why) {
        reading.values.clear();
        reading.problems.clear();
        problem(FeedProblem::NotALine, Quoted(whole) + " " + why);
        return reading;
    };
    for (char c : datagram)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return notALine("is not one line of VAR=VALUE pairs (it holds a control character)");

    size_t at = 0;
    bool named = false;
    while (at < datagram.size()) {
        if (Separator(datagram[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < datagram.size() && !Separator(datagram[end])) ++end;
        const std::string word(datagram.substr(at, end - at));
        at = end;
        const size_t equals = word.find('=');
        uint32_t id = 0;
        try {
            // The message is empty because the handler below discards it and words its own.
            if (equals == std::string::npos) throw ValueProblem("", files::ErrorKind::NotANumber);
            id = ReadVariableNumber(word.substr(0, equals));
        } catch (const ValueProblem&) {
            return notALine("is not a line of VAR=VALUE pairs: " + Quoted(word) + " is not VAR=VALUE");
        }
        // Set before the value is read, so "152=x" alone is reported as NotANumber and not as a
        // line that names no variable.
        named = true;
        double value;
        try {
            value = ReadValue(word.substr(equals + 1));
        } catch (const ValueProblem& why) {
            problem(FeedProblem::NotANumber, Quoted(word) + ": " + Printable(why.what(), 120));
            continue;
        }
        // Asked only once the value has parsed, so a bad value for an unread variable counts as
        // NotANumber.
        if (!reads(id)) {
            problem(FeedProblem::Unread, "variable " + std::to_string(id) + " (in " + Quoted(word) + ")");
            continue;
        }
        // A variable named twice is kept twice, in the order of the line.
        reading.values.emplace_back(id, value);
    }
    // Reached by an empty datagram or one of separators alone.
    if (!named) return notALine("names no variable: a datagram is a line of VAR=VALUE pairs");
    return reading;
}

const char* FeedProblemName(FeedProblem kind) {
    switch (kind) {
    case FeedProblem::TooLarge: return "too large";
    case FeedProblem::NotALine: return "not a line";
    case FeedProblem::NotANumber: return "not a number";
    case FeedProblem::Unread: return "unread variable";
    }
    return "?";
}

// Counts a datagram as applied when it holds at least one value, even if other pairs in it had
// problems.
std::vector<std::string> FeedTally::count(const DatagramReading& reading) {
    ++datagrams_;
    if (!reading.values.empty()) ++applied_;
    std::vector<std::string> warnings;
    for (const auto& [kind, words] : reading.problems) {
        // The count rises every time, but only a kind's first occurrence gets past this line to
        // make a warning. ReadDatagram lists a kind once, so this counts datagrams, not pairs.
        if (counts_[static_cast<int>(kind)]++ != 0) continue;
        switch (kind) {
        case FeedProblem::TooLarge:
        case FeedProblem::NotALine:
            warnings.push_back("feed: " + words + "; such datagrams are dropped, and counted");
            break;
        case FeedProblem::NotANumber:
            warnings.push_back("feed: " + words + "; such pairs are dropped, and counted");
            break;
        case FeedProblem::Unread:
            warnings.push_back("feed: no gauge reads " + words + "; such pairs are dropped, and counted");
            break;
        }
    }
    return warnings;
}

}  // namespace panel::values
