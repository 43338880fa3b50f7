// commands.h - panelsim's commands, one file each, and what they share.
//
// Each command file has one Declare...Command(CommandLine&) that declares its subcommand, its
// options and the routine that runs it (see command_line.h). Errors are thrown: UsageError for
// the command line (exit 2), PanelError for the work (exit 1), Interrupted for Ctrl-C (130).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/panel_system.h"
#include "files/file_reading.h"
#include "panelcfg/outside_view.h"
#include "panelsim/command_line.h"
#include "values/arguments.h"
#include "values/gauge_settings.h"
#include "worker/gauge_worker.h"
#include "worker/trace_lines.h"

namespace panel::values {
class ValueScript;
}  // namespace panel::values

namespace panel::panelsim {

using Words = std::vector<std::string>;

void DeclareShowCommand(CommandLine& line);
void DeclareSweepCommand(CommandLine& line);
void DeclareTraceCommand(CommandLine& line);
void DeclareInfoCommand(CommandLine& line);
void DeclareCheckCommand(CommandLine& line);
void DeclareBenchCommand(CommandLine& line);
void DeclarePanelCommand(CommandLine& line);
void DeclareViewCommand(CommandLine& line);

// --set VAR=VALUE and --fail CODE (gauge_settings.h) declared on a command.
void DeclareGaugeOptions(Command& command, values::GaugeWords& words);

// --outside's word (panel, and view of a panel.cfg); throws UsageError for another.
panelcfg::OutsideView ReadOutsideView(const std::string& word);

// The module at `path`, loaded for running: a file that cannot be read is refused first, in the
// usual words ("Verrack.gau: No such file or directory").
std::unique_ptr<worker::GaugeWorker> OpenGauge(const std::string& path);
// Sets the variables and failures, installs the gauge, and warns of each --set variable the gauge
// does not read and each --fail code that no failure list of the gauge names (they change nothing).
worker::GaugeOutline InstallGauge(worker::GaugeWorker& worker, const values::GaugeSettings& settings,
                                  CommandContext& context);
// The warnings of InstallGauge, for a command that installs the gauge itself.
void WarnOfUnusedSettings(const values::GaugeSettings& settings, const worker::GaugeOutline& outline,
                          CommandContext& context);
// Whether the gauge reads `variable`, and "gauge "NAME" reads variables 152, 128" for warnings.
bool ReadsVariable(const worker::GaugeOutline& outline, uint32_t variable);
std::string VariablesRead(const worker::GaugeOutline& outline);
// The gauge's warnings, one line each: "panelsim show: warning: ...".
void ReportWarnings(worker::GaugeWorker& worker, CommandContext& context);
void Warn(CommandContext& context, const std::string& warning);


// The script --script names (an empty one when the option is not given).
values::ValueScript LoadScript(const Option* option, const std::string& path);
// One warning for each variable the script sets that the gauge does not read.
void WarnOfUnreadScript(const values::ValueScript& script, const worker::GaugeOutline& outline,
                        CommandContext& context);

}  // namespace panel::panelsim
