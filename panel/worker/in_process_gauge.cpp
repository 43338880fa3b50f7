// in_process_gauge.cpp - a GaugeLife's state as plain data.
#include "worker/in_process_gauge.h"

#include <algorithm>
#include <sstream>

#include "core/element_tree.h"
#include "files/panel_error.h"
#include "framework/panel_services.h"
#include "worker/module_listing.h"
#include "worker/trace_lines.h"

namespace panel::worker {

using files::PanelError;
using core::ModuleImage;
using core::ServiceCall;

// Runs a gauge through its GaugeLife and turns the panel's records into answers, either one frame
// at a time with frame() or as text lines for many updates with traceUpdates(). traced_ marks how
// much of the panel's trace has been handed out, and takeTrace(), appendTrace() and
// forgetTakenTrace() all depend on it. Because traceUpdates() clears the trace as it goes,
// prepared_ keeps the ids of the variables those calls prepared, and outline() adds them back.
void InProcessGauge::fail(uint32_t code, bool active) {
    if (active) life_.panel().failures().activate(code);
    else life_.panel().failures().deactivate(code);
}

pictures::RgbImage InProcessGauge::draw() {
    life_.draw();
    return life_.panel().frame();
}

GaugeOutline InProcessGauge::outline() {
    GaugeOutline outline;
    core::GaugeLife& s = life_;
    const ModuleImage& image = s.module().image();
    if (image.contains(s.gauge()->name, 1)) {
        const char* name = s.gauge()->name;
        // Each byte's address is checked before it is read, so the copy ends at the terminator, at
        // the edge of the image or after 256 characters, whichever comes first.
        for (size_t i = 0; i < 256 && image.contains(name + i, 1) && name[i]; ++i) outline.name += name[i];
    }
    // Keeps ids unique in the order first met: the element tree, then the calls already forgotten,
    // then those still in the trace.
    auto addVariable = [&](uint32_t id) {
        if (std::find(outline.variables.begin(), outline.variables.end(), id) == outline.variables.end())
            outline.variables.push_back(id);
    };
    for (const core::TreeNode& node : core::WalkElementTree(s.root(), image)) {
        const ElementBase* e = node.element;
        if (e->kind == NeedleKind) {
            outline.hasNeedle = true;
            addVariable(reinterpret_cast<const NeedleElement*>(e)->source.id);
        } else if (e->kind == ImageSetKind) {
            addVariable(reinterpret_cast<const ImageSetElement*>(e)->source.id);
        }
        if (const core::ElementState* state = s.panel().stateOf(e))
            for (const FailureEntry& f : state->failures) outline.failureCodes.push_back(f.failureCode);
    }
    // These calls are no longer in the panel's trace once a batch has run, so the loop below would
    // miss their variables.
    for (uint32_t id : prepared_) addVariable(id);
    for (const ServiceCall& call : s.panel().trace())
        if (call.entry == PrepareVariable && image.holds(reinterpret_cast<const HostVariable*>(call.args[0])))
            addVariable(reinterpret_cast<const HostVariable*>(call.args[0])->id);
    std::sort(outline.failureCodes.begin(), outline.failureCodes.end());
    outline.failureCodes.erase(std::unique(outline.failureCodes.begin(), outline.failureCodes.end()),
                               outline.failureCodes.end());
    // The gauge's size is that of the root element's first image; without one, width and height
    // keep their initial values.
    if (const core::ElementState* root = s.panel().stateOf(s.root()); root && !root->images.empty()) {
        outline.width = root->images.front().width;
        outline.height = root->images.front().height;
    }
    return outline;
}

std::vector<ElementReading> InProcessGauge::readings() {
    std::vector<ElementReading> readings;
    for (const auto& [element, state] : life_.panel().elementStates())
        if (state.hasValue)
            readings.push_back({nameOf(element), element->kind, state.value, state.failureAction});
    return readings;
}

// An element is described once and looked up by address afterwards, which spares traceUpdates()
// the work on each update. The returned reference stays good as more names are added, since
// std::map does not move its entries.
const std::string& InProcessGauge::nameOf(const ElementBase* element) {
    auto [at, added] = names_.emplace(element, std::string());
    if (added) at->second = core::DescribeElement(element);
    return at->second;
}

void InProcessGauge::appendTrace(std::string& lines, const std::string& phase) {
    const auto& trace = life_.panel().trace();
    const ModuleImage& image = life_.module().image();
    for (; traced_ < trace.size(); ++traced_) {
        const ServiceCall& call = trace[traced_];
        const uint32_t* variable = nullptr;
        if (!call.args.empty() && (call.entry == PrepareVariable || call.entry == RefreshVariable)) {
            auto* record = reinterpret_cast<const HostVariable*>(call.args[0]);
            // The pointer leads into the module's own record, so it is set only when the whole
            // lookup is inside the image; otherwise the line is written with a null variable.
            if (image.holds(record)) variable = &record->id;
        }
        AppendTraceLine(lines, phase, call.entry, call.name ? call.name : "", call.args, call.result, call.depth,
                        variable);
    }
}

std::vector<TracedCall> InProcessGauge::takeTrace() {
    const auto& trace = life_.panel().trace();
    const ModuleImage& image = life_.module().image();
    std::vector<TracedCall> calls;
    // Advances the member itself, so a second take with no calls in between returns an empty list.
    for (; traced_ < trace.size(); ++traced_) {
        const ServiceCall& call = trace[traced_];
        TracedCall out{call.entry, call.name ? call.name : "", call.args, call.result, call.depth, std::nullopt};
        if (!call.args.empty() && (call.entry == PrepareVariable || call.entry == RefreshVariable)) {
            auto* variable = reinterpret_cast<const HostVariable*>(call.args[0]);
            if (image.holds(variable)) out.variable = variable->id;
        }
        calls.push_back(std::move(out));
    }
    return calls;
}

std::vector<std::string> InProcessGauge::takeWarnings() {
    const auto& all = life_.panel().warnings();
    // Copies from the first warning not yet returned; min stops the start from passing the end if
    // the list is shorter than warned_.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(warned_, all.size())), all.end());
    warned_ = all.size();
    return fresh;
}

ModuleListing InProcessGauge::describe() {
    std::ostringstream out;
    try {
        std::string fault = PrintModuleListing(life_, out);
        return {out.str(), std::move(fault)};
    } catch (const PanelError& error) {
        // A record the listing could not follow (the install's faults are already named).
        const std::string& path = life_.module().path();
        // A message that already begins with the path, as in "Verrack.gau: onUpdate: ...", goes on
        // unchanged; any other PanelError gets the path put in front below.
        if (std::string(error.what()).rfind(path + ": ", 0) == 0) throw;
        throw PanelError(path + ": " + error.what());
    }
}

FrameResult InProcessGauge::frame(const FrameChanges& changes) {
    FrameResult result;
    try {
        for (const auto& [variable, value] : changes.sets) set(variable, value);
        for (const auto& [code, active] : changes.failures) fail(code, active);
        update();
        result.trace = takeTrace();
        // Set between update and draw, so it splits the trace: with 12 calls taken here and 5 more
        // from drawing, updateCalls is 12 of 17.
        result.updateCalls = static_cast<uint32_t>(result.trace.size());
        result.image = draw();
        result.readings = readings();
    } catch (const PanelError& error) {
        result.error = error.what();
        // A failure may come after the image was stored, for instance in readings(), so both are
        // emptied and a result with an error carries no partial picture or values.
        result.image = pictures::RgbImage();
        result.readings.clear();
    }
    // Picks up the drawing calls, or, when update() threw, the calls made up to the fault. It
    // stands outside the try so that they are reported either way.
    for (TracedCall& call : takeTrace()) result.trace.push_back(std::move(call));
    result.warnings = takeWarnings();
    return result;
}

void InProcessGauge::forgetTakenTrace() {
    core::PanelSystem& panel = life_.panel();
    const ModuleImage& image = life_.module().image();
    // Clearing now would lose calls nobody has taken, so nothing is dropped until traced_ has
    // reached the end.
    if (traced_ < panel.trace().size()) return;
    for (const ServiceCall& call : panel.trace())
        if (call.entry == PrepareVariable && !call.args.empty() &&
            image.holds(reinterpret_cast<const HostVariable*>(call.args[0]))) {
            // The id must be copied out before clearTrace(), as the call is the only way to it
            // here.
            const uint32_t id = reinterpret_cast<const HostVariable*>(call.args[0])->id;
            if (std::find(prepared_.begin(), prepared_.end(), id) == prepared_.end()) prepared_.push_back(id);
        }
    panel.clearTrace();
    // The index has to restart along with the emptied trace, or later calls would be skipped until
    // the trace grew past the old mark.
    traced_ = 0;
}

void InProcessGauge::traceUpdates(const TraceBatch& batch, TraceBatchResult& result) {
    result.lines.clear();  // its room kept: a fresh megabyte each batch costs page faults
    result.done = 0;
    result.error.clear();
    std::string& lines = result.lines;
    core::PanelSystem& panel = life_.panel();
    panel.setComposing(false);
    auto set = batch.sets.begin();
    try {
        // Comparing the distance from batch.first, rather than k with first + count, keeps the
        // number of rounds right even if that sum would overflow 32 bits.
        for (uint32_t k = batch.first; k - batch.first < batch.count; ++k) {
            // The sets must be in ascending order of update, as the iterator only moves forward.
            // With k at 10 and sets for 8, 10, 10 and 12, the first is passed over, both for 10
            // are applied in order, and 12 waits for its own round.
            for (; set != batch.sets.end() && set->update <= k; ++set)
                if (set->update == k) this->set(set->variable, set->value);
            const std::string phase = "update " + std::to_string(k);
            update();
            // Written before the readings, and the drawing calls after them, so the lines follow
            // the order of events. Calls left untaken before the batch come out under its first
            // phase.
            appendTrace(lines, phase);
            for (const auto& [element, state] : panel.elementStates())
                if (state.hasValue) AppendReadingLine(lines, phase, nameOf(element), state.value, state.failureAction);
            life_.draw();
            appendTrace(lines, phase);
            // Each update's calls dropped once written: a million updates' worth would fill
            // memory, and a heap kept small stays fast.
            forgetTakenTrace();
            // Counts only updates that went all the way through. If the third one throws while
            // drawing, done is 2, though lines already holds the third's update calls and
            // readings.
            ++result.done;
        }
    } catch (const PanelError& error) {
        result.error = error.what();
    }
    // Reached after a caught PanelError too, so that a later draw() composes its frame again.
    panel.setComposing(true);
}

}  // namespace panel::worker
