// panelsim.exe run as a user runs it, on a module whose own code faults: a message naming the
// module and the address in it, exit code 1, and no output file.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

struct ChildRun {
    DWORD exitCode;
    std::string stderrText;
};

ChildRun RunPanelsim(const std::string& arguments, const std::string& errPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string command = "\"" PANELSIM_EXE "\" " + arguments;
    ChildRun run{~0u, {}};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(err);
    std::ifstream in(errPath, std::ios::binary);
    run.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(PanelsimFault, ModuleCodeThatFaultsIsReportedWithoutOutput) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string stem = std::string(dir) + "panelsim_fault_" + std::to_string(GetCurrentProcessId());
    const std::string out = stem + ".png";
    const ChildRun run = RunPanelsim("show \"" FAULTING_GAUGE_PATH "\" -o \"" + out + "\"", stem + ".txt");

    EXPECT_EQ(run.exitCode, 1u) << run.stderrText;
    // Named by the path as given, not as Windows holds it, with the routine it faulted in.
    EXPECT_NE(run.stderrText.find("panelsim show: " FAULTING_GAUGE_PATH ": onInstall: the run stopped on exception "
                                  "0xc0000005 (access violation) in the code of FaultingGauge.gau at +0x"),
              std::string::npos)
        << run.stderrText;
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << "an output file was left";
    DeleteFileA((stem + ".txt").c_str());
}

}  // namespace
