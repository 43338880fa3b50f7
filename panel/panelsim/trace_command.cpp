// trace_command.cpp - `panelsim trace`: every service call of a gauge's life, one line each.
#include <cstdio>

#include "commands.h"
#include "gauge_session.h"
#include "panel_services.h"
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

std::string Hex(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(word));
    return text;
}

class TracePrinter {
public:
    TracePrinter(Panel& panel, std::ostream& out) : panel_(panel), out_(out) {}

    // Prints the calls made since the last flush under `phase`.
    void flush(const std::string& phase) {
        const auto& trace = panel_.trace();
        for (; printed_ < trace.size(); ++printed_) {
            const ServiceCall& call = trace[printed_];
            out_ << phase << std::string(2 + 4 * call.depth, ' ') << call.entry << " " << (call.name ? call.name : "?") << "(";
            for (size_t i = 0; i < call.args.size(); ++i) {
                out_ << (i ? ", " : "") << Hex(call.args[i]);
                if (i == 0 && (call.entry == PrepareVariable || call.entry == RefreshVariable)) {
                    auto* variable = reinterpret_cast<const HostVariable*>(call.args[i]);
                    if (panel_.moduleImage().holds(variable)) out_ << " var " << variable->id;
                }
            }
            out_ << ") -> " << call.result << "\n";
        }
    }

private:
    Panel& panel_;
    std::ostream& out_;
    size_t printed_ = 0;
};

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

    GaugeSession session(arguments.positionals()[0]);
    Panel& panel = session.panel();
    ApplySetsAndFailures(arguments, panel);
    TracePrinter printer(panel, out);
    session.install();
    printer.flush("install");
    for (long k = 0; k < updates; ++k) {
        script.applyBefore(static_cast<uint32_t>(k), panel.variables());
        const std::string phase = "update " + std::to_string(k);
        session.update();
        printer.flush(phase);
        for (const auto& [element, state] : panel.elementStates())
            if (state.hasValue)
                out << phase << "  value of " << DescribeElement(element) << " = " << FormatValue(state.value)
                    << (state.failureAction ? std::string(" (failure action ") + FailureActionName(state.failureAction) + ")" : "")
                    << "\n";
        session.draw();
        printer.flush(phase);
    }
    session.release();
    printer.flush("release");
    ReportWarnings(panel, err);
    return 0;
}
