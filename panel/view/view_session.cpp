// view_session.cpp - one gauge served to many requests, one frame at a time.
#include "view_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "arguments.h"
#include "paths.h"
#include "png_output.h"
#include "trace_lines.h"

namespace {

// Sliders not given a range span a 16-bit unsigned variable, widened to take in every value the
// viewer starts from or the script sets, so each starts within its slider.
constexpr double DefaultLow = 0.0;
constexpr double DefaultHigh = 65535.0;

void Widen(SliderRange& range, double value) {
    if (!std::isfinite(value)) return;
    range.low = std::min(range.low, value);
    range.high = std::max(range.high, value);
}

// One slider per variable the gauge reads: as --range gives it, else the default widened.
std::vector<SliderRange> SliderRanges(const std::vector<uint32_t>& variables, const ViewOptions& options,
                                      const ValueScript& script, const std::string& module) {
    for (const SliderRange& given : options.ranges)
        if (std::find(variables.begin(), variables.end(), given.variable) == variables.end())
            throw UsageError("panelsim view: --range " + std::to_string(given.variable) + "=...: " + module +
                             " reads no variable " + std::to_string(given.variable));
    std::vector<SliderRange> ranges;
    for (uint32_t id : variables) {
        SliderRange range{id, DefaultLow, DefaultHigh};
        auto given = std::find_if(options.ranges.begin(), options.ranges.end(),
                                  [&](const SliderRange& r) { return r.variable == id; });
        if (given != options.ranges.end()) {
            range = *given;
        } else {
            for (const auto& [var, value] : options.sets)
                if (var == id) Widen(range, value);
            for (const ScriptStep& step : script.steps())
                for (const auto& [var, value] : step.values)
                    if (var == id) Widen(range, value);
        }
        ranges.push_back(range);
    }
    return ranges;
}

// A fault as `show` reports the same frame's: "panelsim show: FILE: ROUTINE: problem".
const std::string ShowPrefix = "panelsim show: ";
GaugeFault AsShowWouldSay(const std::string& message) {
    return GaugeFault(message.rfind(ShowPrefix, 0) == 0 ? message : ShowPrefix + message);
}

}  // namespace

ViewSession::ViewSession(const ViewOptions& options, std::ostream& warnings)
    : options_(options), warningsOut_(warnings) {
    if (!options.script.empty()) script_ = ValueScript::Load(options.script);
    for (const auto& [id, value] : options.sets) values_[id] = value;
    failures_.insert(options.failures.begin(), options.failures.end());
    state_.module = BaseName(options.module);
    state_.path = options.module;
    state_.script = script_.steps();

    std::lock_guard lock(mutex_);
    startWorker();
    state_.outline = worker_->outline();
    state_.ranges = SliderRanges(state_.outline.variables, options, script_, state_.module);
    // A first frame that faults is no reason not to serve: the page shows the fault, and the
    // user can change what caused it.
    try {
        drawLocked(FrameSettings{});
    } catch (const GaugeFault&) {
        warningsOut_ << "panelsim view: warning: the first frame failed: " << state_.fault.substr(ShowPrefix.size())
                     << "\n" << std::flush;
    }
}

ViewSession::~ViewSession() = default;

void ViewSession::startWorker() {
    worker_.reset();  // one panel per process while the module runs in this one
    worker_ = std::make_unique<GaugeWorker>(options_.module);
    for (const auto& [id, value] : values_) worker_->set(id, value);
    for (uint32_t code : failures_) worker_->fail(code, true);
    worker_->install();
    worker_->takeTrace();
    reportWarnings(worker_->takeWarnings());
}

void ViewSession::reportWarnings(std::vector<std::string> warnings) {
    for (std::string& warning : warnings) {
        warningsOut_ << "panelsim view: warning: " << warning << "\n" << std::flush;
        state_.warnings.push_back(std::move(warning));
    }
}

DrawnFrame ViewSession::frame(const FrameSettings& settings) {
    std::lock_guard lock(mutex_);
    return drawLocked(settings);
}

DrawnFrame ViewSession::drawLocked(const FrameSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    if (released_) throw GaugeFault(state_.module + ": the gauge has been released; the viewer is closing");
    // Only what changes goes to the worker, and all of a frame in one request: each request is a
    // round trip to its process.
    FrameChanges changes;
    for (const auto& [id, value] : settings.sets) {
        const auto held = values_.find(id);
        if (held == values_.end() || std::memcmp(&held->second, &value, sizeof value) != 0)
            changes.sets.emplace_back(id, value);
        values_[id] = value;
    }
    const std::set<uint32_t> previousFailures = failures_;
    if (settings.failures) failures_ = std::set<uint32_t>(settings.failures->begin(), settings.failures->end());
    for (uint32_t code : previousFailures)
        if (!failures_.count(code)) changes.failures.emplace_back(code, false);
    for (uint32_t code : failures_)
        if (!previousFailures.count(code)) changes.failures.emplace_back(code, true);
    const std::string phase = "update " + std::to_string(state_.updates++);
    state_.trace.clear();
    try {
        if (!worker_) startWorker();
        FrameResult result = worker_->frame(changes);
        record(phase, result.trace, std::move(result.warnings));
        if (!result.error.empty()) throw PanelError(result.error);
        state_.readings = std::move(result.readings);
        state_.fault.clear();
        const auto since = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        const double drawn = since();
        std::string png = EncodePng(result.image, settings.scale);
        return {std::move(png), since(), drawn};
    } catch (const WorkerLost& lost) {
        // The process that ran the module is gone: a new one, given the settings in force,
        // serves the next request. Should that fail too, the next request tries again.
        try {
            startWorker();
        } catch (const PanelError&) {
            worker_.reset();
        }
        const GaugeFault fault = AsShowWouldSay(lost.what());
        state_.fault = fault.what();
        throw fault;
    } catch (const PanelError& error) {
        const GaugeFault fault = AsShowWouldSay(error.what());
        state_.fault = fault.what();
        throw fault;
    }
}

void ViewSession::record(const std::string& phase, const std::vector<TracedCall>& calls,
                         std::vector<std::string> warnings) {
    for (const TracedCall& call : calls) state_.trace.push_back(TraceLine(phase, call));
    reportWarnings(std::move(warnings));
}

ViewState ViewSession::state() const {
    std::lock_guard lock(mutex_);
    ViewState state = state_;
    for (uint32_t id : state.outline.variables) {
        auto it = values_.find(id);
        state.values[id] = it == values_.end() ? 0.0 : it->second;
    }
    state.activeFailures.assign(failures_.begin(), failures_.end());
    return state;
}

void ViewSession::release() {
    std::lock_guard lock(mutex_);
    if (released_) return;
    released_ = true;
    if (worker_) worker_->release();
    worker_.reset();
}
