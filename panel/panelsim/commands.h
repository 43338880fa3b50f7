// commands.h - panelsim's commands, one file each, and what they share. Each takes the words
// after its name and returns an exit code; errors are thrown (UsageError, PanelError).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "arguments.h"
#include "gauge_worker.h"
#include "panel.h"
#include "trace_lines.h"

using Words = std::vector<std::string>;

int ShowCommand(const Words& args, std::ostream& out, std::ostream& err);
int SweepCommand(const Words& args, std::ostream& out, std::ostream& err);
int TraceCommand(const Words& args, std::ostream& out, std::ostream& err);
int InfoCommand(const Words& args, std::ostream& out, std::ostream& err);
int BenchCommand(const Words& args, std::ostream& out, std::ostream& err);
int PanelCommand(const Words& args, std::ostream& out, std::ostream& err);

// --set VAR=VALUE and --fail CODE, shared by the commands that drive a gauge.
extern const OptionSpec SetOption;
extern const OptionSpec FailOption;
void ApplySetsAndFailures(const Arguments& arguments, Panel& panel);
void ApplySetsAndFailures(const Arguments& arguments, GaugeWorker& worker);

// The panel's warnings, one line each on `err`.
void ReportWarnings(const Panel& panel, std::ostream& err);
void ReportWarnings(GaugeWorker& worker, std::ostream& err);
