// Which program a GaugeWorker starts when none is named: never a program that is not panelsim,
// which, started as a worker, would run itself again instead of serving.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "worker/gauge_worker.h"

using namespace panel::files;
using namespace panel::worker;

namespace {

TEST(WorkerProgram, WithoutPanelsimExeATestProgramIsRefusedNotStartedAgain) {
    char saved[MAX_PATH * 2] = "";
    const DWORD length = GetEnvironmentVariableA("PANELSIM_EXE", saved, sizeof saved);
    SetEnvironmentVariableA("PANELSIM_EXE", nullptr);
    try {
        GaugeWorker worker(VERRACK_PATH);
        ADD_FAILURE() << "a worker started without a program to run it in";
    } catch (const PanelError& error) {
        EXPECT_NE(std::string(error.what()).find("set PANELSIM_EXE"), std::string::npos) << error.what();
    }
    if (length > 0 && length < sizeof saved) SetEnvironmentVariableA("PANELSIM_EXE", saved);

    GaugeWorker named(VERRACK_PATH);  // PANELSIM_EXE back: the worker starts and serves
    named.install();
    EXPECT_EQ(named.outline().name, "Brisvel Manifold Pressure Gauge");
}

}  // namespace
