// main.cpp - panelsim.exe: the panel simulator's command line.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "panelsim.h"
#include "worker_process.h"

namespace {

// panelsim runs a module's own code, which may be broken. A fault there ends the run with a
// message naming the module and the address in it, not with Wine's or Windows' crash report.
// Output files are written whole through a temporary name, so none is left half written.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD* record = fault->ExceptionRecord;
    const auto address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    char where[MAX_PATH + 32] = "panelsim itself";
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &module) &&
        module != GetModuleHandleA(nullptr)) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(module, path, sizeof path);
        std::snprintf(where, sizeof where, "%s at +0x%lx", path,
                      static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(module)));
    }
    std::fflush(stdout);
    std::fprintf(stderr, "panelsim: the run stopped on exception 0x%08lx in the code of %s\n",
                 static_cast<unsigned long>(record->ExceptionCode), where);
    std::fflush(stderr);
    ExitProcess(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (IsGaugeWorkerCommand(argc, argv)) return RunGaugeWorker(argc, argv);
    SetUnhandledExceptionFilter(ReportFault);
    // Plain \n line ends: the output is read on Linux through Wine as often as on Windows.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const int code = RunPanelsim(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
