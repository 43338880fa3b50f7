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
#include <string>
#include <vector>

#include "worker/gauge_answers.h"

namespace panel::worker {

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
    pictures::RgbImage draw();                  // onDraw; the frame composed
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

}  // namespace panel::worker
