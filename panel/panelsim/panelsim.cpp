// panelsim.cpp - the command dispatcher.
#include "panelsim.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "commands.h"

#include "check/module_check.h"

namespace {

const char* const Usage =
    "usage: panelsim COMMAND MODULE.gau [OPTION]...\n"
    "\n"
    "  show   MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--scale N] -o OUT.png\n"
    "  sweep  MODULE.gau --var VAR --from A --to B --steps K [--set VAR=VALUE]... [--script FILE]\n"
    "         -o SHEET.png [--plot PLOT.svg]\n"
    "  trace  MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--updates K] [--script FILE]\n"
    "  info   MODULE.gau\n"
    "  check  MODULE.gau\n"
    "  bench  [MODULE.gau]...\n"
    "  panel  PANEL.CFG [--window N|IDENT] [--gauges DIR]... [--set VAR=VALUE]... [--check] [-o OUT.png]\n"
    "\n"
    "panelsim COMMAND --help tells more about each.\n";

}  // namespace

const OptionSpec SetOption{"--set", true, true};
const OptionSpec FailOption{"--fail", true, true};

void ApplySetsAndFailures(const Arguments& arguments, GaugeWorker& worker) {
    for (const std::string& text : arguments.values("--set")) {
        const auto [id, value] = ParseAssignment(text, "--set");
        worker.set(id, value);
    }
    for (const std::string& text : arguments.values("--fail"))
        worker.fail(static_cast<uint32_t>(ParseWhole(text, 1, 2147483647, "--fail")), true);
}

void ReportWarnings(GaugeWorker& worker, std::ostream& err) {
    for (const std::string& warning : worker.takeWarnings()) err << "panelsim: warning: " << warning << "\n";
}

void ApplySetsAndFailures(const Arguments& arguments, Panel& panel) {
    for (const std::string& text : arguments.values("--set")) {
        const auto [id, value] = ParseAssignment(text, "--set");
        panel.variables().set(id, value);
    }
    for (const std::string& text : arguments.values("--fail"))
        panel.failures().activate(static_cast<uint32_t>(ParseWhole(text, 1, 2147483647, "--fail")));
}

void ReportWarnings(const Panel& panel, std::ostream& err) {
    for (const std::string& warning : panel.warnings()) err << "panelsim: warning: " << warning << "\n";
}

int RunPanelsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << Usage;
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    const Words rest(args.begin() + 1, args.end());
    try {
        if (command == "show") return ShowCommand(rest, out, err);
        if (command == "sweep") return SweepCommand(rest, out, err);
        if (command == "trace") return TraceCommand(rest, out, err);
        if (command == "info") return InfoCommand(rest, out, err);
        if (command == "bench") return BenchCommand(rest, out, err);
        if (command == "panel") return PanelCommand(rest, out, err);
        if (command == "check") {
            return RunCheckCommand(rest, out, err);
        }
        err << "panelsim: unknown command '" << command << "'\n" << Usage;
        return 2;
    } catch (const UsageError& error) {
        err << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return 1;
    }
}
