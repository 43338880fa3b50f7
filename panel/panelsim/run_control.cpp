// run_control.cpp - the Ctrl-C flag and the standard output check.
#include "panelsim/run_control.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <cstdio>

namespace panel::panelsim {

namespace {

// Turns Ctrl-C into a flag that working code polls, so a run stops by exception between steps.
// Windows calls the handler on another thread, hence the atomic.
std::atomic<bool> InterruptFlag{false};

// TRUE tells Windows the event is handled, which keeps the process alive; other events pass to the
// next handler.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    RequestInterrupt();
    return TRUE;
}

}  // namespace

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void RequestInterrupt() { InterruptFlag = true; }

bool InterruptRequested() { return InterruptFlag; }

void StopIfInterrupted(const std::string& howFar) {
    // Testing and clearing in one step gives one exception per request and loses none that arrives
    // in between.
    if (InterruptFlag.exchange(false))
        throw Interrupted(howFar.empty() ? "interrupted; no output written" : "interrupted " + howFar);
}

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)); }

void CheckStandardOutput(std::ostream& out) {
    if (!out) throw files::PanelError("standard output: cannot write to it (closed, or the disk is full)");
}

}  // namespace panel::panelsim
