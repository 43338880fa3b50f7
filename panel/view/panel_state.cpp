// panel_state.cpp - the live panel's /state.json: the window, its gauge lines as the file holds
// them, the rectangles and findings the moves give, the variables and failures its gauges read.
#include "view/panel_view.h"

#include "files/file_watch.h"
#include "files/paths.h"
#include "panelcfg/panel_drawing.h"
#include "view/json_value.h"
#include "view/state_json.h"
#include "worker/trace_lines.h"

namespace {

template <typename List, typename Write>
std::string JsonList(const List& list, Write write) {
    std::string json = "[";
    for (const auto& item : list) json += (json.size() > 1 ? "," : "") + write(item);
    return json + "]";
}

std::string JsonNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string FindingJson(const PanelFinding& finding) {
    return "{\"line\":" + std::to_string(finding.line) + ",\"key\":" + JsonString(finding.key) +
           ",\"text\":" + JsonString(finding.text) + ",\"error\":" + (finding.error ? "true" : "false") + "}";
}

}  // namespace

// What the variables file says of `variable`: the one given, else variables.txt beside the
// module (read once; one that cannot be read names nothing).
const VariableNote* PanelView::noteFor(uint32_t variable, const std::string& modulePath) {
    const std::string file = !options_.variables.empty() ? options_.variables : JoinPath(FolderOf(modulePath), "variables.txt");
    auto known = notes_.find(file);
    if (known == notes_.end()) {
        std::vector<VariableNote> notes;
        if (StampOf(file).exists) {
            try {
                notes = LoadVariableNotes(file);
            } catch (const PanelError& error) {
                warningsOut_ << "panelsim view: warning: " << error.what() << "\n" << std::flush;
            }
        }
        known = notes_.emplace(file, std::move(notes)).first;
    }
    for (const VariableNote& note : known->second)
        if (note.id == variable) return &note;
    return nullptr;
}

// What running the gauge's module found: its warnings so far, and why it cannot be run.
PanelFindings PanelView::runFindings(const GaugeLayout& gauge) {
    PanelFindings findings;
    if (!gauge.drawable) return findings;
    const PlacedModule& placed = moduleFor(gauge.path);
    for (const std::string& warning : placed.warnings) findings.push_back({gauge.line.line, gauge.line.key, warning, false});
    if (const std::string why = placed.error.empty() ? placed.frameError : placed.error; !why.empty())
        findings.push_back({gauge.line.line, gauge.line.key, CannotRunWarning(why), false});
    return findings;
}

std::string PanelView::stateJson(const PanelRequest& request) {
    std::lock_guard lock(mutex_);
    pollFiles();
    std::shared_ptr<Laid> laid = layOut(request);
    const WindowLayout& layout = laid->layout;
    applySettings(FrameSettings{}, *laid);  // starts the workers of gauges not yet run

    std::string json = "{\"panel\":" + JsonString(panelName()) + ",\"path\":" + JsonString(options_.cfgPath) +
                       ",\"windowsPath\":" + JsonString(source_.windowsPath) +
                       ",\"revision\":" + std::to_string(revision_) + ",\"reason\":" + JsonString(reason_);
    json += ",\"windows\":" + JsonList(source_.config.windows, [](const PanelWindow& w) {
        return "{\"number\":" + std::to_string(w.number) + ",\"section\":" + JsonString(w.section) +
               ",\"title\":" + JsonString(w.title) + ",\"ident\":" + JsonString(w.ident) + "}";
    });
    json += ",\"window\":{\"number\":" + std::to_string(laid->window.number) +
            ",\"section\":" + JsonString(laid->window.section) + ",\"title\":" + JsonString(laid->window.title) +
            ",\"ident\":" + JsonString(laid->window.ident) + ",\"bitmap\":" + JsonString(layout.bitmapPath) +
            ",\"width\":" + std::to_string(layout.bitmapWidth) + ",\"height\":" + std::to_string(layout.bitmapHeight) +
            ",\"unitsPerPixel\":" + JsonNumber(layout.unitsPerPixel) + "}";

    // Each gauge line as the file holds it now; its rectangle and findings with the moves.
    std::map<uint32_t, std::vector<std::string>> readers;
    std::map<uint32_t, const VariableNote*> noted;
    std::set<uint32_t> codes;
    json += ",\"gauges\":" + JsonList(layout.gauges, [&](const GaugeLayout& gauge) {
        const GaugeLine& line = gauge.line;
        int fileLine = line.line;
        const GaugeLine* asRead = &line;
        for (const PanelWindow& w : source_.config.windows)
            if (w.number == laid->window.number)
                for (const GaugeLine& g : w.gauges)
                    if (LowerText(g.key) == LowerText(line.key)) asRead = &g, fileLine = g.line;
        const std::string text = LineText(laid->bytes, fileLine);
        const auto movedTemplate = RewriteGaugeLine(text, "\x01x", "\x01y", std::nullopt, std::nullopt);
        const auto sizedTemplate = RewriteGaugeLine(text, "\x01x", "\x01y", std::string("\x01w"), std::string("\x01h"));
        PanelFindings findings = gauge.findings;
        const PanelFindings run = runFindings(gauge);
        findings.insert(findings.end(), run.begin(), run.end());
        if (gauge.drawable) {
            const GaugeOutline& outline = moduleFor(gauge.path).module.outline();
            for (uint32_t id : outline.variables) {
                readers[id].push_back(LowerText(line.key));
                if (!noted[id]) noted[id] = noteFor(id, gauge.path);
            }
            codes.insert(outline.failureCodes.begin(), outline.failureCodes.end());
        }
        const auto optional = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("null"); };
        return "{\"key\":" + JsonString(line.key) + ",\"line\":" + std::to_string(fileLine) +
               ",\"file\":" + JsonString(line.file) + ",\"gauge\":" + JsonString(gauge.gauge.name) +
               ",\"label\":" + JsonString(gauge.label) + ",\"module\":" + JsonString(gauge.path) +
               ",\"x\":" + std::to_string(asRead->x) + ",\"y\":" + std::to_string(asRead->y) +
               ",\"w\":" + optional(asRead->width) + ",\"h\":" + optional(asRead->height) +
               ",\"rect\":{\"x\":" + std::to_string(gauge.rect.x) + ",\"y\":" + std::to_string(gauge.rect.y) +
               ",\"width\":" + std::to_string(gauge.rect.width) + ",\"height\":" + std::to_string(gauge.rect.height) +
               "},\"units\":{\"width\":" + JsonNumber(gauge.unitsWide) + ",\"height\":" + JsonNumber(gauge.unitsHigh) +
               "},\"drawable\":" + (gauge.drawable ? "true" : "false") + ",\"text\":" + JsonBytes(text) +
               ",\"movedTemplate\":" + (movedTemplate ? JsonBytes(*movedTemplate) : "null") +
               ",\"sizedTemplate\":" + (sizedTemplate ? JsonBytes(*sizedTemplate) : "null") +
               ",\"findings\":" + JsonList(findings, FindingJson) + "}";
    });
    json += ",\"variables\":" + JsonList(readers, [&](const auto& entry) {
        const auto value = settings_.values.find(entry.first);
        const VariableNote* note = noted[entry.first];
        return "{\"id\":" + std::to_string(entry.first) +
               ",\"value\":" + JsonString(FormatValue(value == settings_.values.end() ? 0.0 : value->second)) +
               (note ? ",\"name\":" + JsonString(note->name) + ",\"unit\":" + JsonString(note->unit) +
                           ",\"kind\":" + JsonString(note->isSwitch ? "switch" : "number") +
                           ",\"low\":" + JsonString(FormatValue(note->low)) + ",\"high\":" + JsonString(FormatValue(note->high))
                     : std::string()) +
               ",\"gauges\":" + JsonList(entry.second, JsonString) + "}";
    });
    json += ",\"failureCodes\":" + JsonList(codes, [](uint32_t code) { return std::to_string(code); });
    json += ",\"failures\":" + JsonList(settings_.failures, [](uint32_t code) { return std::to_string(code); });

    PanelFindings all = layout.allFindings();
    for (const PanelFinding& finding : source_.findings) all.push_back(finding);
    for (const GaugeLayout& gauge : layout.gauges) {
        const PanelFindings run = runFindings(gauge);
        all.insert(all.end(), run.begin(), run.end());
    }
    SortFindings(all);
    json += ",\"findings\":" + JsonList(all, FindingJson);
    json += ",\"fault\":" + (layout.bitmap ? std::string("null") : JsonString("the window's bitmap cannot be read; nothing to draw"));
    return json + "}";
}
