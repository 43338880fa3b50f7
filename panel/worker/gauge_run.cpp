// gauge_run.cpp - a GaugeSession's state as plain data.
#include "gauge_run.h"

#include <algorithm>
#include <sstream>

#include "element_tree.h"
#include "module_listing.h"
#include "panel_error.h"
#include "panel_services.h"

// Drives one gauge through its GaugeSession and copies what the panel recorded into values the
// caller can keep. frame() is the whole round: it applies changed variables and failures, updates,
// draws, reads the element values, then collects calls and warnings. takeTrace() and
// takeWarnings() keep their places in traced_ and warned_, so an entry goes to whichever caller
// takes it first. Variable records named by traced calls are read only if they lie inside the
// module's image.
void GaugeRun::fail(uint32_t code, bool active) {
    if (active) session_.panel().failures().activate(code);
    else session_.panel().failures().deactivate(code);
}

// The frame is read after the session has drawn; read before, it would be the result of an earlier
// draw.
RgbImage GaugeRun::draw() {
    session_.draw();
    return session_.panel().frame();
}

GaugeOutline GaugeRun::outline() {
    GaugeOutline outline;
    GaugeSession& s = session_;
    const ModuleImage& image = s.module().image();
    if (image.contains(s.gauge()->name, 1)) {
        // The name is copied byte by byte, with each address tested against the image before it is
        // read, so a name that lacks a terminator stops at the image's end or after 256
        // characters.
        const char* name = s.gauge()->name;
        for (size_t i = 0; i < 256 && image.contains(name + i, 1) && name[i]; ++i) outline.name += name[i];
    }
    auto addVariable = [&](uint32_t id) {
        if (std::find(outline.variables.begin(), outline.variables.end(), id) == outline.variables.end())
            outline.variables.push_back(id);
    };
    for (const TreeNode& node : WalkElementTree(s.root(), image)) {
        const ElementBase* e = node.element;
        if (e->kind == NeedleKind) {
            outline.hasNeedle = true;
            addVariable(reinterpret_cast<const NeedleElement*>(e)->source.id);
        } else if (e->kind == ImageSetKind) {
            addVariable(reinterpret_cast<const ImageSetElement*>(e)->source.id);
        }
        if (const ElementState* state = s.panel().stateOf(e))
            for (const FailureEntry& f : state->failures) outline.failureCodes.push_back(f.failureCode);
    }
    for (const ServiceCall& call : s.panel().trace())
        if (call.entry == PrepareVariable && image.holds(reinterpret_cast<const HostVariable*>(call.args[0])))
            addVariable(reinterpret_cast<const HostVariable*>(call.args[0])->id);
    // Several elements may share a failure code, and std::unique drops only neighbours, so the
    // sort must come first: 7, 3, 7 becomes 3, 7.
    std::sort(outline.failureCodes.begin(), outline.failureCodes.end());
    outline.failureCodes.erase(std::unique(outline.failureCodes.begin(), outline.failureCodes.end()),
                               outline.failureCodes.end());
    if (const ElementState* root = s.panel().stateOf(s.root()); root && !root->images.empty()) {
        outline.width = root->images.front().width;
        outline.height = root->images.front().height;
    }
    return outline;
}

std::vector<ElementReading> GaugeRun::readings() {
    std::vector<ElementReading> readings;
    for (const auto& [element, state] : session_.panel().elementStates())
        if (state.hasValue)
            readings.push_back({DescribeElement(element), element->kind, state.value, state.failureAction});
    return readings;
}

std::vector<TracedCall> GaugeRun::takeTrace() {
    const auto& trace = session_.panel().trace();
    const ModuleImage& image = session_.module().image();
    std::vector<TracedCall> calls;
    for (; traced_ < trace.size(); ++traced_) {
        const ServiceCall& call = trace[traced_];
        TracedCall out{call.entry, call.name ? call.name : "", call.args, call.result, call.depth, std::nullopt};
        // Only these two calls are taken to pass a HostVariable as first argument; if that address
        // is outside the image, out.variable stays empty.
        if (!call.args.empty() && (call.entry == PrepareVariable || call.entry == RefreshVariable)) {
            auto* variable = reinterpret_cast<const HostVariable*>(call.args[0]);
            if (image.holds(variable)) out.variable = variable->id;
        }
        calls.push_back(std::move(out));
    }
    return calls;
}

std::vector<std::string> GaugeRun::takeWarnings() {
    const auto& all = session_.panel().warnings();
    // The min keeps the start iterator within the list should it be shorter than warned_; with 5
    // warnings and warned_ at 3, the last two are returned.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(warned_, all.size())), all.end());
    warned_ = all.size();
    return fresh;
}

ModuleListing GaugeRun::describe() {
    std::ostringstream out;
    try {
        std::string fault = PrintModuleListing(session_, out);
        return {out.str(), std::move(fault)};
    } catch (const PanelError& error) {
        // A record the listing could not follow (the install's faults are already named).
        const std::string& path = session_.module().path();
        // rfind with position 0 is a starts-with test: a message already opening with the path is
        // rethrown unchanged, so the path is not put in front twice.
        if (std::string(error.what()).rfind(path + ": ", 0) == 0) throw;
        throw PanelError(path + ": " + error.what());
    }
}

FrameResult GaugeRun::frame(const FrameChanges& changes) {
    FrameResult result;
    try {
        for (const auto& [variable, value] : changes.sets) set(variable, value);
        for (const auto& [code, active] : changes.failures) fail(code, active);
        update();
        result.trace = takeTrace();
        // Counted before draw() adds its own calls, so the first updateCalls entries of the trace
        // are those taken after the update and the rest come later.
        result.updateCalls = static_cast<uint32_t>(result.trace.size());
        result.image = draw();
        result.readings = readings();
    } catch (const PanelError& error) {
        result.error = error.what();
        result.image = RgbImage();
        result.readings.clear();
    }
    for (TracedCall& call : takeTrace()) result.trace.push_back(std::move(call));
    result.warnings = takeWarnings();
    return result;
}
