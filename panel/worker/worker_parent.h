// worker_parent.h - the parent's side of a worker process: starts it, sends it requests, and
// turns whatever becomes of it into one PanelError naming the module file and the routine.
//
// A request that comes back as an error is a PanelError, and the worker serves on. A worker that
// dies is a WorkerLost: the fault it reported, or for a death with no report, its exit code;
// one that takes longer than the time limit over a request is killed and reported as hung (the
// limit counts from the worker's first word, so starting a process never counts against it).
#pragma once

#include <string>

#include "worker/worker_wire.h"

namespace panel::worker {

class WorkerParent {
public:
    // Starts `program` as a worker and has it open `path`.
    WorkerParent(const std::string& path, const std::string& program, unsigned timeoutMs);
    ~WorkerParent();  // asks the worker to quit (releasing its gauge); kills it if it does not
    WorkerParent(const WorkerParent&) = delete;
    WorkerParent& operator=(const WorkerParent&) = delete;

    // Sends `request`; returns the reply's fields. Throws PanelError or WorkerLost.
    WireReader call(const WireWriter& request);

    // Where the worker hands over a frame's pixels, and how many bytes fit there.
    const uint8_t* sharedPixels() const;
    size_t sharedRoom() const;
    // The worker's room for a reply's lines (SharedTextRoom bytes, worker_child.h), or null.
    const char* sharedText() const;

private:
    void timeUp();  // the time limit passed: the worker is stopped
    void awaitStart();
    [[noreturn]] void lost(const std::string& report, bool endedBefore = false);
    std::string routineInFlight() const;
    void end(unsigned waitMs);

    std::string path_;
    unsigned timeoutMs_;
    void* process_ = nullptr;
    void* requests_ = nullptr;  // our end of the pipe the worker reads
    void* replies_ = nullptr;   // our end of the pipe the worker writes
    void* routineMap_ = nullptr;
    const char* routineBlock_ = nullptr;
    volatile long timedOut_ = 0;
    std::string lostReport_;  // set once the worker is gone: every later call repeats it
};

// The program that serves as worker when GaugeWorker's options name none: $PANELSIM_EXE when
// set (test programs, which are not panelsim, set it), else the running program itself if it
// has said it can (panelsim.exe), else none (empty).
std::string DefaultWorkerProgram();
// Said by panelsim.exe's main(): this program serves as its own gauge worker.
void ServeAsOwnGaugeWorker();

}  // namespace panel::worker
