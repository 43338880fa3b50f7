// live_values.h - the values pages follow: a feed of datagrams from outside (a flight
// simulator's, over UDP), or what a leading page announces (its sliders, the script it plays).
//
// The feed is read by a thread of its own. Each datagram is read as feed_datagram.h says and
// merged at once into the latest values: nothing is queued, so a burst of any size leaves the
// latest state and no backlog, and a page that asks shows the newest values whatever it missed.
// With a record file, every datagram that set something is written to it as it comes, as a
// timed script (value_script.h) that trace --script and view --script play back:
//
//     # recorded by panelsim view from udp:127.0.0.1:5500
//     0 t=0.000 152=16904 128=0 136=0 349=18407 331=1 60=0
//     1 t=0.050 152=16905 128=0 136=0 349=18401 331=1 60=0
//
// Pages ask for /live.json (see Json): the latest values, a sequence number that changes with
// them, the feed's counts, and whether it is silent (nothing for a second; the last values kept).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "values/feed_datagram.h"
#include "values/value_script.h"
#include "view/http_exchange.h"

namespace panel::view {

// Where a feed comes in: "udp:PORT" on loopback, "udp:ADDR:PORT" on the address given.
struct FeedAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
};
// Throws UsageError naming the option ("--feed: ...").
FeedAddress ReadFeedAddress(const std::string& text);
bool ListensEverywhere(const FeedAddress& address);  // 0.0.0.0: every network

class LiveValues {
public:
    // `reads` says whether a gauge reads a variable; warnings go to `warnings` as they come.
    LiveValues(std::function<bool(uint32_t)> reads, std::ostream& warnings);
    ~LiveValues();  // the feed stopped, the record closed

    // Listens for the feed (and writes every datagram to `recordPath`, unless it is empty).
    // Throws PanelError saying why it cannot: the port in use, the address not this machine's,
    // the record file not writable.
    void startFeed(const FeedAddress& address, const std::string& recordPath);
    uint16_t feedPort() const;  // the port listened on, 0 without a feed

    // Values a page announces (its sliders, its script); throws BadRequest for a variable no
    // gauge reads. A feed's next datagram sets the variables it names over them.
    void announce(const std::vector<std::pair<uint32_t, double>>& values);

    // {"sequence":N,"source":"feed"|"page"|null,"values":{"152":23410,...},
    //  "feed":null|{"address":"udp:127.0.0.1:5500","datagrams":N,"applied":N,"silent":bool,
    //               "waiting":bool,"secondsSince":S,"problems":{"too large":N,...},
    //               "record":PATH|null,"recorded":N,"warnings":[...]}}
    std::string json() const;
    uint64_t sequence() const;
    // Waits up to `longest` for values newer than `sequence`, unless `waiters` others already
    // wait: each holds one of the server's threads. Returns at once when they are there.
    void waitAfter(uint64_t sequence, std::chrono::milliseconds longest);
    void allowWaiting(unsigned waiters);

    // A script for the pages to play (--script of a panel), served as /script.json.
    void setScript(std::vector<values::ScriptStep> steps, std::string name);
    std::string scriptJson() const;  // {"name":FILE|null,"steps":[{"update":U,"t":S?,"values":[{"id":N,"value":TEXT}]}]}

    // One datagram as the feed's thread takes it; for tests and the thread itself.
    void take(std::string_view datagram);

private:
    void receive();
    void record(const std::vector<std::pair<uint32_t, double>>& values, double seconds);

    const std::function<bool(uint32_t)> reads_;
    std::ostream& warningsOut_;
    mutable std::mutex mutex_;
    std::condition_variable newer_;
    unsigned waiting_ = 0, mayWait_ = 0;
    std::map<uint32_t, double> values_;
    uint64_t sequence_ = 0;
    const char* source_ = nullptr;
    values::FeedTally tally_;
    std::vector<std::string> warnings_;
    bool feeding_ = false;
    std::string address_;
    std::chrono::steady_clock::time_point started_, last_;
    bool heard_ = false;
    std::string recordPath_;
    void* recordFile_ = nullptr;      // the record's HANDLE
    uint64_t recorded_ = 0;
    bool recordFull_ = false;

    uintptr_t socket_ = ~uintptr_t(0);  // the feed's SOCKET
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<values::ScriptStep> script_;
    std::string scriptName_;
};

// `inner` with the live values' routes answered in front of it:
//   GET /live.json              json()
//   GET /live.json?since=N      json() once the values are newer than sequence N, or after a
//                               second (at once when too many wait already; see waitAfter)
//   GET /live.json?VAR=VALUE&...  those values announced first (a bad one: 400 with its reason)
//   GET /script.json            scriptJson()
//   GET /cockpit?window=N       `cockpitPage`, when given: a window alone, following the values
HttpHandler WithLiveValues(LiveValues& live, HttpHandler inner, const std::string& cockpitPage = "");

// The cockpit page, built into panelsim from cockpit.html.
extern const char CockpitPageHtml[];
extern const unsigned long CockpitPageHtmlSize;

}  // namespace panel::view
