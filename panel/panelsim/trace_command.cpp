// trace_command.cpp - `panelsim trace`: every service call of a gauge's life, one line each.
#include "commands.h"
#include "progress.h"
#include "run_control.h"
#include "value_script.h"

namespace {

const char* const Help =
    "usage: panelsim trace MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--updates K] [--script FILE]\n"
    "\n"
    "Runs the gauge's life (install, initialize, K updates each followed by a draw, release) and\n"
    "prints one line per service call the module makes, in order:\n"
    "\n"
    "  PHASE  ENTRY NAME(ARGUMENTS) -> RESULT\n"
    "\n"
    "Arguments are 32-bit words in hex; a variable record is followed by its variable number.\n"
    "After each update, the value of each element with a value routine is printed.\n"
    "\n"
    "  --updates K      how many updates, 0 to 1000000 (default: 1, or as many as the script spans)\n"
    "  --script FILE    variables over time: lines 'UPDATE VAR=VALUE...', UPDATE counting from 0 up\n"
    "                   to 999999; each line's values are set just before that update and hold\n"
    "  --set, --fail    as for show; --set values are set before install\n";

struct TraceOptions {
    std::string module, updates, script;
    GaugeOptions gauge;
    CLI::Option* scriptOption = nullptr;
};

int Trace(const TraceOptions& options, CommandContext& context) {
    const GaugeSettings settings = ReadGaugeOptions(options.gauge);
    const long asked = options.updates.empty() ? -1 : ParseWhole(options.updates, 0, MaxUpdates, "--updates");
    RequireReadable(options.module);
    const ValueScript script = LoadScript(options.scriptOption, options.script);
    const long updates = asked >= 0 ? asked : std::max<long>(1, script.length());
    if (updates < static_cast<long>(script.length()))
        Warn(context, options.script + " runs to update " + std::to_string(script.length() - 1) + ", but --updates " +
                          std::to_string(updates) + " stops before it: its later lines are not used");

    const std::unique_ptr<GaugeWorker> worker = OpenGauge(options.module);
    std::ostream& out = context.out;
    auto print = [&](const std::string& phase) {
        for (const TracedCall& call : worker->takeTrace()) out << TraceLine(phase, call) << "\n";
        CheckStandardOutput(out);
    };
    InstallGauge(*worker, settings, context);
    print("install");
    // Progress only when the trace itself goes elsewhere (trace ... > trace.txt).
    CommandContext quiet{context.name, context.out, context.err, context.progress && !StandardOutputIsTerminal()};
    Progress progress(quiet, "update", updates);
    for (long k = 0; k < updates; ++k) {
        StopIfInterrupted();
        for (const auto& [id, value] : script.valuesBefore(static_cast<uint32_t>(k))) worker->set(id, value);
        const std::string phase = "update " + std::to_string(k);
        worker->update();
        print(phase);
        for (const ElementReading& reading : worker->readings()) out << ReadingLine(phase, reading) << "\n";
        worker->draw();
        print(phase);
        progress.done(k + 1);
    }
    worker->release();
    print("release");
    ReportWarnings(*worker, context);
    return 0;
}

}  // namespace

void DeclareTraceCommand(CommandLine& line) {
    auto options = std::make_shared<TraceOptions>();
    CLI::App& trace = line.add("trace", "trace MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--updates K] [--script FILE]",
                               Help, [options](CommandContext& context) { return Trace(*options, context); });
    Positional(trace, "MODULE.gau", options->module, "the module");
    DeclareGaugeOptions(trace, options->gauge);
    Value(trace, "--updates", options->updates, "K, 0 to 1000000");
    options->scriptOption = Value(trace, "--script", options->script, "a script file");
}
