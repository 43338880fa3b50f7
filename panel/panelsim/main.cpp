// main.cpp - panelsim.exe: the panel simulator's command line.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "panelsim/panelsim.h"
#include "panelsim/run_control.h"
#include "worker/worker_child.h"
#include "worker/worker_parent.h"

namespace panel::panelsim {

namespace {

// panelsim runs a module's own code, which may be broken. A fault there ends the run with a
// message naming the module and the address in it, not with Wine's or Windows' crash report.
// Output files are written whole through a temporary name, so none is left half written.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD* record = fault->ExceptionRecord;
    const auto address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    const std::string command = RunningCommand().empty() ? "panelsim" : "panelsim " + RunningCommand();
    HMODULE module = nullptr;
    std::fflush(stdout);
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &module) &&
        module != GetModuleHandleA(nullptr)) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(module, path, sizeof path);
        std::fprintf(stderr, "%s: %s: the run stopped on exception 0x%08lx in the module's code at +0x%lx\n",
                     command.c_str(), GivenModulePath(path).c_str(), static_cast<unsigned long>(record->ExceptionCode),
                     static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(module)));
    } else {
        std::fprintf(stderr, "%s: the run stopped on exception 0x%08lx in panelsim itself at 0x%lx\n", command.c_str(),
                     static_cast<unsigned long>(record->ExceptionCode), static_cast<unsigned long>(address));
    }
    std::fflush(stderr);
    ExitProcess(1);
}

}  // namespace

}  // namespace panel::panelsim

int main(int argc, char** argv) {
    if (panel::worker::IsWorkerChildCommand(argc, argv)) return panel::worker::RunWorkerChild(argc, argv);
    panel::worker::ServeAsOwnGaugeWorker();
    SetUnhandledExceptionFilter(panel::panelsim::ReportFault);
    panel::panelsim::CatchInterrupt();
    // Plain \n line ends: the output is read on Linux through Wine as often as on Windows.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // stderr unbuffered is written a character at a time, and a console under Wine wraps each
    // write in cursor escape codes; buffered, each message (std::cerr flushes after each) or
    // progress line is one write.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 12);
    // Progress lines only where a person watches: stderr on a terminal.
    const bool progress = _isatty(_fileno(stderr));
    const int code =
        panel::panelsim::RunPanelsim(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, progress);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
