// panelsim.cpp - the commands, gathered into one command line.
//
// To add a command: write NAME_command.cpp with a DeclareNameCommand(CommandLine&) that declares
// its subcommand (line.add: name, its help's line and paragraphs, the routine that runs it) and
// its options, each with its placeholder and help row, into a NameWords struct of text (Value,
// Values, Flag, Positional; command_line.h: the usage line and option rows are made from them), read those words strictly into a NameOptions struct of values at the start of
// the routine (arguments.h), plan its output files before any work (command_outputs.h), and run
// the module through a GaugeWorker (OpenGauge). Declare it in commands.h, add one line below, and
// list the file in CMakeLists.txt.
#include "panelsim/panelsim.h"

#include "panelsim/commands.h"

namespace panel::panelsim {

int RunPanelsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
    CommandLine line;
    DeclareShowCommand(line);
    DeclareSweepCommand(line);
    DeclareTraceCommand(line);
    DeclareInfoCommand(line);
    DeclareCheckCommand(line);
    DeclareBenchCommand(line);
    DeclarePanelCommand(line);
    DeclareViewCommand(line);
    return line.run(args, out, err, progress);
}

}  // namespace panel::panelsim
