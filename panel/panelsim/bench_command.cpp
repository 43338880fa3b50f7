// bench_command.cpp - `panelsim bench`: what a frame, a value routine call and the two heaviest
// commands cost, each frame and routine figure beside the floor it is measured against.
//
// Frames and value routines are timed in this process through GaugeLife: the figures are the
// routines' own cost, not that of carrying frames between processes. The command figures run
// `show` and `sweep` as a user does, whole, output included.
//
// A figure is the median of several rounds, each round timing the measured work and its floor one
// after the other, so that a slow moment of the machine falls on both; the ratio is the median of
// the rounds' ratios, with the lowest and highest beside it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "core/gauge_life.h"
#include "files/paths.h"
#include "framework/panel_services.h"
#include "panelsim/commands.h"
#include "panelsim/live_panel_bench.h"
#include "panelsim/panelsim.h"
#include "panelsim/progress.h"
#include "panelsim/run_control.h"

namespace panel::panelsim {

using files::PanelError;
using core::GaugeLife;

namespace {

const CommandHelp BenchHelp{
    "how long frames, value routines and the commands take",
    "Times each module (by default every .gau beside panelsim.exe, by name) and prints:\n"
    "  frame     µs per onUpdate + onDraw, anti-aliased needle\n"
    "  nearest   µs per onUpdate + onDraw, nearest-neighbour needle (gauges with a needle)\n"
    "  copy      µs per bare copy of the background bitmap\n"
    "  value     ns per value routine call, beside a baseline that makes the same\n"
    "            RefreshVariable calls and nothing else\n"
    "and, on the first module, the seconds that `show --scale 16`, `sweep --steps 400` and\n"
    "`trace --updates 1` take, and the µs per update of a longer trace; then the live panel's\n"
    "server time on a 1280 x 960 window of 30 gauges (copies of the first module, and one of\n"
    "the second): per change of a variable all of them read, of one only one reads, per drag step.\n"
    "Each figure is the median of 9 rounds; ratios give the lowest and highest round beside it.\n"
    "Frames and value routines run in this process: the figures are the routines' own cost.\n"};

constexpr int Rounds = 9;

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// How many calls of `work` take about 20 ms.
long CallsFor(const std::function<void()>& work) {
    long calls = 1;
    for (;;) {
        const double start = Now();
        for (long i = 0; i < calls; ++i) work();
        if (Now() - start > 0.02 || calls > (1L << 26)) return calls;
        calls *= 2;
    }
}

double SecondsPerCall(const std::function<void()>& work, long calls) {
    const double start = Now();
    for (long i = 0; i < calls; ++i) work();
    return (Now() - start) / static_cast<double>(calls);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median time of `measured` and of each floor, and the median and spread of measured/floor.
struct Comparison {
    double measured;
    std::vector<double> floors, ratio, ratioLow, ratioHigh;
};

Comparison Compare(const std::function<void()>& measured, const std::vector<std::function<void()>>& floors,
                   const std::function<void()>& between) {
    const long calls = CallsFor(measured);
    std::vector<long> floorCalls;
    for (const auto& floor : floors) floorCalls.push_back(CallsFor(floor));
    std::vector<double> times;
    std::vector<std::vector<double>> floorTimes(floors.size()), ratios(floors.size());
    for (int round = 0; round < Rounds; ++round) {
        StopIfInterrupted();
        between();
        times.push_back(SecondsPerCall(measured, calls));
        for (size_t f = 0; f < floors.size(); ++f) {
            between();
            floorTimes[f].push_back(SecondsPerCall(floors[f], floorCalls[f]));
            ratios[f].push_back(times.back() / floorTimes[f].back());
        }
    }
    Comparison result{Median(times), {}, {}, {}, {}};
    for (size_t f = 0; f < floors.size(); ++f) {
        result.floors.push_back(Median(floorTimes[f]));
        result.ratio.push_back(Median(ratios[f]));
        result.ratioLow.push_back(*std::min_element(ratios[f].begin(), ratios[f].end()));
        result.ratioHigh.push_back(*std::max_element(ratios[f].begin(), ratios[f].end()));
    }
    return result;
}

// The baseline value routine: reads its source, refreshes the same variables the real routine
// refreshed, through the service table ImportTable holds at the time, and returns a constant.
ImportEntry* BaselineTable = nullptr;
std::vector<HostVariable*> BaselineRefreshes;

double GAUGE_CALL BaselineValueRoutine(HostVariable* source) {
    const double value = source->value;
    for (HostVariable* variable : BaselineRefreshes) {
        void* const* table = static_cast<void* const*>(*static_cast<void* volatile*>(&BaselineTable->tableAddress));
        reinterpret_cast<uint32_t(GAUGE_CALL*)(HostVariable*)>(table[RefreshVariable])(variable);
    }
    return value * 0.0;
}

struct BenchModule {
    std::string path;   // as opened
    std::string label;  // as printed: the path given, or the file name of a default module
    std::unique_ptr<GaugeLife> life;
};

std::vector<BenchModule> DefaultModules() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string folder = files::FolderOf(std::string(path, length));
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(files::JoinPath(folder, "*.gau").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<BenchModule> modules;
    for (const std::string& name : names) modules.push_back({files::JoinPath(folder, name), name, nullptr});
    return modules;
}

void Line(std::ostream& out, const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d, e);
    out << text << std::flush;
}

void TimeModule(BenchModule& bench, CommandContext& context, Progress& progress, long& done) {
    std::ostream& out = context.out;
    GaugeLife& life = *bench.life;
    core::PanelSystem& panel = life.panel();
    GaugeRecord* gauge = life.gauge();
    auto keepTraceSmall = [&] { panel.clearTrace(); };
    bool hasNeedle = false;
    for (const auto& [element, state] : panel.elementStates()) hasNeedle |= element->kind == NeedleKind;

    out << bench.label << "\n" << std::flush;
    auto frame = [&] {
        gauge->onUpdate();
        gauge->onDraw();
        if (panel.trace().size() > 4096) panel.clearTrace();
    };
    auto nearest = [&] {
        panel.setNeedleSampling(core::NeedleSampling::Nearest);
        frame();
        panel.setNeedleSampling(core::NeedleSampling::Bilinear);
    };
    const pictures::RgbImage background = panel.stateOf(life.root())->images.front();
    pictures::RgbImage sink;
    auto copy = [&] { sink = background; };
    std::vector<std::function<void()>> floors;
    if (hasNeedle) floors.push_back(nearest);
    floors.push_back(copy);
    const Comparison frames = Compare(frame, floors, keepTraceSmall);
    life.panel().rethrowFault();
    progress.done(++done);
    Line(out, "  frame    %9.2f µs  (anti-aliased)\n", frames.measured * 1e6);
    size_t f = 0;
    if (hasNeedle) {
        Line(out, "  nearest  %9.2f µs  (nearest-neighbour needle)    frame / nearest = %.2f (%.2f to %.2f)\n",
             frames.floors[f] * 1e6, frames.ratio[f], frames.ratioLow[f], frames.ratioHigh[f]);
        ++f;
    }
    Line(out, "  copy     %9.2f µs  (bare copy of the background)  frame / copy    = %.2f (%.2f to %.2f)\n",
         frames.floors[f] * 1e6, frames.ratio[f], frames.ratioLow[f], frames.ratioHigh[f]);

    for (const auto& [element, state] : panel.elementStates()) {
        HostVariable* source;
        ValueCallback routine;
        if (element->kind == NeedleKind) {
            auto* e = const_cast<NeedleElement*>(reinterpret_cast<const NeedleElement*>(element));
            source = &e->source, routine = e->callback;
        } else if (element->kind == ImageSetKind) {
            auto* e = const_cast<ImageSetElement*>(reinterpret_cast<const ImageSetElement*>(element));
            source = &e->source, routine = e->callback;
        } else {
            continue;
        }
        if (!routine) continue;
        // One traced call shows which variables the routine refreshes.
        panel.clearTrace();
        routine(source);
        BaselineTable = life.module().serviceEntry();
        BaselineRefreshes.clear();
        for (const core::ServiceCall& call : panel.trace())
            if (call.entry == RefreshVariable) BaselineRefreshes.push_back(reinterpret_cast<HostVariable*>(call.args[0]));
        volatile double result = 0;
        ValueCallback volatile baseline = BaselineValueRoutine;
        auto step = [&](ValueCallback r) {
            return [&, r] {
                result = r(source);
                if (panel.trace().size() > 4096) panel.clearTrace();
            };
        };
        const Comparison value = Compare(step(routine), {step(baseline)}, keepTraceSmall);
        progress.done(++done);
        out << "  value of " << core::DescribeElement(element) << ", " << BaselineRefreshes.size()
            << " RefreshVariable calls\n";
        Line(out, "  value    %9.1f ns  beside baseline %.1f ns   value / baseline = %.2f (%.2f to %.2f)\n",
             value.measured * 1e9, value.floors[0] * 1e9, value.ratio[0], value.ratioLow[0], value.ratioHigh[0]);
    }
    life.panel().rethrowFault();
}

// Seconds a whole panelsim command takes, warm: the median of three runs after one more.
double CommandSeconds(const std::vector<std::string>& args) {
    std::vector<double> times;
    for (int run = 0; run < 4; ++run) {
        StopIfInterrupted();
        std::ostringstream out, err;
        const double start = Now();
        if (RunPanelsim(args, out, err) != 0) throw PanelError("panelsim " + args[0] + " failed: " + err.str());
        if (run > 0) times.push_back(Now() - start);
    }
    return Median(times);
}

// trace's seconds per update with the worker's start left out: batches as trace runs them, each
// update's lines formatted and handed back. The median of five rounds of 32768 updates.
double TraceSecondsPerUpdate(const std::string& path) {
    constexpr uint32_t Batch = 8192, Batches = 4;
    worker::GaugeWorker worker(path);
    worker.install();
    worker::TraceBatchResult result;
    std::vector<double> times;
    uint32_t first = 0;
    for (int round = 0; round < 5; ++round) {
        StopIfInterrupted();
        const double start = Now();
        for (uint32_t b = 0; b < Batches; ++b, first += Batch) {
            worker.traceUpdates({first, Batch, {}}, result);
            if (!result.error.empty()) throw PanelError(result.error);
        }
        times.push_back((Now() - start) / (Batch * Batches));
    }
    return Median(times);
}

int Bench(const std::vector<std::string>& given, CommandContext& context) {
    std::vector<BenchModule> modules;
    for (const std::string& path : given) modules.push_back({path, path, nullptr});
    if (modules.empty()) modules = DefaultModules();
    if (modules.empty()) throw PanelError("no .gau file beside panelsim.exe; name the modules to time");
    // Every module is loaded and installed once before any is timed, so a bad one is refused at
    // once. Only one panel is live at a time: each is timed in a GaugeLife of its own afterwards.
    auto open = [](BenchModule& bench) {
        bench.life = std::make_unique<GaugeLife>(bench.path);
        core::PanelSystem& panel = bench.life->panel();
        // A reading mid-scale and lamps enabled, so each gauge draws its moving part.
        for (uint32_t id : {152u, 349u}) panel.variables().set(id, 24000.0);
        panel.variables().set(331, 1.0);
        bench.life->install();
        panel.rethrowFault();
    };
    long done = 0, total = 4;
    for (BenchModule& bench : modules) {
        files::RequireReadable(bench.path);
        open(bench);
        total += 1 + static_cast<long>(bench.life->panel().elementStates().size());
        bench.life.reset();
    }
    Progress progress(context, "measurement", total);
    for (BenchModule& bench : modules) {
        open(bench);
        TimeModule(bench, context, progress, done);
        bench.life.reset();
    }

    const BenchModule& first = modules.front();
    const double show = CommandSeconds({"show", first.path, "--set", "152=45000", "--scale", "16", "-o", "-"});
    progress.done(++done);
    const double sweep =
        CommandSeconds({"sweep", first.path, "--var", "152", "--from", "0", "--to", "70000", "--steps", "400", "-o", "-"});
    progress.done(++done);
    const double traceOne = CommandSeconds({"trace", first.path, "--updates", "1"});
    progress.done(++done);
    const double tracePerUpdate = TraceSecondsPerUpdate(first.path);
    progress.done(total);
    context.out << "commands on " << first.label << "\n";
    Line(context.out, "  show --scale 16    %6.2f s  (one frame enlarged 16 times, PNG on standard output)\n", show);
    Line(context.out, "  sweep --steps 400  %6.2f s  (400 frames on a contact sheet, PNG on standard output)\n", sweep);
    Line(context.out, "  trace --updates 1  %6.2f s  (one update, its lines to memory)\n", traceOne);
    Line(context.out, "  trace              %6.2f µs per update  (in batches in the worker, lines included)\n",
         tracePerUpdate * 1e6);
    std::vector<std::string> paths;
    for (const BenchModule& bench : modules) paths.push_back(bench.path);
    BenchLivePanel(paths, context.out);
    return 0;
}

}  // namespace

void DeclareBenchCommand(CommandLine& line) {
    auto modules = std::make_shared<std::vector<std::string>>();
    Command& bench = line.add("bench", BenchHelp, [modules](CommandContext& context) { return Bench(*modules, context); });
    Positionals(bench, "MODULE.gau", *modules, "module", false);
}

}  // namespace panel::panelsim
