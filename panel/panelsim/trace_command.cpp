// trace_command.cpp - `panelsim trace`: every service call of a gauge's life, one line each.
#include <windows.h>

#include <algorithm>

#include "panelsim/commands.h"
#include "panelsim/progress.h"
#include "panelsim/run_control.h"
#include "values/value_script.h"

namespace panel::panelsim {

namespace {

// Runs a gauge from install to release and writes every service call it makes to standard output.
// The command line is kept as text, read strictly when the command runs, and checked together with
// the script before the module is opened. Updates then go to the worker in batches, each sized
// from the time the one before it took, and a batch's lines are written out before the next is
// asked for. The install and release calls are not part of any batch: they are fetched and printed
// on either side of the loop, which keeps the whole trace in order.
const CommandHelp TraceHelp{
    "one line per service call the module makes over its gauge's life",
    "Runs the gauge's life (install, initialize, K updates each followed by a draw, release) and\n"
    "prints one line per service call the module makes, in order:\n"
    "\n"
    "  PHASE  ENTRY NAME(ARGUMENTS) -> RESULT\n"
    "\n"
    "Arguments are 32-bit words in hex; a variable record is followed by its variable number.\n"
    "After each update, the value of each element with a value routine is printed.\n"};

// What the command line gives, as text until it is read strictly.
struct TraceWords {
    std::string module, updates, script;
    values::GaugeWords gauge;
    const Option* scriptOption = nullptr;
};

struct TraceOptions {
    std::string module;
    values::GaugeSettings settings;
    long updates = -1;  // -1: as many as the script spans, at least 1
};

TraceOptions ReadTraceOptions(const TraceWords& words) {
    TraceOptions options{words.module, values::ReadGaugeSettings(words.gauge)};
    // An empty text leaves -1 in place, so 0 remains a real request: install and release with no
    // update between them.
    if (!words.updates.empty()) options.updates = values::ParseWhole(words.updates, 0, values::MaxUpdates, "--updates");
    return options;
}

// Performance counter ticks divided by their frequency. Only the difference between two readings
// means anything here.
double ClockSeconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Updates run in the worker in batches, each sized from the last to take about 50 ms: long
// enough that a round trip costs little beside it, short enough that Ctrl-C, a closed standard
// output and the progress line are seen at once. The first batch is one update.
uint32_t NextBatch(uint32_t last, double seconds) {
    // Scales the last count by how far its time was from 0.05 s: 100 updates in 0.1 s give 50. A
    // time of zero cannot be divided by, so the count doubles instead.
    const double wanted = seconds > 0 ? last * (0.05 / seconds) : 2.0 * last;
    // Growth is held to a doubling: 4 updates in 0.01 s would ask for 20 but get 8. std::clamp
    // needs its low bound no higher than its high one, which holds because last is at least 1.
    return static_cast<uint32_t>(std::clamp(wanted, 1.0, std::min(2.0 * last, 8192.0)));
}

std::string HowFar(long done, long updates) {
    return "after " + std::to_string(done) + " of " + std::to_string(updates) +
           " updates; standard output has the trace up to there";
}

int Trace(const TraceWords& words, CommandContext& context) {
    const TraceOptions options = ReadTraceOptions(words);
    files::RequireReadable(options.module);
    const values::ValueScript script = LoadScript(words.scriptOption, words.script);
    // A script whose last line is for update 8 has length 9 and so gets 9 updates; an empty one
    // still gets 1. An explicit 0 is kept as it is.
    const long updates = options.updates >= 0 ? options.updates : std::max<long>(1, script.length());
    if (updates < static_cast<long>(script.length()))
        Warn(context, script.name() + " runs to update " + std::to_string(script.length() - 1) + ", but --updates " +
                          std::to_string(updates) + " stops before it: its later lines are not used");

    const std::unique_ptr<worker::GaugeWorker> worker = OpenGauge(options.module);
    std::ostream& out = context.out;
    auto print = [&](const std::string& phase) {
        for (const worker::TracedCall& call : worker->takeTrace()) out << worker::TraceLine(phase, call) << "\n";
        CheckStandardOutput(out);
    };
    const worker::GaugeOutline outline = InstallGauge(*worker, options.settings, context);
    WarnOfUnreadScript(script, outline, context);
    print("install");
    // Progress only when the trace itself goes elsewhere (trace ... > trace.txt).
    CommandContext quiet{context.name, context.out, context.err, context.progress && !StandardOutputIsTerminal()};
    Progress progress(quiet, "update", updates);
    uint32_t size = 1;
    worker::TraceBatchResult result;
    for (long done = 0; done < updates;) {
        StopIfInterrupted(HowFar(done, updates));
        // The minimum trims the last batch: with 10 updates, 7 done and a size of 4, it asks for
        // 3.
        worker::TraceBatch batch{
            static_cast<uint32_t>(done), static_cast<uint32_t>(std::min<long>(size, updates - done)), {}};
        // Each setting carries its own update number, because one batch spans many updates and a
        // script line must take effect before its own update, not at the start of the batch.
        for (uint32_t k = batch.first; k - batch.first < batch.count; ++k)
            for (const auto& [id, value] : script.valuesBefore(k)) batch.sets.push_back({k, id, value});
        const double start = ClockSeconds();
        worker->traceUpdates(batch, result);
        // Sized from batch.count rather than size, since a trimmed batch ran fewer updates than
        // size says. The clock is read before the output is written, so a slow reader of the trace
        // does not shrink the batches.
        size = NextBatch(batch.count, ClockSeconds() - start);
        out.write(result.lines.data(), static_cast<std::streamsize>(result.lines.size()));
        out.flush();
        CheckStandardOutput(out);
        // Thrown only after the batch's lines are written and flushed, so the calls that came back
        // with the error are in the trace.
        if (!result.error.empty()) throw files::PanelError(result.error);
        // Advances by what the worker reports as done, not by what was asked, so the next batch
        // starts at the first update not yet run.
        done += result.done;
        progress.done(done);
    }
    worker->release();
    // Has to follow release(), whose own service calls are what this prints.
    print("release");
    ReportWarnings(*worker, context);
    return 0;
}

}  // namespace

void DeclareTraceCommand(CommandLine& line) {
    // The command's function holds a copy of this pointer, so the words outlive this declaration
    // and are still there when the command runs.
    auto words = std::make_shared<TraceWords>();
    Command& trace = line.add("trace", TraceHelp, [words](CommandContext& context) { return Trace(*words, context); });
    Positional(trace, "MODULE.gau", words->module, "module");
    DeclareGaugeOptions(trace, words->gauge);
    Value(trace, "--updates", words->updates, "K", "how many updates, 0 to 1000000 (default: 1, or as many as the script spans)");
    words->scriptOption = Value(trace, "--script", words->script, "FILE",
                                "variables over time: lines 'UPDATE VAR=VALUE...', UPDATE counting from 0 up to 999999; "
                                "each line's values are set just before that update and hold");
}

}  // namespace panel::panelsim
