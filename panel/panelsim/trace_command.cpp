// trace_command.cpp - `panelsim trace`: every service call of a gauge's life, one line each.
#include "commands.h"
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
    "  --updates K      how many updates (default: 1, or as many as the script spans)\n"
    "  --script FILE    variables over time: lines 'UPDATE VAR=VALUE...', UPDATE counting from 0;\n"
    "                   each line's values are set just before that update and hold after it\n"
    "  --set, --fail    as for show; --set values are set before install\n";

}  // namespace

int TraceCommand(const Words& args, std::ostream& out, std::ostream& err) {
    const Arguments arguments("trace", args,
                              {SetOption, FailOption, {"--updates", true, false}, {"--script", true, false}}, 0, 1);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    if (arguments.positionals().empty()) throw UsageError("panelsim trace: no module given (see panelsim trace --help)");
    const ValueScript script = arguments.has("--script") ? ValueScript::Load(arguments.value("--script")) : ValueScript();
    const long updates = arguments.has("--updates") ? ParseWhole(arguments.value("--updates"), 0, 1000000, "--updates")
                                                    : std::max<long>(1, script.length());

    GaugeWorker worker(arguments.positionals()[0]);
    ApplySetsAndFailures(arguments, worker);
    auto flush = [&](const std::string& phase) {
        for (const TracedCall& call : worker.takeTrace()) out << TraceLine(phase, call) << "\n";
    };
    worker.install();
    flush("install");
    for (long k = 0; k < updates; ++k) {
        for (const ScriptStep& step : script.steps())
            if (step.update == static_cast<uint32_t>(k))
                for (const auto& [id, value] : step.values) worker.set(id, value);
        const std::string phase = "update " + std::to_string(k);
        worker.update();
        flush(phase);
        for (const ElementReading& reading : worker.readings()) out << ReadingLine(phase, reading) << "\n";
        worker.draw();
        flush(phase);
    }
    worker.release();
    flush("release");
    ReportWarnings(worker, err);
    return 0;
}
