// A module that draws its frame and only then faults, in onRelease: the command still fails,
// naming the routine, and leaves no output file behind (nor a temporary one).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "files_beside.h"
#include "panelsim_run.h"

namespace {

TEST(FaultAfterTheFrame, FailsTheCommandAndLeavesNoOutput) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string stem = std::string(dir) + "release_fault_" + std::to_string(GetCurrentProcessId());
    const std::string png = stem + "_out.png";
    const struct {
        const char* command;
        std::string arguments;
    } cases[] = {
        {"show", "show \"" RELEASE_FAULTING_GAUGE_PATH "\" -o \"" + png + "\""},
        {"trace", "trace \"" RELEASE_FAULTING_GAUGE_PATH "\" --updates 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const PanelsimRun run = RunPanelsim(c.arguments, stem);
        EXPECT_EQ(run.exitCode, 1u) << run.err;
        EXPECT_NE(run.err.find(RELEASE_FAULTING_GAUGE_PATH ": onRelease: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("exception 0xc0000005"), std::string::npos) << run.err;
        EXPECT_EQ(FilesStartingWith(png), 0) << "an output file was left";
    }
    DeleteFileA((stem + ".out").c_str());
    DeleteFileA((stem + ".err").c_str());
}

}  // namespace
