// info_command.cpp - `panelsim info`: what a module holds, read through the panel.
#include "panelsim/commands.h"

namespace panel::panelsim {

namespace {

const CommandHelp InfoHelp{
    "what the module holds: version, gauges, elements, variables, bitmaps",
    "Lists what the module holds: its version resource, its gauges (name, interface version,\n"
    "default size), each gauge's element tree with scale tables, sources and failure lists, the\n"
    "module-level variables and mouse areas its onInstall hands the panel, and its bitmaps.\n"};

// The listing is printed even when it carries a fault, so what was read before the trouble still
// reaches the user; the fault then goes to the error stream and makes the exit code 1.
int Info(const std::string& module, CommandContext& context) {
    const std::unique_ptr<worker::GaugeWorker> worker = OpenGauge(module);
    const worker::ModuleListing listing = worker->describe();
    context.out << listing.text;
    if (listing.fault.empty()) return 0;
    context.err << "panelsim info: " << listing.fault << "\n";
    return 1;
}

}  // namespace

void DeclareInfoCommand(CommandLine& line) {
    // Shared with the lambda, which outlives this function: the option keeps a bare pointer to the
    // string, and the lambda's copy keeps it alive until the command runs.
    auto module = std::make_shared<std::string>();
    Command& info = line.add("info", InfoHelp, [module](CommandContext& context) { return Info(*module, context); });
    Positional(info, "MODULE.gau", *module, "module");
}

}  // namespace panel::panelsim
