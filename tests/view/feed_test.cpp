// panelsim view --feed: datagrams as the shipped FlightGear protocol file writes them, sent over
// UDP to a live panel; what /live.json then says, every bad input counted and warned of once,
// a burst left as its latest state, a silent feed, and the record replayed by trace --script.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>

#include <boost/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

#include "panel_fixture.h"
#include "panelsim/panelsim.h"
#include "values/value_script.h"
#include "view_process.h"

using namespace panel::values;
using namespace panel::panelsim;

namespace {

using panel_fixture::SolidBmp;
using panel_fixture::TempTree;

// Real datagrams of FlightGear 2020.3's c172p through dist/panelsim-feed.xml, as they came.
const char* const FlightGearLines[] = {
    "152=0,128=0,136=0,349=18346,331=1,60=0\n",
    "152=19417,128=0,136=0,349=20569,331=1,60=0\n",
    "152=16904,128=0,136=0,349=18407,331=1,60=0\n",
};

class Feed : public testing::Test {
protected:
    TempTree tree;
    std::string verrack = tree.copy(VERRACK_PATH, "Gauges/Verrack.gau");
    std::string ostlin = tree.copy(OSTLIN_PATH, "Gauges/Ostlin.gau");
    std::string bitmap = tree.write("Aircraft/Test/Panel/panel.bmp", SolidBmp(400, 200, {40, 60, 50}, 8));
    std::string cfg = tree.write("Aircraft/Test/Panel/panel.cfg",
                                 "[Window00]\r\nfile=panel.bmp\r\ngauge00=Verrack, 10, 10\r\ngauge01=Ostlin, 250, 10\r\n");
    std::string record = tree.path("flight.txt");
    std::unique_ptr<ViewProcess> view;
    unsigned port = 0, feedPort = 0;
    SOCKET out = INVALID_SOCKET;

    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        out = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(out, INVALID_SOCKET);
    }
    void TearDown() override {
        closesocket(out);
        WSACleanup();
    }

    void Start(const std::string& more = "") {
        view = std::make_unique<ViewProcess>("\"" + cfg + "\" --feed udp:0" + more);
        port = view->port();
        ASSERT_NE(port, 0u) << view->firstLine() << view->stderrText();
        const std::string address = Live().at("feed").at("address").as_string().c_str();
        feedPort = static_cast<unsigned>(std::stoul(address.substr(address.rfind(':') + 1)));
        ASSERT_NE(feedPort, 0u) << address;
    }

    void Send(const std::string& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(feedPort));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ASSERT_EQ(sendto(out, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to),
                  static_cast<int>(datagram.size()));
    }

    boost::json::value Live(const std::string& query = "") {
        const HttpAnswer answer = Get(port, "/live.json" + query);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return boost::json::parse(answer.body);
    }

    // /live.json once the feed has taken `datagrams` datagrams in all (each poll 20 ms apart).
    boost::json::value LiveAfter(uint64_t datagrams) {
        boost::json::value live;
        for (int poll = 0; poll < 500; ++poll) {
            live = Live();
            if (live.at("feed").at("datagrams").to_number<uint64_t>() >= datagrams) return live;
            Sleep(20);
        }
        ADD_FAILURE() << "the feed took fewer than " << datagrams << " datagrams: " << boost::json::serialize(live);
        return live;
    }

    std::string Value(const boost::json::value& live, const char* id) {
        const auto& values = live.at("values").as_object();
        return values.contains(id) ? values.at(id).as_string().c_str() : "(none)";
    }

    uint64_t Problems(const boost::json::value& live, const char* kind) {
        return live.at("feed").at("problems").at(kind).to_number<uint64_t>();
    }

    // What the viewer has said on stderr so far, each time a line holds `part`.
    size_t Said(const std::string& part) {
        const std::string err = view->stderrText();
        size_t count = 0;
        for (size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++count;
        return count;
    }
};

TEST_F(Feed, FlightGearsLinesSetEveryVariableTheyName) {
    Start();
    EXPECT_TRUE(Live().at("feed").at("waiting").as_bool());
    for (const char* line : FlightGearLines) Send(line);
    const boost::json::value live = LiveAfter(3);
    EXPECT_EQ(live.at("feed").at("applied").to_number<uint64_t>(), 3u);
    EXPECT_EQ(live.at("source").as_string(), "feed");
    for (const auto& [id, value] : {std::pair{"152", "16904"}, {"128", "0"}, {"136", "0"}, {"349", "18407"}, {"331", "1"}, {"60", "0"}})
        EXPECT_EQ(Value(live, id), value) << id;
    EXPECT_FALSE(live.at("feed").at("silent").as_bool());
    EXPECT_TRUE(live.at("feed").at("warnings").as_array().empty());
    // The frame drawn from the feed's values is the panel's picture of them.
    const HttpAnswer frame = Get(port, "/frame.png?window=0&152=16904&349=18407&331=1&60=0&128=0&136=0");
    EXPECT_EQ(frame.status, 200);
}

TEST_F(Feed, EveryBadInputIsCountedAndWarnedOfOnceWhileTheFeedGoesOn) {
    Start();
    const std::string bad[] = {std::string(5000, '1'), "garbage", "152=45k,349=21000", "999=1,331=1"};
    for (int round = 0; round < 2; ++round)
        for (const std::string& datagram : bad) Send(datagram);
    Send("152=30000\n");
    const boost::json::value live = LiveAfter(9);
    EXPECT_EQ(live.at("feed").at("datagrams").to_number<uint64_t>(), 9u);
    for (const char* kind : {"too large", "not a line", "not a number", "unread variable"}) EXPECT_EQ(Problems(live, kind), 2u) << kind;
    // The good pairs of a datagram with a bad one are taken; the feed went on to the last.
    EXPECT_EQ(Value(live, "349"), "21000");
    EXPECT_EQ(Value(live, "331"), "1");
    EXPECT_EQ(Value(live, "152"), "30000");
    const auto& warnings = live.at("feed").at("warnings").as_array();
    ASSERT_EQ(warnings.size(), 4u) << boost::json::serialize(warnings);
    for (const char* said : {"warning: feed: a datagram of 5000 bytes", "warning: feed: 'garbage' is not a line",
                             "warning: feed: '152=45k': '45k' is not a number", "warning: feed: no gauge reads variable 999"})
        EXPECT_EQ(Said(said), 1u) << said << "\n" << view->stderrText();
}

TEST_F(Feed, ABurstLeavesItsLatestStateAndNoBacklog) {
    Start();
    constexpr int Burst = 10000;
    for (int i = 0; i < Burst; ++i) Send("152=" + std::to_string(i) + ",349=20000,331=1,60=0\n");
    // Wine may still be handing the burst over after sendto returns: the count settles first.
    uint64_t taken = 0;
    for (int poll = 0, still = 0; poll < 400 && still < 3; ++poll) {
        Sleep(50);
        const uint64_t now = Live().at("feed").at("datagrams").to_number<uint64_t>();
        still = now == taken ? still + 1 : 0;
        taken = now;
    }
    EXPECT_GT(taken, 0u);
    // UDP may lose some of a burst, never the state after it: the last word is sent until seen.
    boost::json::value live;
    int sent = 0;
    for (; sent < 200; ++sent) {
        Send("152=77777\n");
        Sleep(20);
        live = Live();
        if (Value(live, "152") == "77777") break;
    }
    ASSERT_EQ(Value(live, "152"), "77777");
    const uint64_t datagrams = live.at("feed").at("datagrams").to_number<uint64_t>();
    // Each datagram counted went into the latest values as it came: none is held to apply later.
    EXPECT_EQ(datagrams, live.at("feed").at("applied").to_number<uint64_t>());
    // Nothing waits behind the state: a later ask finds the same values, no burst left to drain.
    Sleep(200);
    const boost::json::value again = Live();
    EXPECT_EQ(Value(again, "152"), "77777");
    EXPECT_EQ(again.at("feed").at("datagrams").to_number<uint64_t>(), again.at("feed").at("applied").to_number<uint64_t>());
    std::printf("burst of %d datagrams: %llu taken (the rest lost by UDP), the latest state shown\n", Burst,
                static_cast<unsigned long long>(datagrams));
}

TEST_F(Feed, AFeedSilentForASecondIsShownSilentWithItsLastValues) {
    Start();
    Send("152=41000,349=24000\n");
    boost::json::value live = LiveAfter(1);
    EXPECT_FALSE(live.at("feed").at("silent").as_bool());
    int polls = 0;
    for (; polls < 100 && !live.at("feed").at("silent").as_bool(); ++polls) {
        Sleep(50);
        live = Live();
    }
    EXPECT_TRUE(live.at("feed").at("silent").as_bool());
    EXPECT_EQ(live.at("feed").at("datagrams").to_number<uint64_t>(), 1u);  // silent: nothing came since
    EXPECT_EQ(Value(live, "152"), "41000");
    Send("152=42000\n");
    live = LiveAfter(2);
    EXPECT_FALSE(live.at("feed").at("silent").as_bool());
}

TEST_F(Feed, APageAnnouncesWhatOthersFollowAndTheFeedSetsOverIt) {
    Start();
    boost::json::value live = Live("?152=33000&331=1");
    EXPECT_EQ(live.at("source").as_string(), "page");
    EXPECT_EQ(Value(live, "152"), "33000");
    const uint64_t sequence = live.at("sequence").to_number<uint64_t>();
    // The same values again change nothing.
    EXPECT_EQ(Live("?152=33000").at("sequence").to_number<uint64_t>(), sequence);
    Send("152=34000\n");
    live = LiveAfter(1);
    EXPECT_EQ(Value(live, "152"), "34000");
    EXPECT_EQ(Value(live, "331"), "1");
    EXPECT_GT(live.at("sequence").to_number<uint64_t>(), sequence);
    for (const char* refused : {"?999=1", "?152=45k", "?152"})
        EXPECT_EQ(Get(port, std::string("/live.json") + refused).status, 400) << refused;
}

TEST_F(Feed, TheRecordIsATimedScriptThatTracePlaysUpdateForDatagram) {
    Start(" --record \"" + record + "\"");
    const int Datagrams = 6;
    for (int i = 0; i < Datagrams; ++i) {
        Send("152=" + std::to_string(20000 + 5000 * i) + ",349=20000\n");
        if (i == 2) Send("garbage");  // not recorded: it set nothing
        Sleep(30);
    }
    LiveAfter(Datagrams + 1);
    view.reset();  // each line was written as its datagram came
    // Loading refuses a time that goes back, so a record read whole holds its datagrams in order.
    const ValueScript script = ValueScript::Load(record);
    ASSERT_TRUE(script.timed());
    ASSERT_EQ(script.steps().size(), static_cast<size_t>(Datagrams));
    for (int i = 0; i < Datagrams; ++i) {
        const ScriptStep& step = script.steps()[i];
        EXPECT_EQ(step.update, static_cast<uint32_t>(i));
        ASSERT_EQ(step.values.size(), 2u);
        EXPECT_EQ(step.values[0], (std::pair<uint32_t, double>{152, 20000.0 + 5000 * i}));
    }
    EXPECT_EQ(*script.steps()[0].seconds, 0.0);
    // trace runs one update a datagram, each with the needle at that datagram's pressure.
    std::ostringstream traced, err;
    ASSERT_EQ(RunPanelsim({"trace", verrack, "--script", record}, traced, err), 0) << err.str();
    for (int i = 0; i < Datagrams; ++i) {
        const std::string reading = "update " + std::to_string(i) + "  value of needle element";
        const size_t at = traced.str().find(reading);
        ASSERT_NE(at, std::string::npos) << reading;
        const std::string line = traced.str().substr(at, traced.str().find('\n', at) - at);
        EXPECT_NE(line.find("= " + std::to_string(20 + 5 * i)), std::string::npos) << line;
    }
    EXPECT_EQ(traced.str().find("update " + std::to_string(Datagrams) + " "), std::string::npos);
}

TEST_F(Feed, CommandLineMistakesAreNamed) {
    struct Case { std::string more; const char* words; } cases[] = {
        {" --record x.txt", "--record writes what a feed brings; give --feed udp:PORT too"},
        {" --feed tcp:5500", "--feed: 'tcp:5500' is not a feed (want udp:PORT, or udp:ADDRESS:PORT)"},
        {" --feed udp:localhost:5500", "--feed: 'localhost' is not an IPv4 address"},
        {" --feed udp:99999", "--feed udp:99999: the port: '99999' is not a whole number from 0 to 65535"},
        {" --feed udp:0 --record \"" + verrack + "/r.txt\"", "--record "},
    };
    for (const Case& c : cases) {
        ViewProcess refused("\"" + cfg + "\"" + c.more);
        EXPECT_NE(refused.wait(60000), 0u) << c.more;
        EXPECT_NE(refused.stderrText().find(c.words), std::string::npos) << c.more << ": " << refused.stderrText();
    }
    // A port another feed holds.
    Start();
    ViewProcess second("\"" + cfg + "\" --feed udp:" + std::to_string(feedPort));
    EXPECT_EQ(second.wait(60000), 1u);
    EXPECT_NE(second.stderrText().find("the port is in use"), std::string::npos) << second.stderrText();
}

TEST_F(Feed, EveryNetworkIsWarnedOf) {
    view = std::make_unique<ViewProcess>("\"" + cfg + "\" --feed udp:0.0.0.0:0");
    ASSERT_NE(view->port(), 0u) << view->stderrText();
    EXPECT_EQ(Said("warning: --feed udp:0.0.0.0:0 takes datagrams from every network this machine is on"), 1u)
        << view->stderrText();
}

}  // namespace
