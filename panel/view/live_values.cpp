// live_values.cpp - the feed's thread, its record, and what pages are told.
#include <winsock2.h>
#include <windows.h>

#include "view/live_values.h"

#include <boost/json.hpp>

#include <cstdio>
#include <optional>

#include "files/output_file.h"
#include "files/panel_error.h"
#include "files/text.h"
#include "values/arguments.h"
#include "values/value_script.h"
#include "view/frame_query.h"
#include "view/view_errors.h"
#include "worker/trace_lines.h"

namespace panel::view {

using files::PanelError;
using values::FeedProblem;
using worker::FormatValue;

namespace {

// A feed silent this long is shown as silent; its last values stay.
constexpr double SilentAfterSeconds = 1.0;

// Used for a failed socket() and a failed bind(); a code without words of its own keeps its number
// so it can be looked up.
std::string SocketWords(int error) {
    switch (error) {
    case WSAEADDRINUSE: return "the port is in use";
    case WSAEADDRNOTAVAIL: return "that address is not this machine's";
    case WSAEACCES: return "this user may not listen there";
    default: return "socket error " + std::to_string(error);
    }
}

// A dotted IPv4 address, four numbers of 0 to 255, as network-order bytes; nullopt for anything
// else (inet_pton is not in every Windows panelsim runs on).
std::optional<in_addr> Ipv4(const std::string& text) {
    in_addr address{};
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&address);
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part runs to the end of the text, so in "1.2.3.4.5" it is "4.5" and fails the
        // digit check.
        const size_t end = part < 3 ? text.find('.', at) : text.size();
        // Refuses a missing dot, an empty part and a part over three digits; the length limit also
        // keeps stoi from overflowing.
        if (end == std::string::npos || end == at || end - at > 3 || !files::AllDigits(text.substr(at, end - at)))
            return std::nullopt;
        const int number = std::stoi(text.substr(at, end - at));
        if (number > 255) return std::nullopt;
        bytes[part] = static_cast<unsigned char>(number);
        at = end + 1;
    }
    return address;
}

// Each pair brings its own leading space, so record() can append the result directly after the
// time.
std::string Pairs(const std::vector<std::pair<uint32_t, double>>& values) {
    std::string text;
    for (const auto& [id, value] : values) text += " " + std::to_string(id) + "=" + FormatValue(value);
    return text;
}

}  // namespace

FeedAddress ReadFeedAddress(const std::string& text) {
    const std::string want = " (want udp:PORT, or udp:ADDRESS:PORT)";
    if (text.rfind("udp:", 0) != 0) throw files::UsageError("--feed: '" + text + "' is not a feed" + want);
    const std::string rest = text.substr(4);
    const size_t colon = rest.rfind(':');
    FeedAddress address;
    if (colon != std::string::npos) {
        address.host = rest.substr(0, colon);
        // startFeed dereferences Ipv4's result without looking, and relies on a given host having
        // passed here.
        if (!Ipv4(address.host))
            throw files::UsageError("--feed: '" + address.host + "' is not an IPv4 address" + want);
    }
    address.port = static_cast<uint16_t>(values::ParseWhole(colon == std::string::npos ? rest : rest.substr(colon + 1),
                                                            0, 65535, "--feed " + text + ": the port"));
    return address;
}

bool ListensEverywhere(const FeedAddress& address) { return address.host == "0.0.0.0"; }

// `reads` is consulted for the feed's datagrams and in announce(), both times without mutex_ held,
// so it must bear calls from several threads at once.
LiveValues::LiveValues(std::function<bool(uint32_t)> reads, std::ostream& warnings)
    : reads_(std::move(reads)), warningsOut_(warnings) {}

// The order matters: the thread uses the socket and the record file, so it is joined before either
// is closed, and WSACleanup comes after the last socket call.
LiveValues::~LiveValues() {
    {
        // Set under the mutex so that a waiter that has just checked the flag can't fall asleep
        // after the notification has passed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    newer_.notify_all();
    if (thread_.joinable()) thread_.join();
    // All bits set means no socket was opened; it is also the value of INVALID_SOCKET.
    if (socket_ != ~uintptr_t(0)) closesocket(static_cast<SOCKET>(socket_));
    if (recordFile_) CloseHandle(recordFile_);
    if (feeding_) WSACleanup();
}

// Each resource goes into its member as soon as it is held, so when a later step throws, the
// destructor still gives it back.
void LiveValues::startFeed(const FeedAddress& address, const std::string& recordPath) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw PanelError("--feed: the network cannot be used here");
    // Set only after WSAStartup succeeded, which keeps the destructor's WSACleanup matched to it.
    // json() also takes it as the sign that there is a feed.
    feeding_ = true;
    address_ = "udp:" + address.host + ":" + std::to_string(address.port);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) throw PanelError("--feed " + address_ + ": " + SocketWords(WSAGetLastError()));
    socket_ = s;
    // Room for a burst while the thread catches up; what overflows is lost, as UDP is.
    const int buffer = 4 << 20;
    // Asks for 4 << 20 = 4,194,304 bytes. The result is ignored because the feed also works with
    // the default size, only with less room.
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(address.port);
    where.sin_addr = *Ipv4(address.host);
    if (bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        throw PanelError("--feed " + address_ + ": " + SocketWords(WSAGetLastError()));
    sockaddr_in bound{};
    int length = sizeof bound;
    // Reads back the port really bound, which differs from the one asked for when that was 0.
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    address_ = "udp:" + address.host + ":" + std::to_string(port_);  // port 0: the one given
    if (!recordPath.empty()) {
        // An existing record is overwritten, and others may read the file while it is being
        // written.
        recordFile_ = CreateFileA(recordPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (recordFile_ == INVALID_HANDLE_VALUE) {
            // INVALID_HANDLE_VALUE is not null, so left in place it would pass for an open file in
            // the destructor.
            recordFile_ = nullptr;
            throw PanelError("--record " + recordPath + ": " + files::FileProblemWords(GetLastError()));
        }
        // Set only once the file is open, since json() names this path as the record in use.
        recordPath_ = recordPath;
        const std::string head = "# recorded by panelsim view from " + address_ +
                                 ": one update a datagram, t= its time in seconds from the first\n";
        DWORD written = 0;
        WriteFile(recordFile_, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
    }
    // A provisional start; the first datagram sets it again in take().
    started_ = std::chrono::steady_clock::now();
    // Last, because the thread at once uses the socket, the record and the clock set up above.
    thread_ = std::thread([this] { receive(); });
}

uint16_t LiveValues::feedPort() const { return port_; }

void LiveValues::receive() {
    const SOCKET s = static_cast<SOCKET>(socket_);
    std::string buffer(65536, '\0');
    while (!stopping_) {
        // select() overwrites the set with the sockets that are ready, so it is built anew on each
        // pass.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(s, &ready);
        timeval wait{0, 100000};  // to see a stop within a tenth of a second
        // Winsock ignores the first argument. A timeout (0) and an error (negative) both go back
        // to the check of stopping_.
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
        const int got = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (got < 0) {
            // A datagram larger than the buffer is still one datagram, and too large.
            if (WSAGetLastError() == WSAEMSGSIZE) take(std::string_view(buffer.data(), buffer.size()));
            // Other receive errors cost one pass of the loop and do not end the feed.
            continue;
        }
        // Zero bytes is an empty datagram here, not a closed connection as it would be with TCP,
        // so it is passed on and counted.
        take(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
}

// Runs on the feed's thread. The datagram is parsed before the lock is taken, so pages asking for
// values don't wait for the parsing.
void LiveValues::take(std::string_view datagram) {
    const values::DatagramReading reading = values::ReadDatagram(datagram, reads_);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // The first datagram, usable or not, is time zero for the record; if its values are accepted,
    // its line carries t=0.000.
    if (!heard_) started_ = now;
    heard_ = true;
    // Moved on by unusable datagrams too: silence means that nothing arrives, not that nothing
    // applies.
    last_ = now;
    for (std::string& warning : tally_.count(reading)) {
        warningsOut_ << "panelsim view: warning: " << warning << "\n" << std::flush;
        warnings_.push_back(std::move(warning));
    }
    // With no value accepted the datagram has been counted, but pages are not woken and nothing is
    // recorded.
    if (reading.values.empty()) return;
    // Variables the datagram doesn't name keep their last value.
    for (const auto& [id, value] : reading.values) values_[id] = value;
    // One step per datagram that brought values, even if they equal those held; announce() is
    // stricter.
    ++sequence_;
    source_ = "feed";
    newer_.notify_all();
    record(reading.values, std::chrono::duration<double>(now - started_).count());
}

// The caller holds mutex_, which guards the counters that json() reports. Once recordFull_ is set
// later calls return at once, so its warning is given a single time.
void LiveValues::record(const std::vector<std::pair<uint32_t, double>>& values, double seconds) {
    if (!recordFile_ || recordFull_) return;
    // Lines are numbered from 0, so the last one written is MaxUpdates - 1 and the next datagram
    // brings the warning.
    if (recorded_ >= values::MaxUpdates) {
        recordFull_ = true;
        const std::string warning = "--record " + recordPath_ + ": the record holds " +
                                    std::to_string(values::MaxUpdates) +
                                    " datagrams, as many as a script may; the later ones are not written";
        warningsOut_ << "panelsim view: warning: " << warning << "\n" << std::flush;
        warnings_.push_back(warning);
        return;
    }
    char time[32];
    // With recorded_ at 3 and 1.25 seconds gone, the line starts "3 t=1.250".
    std::snprintf(time, sizeof time, " t=%.3f", seconds);
    const std::string line = std::to_string(recorded_) + time + Pairs(values) + "\n";
    DWORD written = 0;
    // A short write counts as a failure too, since it leaves a broken line.
    if (!WriteFile(recordFile_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) || written != line.size()) {
        recordFull_ = true;
        const std::string warning = "--record " + recordPath_ + ": " + files::FileProblemWords(GetLastError()) +
                                    "; the record stops here";
        warningsOut_ << "panelsim view: warning: " << warning << "\n" << std::flush;
        warnings_.push_back(warning);
        return;
    }
    // Advanced only after a complete write, so it is both the number of lines in the file and the
    // next line's number.
    ++recorded_;
}

// All ids are checked before anything is stored, so a refused request changes nothing.
void LiveValues::announce(const std::vector<std::pair<uint32_t, double>>& values) {
    for (const auto& [id, value] : values)
        if (!reads_(id)) throw BadRequest("variable " + std::to_string(id) + " is read by no gauge here");
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (const auto& [id, value] : values) {
        const auto held = values_.find(id);
        // Compared as formatted text because that is what pages receive; a difference the text
        // doesn't show is stored but not announced.
        if (held == values_.end() || FormatValue(held->second) != FormatValue(value)) changed = true;
        values_[id] = value;
    }
    // A page may repeat its values with each poll. Without this return, every repeat would raise
    // the sequence and end all waits, its own included.
    if (!changed) return;
    ++sequence_;
    source_ = "page";
    newer_.notify_all();
}

// A waiting request occupies the thread that answers it, so the number is capped; a request beyond
// the cap is answered at once, not queued.
void LiveValues::allowWaiting(unsigned waiters) {
    std::lock_guard lock(mutex_);
    mayWait_ = waiters;
}

void LiveValues::waitAfter(uint64_t sequence, std::chrono::milliseconds longest) {
    std::unique_lock lock(mutex_);
    // Tests for a different sequence, not a greater one: a page holding a number from an earlier
    // run, say 900 when this one is at 3, gets its answer immediately.
    if (sequence_ != sequence || waiting_ >= mayWait_ || stopping_) return;
    ++waiting_;
    // The mutex is released during the wait, so take() and announce() can go on. The condition is
    // tested again at each wake-up, which covers spurious ones.
    newer_.wait_for(lock, longest, [&] { return sequence_ != sequence || stopping_; });
    --waiting_;
}

uint64_t LiveValues::sequence() const {
    std::lock_guard lock(mutex_);
    return sequence_;
}

// One lock spans the whole answer, so the sequence, the values and the feed's counters belong to
// the same moment.
std::string LiveValues::json() const {
    namespace json = boost::json;
    std::lock_guard lock(mutex_);
    json::object out;
    out["sequence"] = sequence_;
    // Null until the feed or a page has set a value.
    out["source"] = source_ ? json::value(source_) : json::value(nullptr);
    json::object values;
    for (const auto& [id, value] : values_) values[std::to_string(id)] = FormatValue(value);
    out["values"] = std::move(values);
    if (!feeding_) {
        out["feed"] = nullptr;
        return json::serialize(out);
    }
    json::object feed;
    // Means nothing before the first datagram, which is why the fields below test heard_ first.
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - last_).count();
    feed["address"] = address_;
    feed["datagrams"] = tally_.datagrams();
    feed["applied"] = tally_.applied();
    feed["waiting"] = !heard_;
    // A feed never heard is both waiting and silent. After the first datagram, 0.4 seconds without
    // another is not yet silence, 1.0 is.
    feed["silent"] = !heard_ || since >= SilentAfterSeconds;
    feed["secondsSince"] = heard_ ? since : 0.0;
    json::object problems;
    // Kinds with a count of zero are listed too, so a page always finds the same members.
    for (FeedProblem kind : {FeedProblem::TooLarge, FeedProblem::NotALine, FeedProblem::NotANumber, FeedProblem::Unread})
        problems[values::FeedProblemName(kind)] = tally_.problems(kind);
    feed["problems"] = std::move(problems);
    feed["record"] = recordPath_.empty() ? json::value(nullptr) : json::value(recordPath_);
    feed["recorded"] = recorded_;
    json::array warnings;
    for (const std::string& warning : warnings_) warnings.emplace_back(warning);
    feed["warnings"] = std::move(warnings);
    out["feed"] = std::move(feed);
    return json::serialize(out);
}

void LiveValues::setScript(std::vector<values::ScriptStep> steps, std::string name) {
    std::lock_guard lock(mutex_);
    script_ = std::move(steps);
    scriptName_ = std::move(name);
}

std::string LiveValues::scriptJson() const {
    namespace json = boost::json;
    std::lock_guard lock(mutex_);
    json::array steps;
    for (const values::ScriptStep& step : script_) {
        json::object out;
        out["update"] = step.update;
        // A step without a time has no "t" member at all, which keeps it apart from a step at 0
        // seconds.
        if (step.seconds) out["t"] = *step.seconds;
        json::array values;
        for (const auto& [id, value] : step.values) values.push_back(json::object{{"id", id}, {"value", FormatValue(value)}});
        out["values"] = std::move(values);
        steps.push_back(std::move(out));
    }
    return json::serialize(json::object{{"name", scriptName_.empty() ? json::value(nullptr) : json::value(scriptName_)},
                                        {"steps", std::move(steps)}});
}

namespace {

// The cockpit runs its own inline script and style and loads only from the viewer itself.
const char* const CockpitPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The error in the form the two JSON paths answer with; the serializer escapes quotes and control
// characters in `why`.
HttpResponse Refused(int status, const std::string& why) {
    return {status, "application/json", boost::json::serialize(boost::json::object{{"error", why}}), {}};
}

}  // namespace

// `live` is captured by reference and must outlive the returned handler; `inner` and the page are
// held by the handler itself.
HttpHandler WithLiveValues(LiveValues& live, HttpHandler inner, const std::string& cockpitPage) {
    return [&live, inner = std::move(inner), cockpitPage](const HttpRequest& request) -> HttpResponse {
        const size_t question = request.target.find('?');
        const std::string path = request.target.substr(0, question);
        // Without a page to serve, /cockpit is left to `inner` like any other path.
        const bool cockpit = path == "/cockpit" && !cockpitPage.empty();
        if (path != "/live.json" && path != "/script.json" && !cockpit) return inner(request);
        if (request.method != "GET" && request.method != "HEAD") {
            HttpResponse refused{405, "text/plain; charset=utf-8", request.method + " is not served here; " + path + " answers GET, HEAD\n", {}};
            // HTTP requires a 405 answer to list the methods that are allowed.
            refused.headers.emplace_back("Allow", "GET, HEAD");
            return refused;
        }
        const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
        if (cockpit) {
            // Only the parameter's name is checked here; its value is not looked at.
            for (const std::string& parameter : QueryParameters(query))
                if (parameter.rfind("window=", 0) != 0)
                    return {400,
                            "text/plain; charset=utf-8",
                            "the cockpit takes window=N alone, not " + files::OneLine(parameter) + "\n",
                            {}};
            HttpResponse page{200, "text/html; charset=utf-8", cockpitPage, {}};
            page.headers.emplace_back("Content-Security-Policy", CockpitPolicy);
            return page;
        }
        if (path == "/script.json") {
            if (!query.empty()) return Refused(400, "/script.json takes no parameters");
            return {200, "application/json", live.scriptJson(), {}};
        }
        // Empty when the page sent no `since`, which must differ from since=0: the first never
        // waits, the second waits while the sequence is still 0.
        std::optional<uint64_t> since;
        try {
            std::vector<std::pair<uint32_t, double>> values;
            if (question != std::string::npos)
                for (const std::string& parameter : QueryParameters(request.target.substr(question + 1))) {
                    if (parameter.rfind("since=", 0) == 0) {
                        try {
                            since = static_cast<uint64_t>(values::ReadWhole(parameter.substr(6), 0, 2000000000));
                        } catch (const values::ValueProblem& problem) {
                            throw BadRequest("since: " + std::string(problem.what()));
                        }
                        continue;
                    }
                    try {
                        // Decoded before it is split, so "12%3D5" is read as "12=5".
                        values.push_back(values::ReadAssignment(DecodeQueryComponent(parameter)));
                    } catch (const values::ValueProblem& problem) {
                        throw BadRequest(files::OneLine(DecodeQueryComponent(parameter)) + ": " + problem.what());
                    }
                }
            // HEAD must not change state, so its values are parsed, and refused when bad, but not
            // applied. Announcing comes before the wait below, so a page's own change ends its
            // wait at once.
            if (request.method == "GET" && !values.empty()) live.announce(values);
        } catch (const BadRequest& error) {
            return Refused(400, error.what());
        }
        // Long enough to say a silent feed is silent, short enough to end with the viewer.
        if (since && request.method == "GET") live.waitAfter(*since, std::chrono::milliseconds(1000));
        HttpResponse answer{200, "application/json", live.json(), {}};
        // The same URL is polled again and again; a cached answer would show old values.
        answer.headers.emplace_back("Cache-Control", "no-store");
        return answer;
    };
}

}  // namespace panel::view
