// feed_datagram_fuzz.cpp - one datagram of a live feed, read as `view --feed` reads it.
//
// Beyond no memory error: a datagram over the bound is refused as too large and no other is;
// each kind of problem is found at most once and its words are one line of printable text; a
// datagram that is not a line applies nothing; every pair applied names a variable a gauge reads;
// and the pairs applied, written back as a line, read as the same pairs with nothing wrong.
#include "values/feed_datagram.h"
#include "fuzz_support.h"
#include "worker/trace_lines.h"

using namespace panel::values;
using namespace panel::worker;

namespace {

// Variables a panel's gauges read: those of the two gauges, and every number below 10.
bool Reads(uint32_t id) { return id < 10 || id == 152 || id == 128 || id == 136 || id == 349 || id == 331 || id == 60; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = InputText(data, size);
    const DatagramReading reading = ReadDatagram(text, Reads);
    REQUIRE(reading.has(FeedProblem::TooLarge) == (size > MaxDatagramBytes), std::to_string(size));
    for (size_t i = 0; i < reading.problems.size(); ++i) {
        for (size_t k = 0; k < i; ++k) REQUIRE(reading.problems[k].first != reading.problems[i].first, text);
        for (char c : reading.problems[i].second)
            REQUIRE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f, reading.problems[i].second);
    }
    if (reading.has(FeedProblem::NotALine) || reading.has(FeedProblem::TooLarge))
        REQUIRE(reading.values.empty() && reading.problems.size() == 1, text);
    std::string written;
    for (const auto& [id, value] : reading.values) {
        REQUIRE(Reads(id), std::to_string(id));
        written += (written.empty() ? "" : ",") + std::to_string(id) + "=" + FormatValue(value);
    }
    if (reading.values.empty()) return 0;
    const DatagramReading again = ReadDatagram(written + "\n", Reads);
    REQUIRE(again.problems.empty(), written + ": " + again.problems.front().second);
    REQUIRE(again.values.size() == reading.values.size(), written);
    for (size_t i = 0; i < again.values.size(); ++i)
        REQUIRE(again.values[i].first == reading.values[i].first &&
                    SameDouble(again.values[i].second, reading.values[i].second),
                written);
    return 0;
}
