// panelsim.exe run as a user runs it, on a module whose own code faults: a message naming the
// module and the address in it, exit code 1, and no output file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

TEST(PanelsimFault, ModuleCodeThatFaultsIsReportedWithoutOutput) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string stem = std::string(dir) + "panelsim_fault_" + std::to_string(GetCurrentProcessId());
    const std::string out = stem + ".png";
    const ChildRun run = RunChild("\"" PANELSIM_EXE "\" show \"" FAULTING_GAUGE_PATH "\" -o \"" + out + "\"", stem + ".txt");

    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // Named by the path as given, not as Windows holds it, with the routine it faulted in.
    EXPECT_NE(run.output.find("panelsim show: " FAULTING_GAUGE_PATH ": onInstall: the run stopped on exception "
                                  "0xc0000005 (access violation) in the code of FaultingGauge.gau at +0x"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << "an output file was left";
    DeleteFileA((stem + ".txt").c_str());
}

}  // namespace
