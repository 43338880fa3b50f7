// feed_datagram.h - one datagram of a live feed of values, and the tally of what was wrong.
//
// A datagram is one line of VAR=VALUE pairs separated by commas or blanks, each pair read as
// --set reads it, an optional line end (\n or \r\n) after it. A flight simulator writes such
// lines itself (FlightGear's generic protocol, with chunk formats like "152=%.0f"):
//
//     152=23410,128=0,136=0,349=20750,331=1,60=0
//
// What is wrong is sorted into four kinds, each counted on its own, none stopping the feed:
//   - too large: over MaxDatagramBytes, not read at all;
//   - not such a line: a word that is not VAR=VALUE with VAR a variable number, a control
//     character, a second line, or nothing at all; the whole datagram is dropped;
//   - not a number: a pair whose VALUE --set would refuse; that pair alone is dropped;
//   - unread: a pair naming a variable no gauge reads; that pair alone is dropped.
// The pairs that remain are applied in order, a variable named twice taking its later value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace panel::values {

// The largest datagram read: far more than a line of every variable a panel's gauges read.
constexpr size_t MaxDatagramBytes = 4096;

enum class FeedProblem { TooLarge, NotALine, NotANumber, Unread };
constexpr int FeedProblemKinds = 4;

struct DatagramReading {
    std::vector<std::pair<uint32_t, double>> values;  // the pairs applied, in order
    // Each kind of problem found, with the first one's words, as a warning would quote it.
    std::vector<std::pair<FeedProblem, std::string>> problems;
    bool has(FeedProblem kind) const;
};

// Reads one datagram; `reads` says whether any gauge reads a variable.
DatagramReading ReadDatagram(std::string_view datagram, const std::function<bool(uint32_t)>& reads);

// What a feed brought so far: datagrams, those applied, and each kind of problem counted once a
// datagram. The first datagram of each kind gives a warning; later ones only count.
class FeedTally {
public:
    // Counts a datagram's reading; the warnings it gives (at most one a kind not seen before).
    std::vector<std::string> count(const DatagramReading& reading);

    uint64_t datagrams() const { return datagrams_; }
    uint64_t applied() const { return applied_; }  // datagrams that set at least one variable
    uint64_t problems(FeedProblem kind) const { return counts_[static_cast<int>(kind)]; }

private:
    uint64_t datagrams_ = 0, applied_ = 0;
    uint64_t counts_[FeedProblemKinds] = {};
};

// The kind's name as the page and state.json give it: "too large", "not a line", ...
const char* FeedProblemName(FeedProblem kind);

}  // namespace panel::values
