// run_control.cpp - the Ctrl-C flag and the standard output check.
#include "run_control.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> InterruptFlag{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterruptFlag = true;
    return TRUE;
}

}  // namespace

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool InterruptRequested() { return InterruptFlag; }

void StopIfInterrupted() {
    if (InterruptFlag) throw Interrupted();
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)); }

void CheckStandardOutput(std::ostream& out) {
    if (!out) throw PanelError("standard output: cannot write to it (closed, or the disk is full)");
}
