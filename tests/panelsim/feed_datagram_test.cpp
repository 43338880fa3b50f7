// A live feed's datagrams read, and what was wrong with them counted and warned of once a kind.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "values/feed_datagram.h"

using namespace panel::values;

namespace {

// The variables the two gauges read.
bool GaugesRead(uint32_t id) { return std::set<uint32_t>{152, 128, 136, 349, 331, 60}.count(id) > 0; }

using Pairs = std::vector<std::pair<uint32_t, double>>;

TEST(ReadDatagram, TakesALineOfPairsAsTheProtocolFileWritesIt) {
    struct Case { std::string datagram; Pairs values; } cases[] = {
        // What FlightGear sends through the shipped protocol file, its line end included.
        {"152=23410,128=0,136=0,349=20750,331=1,60=0\n", {{152, 23410}, {128, 0}, {136, 0}, {349, 20750}, {331, 1}, {60, 0}}},
        {"152=23410,349=20750\r\n", {{152, 23410}, {349, 20750}}},
        {"152=23410", {{152, 23410}}},
        // Blanks or commas, any number of them, as --set words.
        {"  152=1.5e4\t349=-2 ,, 331=1 ", {{152, 15000}, {349, -2}, {331, 1}}},
        {"152=nan,349=-inf,60=+INF", {{152, NAN}, {349, -INFINITY}, {60, INFINITY}}},
        // A variable named twice: both, in order, so the later one holds.
        {"152=1,152=2", {{152, 1}, {152, 2}}},
    };
    for (const Case& c : cases) {
        const DatagramReading reading = ReadDatagram(c.datagram, GaugesRead);
        EXPECT_TRUE(reading.problems.empty()) << c.datagram << ": " << reading.problems.front().second;
        ASSERT_EQ(reading.values.size(), c.values.size()) << c.datagram;
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(reading.values[i].first, c.values[i].first) << c.datagram;
            const double want = c.values[i].second, got = reading.values[i].second;
            EXPECT_TRUE(std::isnan(want) ? std::isnan(got) : got == want) << c.datagram << ": " << got;
        }
    }
}

TEST(ReadDatagram, SortsEachBadInputIntoItsKind) {
    const std::string tooLarge(MaxDatagramBytes + 1, '1');
    const std::string largest = "152=" + std::string(MaxDatagramBytes - 4, '1');
    struct Case { std::string datagram; FeedProblem kind; const char* words; Pairs kept; } cases[] = {
        {tooLarge, FeedProblem::TooLarge, "a datagram of 4097 bytes, over the 4096", {}},
        {"", FeedProblem::NotALine, "names no variable", {}},
        {" , \n", FeedProblem::NotALine, "names no variable", {}},
        {"hello", FeedProblem::NotALine, "'hello' is not VAR=VALUE", {}},
        {"152=1,abc=2", FeedProblem::NotALine, "'abc=2' is not VAR=VALUE", {}},
        {"152=1,349", FeedProblem::NotALine, "'349' is not VAR=VALUE", {}},
        {"-152=1", FeedProblem::NotALine, "'-152=1' is not VAR=VALUE", {}},
        {"152=1\n349=2\n", FeedProblem::NotALine, "'152=1\\x0a349=2\\x0a' is not one line", {}},
        {"152=1\x01", FeedProblem::NotALine, "holds a control character", {}},
        {"\xff\xfe=1", FeedProblem::NotALine, "'\\xff\\xfe=1' is not VAR=VALUE", {}},
        // A bad value or a variable no gauge reads loses that pair alone.
        {"152=45k,349=20000", FeedProblem::NotANumber, "'152=45k': '45k' is not a number", {{349, 20000}}},
        {"152=,349=20000", FeedProblem::NotANumber, "'152=': the value is empty", {{349, 20000}}},
        {"152=1e999", FeedProblem::NotANumber, "out of range", {}},
        {"152=0x7530", FeedProblem::NotANumber, "'0x7530' is not a number", {}},
        // A byte past ASCII in a value is shown as \xNN in the value's own words too.
        {"152=4\x85" "5", FeedProblem::NotANumber, "'152=4\\x855': '4\\x855' is not a number", {}},
        {"999=1,152=30000", FeedProblem::Unread, "variable 999 (in '999=1')", {{152, 30000}}},
    };
    for (const Case& c : cases) {
        const DatagramReading reading = ReadDatagram(c.datagram, GaugesRead);
        ASSERT_EQ(reading.problems.size(), 1u) << c.datagram;
        EXPECT_EQ(reading.problems[0].first, c.kind) << c.datagram;
        EXPECT_NE(reading.problems[0].second.find(c.words), std::string::npos) << c.datagram << ": " << reading.problems[0].second;
        EXPECT_EQ(reading.values, c.kept) << c.datagram;
        for (char byte : reading.problems[0].second) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << reading.problems[0].second;
    }
    // The bound is the largest datagram read, not one below it (its value is then out of range).
    EXPECT_FALSE(ReadDatagram(largest, GaugesRead).has(FeedProblem::TooLarge));
    // A long datagram is quoted in part: a warning stays one short line.
    const DatagramReading junk = ReadDatagram(std::string(2000, 'x'), GaugesRead);
    const std::string& said = junk.problems[0].second;
    EXPECT_NE(said.find("'" + std::string(60, 'x') + "...'"), std::string::npos) << said;
    EXPECT_EQ(said.find(std::string(61, 'x')), std::string::npos) << said;
}

TEST(ReadDatagram, KeepsEveryKindFoundInOneDatagram) {
    const DatagramReading reading = ReadDatagram("152=45k,999=1,349=nope,331=1", GaugesRead);
    ASSERT_EQ(reading.problems.size(), 2u);
    EXPECT_TRUE(reading.has(FeedProblem::NotANumber));
    EXPECT_TRUE(reading.has(FeedProblem::Unread));
    EXPECT_EQ(reading.values, (Pairs{{331, 1}}));
}

TEST(FeedTally, CountsEveryDatagramAndWarnsOnceAKind) {
    FeedTally tally;
    std::vector<std::string> warned;
    const auto feed = [&](const std::string& datagram) {
        for (std::string& warning : tally.count(ReadDatagram(datagram, GaugesRead))) warned.push_back(std::move(warning));
    };
    for (int i = 0; i < 3; ++i) {
        feed("152=30000,349=20000");
        feed("garbage");
        feed("152=45k");
        feed("999=1,152=1");
        feed(std::string(MaxDatagramBytes + 10, ' '));
    }
    EXPECT_EQ(tally.datagrams(), 15u);
    EXPECT_EQ(tally.applied(), 6u);  // the good ones, and those that kept 152 past 999
    for (FeedProblem kind : {FeedProblem::TooLarge, FeedProblem::NotALine, FeedProblem::NotANumber, FeedProblem::Unread})
        EXPECT_EQ(tally.problems(kind), 3u) << FeedProblemName(kind);
    ASSERT_EQ(warned.size(), 4u);
    EXPECT_EQ(warned[0], "feed: 'garbage' is not a line of VAR=VALUE pairs: 'garbage' is not VAR=VALUE; such datagrams are dropped, and counted");
    EXPECT_EQ(warned[1], "feed: '152=45k': '45k' is not a number (want a decimal number, nan, inf or -inf); such pairs are dropped, and counted");
    EXPECT_EQ(warned[2], "feed: no gauge reads variable 999 (in '999=1'); such pairs are dropped, and counted");
    EXPECT_EQ(warned[3], "feed: a datagram of 4106 bytes, over the 4096 a datagram may hold; such datagrams are dropped, and counted");
}

}  // namespace
