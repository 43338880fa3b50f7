// live_module.h - a module kept running for a viewer: its copy, its worker, the settings that
// worker holds, a new worker when the old one ends, a new copy when its file changes.
//
// Both viewers hold their modules this way: the single-gauge viewer one, the live panel one per
// placed module. The worker loads a copy of the file (module_copy.h), so the file stays free to
// be rebuilt; the viewer watches the file and calls reload() when it changes. Each frame sends
// the worker only what differs from the settings it holds, all in one request.
//
// When the worker process is found ended before a frame's request reached it (ended from
// outside: the module's code did nothing), a new worker is given the settings and draws that
// frame. When the module's code ends it, the frame fails and a new worker is made ready for the
// next. Either is one line on the viewer's log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "view/module_copy.h"
#include "worker/gauge_worker.h"

namespace panel::view {

// What a module's worker is to hold: every variable set so far, the failures in force.
struct ModuleSettings {
    std::map<uint32_t, double> values;
    std::set<uint32_t> failures;
};

class LiveModule {
public:
    // Nothing is loaded until start(). `log` takes a line each time a worker is replaced.
    LiveModule(std::string path, std::ostream& log);
    ~LiveModule();
    LiveModule(const LiveModule&) = delete;
    LiveModule& operator=(const LiveModule&) = delete;

    const std::string& path() const { return path_; }
    bool running() const { return worker_ != nullptr; }

    // A copy of the file loaded in a new worker, given `settings` and installed; the old worker,
    // if any, ends first. Throws PanelError naming the module (not its copy).
    void start(const ModuleSettings& settings);
    // The file read again: the old worker released (a fault of the build being replaced is
    // passed over), then start(). Throws as start() does, leaving the module not running.
    void reload(const ModuleSettings& settings);
    void stop();  // the worker ended and the copy removed, onRelease not run

    // One update and draw with `settings`, starting the worker first when none runs; errors and
    // warnings named after the module. Throws WorkerLost when the module's code ended the worker
    // (a new one is started for the next frame when it can be), PanelError when none can start.
    worker::FrameResult frame(const ModuleSettings& settings);

    const worker::GaugeOutline& outline() const { return outline_; }  // of the latest start
    std::vector<std::string> takeWarnings();  // those of the worker's start, named
    std::string named(const std::string& message) const;  // the module's path for its copy's
    void release();  // onRelease, then stop(); a fault is thrown, named

private:
    worker::FrameChanges changesTo(const ModuleSettings& settings) const;

    const std::string path_;
    std::ostream& log_;
    std::unique_ptr<ModuleCopy> copy_;  // what the worker loads; outlives it
    std::unique_ptr<worker::GaugeWorker> worker_;
    ModuleSettings held_;               // what the worker holds
    worker::GaugeOutline outline_;
    std::vector<std::string> warnings_;
};

}  // namespace panel::view
