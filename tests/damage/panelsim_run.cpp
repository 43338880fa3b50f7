// panelsim_run.cpp - one panelsim.exe process, waited for.
#include "panelsim_run.h"

#include <windows.h>

#include <atomic>


std::string ReadWholeFile(const std::string& path) {
    // Opened shared, as the runs' files are written.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

PanelsimRun RunPanelsim(const std::string& arguments, const std::string& given) {
    // Each run its own files: one a finished run's process still holds cannot be made afresh.
    static std::atomic<unsigned> runs{0};
    const std::string stem = given + "_" + std::to_string(runs++);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Shared for deleting too: a process that lingers a moment after its exit must not keep the
    // next run from making its files afresh.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out = CreateFileA((stem + ".out").c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA((stem + ".err").c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string command = "\"" PANELSIM_EXE "\" " + arguments;
    PanelsimRun run;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                       &process)) {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            run.hung = true;
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitCode = code;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        run.exitCode = ~0ul;
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadWholeFile(stem + ".out");
    run.err = ReadWholeFile(stem + ".err");
    DeleteFileA((stem + ".out").c_str());
    DeleteFileA((stem + ".err").c_str());
    return run;
}
