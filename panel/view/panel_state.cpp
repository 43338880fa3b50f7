// panel_state.cpp - the live panel's /state.json: the window, its gauge lines as the file holds
// them, the rectangles and findings the moves give, the variables and failures its gauges read.
#include "view/panel_view.h"

#include <algorithm>
#include <cmath>

#include "files/file_watch.h"
#include "files/paths.h"
#include "files/text.h"
#include "panelcfg/panel_drawing.h"
#include "view/json_value.h"
#include "worker/trace_lines.h"

namespace panel::view {

using files::Lower;
using worker::FormatValue;
using panelcfg::GaugeLayout;
using panelcfg::GaugeLine;
using panelcfg::PanelFindings;

namespace {

// A whole number as an integer, anything else as a double.
boost::json::value JsonNumberOf(double value) {
    if (std::abs(value) < 9e15 && value == std::floor(value)) return static_cast<int64_t>(value);
    return value;
}

boost::json::value Optional(const std::optional<int>& number) { return number ? boost::json::value(*number) : nullptr; }

boost::json::object FindingJson(const panelcfg::PanelFinding& finding) {
    // "file": the file the line is in when it is not the one given (an alias's), else empty.
    return {{"line", finding.line}, {"key", JsonText(finding.key)}, {"text", JsonText(finding.text)}, {"error", finding.error},
            {"file", JsonText(finding.file)}};
}

}  // namespace

// What is known of `variable` read by the module at `modulePath`: the notes built in, with those
// of the variables file named, else of variables.txt beside the module, over them.
const VariableNote* PanelView::noteFor(uint32_t variable, const std::string& modulePath) {
    const std::string file = !options_.variables.empty()
                                 ? options_.variables
                                 : files::JoinPath(files::FolderOf(modulePath), "variables.txt");
    for (const VariableNote& note : notesOf(file))
        if (note.id == variable) return &note;
    return nullptr;
}

// The notes of a variables file over those built in, --range over both, and a number's span
// widened to take in its starting value; read once a file. The file named with --variables must
// be read; one beside a module that cannot be read is warned of and adds nothing.
const std::vector<VariableNote>& PanelView::notesOf(const std::string& file) {
    if (const auto known = notes_.find(file); known != notes_.end()) return known->second;
    std::vector<VariableNote> read;
    if (file == options_.variables) {
        read = LoadVariableNotes(file);
    } else if (files::StampOf(file).exists) {
        try {
            read = LoadVariableNotes(file);
        } catch (const files::PanelError& error) {
            warningsOut_ << "panelsim view: warning: " << error.what() << "\n" << std::flush;
        }
    }
    std::vector<VariableNote> notes = OverlaidNotes(BuiltInVariableNotes(), read);
    for (VariableNote& note : notes) {
        if (note.isSwitch) continue;
        for (const auto& [id, value] : options_.sets)
            if (id == note.id && std::isfinite(value)) note.low = std::min(note.low, value), note.high = std::max(note.high, value);
    }
    for (const SliderRange& range : options_.ranges) {
        auto same = std::find_if(notes.begin(), notes.end(), [&](const VariableNote& n) { return n.id == range.variable; });
        if (same == notes.end()) same = notes.insert(notes.end(), VariableNote{range.variable, false, 0.0, 0.0, "", ""});
        same->low = range.low;
        same->high = range.high;
    }
    return notes_.emplace(file, std::move(notes)).first->second;
}

// What running the gauge's module found: its warnings so far, and why it cannot be run.
PanelFindings PanelView::runFindings(const GaugeLayout& gauge) {
    PanelFindings findings;
    if (!gauge.drawable) return findings;
    const PlacedModule& placed = *moduleFor(gauge.path);
    for (const std::string& warning : placed.warnings) findings.push_back({gauge.line.line, gauge.line.key, warning, false});
    if (const std::string why = placed.error.empty() ? placed.frameError : placed.error; !why.empty())
        findings.push_back({gauge.line.line, gauge.line.key, panelcfg::CannotRunWarning(why), false});
    return findings;
}

std::string PanelView::stateJson(const PanelRequest& request) {
    std::unique_lock lock(mutex_);
    std::shared_ptr<Laid> laid;
    do {
        pollFiles();
        laid = layOut(request);
    } while (startModules(lock, *laid));  // the workers of gauges not yet run; a frame being drawn is not waited for
    const panelcfg::WindowLayout& layout = laid->layout;

    boost::json::object answer{
        {"panel", JsonText(panelName())},
        {"path", JsonText(options_.cfgPath)},
        {"windowsPath", JsonText(source_.windowsPath)},
        {"revision", revision_},
        {"reason", JsonText(reason_)},
        {"windows", JsonList(source_.config.windows, [](const panelcfg::PanelWindow& w) {
             return boost::json::object{{"number", w.number}, {"section", JsonText(w.section)},
                                        {"title", JsonText(w.title)}, {"ident", JsonText(w.ident)},
                                        {"opens", w.opened}};  // false: the simulator never opens it
         })},
        {"window", {{"number", laid->window.number},
                    {"section", JsonText(laid->window.section)},
                    {"title", JsonText(laid->window.title)},
                    {"ident", JsonText(laid->window.ident)},
                    {"bitmap", JsonText(layout.bitmapPath)},
                    {"width", layout.bitmapWidth},
                    {"height", layout.bitmapHeight},
                    {"unitsPerPixel", JsonNumberOf(layout.unitsPerPixel)}}}};

    // Each gauge line as the file holds it now; its rectangle and findings with the moves.
    std::map<uint32_t, std::vector<std::string>> readers;
    std::map<uint32_t, const VariableNote*> noted;
    std::set<uint32_t> codes;
    answer["gauges"] = JsonList(layout.gauges, [&](const GaugeLayout& gauge) {
        const GaugeLine& line = gauge.line;
        int fileLine = line.line;
        const GaugeLine* asRead = &line;
        for (const panelcfg::PanelWindow& w : source_.config.windows)
            if (w.number == laid->window.number)
                for (const GaugeLine& g : w.gauges)
                    if (Lower(g.key) == Lower(line.key)) asRead = &g, fileLine = g.line;
        const std::string text = panelcfg::LineText(laid->bytes, fileLine);
        const auto movedTemplate = panelcfg::RewriteGaugeLine(text, "\x01x", "\x01y", std::nullopt, std::nullopt);
        const auto sizedTemplate =
            panelcfg::RewriteGaugeLine(text, "\x01x", "\x01y", std::string("\x01w"), std::string("\x01h"));
        PanelFindings findings = gauge.findings;
        const PanelFindings run = runFindings(gauge);
        findings.insert(findings.end(), run.begin(), run.end());
        if (gauge.drawable) {
            const worker::GaugeOutline& outline = moduleFor(gauge.path)->outline;
            for (uint32_t id : outline.variables) {
                readers[id].push_back(Lower(line.key));
                if (!noted[id]) noted[id] = noteFor(id, gauge.path);
            }
            codes.insert(outline.failureCodes.begin(), outline.failureCodes.end());
        }
        return boost::json::object{
            {"key", JsonText(line.key)},
            {"line", fileLine},
            {"file", JsonText(line.file)},
            {"gauge", JsonText(gauge.gauge.name)},
            {"label", JsonText(gauge.label)},
            {"module", JsonText(gauge.path)},
            {"x", asRead->x},
            {"y", asRead->y},
            {"w", Optional(asRead->width)},
            {"h", Optional(asRead->height)},
            {"rect", {{"x", gauge.rect.x}, {"y", gauge.rect.y}, {"width", gauge.rect.width}, {"height", gauge.rect.height}}},
            {"units", {{"width", gauge.unitsWide}, {"height", gauge.unitsHigh}}},
            {"drawable", gauge.drawable},
            {"text", JsonText(text)},
            {"movedTemplate", movedTemplate ? boost::json::value(JsonText(*movedTemplate)) : nullptr},
            {"sizedTemplate", sizedTemplate ? boost::json::value(JsonText(*sizedTemplate)) : nullptr},
            {"findings", JsonList(findings, FindingJson)}};
    });
    answer["variables"] = JsonList(readers, [&](const auto& entry) {
        const auto value = settings_.values.find(entry.first);
        boost::json::object variable{
            {"id", entry.first},
            {"value", JsonText(FormatValue(value == settings_.values.end() ? 0.0 : value->second))}};
        if (const VariableNote* note = noted[entry.first]) {
            variable["name"] = JsonText(note->name);
            variable["unit"] = JsonText(note->unit);
            variable["kind"] = note->isSwitch ? "switch" : "number";
            variable["low"] = JsonText(FormatValue(note->low));
            variable["high"] = JsonText(FormatValue(note->high));
        }
        variable["gauges"] = JsonList(entry.second, [](const std::string& key) { return JsonText(key); });
        return variable;
    });
    answer["failureCodes"] = JsonList(codes, [](uint32_t code) { return code; });
    answer["failures"] = JsonList(settings_.failures, [](uint32_t code) { return code; });

    PanelFindings all = layout.allFindings();
    for (const panelcfg::PanelFinding& finding : source_.findings) all.push_back(finding);
    for (const GaugeLayout& gauge : layout.gauges) {
        const PanelFindings run = runFindings(gauge);
        all.insert(all.end(), run.begin(), run.end());
    }
    panelcfg::SortFindings(all);
    answer["findings"] = JsonList(all, FindingJson);
    answer["setAside"] = JsonList(laid->setAside, [](const auto& move) {
        return boost::json::object{{"key", JsonText(move.first)}, {"why", JsonText(move.second)}};
    });
    answer["fault"] = layout.bitmap ? boost::json::value(nullptr) : boost::json::value("the window's bitmap cannot be read; nothing to draw");
    return JsonBody(answer);
}

}  // namespace panel::view
