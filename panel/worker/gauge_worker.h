// gauge_worker.h - one gauge module, run for a command where its code cannot take panelsim down.
//
// Every command that runs a module's code goes through a GaugeWorker. It reads the module, loads
// it, drives its gauge's life on request and hands back what the panel saw: frames, the service
// calls made, each element's value, warnings. What it returns is plain data, never a pointer into
// the module, so the module may live in another process.
//
// Errors are PanelErrors naming the file and the routine ("Verrack.gau: onUpdate: ..."). A
// WorkerLost means the module's code ended the process it ran in; the worker is then unusable
// and a new one must be made (the viewer does so).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "panel_error.h"

// One service call, as `trace` prints it.
struct TracedCall {
    uint32_t entry = 0;
    std::string name;                 // empty for an entry the panel does not provide
    std::vector<uint32_t> args;       // 32-bit words as passed
    uint32_t result = 0;
    uint32_t depth = 0;               // 0 from a lifecycle routine, 1 from inside a service
    std::optional<uint32_t> variable; // the variable number, when args[0] is a variable record
};

// An element with a value routine, after the latest update.
struct ElementReading {
    std::string element;              // as DescribeElement names it: "needle element 0x... (bitmap 300)"
    uint32_t kind = 0;                // NeedleKind, ImageSetKind
    double value = 0.0;               // the value routine's latest result
    uint32_t failureAction = 0;       // in force at the latest update, 0 for none
};

// What a gauge is, as the panel knows it once installed.
struct GaugeOutline {
    std::string name;                       // the gauge record's name
    int width = 0, height = 0;              // its background bitmap's size: a frame's size
    std::vector<uint32_t> variables;        // every variable it reads, in first-use order: element
                                            // sources, then the module-level variables it prepares
    std::vector<uint32_t> failureCodes;     // every code its failure lists name, ascending
    bool hasNeedle = false;
};

// One frame's worth of changes, and what came of them (GaugeWorker::frame).
struct FrameChanges {
    std::vector<std::pair<uint32_t, double>> sets;     // variables to set, in order
    std::vector<std::pair<uint32_t, bool>> failures;   // failure codes to turn on or off, in order
};
struct FrameResult {
    std::string error;                     // the first PanelError met; empty when the frame was drawn
    RgbImage image;                        // the frame, when drawn
    std::vector<ElementReading> readings;  // each element's value, when drawn
    std::vector<TracedCall> trace;         // the calls made since the previous take, always
    uint32_t updateCalls = 0;              // how many of them came before the draw (changes, update)
    std::vector<std::string> warnings;     // warnings since the previous take, always
};

// A run of `trace`'s updates, done in one request (GaugeWorker::traceUpdates): before each update
// its sets, then onUpdate, the element values and onDraw, each update's lines as trace prints them.
struct ScheduledSet {
    uint32_t update = 0, variable = 0;
    double value = 0.0;
};
struct TraceBatch {
    uint32_t first = 0, count = 0;    // updates first .. first + count - 1
    std::vector<ScheduledSet> sets;   // in update order
};
struct TraceBatchResult {
    std::string lines;                // of every update done, each line ending in \n
    uint32_t done = 0;                // updates done
    std::string error;                // the PanelError that stopped the batch; empty when none
};

// `info`'s listing, and the fault met installing the gauge for it (empty when none).
struct ModuleListing {
    std::string text;
    std::string fault;
};

class WorkerLost : public PanelError {
public:
    explicit WorkerLost(const std::string& message, bool endedBefore = false)
        : PanelError(message), endedBeforeRequest(endedBefore) {}
    // The process had already ended when the request was sent (something outside ended it):
    // none of the module's code ran for the request, so a new worker may run it again.
    bool endedBeforeRequest;
};

// 10 seconds, or $PANELSIM_TIMEOUT_MS when set to a whole number of milliseconds.
unsigned DefaultWorkerTimeoutMs();

class InProcessGauge;  // the gauge itself, in whichever process runs it
class WorkerParent;    // our side of the worker process serving this one

class GaugeWorker {
public:
    struct Options {
        bool isolated = true;        // run in a child process; false runs it in this one
        std::string workerProgram;   // the program that serves as worker; empty: $PANELSIM_EXE,
                                     // else this one (a test program sets PANELSIM_EXE)
        unsigned timeoutMs = DefaultWorkerTimeoutMs();  // a request that takes longer is taken as hung
    };

    // Reads and loads `path`. Throws PanelError naming the file and what is wrong.
    explicit GaugeWorker(const std::string& path);
    GaugeWorker(const std::string& path, const Options& options);
    ~GaugeWorker();  // releases the gauge if installed (quietly), ends the worker
    GaugeWorker(const GaugeWorker&) = delete;
    GaugeWorker& operator=(const GaugeWorker&) = delete;

    const std::string& path() const { return path_; }

    void set(uint32_t variable, double value);   // the variable store: what RefreshVariable reads
    void fail(uint32_t code, bool active);      // failure CODE in force, or not
    void install();                             // onInstall(0), then onInitialize
    void update();                              // onUpdate
    RgbImage draw();                            // onDraw; the frame composed
    void release();                             // onRelease

    GaugeOutline outline();                     // after install()
    std::vector<ElementReading> readings();     // after an update
    std::vector<TracedCall> takeTrace();        // the calls made since the previous take
    std::vector<std::string> takeWarnings();    // warnings since the previous take, each once
    ModuleListing describe();                   // `info`'s listing of the module (installs it)

    // In one request: the changes, update, draw and readings, stopping at the first PanelError
    // (given back in the result, not thrown), then takeTrace and takeWarnings whatever happened.
    // A worker that dies still throws WorkerLost.
    FrameResult frame(const FrameChanges& changes);

    // Runs the batch's updates, stopping at the first PanelError (given back, not thrown), into
    // `into` (whose room is reused from batch to batch). No frame is composed: only the calls and
    // values are kept. A worker that dies throws WorkerLost.
    void traceUpdates(const TraceBatch& batch, TraceBatchResult& into);

private:
    std::string path_;
    Options options_;
    std::unique_ptr<InProcessGauge> local_;  // when not isolated
    std::unique_ptr<WorkerParent> remote_;   // when isolated
};
