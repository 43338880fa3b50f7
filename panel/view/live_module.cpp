// live_module.cpp - a module's copy and worker, kept for a viewer.
#include "view/live_module.h"

#include <cstring>
#include <utility>

#include "files/paths.h"

namespace panel::view {

using files::PanelError;
using worker::FrameChanges;
using worker::WorkerLost;

LiveModule::LiveModule(std::string path, std::ostream& log) : path_(std::move(path)), log_(log) {}

LiveModule::~LiveModule() { stop(); }

std::string LiveModule::named(const std::string& message) const {
    return copy_ ? copy_->asOriginal(message) : message;
}

void LiveModule::start(const ModuleSettings& settings) {
    worker_.reset();  // one panel per process while the module runs in this one
    copy_.reset();
    copy_ = std::make_unique<ModuleCopy>(path_);
    try {
        auto worker = std::make_unique<worker::GaugeWorker>(copy_->path());
        for (const auto& [id, value] : settings.values) worker->set(id, value);
        for (uint32_t code : settings.failures) worker->fail(code, true);
        worker->install();
        worker->takeTrace();
        outline_ = worker->outline();
        for (std::string& warning : worker->takeWarnings()) warnings_.push_back(named(warning));
        held_ = settings;
        worker_ = std::move(worker);
    } catch (const PanelError& error) {
        throw PanelError(named(error.what()));
    }
}

void LiveModule::reload(const ModuleSettings& settings) {
    if (worker_) {
        try {
            worker_->release();
        } catch (const PanelError&) {
            // The build being replaced faulting on its way out spoils nothing of the new one.
        }
    }
    stop();
    start(settings);
}

void LiveModule::stop() {
    worker_.reset();
    copy_.reset();
}

FrameChanges LiveModule::changesTo(const ModuleSettings& settings) const {
    FrameChanges changes;
    for (const auto& [id, value] : settings.values) {
        const auto held = held_.values.find(id);
        if (held == held_.values.end() || std::memcmp(&held->second, &value, sizeof value) != 0)
            changes.sets.emplace_back(id, value);
    }
    for (uint32_t code : held_.failures)
        if (!settings.failures.count(code)) changes.failures.emplace_back(code, false);
    for (uint32_t code : settings.failures)
        if (!held_.failures.count(code)) changes.failures.emplace_back(code, true);
    return changes;
}

worker::FrameResult LiveModule::frame(const ModuleSettings& settings) {
    if (!worker_) start(settings);
    const std::string name = files::BaseName(path_);
    worker::FrameResult result;
    try {
        try {
            result = worker_->frame(changesTo(settings));
        } catch (const WorkerLost& lost) {
            // Ended from outside between frames: the module did nothing wrong, and a new worker,
            // given the settings in force, draws this frame.
            if (!lost.endedBeforeRequest) throw;
            log_ << "panelsim view: the worker process running " << name
                 << " had ended (not through the module's code); a new one serves on\n" << std::flush;
            start(settings);
            result = worker_->frame(FrameChanges{});
        }
    } catch (const WorkerLost& lost) {
        // The process that ran the module is gone: a new one, given the settings in force,
        // serves the next frame. Should that fail too, the next frame tries again.
        const std::string what = named(lost.what());
        try {
            start(settings);
            log_ << "panelsim view: the worker process running " << name << " ended; a new one serves the next frames\n"
                 << std::flush;
        } catch (const PanelError&) {
            stop();
        }
        throw WorkerLost(what);
    }
    held_ = settings;
    result.error = named(result.error);
    for (std::string& warning : result.warnings) warning = named(warning);
    return result;
}

std::vector<std::string> LiveModule::takeWarnings() { return std::exchange(warnings_, {}); }

void LiveModule::release() {
    if (!worker_) return;
    try {
        worker_->release();
    } catch (const PanelError& error) {
        const std::string what = named(error.what());
        stop();
        throw PanelError(what);
    }
    stop();
}

}  // namespace panel::view
