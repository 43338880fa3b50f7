// module_view.cpp - one gauge served to many requests, one frame at a time.
#include "view/module_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <windows.h>

#include "files/paths.h"
#include "pictures/png_output.h"
#include "values/arguments.h"
#include "worker/trace_lines.h"

namespace panel::view {

using files::PanelError;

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

// One slider per variable the gauge reads: as --range gives it, else as the notes do (the
// variables file's over those built in), else 0 to 65535, widened.
std::vector<SliderRange> SliderRanges(const std::vector<uint32_t>& variables, const ModuleViewOptions& options,
                                      const values::ValueScript& script, const std::string& module,
                                      const std::map<uint32_t, VariableNote>& notes) {
    for (const SliderRange& given : options.ranges)
        if (std::find(variables.begin(), variables.end(), given.variable) == variables.end())
            throw files::UsageError("panelsim view: --range " + std::to_string(given.variable) + "=...: " + module +
                             " reads no variable " + std::to_string(given.variable));
    std::vector<SliderRange> ranges;
    for (uint32_t id : variables) {
        SliderRange range{id, DefaultLow, DefaultHigh};
        if (const auto note = notes.find(id); note != notes.end()) range = {id, note->second.low, note->second.high};
        auto given = std::find_if(options.ranges.begin(), options.ranges.end(),
                                  [&](const SliderRange& r) { return r.variable == id; });
        if (given != options.ranges.end()) {
            range = *given;
        } else {
            for (const auto& [var, value] : options.sets)
                if (var == id) Widen(range, value);
            for (const values::ScriptStep& step : script.steps())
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

// How many frames' records are kept for pages to ask after: far more than pages draw at once.
constexpr size_t KeptRecords = 64;

// "152, 128 and 136"
std::string NumberList(const std::vector<uint32_t>& numbers) {
    std::string list;
    for (size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    return list.empty() ? "none" : list;
}

// The variables file named, else variables.txt beside the module when it is there: what it says
// goes over the notes built in.
std::string VariablesFile(const ModuleViewOptions& options) {
    if (!options.variables.empty()) return options.variables;
    const std::string beside = files::JoinPath(files::FolderOf(options.module), "variables.txt");
    const DWORD attributes = GetFileAttributesA(beside.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? beside : "";
}

bool Reads(const worker::GaugeOutline& outline, uint32_t id) {
    return std::find(outline.variables.begin(), outline.variables.end(), id) != outline.variables.end();
}

}  // namespace

ModuleView::ModuleView(const ModuleViewOptions& options, std::ostream& warnings)
    : options_(options), warningsOut_(warnings), module_(options.module, moduleLog_) {
    if (!options.script.empty()) script_ = values::ValueScript::Load(options.script);
    for (const auto& [id, value] : options.sets) settings_.values[id] = value;
    settings_.failures.insert(options.failures.begin(), options.failures.end());
    state_.module = files::BaseName(options.module);
    state_.path = options.module;
    state_.script = script_.steps();
    state_.variablesFile = VariablesFile(options);
    notes_ = state_.variablesFile.empty() ? BuiltInVariableNotes()
                                          : OverlaidNotes(BuiltInVariableNotes(), LoadVariableNotes(state_.variablesFile));
    const std::vector<VariableNote>& notes = notes_;

    std::unique_lock lock(mutex_);
    watch_.watch({options.module});
    module_.start(settings_);
    reportWarnings(module_.takeWarnings());
    state_.outline = module_.outline();
    for (const VariableNote& note : notes)
        if (Reads(state_.outline, note.id)) state_.notes[note.id] = note;
    state_.ranges = SliderRanges(state_.outline.variables, options, script_, state_.module, state_.notes);
    // A script's values for variables the gauge does not read would change nothing on the page.
    std::set<uint32_t> unread;
    for (const values::ScriptStep& step : script_.steps())
        for (const auto& [id, value] : step.values)
            if (!Reads(state_.outline, id)) unread.insert(id);
    for (uint32_t id : unread)
        reportWarnings({options.script + " sets variable " + std::to_string(id) + ", which " + state_.module +
                        " does not read (it reads " + NumberList(state_.outline.variables) + ")"});
    // A first frame that faults is no reason not to serve: the page shows the fault, and the
    // user can change what caused it.
    try {
        FrameRecord first;
        drawLocked(lock, FrameSettings{}, first);
    } catch (const GaugeFault&) {
        warningsOut_ << "panelsim view: warning: the first frame failed: " << state_.fault.substr(ShowPrefix.size())
                     << "\n" << std::flush;
    }
}

ModuleView::~ModuleView() = default;

template <class Use>
void ModuleView::unlocked(std::unique_lock<std::mutex>& lock, Use&& use) {
    claimEnded_.wait(lock, [&] { return !claimed_; });
    claimed_ = true;
    lock.unlock();
    struct End {
        ModuleView& view;
        std::unique_lock<std::mutex>& lock;
        ~End() {
            lock.lock();
            view.claimed_ = false;
            if (const std::string lines = view.moduleLog_.str(); !lines.empty()) {
                view.warningsOut_ << lines << std::flush;
                view.moduleLog_.str("");
            }
            view.claimEnded_.notify_all();
        }
    } end{*this, lock};
    use();
}

void ModuleView::reloadIfChanged(std::unique_lock<std::mutex>& lock) {
    if (released_ || watch_.changed().empty()) return;
    ++state_.revision;
    const ModuleSettings settings = settings_;
    std::string failed;
    std::vector<std::string> warnings;
    unlocked(lock, [&] {
        try {
            module_.reload(settings);
            warnings = module_.takeWarnings();
        } catch (const PanelError& error) {
            module_.stop();
            failed = error.what();
        }
    });
    try {
        if (!failed.empty()) throw PanelError(failed);
        reportWarnings(std::move(warnings));
        state_.outline = module_.outline();
        std::vector<SliderRange> ranges;  // a --range of a variable the new build no longer reads is dropped
        for (const SliderRange& range : options_.ranges)
            if (Reads(state_.outline, range.variable)) ranges.push_back(range);
        ModuleViewOptions options = options_;
        options.ranges = ranges;
        state_.notes.clear();
        for (const VariableNote& note : notes_)
            if (Reads(state_.outline, note.id)) state_.notes[note.id] = note;
        state_.ranges = SliderRanges(state_.outline.variables, options, script_, state_.module, state_.notes);
        state_.reloadError.clear();
        warningsOut_ << "panelsim view: " << options_.module << " changed; loaded again\n" << std::flush;
    } catch (const PanelError& error) {
        module_.stop();
        state_.reloadError = error.what();
        warningsOut_ << "panelsim view: " << options_.module << " changed and cannot be loaded: " << error.what()
                     << "\n" << std::flush;
    }
}

void ModuleView::reportWarnings(std::vector<std::string> warnings) {
    for (std::string& warning : warnings) {
        warningsOut_ << "panelsim view: warning: " << warning << "\n" << std::flush;
        state_.warnings.push_back(std::move(warning));
    }
}

void ModuleView::check(const FrameSettings& settings) {
    std::unique_lock lock(mutex_);
    claimEnded_.wait(lock, [&] { return !claimed_; });
    reloadIfChanged(lock);
    for (const auto& [id, value] : settings.sets)
        if (!Reads(state_.outline, id))
            throw BadRequest("variable " + std::to_string(id) + " is not read by " + state_.module + "; it reads " +
                             NumberList(state_.outline.variables));
}

DrawnFrame ModuleView::frame(const FrameSettings& settings) {
    check(settings);
    int width = 0, height = 0;
    std::string name;
    {
        std::lock_guard lock(mutex_);
        width = state_.outline.width;
        height = state_.outline.height;
        name = state_.module;
    }
    CheckFrameSize(width, height, settings.scale, name);
    // Held until the frame is encoded: its pixels are the memory it takes.
    const FrameBudget::Share share = budget_.take(static_cast<uint64_t>(width) * height * settings.scale * settings.scale);
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    DrawnFrame drawn;
    pictures::RgbImage image;
    {
        std::unique_lock lock(mutex_);
        claimEnded_.wait(lock, [&] { return !claimed_; });  // the frames before, one at a time
        drawn.waitMilliseconds = since();
        image = drawLocked(lock, settings, drawn.record);
    }
    drawn.drawMilliseconds = since() - drawn.waitMilliseconds;
    drawn.png =
        pictures::EncodePng(image, settings.scale, pictures::PngCompression::Fast);  // shown once: speed over size
    drawn.milliseconds = since();
    return drawn;
}

pictures::RgbImage ModuleView::drawLocked(std::unique_lock<std::mutex>& lock, const FrameSettings& settings,
                                          FrameRecord& kept) {
    claimEnded_.wait(lock, [&] { return !claimed_; });
    if (released_) throw GaugeFault(state_.module + ": the gauge has been released; the viewer is closing");
    reloadIfChanged(lock);
    if (!state_.reloadError.empty()) throw GaugeFault(AsShowWouldSay(state_.reloadError).what());
    for (const auto& [id, value] : settings.sets) settings_.values[id] = value;
    if (settings.failures) settings_.failures = std::set<uint32_t>(settings.failures->begin(), settings.failures->end());
    const uint64_t update = state_.updates++;
    const std::string phase = "update " + std::to_string(update);
    FrameRecord record{update, {}, {}, {}};
    // Only what changed goes to the worker, all of the frame in one request.
    const ModuleSettings held = settings_;
    worker::FrameResult result;
    std::optional<std::string> lost, failed;
    std::vector<std::string> started;  // the warnings of a worker started for this frame
    unlocked(lock, [&] {
        try {
            result = module_.frame(held);
            started = module_.takeWarnings();
        } catch (const worker::WorkerLost& error) {
            lost = error.what();  // already named; a new worker serves the next request when one could be started
            started = module_.takeWarnings();
        } catch (const PanelError& error) {
            failed = error.what();
        }
    });
    reportWarnings(std::move(started));
    try {
        if (lost) throw worker::WorkerLost(*lost);
        if (failed) throw PanelError(*failed);
        // The calls and values as `trace` prints an update: the update's calls, the element
        // values after it, the draw's calls.
        const size_t updateCalls = std::min<size_t>(result.updateCalls, result.trace.size());
        for (size_t i = 0; i < result.trace.size(); ++i) {
            if (i == updateCalls)
                for (const worker::ElementReading& reading : result.readings)
                    record.trace.push_back(worker::ReadingLine(phase, reading));
            record.trace.push_back(worker::TraceLine(phase, result.trace[i]));
        }
        if (updateCalls == result.trace.size())
            for (const worker::ElementReading& reading : result.readings)
                record.trace.push_back(worker::ReadingLine(phase, reading));
        reportWarnings(std::move(result.warnings));
        if (!result.error.empty()) throw PanelError(result.error);
        record.readings = std::move(result.readings);
        kept = record;
        keep(std::move(record));
        return std::move(result.image);
    } catch (const PanelError& error) {
        record.fault = AsShowWouldSay(error.what()).what();
        keep(record);
        throw GaugeFault(record.fault, update);
    }
}

void ModuleView::keep(FrameRecord record) {
    state_.readings = record.readings;
    state_.trace = record.trace;
    state_.fault = record.fault;
    records_.push_back(std::move(record));
    if (records_.size() > KeptRecords) records_.pop_front();
}

std::optional<FrameRecord> ModuleView::frameRecord(uint64_t update) const {
    std::lock_guard lock(mutex_);
    for (const FrameRecord& record : records_)
        if (record.update == update) return record;
    return std::nullopt;
}

ViewState ModuleView::state() {
    std::unique_lock lock(mutex_);
    if (!claimed_) reloadIfChanged(lock);  // else a frame is being drawn: what the latest left is told
    ViewState state = state_;
    for (uint32_t id : state.outline.variables) {
        auto it = settings_.values.find(id);
        state.values[id] = it == settings_.values.end() ? 0.0 : it->second;
    }
    state.activeFailures.assign(settings_.failures.begin(), settings_.failures.end());
    return state;
}

void ModuleView::release() {
    std::unique_lock lock(mutex_);
    if (released_) return;
    released_ = true;
    unlocked(lock, [&] { module_.release(); });
}

}  // namespace panel::view
