// run_control.h - stopping long work early: on Ctrl-C, and when standard output is gone.
//
// Commands call StopIfInterrupted() between frames or updates and CheckStandardOutput() after
// writing to it, so that an interrupted run or a closed pipe ends the command at once, before
// any output file is written.
#pragma once

#include <ostream>
#include <string>

#include "files/panel_error.h"

namespace panel::panelsim {

// Ctrl-C (or Ctrl-Break) arrived: the command stops and exits 130, saying how far it got.
class Interrupted : public files::PanelError {
public:
    explicit Interrupted(const std::string& message) : files::PanelError(message, files::ErrorKind::Interrupted) {}
};

// Routes Ctrl-C to RequestInterrupt() instead of ending the process; main() calls it once.
void CatchInterrupt();
void RequestInterrupt();
bool InterruptRequested();
// Throws Interrupted once Ctrl-C has come, and takes the request: "interrupted; no output
// written", or "interrupted " + `howFar` for a command that streams to standard output.
void StopIfInterrupted(const std::string& howFar = "");

// Standard output is a terminal: progress lines would break up what a command prints there.
bool StandardOutputIsTerminal();

// Throws PanelError("standard output: ...") when writing to `out` has failed.
void CheckStandardOutput(std::ostream& out);

}  // namespace panel::panelsim
