// view_command.cpp - `panelsim view`: the gauge live in a browser, served by panelsim itself.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

#include <boost/json.hpp>

#include "files/text.h"
#include "panelsim/commands.h"
#include "panelsim/run_control.h"
#include "view/http_server.h"
#include "view/module_view.h"
#include "view/panel_routes.h"
#include "view/panel_view.h"
#include "view/site_guard.h"
#include "view/live_values.h"
#include "view/view_routes.h"

namespace panel::panelsim {

using files::UsageError;
using view::HttpServer;
using view::ModuleViewOptions;
using view::PanelViewOptions;
using view::SiteGuard;

namespace {

// Serves one gauge, or the whole panel of a panel.cfg, to a browser until interrupted, then
// releases it. The file's name decides which of two paths runs; both open the listening server
// before loading what is viewed, then start the live values, wrap the request handler in the site
// guard and hand it all to one serving routine. That routine shares the running server and an
// event with the console control handler, which Windows calls on a thread of its own. The handler
// stops the server and waits on the event, so the release must be finished before the event is
// set.
const CommandHelp ViewHelp{
    "a page to play with the gauge live, or to arrange and save a panel.cfg's panel",
    "Loads the module, installs and initializes its gauge, and serves a page to play with it live:\n"
    "a slider and a field per variable the gauge reads, a toggle per failure code, each element's\n"
    "value and the service calls of the latest update. Every frame is drawn by the module, the\n"
    "same as `panelsim show` draws it. Serves until interrupted (Ctrl-C), then releases the gauge.\n"
    "\n"
    "With a panel.cfg (a file named *.cfg), serves the live panel instead: the window drawn as\n"
    "`panelsim panel` draws it, each gauge dragged to move it, its corner to resize it, and saved\n"
    "back into panel.cfg (only the moved lines' numbers change; the first save keeps the previous\n"
    "file as panel.cfg.bak). panel.cfg, the bitmaps and the modules are watched: a change shows\n"
    "on the page within a second or two.\n",
    "The first line on stdout, once the port takes connections:\n"
    "  panelsim: viewing NAME at http://HOST:PORT/\n"
    "and the last, once interrupted and the gauge released:\n"
    "  panelsim: stopped; NAME released\n"
    "\n"
    "Besides the page, for curl and scripts:\n"
    "  GET /frame.png?VAR=VALUE&...&fail=CODE&...&scale=N   one update and draw, as PNG; variables\n"
    "      not named keep their values; fail= gives the whole set of active failures (fail=none: no\n"
    "      failure), and a request without it keeps the failures in force; its X-Update header\n"
    "      names the update that drew it\n"
    "  GET /frame.json?update=N                              that update's element values and calls\n"
    "  GET /state.json                                       the gauge and its latest update\n"
    "TERM and HUP stop the viewer as Ctrl-C does.\n",
    "usage: panelsim view MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--range VAR=LOW:HIGH]...\n"
    "                     [--script FILE] [--variables FILE] [--port N] [--host ADDR]\n"
    "                     [--feed udp:[ADDR:]PORT [--record FILE]]\n"
    "       panelsim view PANEL.CFG [--window N|IDENT] [--gauges DIR]... [--set VAR=VALUE]...\n"
    "                     [--fail CODE]... [--range VAR=LOW:HIGH]... [--outside checker|sky|black]\n"
    "                     [--variables FILE] [--script FILE] [--port N] [--host ADDR]\n"
    "                     [--feed udp:[ADDR:]PORT [--record FILE]]\n"};

// What the command line gives, as text until it is read strictly.
struct ViewWords {
    // The defaults are text as well, so an absent --port or --host passes through the same strict
    // reading as a given one.
    std::string module, script, variables, port = "0", host = "127.0.0.1", window, outside, feed, record;
    std::vector<std::string> ranges, gaugeDirs;
    values::GaugeWords gauge;
    // These tell an option that was not given from one given an empty text, which the strings
    // alone cannot: --script \"\" is refused, no --script is fine.
    const Option* scriptOption = nullptr;
    const Option* windowOption = nullptr;
    const Option* outsideOption = nullptr;
    const Option* feedOption = nullptr;
    const Option* recordOption = nullptr;
};

// The values pages follow, and the feed when one is asked for: read before any module loads,
// started once the gauges are there to say which variables they read.
struct LiveWords {
    // Empty when no --feed was given; the live values are then made without a feed being started.
    std::optional<view::FeedAddress> feed;
    std::string record;
};

LiveWords ReadLiveWords(const ViewWords& words) {
    LiveWords live;
    if (Given(words.feedOption)) live.feed = view::ReadFeedAddress(words.feed);
    if (Given(words.recordOption)) {
        // Checked before the file name, so --record without --feed is refused for that reason even
        // when its name is empty too.
        if (!live.feed) throw UsageError("--record writes what a feed brings; give --feed udp:PORT too");
        if (words.record.empty()) throw UsageError("--record: the file name is empty");
        live.record = words.record;
    }
    return live;
}

std::unique_ptr<view::LiveValues> StartLive(const LiveWords& words, std::function<bool(uint32_t)> reads,
                                            std::ostream& err) {
    // Made with or without a feed, because the request handlers of both kinds of view are built
    // around it.
    auto live = std::make_unique<view::LiveValues>(std::move(reads), err);
    if (!words.feed) return live;
    if (view::ListensEverywhere(*words.feed))
        err << "panelsim view: warning: --feed udp:0.0.0.0:" << words.feed->port
            << " takes datagrams from every network this machine is on: anyone who can reach it can drive the gauges\n";
    live->startFeed(*words.feed, words.record);
    // Prints the port the feed reports once it has started, not the one the command line asked
    // for.
    err << "panelsim view: feed: listening on udp:" << words.feed->host << ":" << live->feedPort()
        << (words.record.empty() ? "" : ", recording to " + words.record) << "\n" << std::flush;
    return live;
}

// Every variable a gauge of any of the panel's windows reads, as their /state.json lists them.
std::set<uint32_t> PanelVariables(view::PanelView& view) {
    std::set<uint32_t> read;
    // Windows are asked for by index until one is refused, and that refusal is the normal end of
    // the loop: a panel of two windows answers 0 and 1 and throws BadRequest for 2. Any other
    // exception passes through to the caller.
    for (int window = 0;; ++window) {
        view::PanelRequest request;
        request.window = std::to_string(window);
        boost::json::value state;
        try {
            state = boost::json::parse(view.stateJson(request));
        } catch (const view::BadRequest&) {
            break;
        }
        // to_number<double> takes the id whether JSON parsed it as an integer or as a floating
        // number. The set keeps a variable once however many windows list it.
        for (const boost::json::value& variable : state.at("variables").as_array())
            read.insert(static_cast<uint32_t>(variable.at("id").to_number<double>()));
    }
    return read;
}

// A panel.cfg is told from a module by its name, as the simulator names it.
bool IsPanelCfg(const std::string& path) {
    // Without this, size() - 4 would wrap around for a shorter path and substr would throw.
    if (path.size() < 4) return false;
    return files::Lower(path.substr(path.size() - 4)) == ".cfg";
}

view::SliderRange ParseRange(const std::string& text) {
    const std::string what = "--range " + text;
    const size_t equals = text.find('=');
    // The search starts at the equals sign, so a colon before it is not taken for the one between
    // LOW and HIGH. With no equals sign it starts at 0, and the text is refused below either way.
    const size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos)
        throw UsageError("--range: '" + text + "' is not VAR=LOW:HIGH");
    // For 349=0:65535 the equals sign is at 3 and the colon at 5, so the parts are 349, the one
    // character from 4, and everything after 5. The option's text goes along to each reader to
    // name it in errors.
    view::SliderRange range{values::ParseVariableNumber(text.substr(0, equals), what),
                      values::ParseValue(text.substr(equals + 1, colon - equals - 1), what),
                      values::ParseValue(text.substr(colon + 1), what)};
    // Equal ends are refused as well as reversed ones: 5:5 fails the comparison.
    if (!std::isfinite(range.low) || !std::isfinite(range.high) || !(range.low < range.high))
        throw UsageError(what + ": LOW and HIGH must be numbers with LOW below HIGH");
    return range;
}

// Each --range read, one a variable.
std::vector<view::SliderRange> ReadRanges(const std::vector<std::string>& texts) {
    std::vector<view::SliderRange> ranges;
    for (const std::string& text : texts) {
        ranges.push_back(ParseRange(text));
        // Compares the newest range with each one before it. The list is never empty here, so i +
        // 1 < size() leaves out just the range added last.
        for (size_t i = 0; i + 1 < ranges.size(); ++i)
            if (ranges[i].variable == ranges.back().variable)
                throw UsageError("--range for variable " + std::to_string(ranges[i].variable) + " given twice");
    }
    return ranges;
}

ModuleViewOptions ReadModuleViewOptions(const ViewWords& words) {
    // Panel-only options are refused rather than ignored. When several are given, the message
    // names only the first in the order --window, --gauges, --outside.
    if (Given(words.windowOption) || !words.gaugeDirs.empty() || Given(words.outsideOption))
        throw UsageError(std::string(Given(words.windowOption) ? "--window" : !words.gaugeDirs.empty() ? "--gauges" : "--outside") +
                         " is for a panel.cfg; " + words.module + " is a module");
    ModuleViewOptions options;
    options.module = words.module;
    const values::GaugeSettings settings = values::ReadGaugeSettings(words.gauge);
    options.sets = settings.sets;
    options.failures = settings.fails;
    options.ranges = ReadRanges(words.ranges);
    // An absent --script also leaves an empty text, and the options carry only the text, so an
    // empty name has to be refused here while the two can still be told apart.
    if (Given(words.scriptOption) && words.script.empty()) throw UsageError("--script: the file name is empty");
    options.script = words.script;
    options.variables = words.variables;
    // The bounds are exactly what uint16_t holds, so the cast loses nothing.
    options.port = static_cast<uint16_t>(values::ParseWhole(words.port, 0, 65535, "--port"));
    if (words.host.empty()) throw UsageError("--host: the address is empty");
    options.host = words.host;
    return options;
}

PanelViewOptions ReadPanelViewOptions(const ViewWords& words) {
    // Only checked here: the panel's options have no part in playing the script, which
    // RunPanelView loads and hands to the live values.
    if (Given(words.scriptOption) && words.script.empty()) throw UsageError("--script: the file name is empty");
    PanelViewOptions options;
    options.cfgPath = words.module;
    options.window = words.window;
    // An empty window in the options stands for no --window, so one given as empty must not get
    // through.
    if (Given(words.windowOption) && words.window.empty()) throw UsageError("--window: the window is empty");
    options.gaugeDirs = words.gaugeDirs;
    for (const std::string& dir : options.gaugeDirs)
        if (dir.empty()) throw UsageError("--gauges: empty folder name");
    const values::GaugeSettings settings = values::ReadGaugeSettings(words.gauge);
    options.sets = settings.sets;
    options.failures = settings.fails;
    // Set only when given; otherwise the default that PanelViewOptions starts with stays.
    if (Given(words.outsideOption)) options.outside = ReadOutsideView(words.outside);
    options.variables = words.variables;
    options.ranges = ReadRanges(words.ranges);
    options.port = static_cast<uint16_t>(values::ParseWhole(words.port, 0, 65535, "--port"));
    if (words.host.empty()) throw UsageError("--host: the address is empty");
    options.host = words.host;
    return options;
}

// Ctrl-C, Ctrl-Break, the console closing or the session ending: stop serving, and hold the
// process (which ends when the handler returns) until the gauge is released.
std::atomic<HttpServer*> RunningServer{nullptr};
// Set once the viewed gauges are released and the last line is printed. It is created before
// StopOnSignal is registered, so the handler does not wait on a null handle.
HANDLE Released = nullptr;

// Runs on a thread Windows starts for the event, beside the one that is serving. It reaches the
// server only through the atomic pointer; once that is null again, serving is over and there is
// nothing left to stop.
BOOL WINAPI StopOnSignal(DWORD) {
    if (HttpServer* server = RunningServer.load()) {
        server->stop();
        // Waits at most 10 seconds, so a release that hangs cannot hold the handler for good.
        WaitForSingleObject(Released, 10000);
    }
    // TRUE marks the event as handled, so for Ctrl-C the default handler, which would end the
    // process at once, does not run.
    return TRUE;
}

}  // namespace

namespace {

// Serves `handler` until stopped, then releases what was viewed through `release`.
// `host` is the address listened on; `driven`, what anyone reaching it could drive.
void ServeUntilStopped(HttpServer& server, const SiteGuard& guard, const std::string& host, const char* driven,
                       const view::HttpHandler& handler, const view::BodyFilter& takesBody, std::ostream& out,
                       std::ostream& err, const std::string& name, const std::function<void()>& release) {
    if (guard.everyInterface())
        err << "panelsim view: warning: --host " << host
            << " serves every network this machine is on: anyone who can reach it can drive " << driven << "\n"
            << std::flush;
    // Manual reset and not yet set: once signalled it stays so, and every handler thread waiting
    // on it gets through, not just the first.
    Released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The pointer and the event must both be in place before the handler is registered on the next
    // line, since a signal can arrive at once and the handler uses both.
    RunningServer = &server;
    SetConsoleCtrlHandler(StopOnSignal, TRUE);
    // Flushed because a script reading this through a pipe waits for the line to learn the
    // address, and run() below does not return until the server is stopped.
    out << "panelsim: viewing " << name << " at " << guard.url() << "\n" << std::flush;
    server.run(handler, takesBody);
    // Cleared before the release, so a second Ctrl-C in the meantime finds no server and does not
    // stop it again.
    RunningServer = nullptr;
    release();
    out << "panelsim: stopped; " << name << " released\n" << std::flush;
    // Must come after the release and the last line: when the console is closing, the process ends
    // as soon as the waiting handler returns, and anything still to do would be lost.
    SetEvent(Released);
    SetConsoleCtrlHandler(StopOnSignal, FALSE);
}

int RunPanelView(const ViewWords& words, CommandContext& context) {
    const PanelViewOptions options = ReadPanelViewOptions(words);
    const LiveWords liveWords = ReadLiveWords(words);
    // Built before the view, so a port that cannot be opened is reported without loading the
    // panel's gauges first.
    HttpServer server(options.host, options.port);
    view::PanelView view(options, context.err);
    // Taken once, after the gauges are loaded. The --range warnings, the live values' test and the
    // script warnings all go by this same set.
    const std::set<uint32_t> read = PanelVariables(view);
    // A warning and not an error, since panel.cfg is watched while serving and a later change to
    // it can bring in a gauge that reads the variable.
    for (const view::SliderRange& range : options.ranges)
        if (!read.count(range.variable))
            Warn(context, "--range " + std::to_string(range.variable) + "=...: no gauge of " + view.panelName() +
                              " reads variable " + std::to_string(range.variable) + " now; its slider shows once one does");
    // The test captures its own copy of the set, so it does not depend on the local one.
    const auto live = StartLive(liveWords, [read](uint32_t id) { return read.count(id) > 0; }, context.err);
    // Whole division: 16 threads give 4, and fewer than 4 give 0.
    live->allowWaiting(server.threads() / 4);
    if (Given(words.scriptOption)) {
        // The panel's page plays it, and the pages that follow that page (the cockpit) with it.
        const values::ValueScript script = LoadScript(words.scriptOption, words.script);
        // insert().second is true only the first time, so a variable set on three lines is warned
        // of once, with the number of the first of them.
        std::set<uint32_t> warned;
        for (const values::ScriptStep& step : script.steps())
            for (const auto& [id, value] : step.values)
                if (!read.count(id) && warned.insert(id).second)
                    Warn(context, script.name() + ":" + std::to_string(step.line) + " sets variable " + std::to_string(id) +
                                      ", which no gauge of " + view.panelName() + " reads");
        live->setScript(script.steps(), script.name());
    }
    StopIfInterrupted();
    // Uses the port the server really has, since with the default of 0 the system picks one and
    // options.port would still say 0.
    const SiteGuard guard(options.host, server.port());
    view::PanelRoutes routes(view);
    // The guard is the outermost layer, so a request meets it before the live values or the
    // panel's routes. The lambdas hold references to locals of this function, which works because
    // the call returns only after serving has ended.
    ServeUntilStopped(
        server, guard, options.host, "the gauges and save panel.cfg",
        view::Guarded(guard, view::WithLiveValues(
                                 *live, [&](const view::HttpRequest& request) { return routes.handle(request); },
                                 std::string(view::CockpitPageHtml, view::CockpitPageHtmlSize))),
        view::PanelRoutes::TakesBody, context.out, context.err, view.panelName(), [&] { view.release(); });
    return 0;
}

}  // namespace

int RunView(const ViewWords& words, CommandContext& context) {
    // The panel path reads the same words again by its own rules, so nothing of the module's
    // options may be read before this test: --window, for one, would be refused.
    if (IsPanelCfg(words.module)) return RunPanelView(words, context);
    const ModuleViewOptions options = ReadModuleViewOptions(words);
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    HttpServer server(options.host, options.port);  // a port in use is told before the module loads
    const LiveWords liveWords = ReadLiveWords(words);
    // The script travels inside the options here, unlike in a panel's view, where it is given to
    // the live values.
    view::ModuleView view(options, err);
    WarnOfUnusedSettings({options.sets, options.failures}, view.state().outline, context);
    // Copied out of the view's state and then into the test below, which therefore does not reach
    // back into the view.
    const std::vector<uint32_t> read = view.state().outline.variables;
    const auto live = StartLive(
        liveWords, [read](uint32_t id) { return std::find(read.begin(), read.end(), id) != read.end(); }, err);
    live->allowWaiting(server.threads() / 4);
    StopIfInterrupted();  // Ctrl-C while the module loaded
    const SiteGuard guard(options.host, server.port());
    view::ViewRoutes routes(view);
    // The empty braces are the body filter: a single gauge's view passes none, while the panel's
    // passes one.
    ServeUntilStopped(
        server, guard, options.host, "the gauge",
        view::Guarded(guard, view::WithLiveValues(
                                 *live, [&](const view::HttpRequest& request) { return routes.handle(request); })),
        {}, out, err, view.state().module, [&] { view.release(); });
    return 0;
}

void DeclareViewCommand(CommandLine& line) {
    // Shared with the command's function, which runs after this declaration has returned and reads
    // the words filled in by then.
    auto words = std::make_shared<ViewWords>();
    Command& view = line.add("view", ViewHelp, [words](CommandContext& context) { return RunView(*words, context); });
    // The one positional word holds either kind of file; RunView tells them apart by the .cfg
    // ending.
    Positional(view, "MODULE.gau", words->module, "module or panel.cfg");
    DeclareGaugeOptions(view, words->gauge);
    // Each use of the option adds a text to the list, and a variable named twice is refused only
    // when the ranges are read.
    Values(view, "--range", words->ranges, "VAR=LOW:HIGH",
           "VAR's slider spans LOW to HIGH (default: as the variables' notes say, else 0 to 65535, widened to take in "
           "the starting and script values)");
    words->scriptOption = Value(view, "--script", words->script, "FILE", "values over time, as trace takes them, to play, pause and step");
    Value(view, "--variables", words->variables, "FILE",
          "the variables' names, units, spans and kinds (number or on/off switch), each line over what panelsim "
          "knows of that variable (docs/variables.txt, built in); by default variables.txt beside the module, when "
          "it is there");
    // The returned option is kept because --record is accepted only when this one was given.
    words->feedOption = Value(view, "--feed", words->feed, "udp:[ADDR:]PORT",
                              "values from outside, such as a flight simulator: each UDP datagram to PORT on 127.0.0.1 "
                              "is one line of VAR=VALUE pairs (commas or blanks between), and the pages show the latest; "
                              "udp:ADDR:PORT listens on ADDR (0.0.0.0: every network). dist/panelsim-feed.xml makes "
                              "FlightGear send such lines. Bad datagrams are counted and warned of once a kind; the feed "
                              "goes on");
    words->recordOption = Value(view, "--record", words->record, "FILE",
                                "every datagram of the feed written to FILE as it comes, a script with each line's time "
                                "(t=SECONDS) that trace, sweep and view play");
    // Declared for both kinds of file, since the kind is not known until the command runs; a
    // module given with it is refused then.
    words->windowOption = Value(view, "--window", words->window, "N|IDENT", "(panel.cfg) the window shown first (default: the first)");
    Values(view, "--gauges", words->gaugeDirs, "DIR", "(panel.cfg) look for gauge files here first (repeatable)");
    words->outsideOption = Value(view, "--outside", words->outside, "checker|sky|black",
                                 "(panel.cfg) what shows through the window bitmap's see-through black: checker (the "
                                 "default), sky, or black (the bitmap as it is)");
    Value(view, "--port", words->port, "N", "the port to listen on, 0 to 65535 (default 0: a free one)");
    Value(view, "--host", words->host, "ADDR",
          "the address to listen on (default 127.0.0.1); requests must name it, or a loopback name, in their Host "
          "header (0.0.0.0: every network, any IP address), and no other site's page may send them");
}

}  // namespace panel::panelsim
