// GaugeWorker run in a worker process: it answers exactly as the same gauge run in this process,
// and whatever a module does to the process it runs in comes back as one error naming the file
// and the routine, never as the end of this process.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <string>
#include <vector>

#include "code_running.h"
#include "worker/gauge_worker.h"
#include "worker/request_deadline.h"
#include "worker/trace_lines.h"

using namespace panel::files;
using namespace panel::pictures;
using namespace panel::worker;

namespace {

GaugeWorker::Options Isolated(unsigned timeoutMs = 10000) {
    GaugeWorker::Options options;
    options.timeoutMs = timeoutMs;
    return options;
}

GaugeWorker::Options InProcess() {
    GaugeWorker::Options options;
    options.isolated = false;
    return options;
}

// Everything a command can ask of a gauge, over two updates with a failure in between.
struct Answers {
    GaugeOutline outline;
    std::vector<TracedCall> trace;
    std::vector<ElementReading> readings;
    RgbImage frame;
    std::vector<std::string> warnings;
    ModuleListing listing;
};

Answers AskEverything(const std::string& path, const GaugeWorker::Options& options,
                      const std::vector<std::pair<uint32_t, double>>& values, uint32_t failure) {
    Answers a;
    {
        GaugeWorker worker(path, options);
        for (const auto& [id, value] : values) worker.set(id, value);
        worker.install();
        a.outline = worker.outline();
        worker.update();
        worker.fail(failure, true);
        worker.update();
        a.readings = worker.readings();
        a.frame = worker.draw();
        worker.release();
        a.trace = worker.takeTrace();
        a.warnings = worker.takeWarnings();
    }
    GaugeWorker worker(path, options);
    a.listing = worker.describe();
    return a;
}

TEST(GaugeWorkerProcess, AnswersAsTheSameGaugeRunInThisProcess) {
    struct Case {
        const char* path;
        std::vector<std::pair<uint32_t, double>> values;
        uint32_t failure;
    } cases[] = {
        {VERRACK_PATH, {{152, 45000}}, 1},
        {OSTLIN_PATH, {{331, 1}, {349, 24000}, {60, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answers local = AskEverything(c.path, InProcess(), c.values, c.failure);
        const Answers remote = AskEverything(c.path, Isolated(), c.values, c.failure);

        EXPECT_EQ(remote.outline.name, local.outline.name);
        EXPECT_EQ(remote.outline.width, local.outline.width);
        EXPECT_EQ(remote.outline.height, local.outline.height);
        EXPECT_EQ(remote.outline.variables, local.outline.variables);
        EXPECT_EQ(remote.outline.failureCodes, local.outline.failureCodes);
        EXPECT_EQ(remote.outline.hasNeedle, local.outline.hasNeedle);

        ASSERT_EQ(remote.trace.size(), local.trace.size());
        ASSERT_GT(local.trace.size(), 4u);
        for (size_t i = 0; i < local.trace.size(); ++i) {
            EXPECT_EQ(remote.trace[i].entry, local.trace[i].entry) << "call " << i;
            EXPECT_EQ(remote.trace[i].name, local.trace[i].name) << "call " << i;
            // The first argument is a record of the module, at its preferred base in both processes;
            // later ones may be the panel's own memory, which differs between them.
            ASSERT_EQ(remote.trace[i].args.size(), local.trace[i].args.size()) << "call " << i;
            if (!local.trace[i].args.empty()) EXPECT_EQ(remote.trace[i].args[0], local.trace[i].args[0]) << "call " << i;
            EXPECT_EQ(remote.trace[i].result, local.trace[i].result) << "call " << i;
            EXPECT_EQ(remote.trace[i].depth, local.trace[i].depth) << "call " << i;
            EXPECT_EQ(remote.trace[i].variable, local.trace[i].variable) << "call " << i;
        }

        ASSERT_EQ(remote.readings.size(), local.readings.size());
        ASSERT_FALSE(local.readings.empty());
        for (size_t i = 0; i < local.readings.size(); ++i) {
            EXPECT_EQ(remote.readings[i].kind, local.readings[i].kind);
            EXPECT_EQ(remote.readings[i].value, local.readings[i].value);  // bit for bit: doubles travel as bytes
            EXPECT_EQ(remote.readings[i].failureAction, local.readings[i].failureAction);
        }

        EXPECT_EQ(remote.frame.width, local.frame.width);
        EXPECT_EQ(remote.frame.height, local.frame.height);
        EXPECT_FALSE(local.frame.empty());
        EXPECT_TRUE(remote.frame.pixels == local.frame.pixels) << "the frames differ";
        EXPECT_EQ(remote.warnings, local.warnings);
        EXPECT_EQ(remote.listing.fault, local.listing.fault);
        EXPECT_GT(local.listing.text.size(), 200u);
    }
}

// Element addresses in the listing are the module's own, the same in both processes only when
// both load it at its preferred base; the listing is compared once that is so.
TEST(GaugeWorkerProcess, ListsTheModuleAsThisProcessDoes) {
    GaugeWorker local(VERRACK_PATH, InProcess());
    GaugeWorker remote(VERRACK_PATH, Isolated());
    EXPECT_EQ(remote.describe().text, local.describe().text);
}

struct DeathCase {
    const char* label;
    const char* path;
    unsigned timeoutMs;
    std::vector<const char*> report;  // each in the one message, after the file and the routine
    const char* routine;
};

TEST(GaugeWorkerProcess, ReportsAModuleThatTakesItsProcessDown) {
    const DeathCase cases[] = {
        {"fault", FAULTING_GAUGE_PATH, 10000, {"exception 0xc0000005 (access violation)", "FaultingGauge.gau at +0x"},
         "onInstall"},
        {"hang", HANGING_GAUGE_PATH, 1500, {"did not return within 1500 ms", "stopped"}, "onUpdate"},
        {"brokenStack", STACK_BREAKING_GAUGE_PATH, 10000, {"worker process running the module ended (exit code"},
         "onUpdate"},
        {"unprovidedEntry", UNPROVIDED_CALL_GAUGE_PATH, 10000, {"PanelServiceTable entry 45", "does not provide"},
         "onUpdate"},
    };
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.label);
        GaugeWorker worker(c.path, Isolated(c.timeoutMs));
        std::string message;
        try {
            worker.install();
            worker.update();
            ADD_FAILURE() << "the module's misdeed went unnoticed";
        } catch (const WorkerLost& lost) {
            message = lost.what();
        }
        EXPECT_EQ(message.rfind(std::string(c.path) + ": " + c.routine + ": ", 0), 0u) << message;
        for (const char* part : c.report) EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_EQ(message.find("panelsim's own code"), std::string::npos) << message;

        // The worker is gone: every later request says so again rather than hang or crash.
        try {
            worker.draw();
            ADD_FAILURE() << "a lost worker answered";
        } catch (const WorkerLost& again) {
            EXPECT_EQ(std::string(again.what()), message);
        }
    }
}

TEST(GaugeWorkerProcess, AnErrorOfOneRequestLeavesTheWorkerServing) {
    GaugeWorker worker(VERRACK_PATH, Isolated());
    try {
        worker.draw();
        ADD_FAILURE() << "a draw before install was taken";
    } catch (const WorkerLost&) {
        ADD_FAILURE() << "an error of the request was taken for the worker's death";
    } catch (const PanelError& error) {
        EXPECT_NE(std::string(error.what()).find("before InstallElements"), std::string::npos) << error.what();
    }
    worker.set(152, 45000);
    worker.install();
    worker.update();
    EXPECT_FALSE(worker.draw().empty());
}

// The viewer's one request per frame: the same frame, values, calls and warnings as the separate
// requests it stands for, in either process, and a failing step reported with the calls made.
TEST(GaugeWorkerProcess, AFrameRequestAnswersAsItsSeparateRequests) {
    for (const GaugeWorker::Options& options : {InProcess(), Isolated()}) {
        SCOPED_TRACE(options.isolated ? "isolated" : "in process");
        FrameResult expected, cleared;  // by separate requests; one panel at a time in this process
        {
            GaugeWorker separate(OSTLIN_PATH, options);
            separate.install();
            separate.takeTrace();
            separate.takeWarnings();
            separate.set(331, 1);
            separate.set(349, 24000);
            separate.fail(1, true);
            separate.update();
            expected.image = separate.draw();
            expected.readings = separate.readings();
            expected.trace = separate.takeTrace();
            expected.warnings = separate.takeWarnings();
            separate.fail(1, false);
            separate.update();
            cleared.image = separate.draw();
        }
        GaugeWorker batched(OSTLIN_PATH, options);
        batched.install();
        batched.takeTrace();
        batched.takeWarnings();
        const FrameResult result = batched.frame({{{331, 1}, {349, 24000}}, {{1, true}}});
        EXPECT_EQ(result.error, "");
        ASSERT_FALSE(expected.image.empty());
        EXPECT_TRUE(result.image.pixels == expected.image.pixels) << "the frames differ";
        ASSERT_EQ(result.readings.size(), expected.readings.size());
        for (size_t i = 0; i < expected.readings.size(); ++i) {
            EXPECT_EQ(result.readings[i].value, expected.readings[i].value);
            EXPECT_EQ(result.readings[i].failureAction, expected.readings[i].failureAction);
        }
        ASSERT_EQ(result.trace.size(), expected.trace.size());
        ASSERT_FALSE(expected.trace.empty());
        for (size_t i = 0; i < expected.trace.size(); ++i)
            EXPECT_EQ(result.trace[i].entry, expected.trace[i].entry) << "call " << i;
        EXPECT_EQ(result.warnings, expected.warnings);

        // Turning the failure off again is a change like any other.
        ASSERT_FALSE(cleared.image.pixels == expected.image.pixels) << "the failure should show in the frame";
        EXPECT_TRUE(batched.frame({{}, {{1, false}}}).image.pixels == cleared.image.pixels)
            << "the failure was not cleared";
    }
}

// trace's batch gives the lines its updates give one request at a time, each scheduled value set
// before its own update; the variables the gauge prepared are still known after it.
TEST(GaugeWorkerProcess, ATraceBatchAnswersAsItsSeparateRequests) {
    for (const GaugeWorker::Options& options : {InProcess(), Isolated()}) {
        SCOPED_TRACE(options.isolated ? "isolated" : "in process");
        std::string expected;
        {
            GaugeWorker separate(VERRACK_PATH, options);
            separate.install();
            separate.takeTrace();
            for (uint32_t k = 3; k < 6; ++k) {
                if (k == 4) separate.set(152, 45000);
                const std::string phase = "update " + std::to_string(k);
                separate.update();
                for (const TracedCall& call : separate.takeTrace()) expected += TraceLine(phase, call) + "\n";
                for (const ElementReading& reading : separate.readings()) expected += ReadingLine(phase, reading) + "\n";
                separate.draw();
                for (const TracedCall& call : separate.takeTrace()) expected += TraceLine(phase, call) + "\n";
            }
        }
        GaugeWorker batched(VERRACK_PATH, options);
        TraceBatchResult early;
        batched.traceUpdates({0, 2, {}}, early);  // not installed yet
        EXPECT_NE(early.error.find(".gau"), std::string::npos) << early.error;
        EXPECT_EQ(early.done, 0u);
        batched.install();
        batched.takeTrace();
        TraceBatchResult result;
        batched.traceUpdates({3, 3, {{4, 152, 45000}}}, result);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.done, 3u);
        EXPECT_EQ(result.lines, expected);
        EXPECT_EQ(batched.outline().variables, (std::vector<uint32_t>{152, 128, 136}));
    }
}

TEST(GaugeWorkerProcess, AFrameRequestThatFailsGivesTheErrorAndServesOn) {
    for (const GaugeWorker::Options& options : {InProcess(), Isolated()}) {
        SCOPED_TRACE(options.isolated ? "isolated" : "in process");
        GaugeWorker worker(VERRACK_PATH, options);
        const FrameResult early = worker.frame({{{152, 45000}}, {}});  // not installed yet
        EXPECT_NE(early.error.find(".gau"), std::string::npos) << early.error;
        EXPECT_TRUE(early.image.empty());
        EXPECT_TRUE(early.readings.empty());
        worker.install();
        const FrameResult drawn = worker.frame({});
        EXPECT_EQ(drawn.error, "");
        EXPECT_FALSE(drawn.image.empty());
        EXPECT_FALSE(drawn.trace.empty());
    }
}

TEST(GaugeWorkerProcess, RefusesWhatCannotBeOpenedOrStarted) {
    struct Case {
        const char* label;
        std::string path;
        std::string program;
        std::vector<std::string> parts;
    } cases[] = {
        {"noSuchModule", "no_such_module.gau", "", {"no_such_module.gau: No such file or directory"}},
        {"noSuchWorkerProgram", VERRACK_PATH, "no_such_panelsim.exe",
         {VERRACK_PATH, "cannot start the worker process no_such_panelsim.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GaugeWorker::Options options = Isolated();
        options.workerProgram = c.program;
        try {
            GaugeWorker worker(c.path, options);
            ADD_FAILURE() << "opened";
        } catch (const WorkerLost& lost) {
            ADD_FAILURE() << "taken for a lost worker: " << lost.what();
        } catch (const PanelError& error) {
            for (const std::string& part : c.parts)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

// The worker a panelsim process started: its id, or 0 when it has none. Process ids are reused,
// so a process whose parent once had the same id is told apart by its program.
DWORD WorkerOf(DWORD parent) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, "panelsim.exe") == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

// However panelsim ends, its worker ends with it: even one spinning in a hung routine, which
// would never read that its request pipe had closed.
TEST(GaugeWorkerProcess, EndsWithTheProcessThatStartedIt) {
    char program[MAX_PATH * 2];
    ASSERT_GT(GetEnvironmentVariableA("PANELSIM_EXE", program, sizeof program), 0u);
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", "600000");
    std::string command = std::string("\"") + program + "\" trace \"" HANGING_GAUGE_PATH "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION panelsim{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                               &startup, &panelsim));
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", nullptr);
    // Its worker, once started, and then in the hung onUpdate: a thread of it found running the
    // module's code, however long a loaded machine takes to get there.
    HANDLE worker = nullptr;
    DWORD workerId = 0;
    while (!worker && WaitForSingleObject(panelsim.hProcess, 20) == WAIT_TIMEOUT)
        if ((workerId = WorkerOf(panelsim.dwProcessId)))
            worker = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                 workerId);
    bool hung = false;
    while (worker && !(hung = AnyThreadRunsIn(worker, workerId, "HangingGauge.gau")) &&
           WaitForSingleObject(panelsim.hProcess, 20) == WAIT_TIMEOUT) {
    }
    TerminateProcess(panelsim.hProcess, 9);
    WaitForSingleObject(panelsim.hProcess, INFINITE);
    CloseHandle(panelsim.hThread);
    CloseHandle(panelsim.hProcess);
    ASSERT_NE(worker, nullptr) << "no worker was seen";
    EXPECT_TRUE(hung) << "the worker was not seen in the hung routine";
    // It ends at once; the wait only keeps a worker that outlives panelsim from hanging the test.
    EXPECT_EQ(WaitForSingleObject(worker, 60000), WAIT_OBJECT_0) << "the worker outlived panelsim";
    TerminateProcess(worker, 9);  // should it have outlived panelsim, it goes now
    CloseHandle(worker);
}

// A request's time limit runs its action once it passes, never once the request has ended first,
// and a limit ended while its action runs waits for the action to return.
TEST(RequestDeadline, OnlyALimitThatPassesActs) {
    const HANDLE acted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> passed{0}, ended{0};
    { const RequestDeadline endedFirst(std::chrono::milliseconds(50), [&] { ++ended; }); }
    {
        // Limits pass in the order they are due: had the first not ended, it would have acted by now.
        const RequestDeadline later(std::chrono::milliseconds(100), [&] {
            ++passed;
            SetEvent(acted);
        });
        ASSERT_EQ(WaitForSingleObject(acted, 60000), WAIT_OBJECT_0) << "a limit of 100 ms did not pass";
    }
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(ended, 0) << "a limit acted after its request ended";

    ResetEvent(acted);
    std::atomic<bool> returned{false};
    {
        const RequestDeadline running(std::chrono::milliseconds(0), [&] {
            SetEvent(acted);
            Sleep(200);
            returned = true;
        });
        ASSERT_EQ(WaitForSingleObject(acted, 60000), WAIT_OBJECT_0) << "a limit of 0 ms did not pass";
    }
    EXPECT_TRUE(returned) << "the limit ended while its action still ran";
    CloseHandle(acted);
}

}  // namespace
