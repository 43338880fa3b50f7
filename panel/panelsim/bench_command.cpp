// bench_command.cpp - `panelsim bench`: what a frame and a value routine call cost, each beside
// the floor it is measured against in the same run.
//
// Frames (µs): update-and-draw with the anti-aliased needle; the same with a nearest-neighbour
// needle; a bare copy of the background, the least any frame costs. Value routines (ns): each
// element's routine called with its source, beside a baseline routine of panelsim's own that
// makes the same RefreshVariable calls through the same service table and computes nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "commands.h"
#include "gauge_session.h"
#include "panel_services.h"

namespace {

const char* const Help =
    "usage: panelsim bench [MODULE.gau]...\n"
    "\n"
    "Times each module (by default Verrack.gau and Ostlin.gau beside panelsim.exe) and prints:\n"
    "  frame     µs per onUpdate + onDraw, anti-aliased needle\n"
    "  nearest   µs per onUpdate + onDraw, nearest-neighbour needle\n"
    "  copy      µs per bare copy of the background bitmap\n"
    "  value     ns per value routine call, beside a baseline that makes the same\n"
    "            RefreshVariable calls and nothing else\n"
    "Each figure is the best of five runs of at least 50 ms.\n";

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds per call of `work`: best of five runs, each long enough to time.
double SecondsPerCall(const std::function<void()>& work, const std::function<void()>& between = {}) {
    long calls = 1;
    for (;;) {
        const double start = Now();
        for (long i = 0; i < calls; ++i) work();
        if (Now() - start > 0.05 || calls > (1L << 26)) break;
        calls *= 4;
        if (between) between();
    }
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        if (between) between();
        const double start = Now();
        for (long i = 0; i < calls; ++i) work();
        best = std::min(best, (Now() - start) / static_cast<double>(calls));
    }
    return best;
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

std::vector<std::string> DefaultModules() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, length);
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    return {dir + "Verrack.gau", dir + "Ostlin.gau"};
}

void Print(std::ostream& out, const char* format, double a, double b = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b);
    out << line;
}

void BenchModule(const std::string& path, std::ostream& out) {
    GaugeSession session(path);
    Panel& panel = session.panel();
    // A reading mid-scale and lamps enabled, so each gauge draws its moving part.
    for (uint32_t id : {152u, 349u}) panel.variables().set(id, 24000.0);
    panel.variables().set(331, 1.0);
    session.install();
    GaugeRecord* gauge = session.gauge();
    auto keepTraceSmall = [&] { panel.clearTrace(); };

    out << path << "\n";
    auto frame = [&] {
        gauge->onUpdate();
        gauge->onDraw();
        if (panel.trace().size() > 4096) panel.clearTrace();
    };
    const double aa = SecondsPerCall(frame, keepTraceSmall);
    panel.setNeedleSampling(NeedleSampling::Nearest);
    const double nearest = SecondsPerCall(frame, keepTraceSmall);
    panel.setNeedleSampling(NeedleSampling::Bilinear);
    session.panel().rethrowFault();
    const RgbImage& background = panel.stateOf(session.root())->images.front();
    RgbImage sink;
    const double copy = SecondsPerCall([&] { sink = background; });
    Print(out, "  frame    %9.2f us  (anti-aliased)\n", aa * 1e6);
    Print(out, "  nearest  %9.2f us  (nearest-neighbour needle)   frame / nearest = %.2f\n", nearest * 1e6, aa / nearest);
    Print(out, "  copy     %9.2f us  (bare copy of the background) frame / copy    = %.2f\n", copy * 1e6, aa / copy);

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
        BaselineTable = session.module().serviceEntry();
        BaselineRefreshes.clear();
        for (const ServiceCall& call : panel.trace())
            if (call.entry == RefreshVariable) BaselineRefreshes.push_back(reinterpret_cast<HostVariable*>(call.args[0]));
        volatile double result = 0;
        ValueCallback volatile baseline = BaselineValueRoutine;
        auto step = [&](ValueCallback r) {
            return [&, r] {
                result = r(source);
                if (panel.trace().size() > 4096) panel.clearTrace();
            };
        };
        const double real = SecondsPerCall(step(routine), keepTraceSmall);
        const double floor = SecondsPerCall(step(baseline), keepTraceSmall);
        out << "  value of " << DescribeElement(element) << ", " << BaselineRefreshes.size() << " RefreshVariable calls\n";
        Print(out, "  value    %9.1f ns  beside baseline %.1f ns", real * 1e9, floor * 1e9);
        Print(out, "   value / baseline = %.2f\n", real / floor);
    }
    session.panel().rethrowFault();
}

}  // namespace

int BenchCommand(const Words& args, std::ostream& out, std::ostream&) {
    const Arguments arguments("bench", args, {}, 0, 64);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    const std::vector<std::string> modules = arguments.positionals().empty() ? DefaultModules() : arguments.positionals();
    for (const std::string& path : modules) BenchModule(path, out);
    return 0;
}
