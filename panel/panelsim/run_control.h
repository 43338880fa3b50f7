// run_control.h - stopping long work early: on Ctrl-C, and when standard output is gone.
//
// Commands call StopIfInterrupted() between frames or updates and CheckStandardOutput() after
// writing to it, so that an interrupted run or a closed pipe ends the command at once, before
// any output file is written.
#pragma once

#include <ostream>

#include "panel_error.h"

// Ctrl-C (or Ctrl-Break) arrived: the command stops, writes nothing, exits 130.
class Interrupted : public PanelError {
public:
    Interrupted() : PanelError("interrupted") {}
};

// Routes Ctrl-C to InterruptRequested() instead of ending the process; main() calls it once.
void CatchInterrupt();
bool InterruptRequested();
void StopIfInterrupted();

// Standard output is a terminal: progress lines would break up what a command prints there.
bool StandardOutputIsTerminal();

// Throws PanelError("standard output: ...") when writing to `out` has failed.
void CheckStandardOutput(std::ostream& out);
