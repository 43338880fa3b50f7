// info_command.cpp - `panelsim info`: what a module holds, read through the panel.
#include "commands.h"
#include "gauge_worker.h"

namespace {

const char* const Help =
    "usage: panelsim info MODULE.gau\n"
    "\n"
    "Lists what the module holds: its version resource, its gauges (name, interface version,\n"
    "default size), each gauge's element tree with scale tables, sources and failure lists, the\n"
    "module-level variables and mouse areas its onInstall hands the panel, and its bitmaps.\n";

}  // namespace

int InfoCommand(const Words& args, std::ostream& out, std::ostream& err) {
    const Arguments arguments("info", args, {}, 0, 1);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    if (arguments.positionals().empty()) throw UsageError("panelsim info: no module given (see panelsim info --help)");
    GaugeWorker worker(arguments.positionals()[0]);
    const ModuleListing listing = worker.describe();
    out << listing.text;
    if (listing.fault.empty()) return 0;
    err << listing.fault << "\n";
    return 1;
}
