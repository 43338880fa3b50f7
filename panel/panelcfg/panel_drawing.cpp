// panel_drawing.cpp - a window's gauges found, sized, checked, run and composed.
#include "panel_drawing.h"

#include <algorithm>
#include <map>
#include <optional>

#include "gauge_finder.h"
#include "gauge_placement.h"
#include "gauge_worker.h"
#include "module_records.h"
#include "nearest_name.h"
#include "panel_compositor.h"
#include "panel_error.h"
#include "paths.h"
#include "pe_image.h"
#include "window_bitmap.h"

namespace {

// The largest window drawn without a bitmap, each way.
constexpr int MaxBlankWindow = 4096;

struct PlacedGauge {
    const GaugeLine* line = nullptr;
    std::string path;         // the module file, empty when not found
    std::string label;        // FILE!NAME
    bool drawable = false;    // found, and the line's gauge is in it
    GaugeRect rect;
    std::optional<RgbImage> frame;
};

// A gauge name as the module stores it, kept to one line.
std::string Quoted(const std::string& text) { return "'" + OneLine(text) + "'"; }

std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

class WindowDrawer {
public:
    WindowDrawer(const PanelOptions& options, const PanelWindow& window)
        : options_(options), window_(window), finder_(options.cfgPath, options.gaugeDirs) {}

    DrawnWindow run(bool draw) {
        readBitmap();
        for (const GaugeLine& line : window_.gauges) placed_.push_back(place(line));
        std::vector<PlacedBox> boxes;
        for (const PlacedGauge& gauge : placed_) boxes.push_back({gauge.line, gauge.rect});
        if (bitmap_) CheckBounds(boxes, bitmap_->width, bitmap_->height, findings_);
        CheckOverlaps(boxes, findings_);
        for (PlacedGauge& gauge : placed_)
            if (gauge.drawable) runGauge(gauge);
        DrawnWindow drawn;
        if (draw) drawn.image = compose();
        SortFindings(findings_);
        drawn.findings = std::move(findings_);
        return drawn;
    }

private:
    void error(const GaugeLine& line, const std::string& text) { findings_.push_back({line.line, line.key, text, true}); }
    void warning(const GaugeLine& line, const std::string& text) { findings_.push_back({line.line, line.key, text, false}); }

    void readBitmap() {
        if (window_.file.empty()) {
            findings_.push_back({window_.line, "[" + window_.section + "]", "names no bitmap (no file= line)", true});
            return;
        }
        // Windows takes either separator, so the name is used as written, relative to panel.cfg.
        const std::string& file = window_.file;
        const bool absolute = file.front() == '/' || file.front() == '\\' || (file.size() > 1 && file[1] == ':');
        try {
            bitmap_ = ReadWindowBitmap(absolute ? file : JoinPath(FolderOf(options_.cfgPath), file));
        } catch (const PanelError& problem) {
            findings_.push_back({window_.fileLine, "file", std::string("the window's bitmap ") + problem.what(), true});
        }
    }

    PlacedGauge place(const GaugeLine& line) {
        PlacedGauge gauge;
        gauge.line = &line;
        gauge.label = line.file + "!" + (line.namesGauge ? line.gaugeName : "?");
        int nativeWidth = 0, nativeHeight = 0;
        const FoundGauge found = finder_.find(line.file);
        if (found.path.empty()) {
            error(line, "no " + line.file + ".gau in " + List(found.looked) +
                            (found.nearest ? "; nearest there: " + *found.nearest : ""));
        } else {
            gauge.path = found.path;
            if (found.inPanelFolder)
                warning(line, found.path + " lies beside panel.cfg, where only later simulators look; "
                              "Flight Simulator 98 loads gauges from its Gauges folder");
            ModuleGauge size;
            if (const auto chosen = chooseGauge(line, found.path, size)) {
                gauge.label = line.file + "!" + chosen->name;
                gauge.drawable = chosen->width > 0 && chosen->height > 0;
                if (!gauge.drawable) error(line, found.path + ": its gauge's background bitmap cannot be read");
            }
            nativeWidth = size.width;
            nativeHeight = size.height;
        }
        gauge.rect = GaugeBox(line, nativeWidth, nativeHeight);
        return gauge;
    }

    // The module's gauge the line means: the one named after '!', else the file's first. `size`
    // gets the size its box takes: that gauge's, or the file's first when the name is not there.
    std::optional<ModuleGauge> chooseGauge(const GaugeLine& line, const std::string& path, ModuleGauge& size) {
        std::vector<ModuleGauge> gauges;
        try {
            gauges = ReadModuleGauges(path);
        } catch (const PanelError& problem) {
            error(line, problem.what());
            return std::nullopt;
        }
        size = gauges.front();
        if (!line.namesGauge) return gauges.front();
        std::vector<std::string> names;
        for (const ModuleGauge& gauge : gauges) {
            if (gauge.name == line.gaugeName) {
                size = gauge;
                return gauge;
            }
            names.push_back(gauge.name);
        }
        std::vector<std::string> quoted;
        for (const std::string& name : names) quoted.push_back(Quoted(name));
        std::string text = path + " has no gauge named " + Quoted(line.gaugeName) + "; it has " + List(quoted);
        const auto sameButCase = std::find_if(names.begin(), names.end(),
                                              [&](const std::string& n) { return SameIgnoringCase(n, line.gaugeName); });
        if (sameButCase != names.end()) text += " (" + Quoted(*sameButCase) + " differs only in case)";
        else if (const auto nearest = NearestName(line.gaugeName, names)) text += " (nearest: " + Quoted(*nearest) + ")";
        error(line, text);
        return std::nullopt;
    }

    // One update with the given values and failures, then one frame. A module panelsim cannot
    // run is a box; it would still run in the simulator, so that is a warning only.
    void runGauge(PlacedGauge& gauge) {
        const auto known = frames_.find(gauge.path);
        if (known != frames_.end()) {
            gauge.frame = known->second;
            return;
        }
        try {
            GaugeWorker worker(gauge.path);
            for (const auto& [variable, value] : options_.sets) worker.set(variable, value);
            for (uint32_t code : options_.failures) worker.fail(code, true);
            worker.install();
            worker.update();
            gauge.frame = worker.draw();
            worker.release();
            for (const std::string& text : worker.takeWarnings()) warning(*gauge.line, text);
            frames_[gauge.path] = *gauge.frame;
        } catch (const PanelError& problem) {
            warning(*gauge.line, std::string("panelsim cannot run it, so it is drawn as a box: ") + problem.what());
        }
    }

    RgbImage compose() {
        RgbImage image;
        if (bitmap_) {
            image = *bitmap_;
        } else {
            // No bitmap: black as far as the gauges reach, within reason.
            int width = 1, height = 1;
            for (const PlacedGauge& gauge : placed_) {
                width = std::max(width, gauge.rect.x + gauge.rect.width);
                height = std::max(height, gauge.rect.y + gauge.rect.height);
            }
            image = RgbImage(std::min(width, MaxBlankWindow), std::min(height, MaxBlankWindow));
        }
        for (const PlacedGauge& gauge : placed_) {
            if (gauge.frame) PlaceFrame(image, *gauge.frame, gauge.rect);
            else DrawGaugeBox(image, gauge.rect, gauge.label);
        }
        return image;
    }

    const PanelOptions& options_;
    const PanelWindow& window_;
    GaugeFinder finder_;
    std::optional<RgbImage> bitmap_;
    std::vector<PlacedGauge> placed_;
    std::map<std::string, RgbImage> frames_;
    PanelFindings findings_;
};

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const PanelWindow* ChooseWindow(const PanelConfig& config, const std::string& choice) {
    if (config.windows.empty()) return nullptr;
    if (choice.empty())
        return &*std::min_element(config.windows.begin(), config.windows.end(),
                                  [](const PanelWindow& a, const PanelWindow& b) { return a.number < b.number; });
    for (const PanelWindow& window : config.windows) {
        const bool byNumber = AllDigits(choice) && choice.size() <= 4 && std::stoi(choice) == window.number;
        if (byNumber || (!window.ident.empty() && SameIgnoringCase(window.ident, choice)) ||
            SameIgnoringCase(window.section, choice) || (!window.title.empty() && SameIgnoringCase(window.title, choice)))
            return &window;
    }
    return nullptr;
}

DrawnWindow DrawPanelWindow(const PanelOptions& options, const PanelWindow& window, bool draw) {
    return WindowDrawer(options, window).run(draw);
}
