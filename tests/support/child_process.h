// child_process.h - a program run as a user runs it, for tests whose subject may end the
// process it runs in: its exit code, and what it wrote to stdout and stderr together.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

struct ChildRun {
    DWORD exitCode = ~0u;  // ~0 when the program could not be started or did not end in time
    std::string output;
};

// Runs `commandLine` with its stdout and stderr sent to the file `outputPath`, which it reads
// back once the program ends, or, for a program that serves until stopped, once its output holds
// `until` (the program is then ended); waits at most `timeoutMs`.
inline ChildRun RunChildUntil(std::string commandLine, const std::string& outputPath, const std::string& until,
                              DWORD timeoutMs = 60000) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    ChildRun run;
    auto readBack = [&] {
        std::ifstream in(outputPath, std::ios::binary);
        run.output.assign(std::istreambuf_iterator<char>(in), {});
    };
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
            if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
                GetExitCodeProcess(process.hProcess, &run.exitCode);
                break;
            }
            if (until.empty()) continue;
            readBack();
            if (run.output.find(until) != std::string::npos) break;
        }
        if (run.exitCode == ~0u) TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(output);
    readBack();
    return run;
}

inline ChildRun RunChild(std::string commandLine, const std::string& outputPath, DWORD timeoutMs = 60000) {
    return RunChildUntil(std::move(commandLine), outputPath, "", timeoutMs);
}
