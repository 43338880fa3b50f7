// panel_layout.cpp - a window's bitmap read, its gauges found, sized in units, placed in pixels
// and checked.
#include "panelcfg/panel_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "files/disk_names.h"
#include "files/panel_error.h"
#include "files/paths.h"
#include "files/text.h"
#include "panelcfg/gauge_finder.h"
#include "panelcfg/nearest_name.h"
#include "panelcfg/outside_view.h"
#include "panelcfg/window_bitmap.h"

namespace panel::panelcfg {

using files::PanelError;

namespace {

// The box of a gauge whose size nothing tells (no file, no readable bitmap), in pixels.
constexpr int UnknownSize = 64;
// Pixel coordinates are held within this each way, however large a window's unit.
constexpr double MaxPixel = 1 << 28;

// A gauge name as written or as the module stores it, kept to one line.
std::string Quoted(const std::string& text) { return "'" + files::OneLine(text) + "'"; }

// Joins for a sentence: "a", "a or b", "a, b or c"; an empty list gives empty text.
std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    return text;
}

std::string Size(long w, long h) { return std::to_string(w) + " x " + std::to_string(h); }

// "12% (1234 of 10000 pixels)": a share that is neither none nor all never rounds to either.
std::string SeeThroughShare(size_t part, size_t whole) {
    const long percent = std::lround(100.0 * part / whole);
    const std::string share = part < whole && percent == 100 ? "over 99%"
                            : percent == 0                  ? "under 1%"
                                                            : std::to_string(percent) + "%";
    return share + " (" + std::to_string(part) + " of " + std::to_string(whole) + " pixels)";
}

// Clamping comes before the conversion, since a double too large for an int can't be converted.
// With edges held within 2^28 each way, the difference of two is at most 2^29 and still fits.
int ToPixel(double value) { return static_cast<int>(std::lround(std::clamp(value, -MaxPixel, MaxPixel))); }

// A gauge's width and height in the window's units.
struct UnitSize {
    double width, height;
};

// The line's own W and H win. With neither, a defaultSize of 100 and a 200 x 100 bitmap give 100 x
// 50 units. Without a defaultSize the width is the bitmap's pixels times unitsPerPixel, so the
// gauge appears at its bitmap's own size.
UnitSize SizeInUnits(const WindowLayout& window, const GaugeLine& line, const ModuleGauge& gauge) {
    // Guards the division by gauge.width below; a gauge without a known shape becomes a square as
    // high as it is wide.
    const bool shaped = gauge.width > 0 && gauge.height > 0;
    const double width = line.width ? *line.width
                       : gauge.defaultSize > 0 ? gauge.defaultSize
                                               : (shaped ? gauge.width : UnknownSize) * window.unitsPerPixel;
    const double height = line.height ? *line.height : shaped ? width * gauge.height / gauge.width : width;
    return {width, height};
}

// The line as the simulator reads it, with `file` for its FILE.
std::string LineWith(const GaugeLine& line, const std::string& file) {
    std::string text = line.key + "=" + file + ", " + std::to_string(line.x) + ", " + std::to_string(line.y);
    if (line.width) text += ", " + std::to_string(*line.width);
    if (line.height) text += ", " + std::to_string(*line.height);
    return text;
}

class WindowLayer {
public:
    WindowLayer(const PanelSource& source, const PanelWindow& window, const std::vector<std::string>& gaugeDirs)
        : source_(source), window_(window), finder_(source.cfgPath, gaugeDirs, source.windowsPath) {}

    WindowLayout run() {
        layout_.number = window_.number;
        layout_.section = window_.section;
        layout_.title = window_.title;
        layout_.ident = window_.ident;
        layout_.cfgPath = source_.windowsPath;
        layout_.sizeMm = window_.sizeMm;
        layout_.findings = window_.findings;
        readBitmap();
        // A window the simulator never opens places nothing (its own finding says so): what the
        // opened windows place is no clash for its lines, which are still held to each other.
        if (window_.opened) claimEarlierWindows();
        for (const GaugeLine& line : window_.gauges) layout_.gauges.push_back(place(line));
        checkBounds();
        checkOverlaps();
        SortFindings(layout_.findings);
        return std::move(layout_);
    }

private:
    // Findings on the lines of an alias's panel.cfg name that file.
    std::string file() const { return source_.windowsPath == source_.cfgPath ? "" : source_.windowsPath; }
    void windowFinding(int line, const std::string& key, const std::string& text, bool error) {
        layout_.findings.push_back({line, key, text, error, file()});
    }
    void error(GaugeLayout& gauge, const std::string& text) {
        gauge.findings.push_back({gauge.line.line, gauge.line.key, text, true, file()});
    }
    void warning(GaugeLayout& gauge, const std::string& text) {
        gauge.findings.push_back({gauge.line.line, gauge.line.key, text, false, file()});
    }

    void readBitmap() {
        if (window_.file.empty()) {
            windowFinding(window_.line, "[" + window_.section + "]", "names no bitmap (no file= line)", true);
            return;
        }
        // Relative to the folder of the panel.cfg the window comes from, found as Windows finds
        // it (either separator, any case) and named as the disk spells it.
        const std::string& name = window_.file;
        layout_.bitmapPath =
            files::IsAbsolutePath(name) ? name : files::FindOnDisk(files::FolderOf(source_.windowsPath), name).path;
        unsigned bits = 0;
        try {
            layout_.bitmap = ReadWindowBitmap(layout_.bitmapPath, &bits);
        } catch (const PanelError& problem) {
            windowFinding(window_.fileLine, "file", std::string("the window's bitmap ") + problem.what(), true);
            return;
        }
        layout_.bitmapWidth = layout_.bitmap->width;
        layout_.bitmapHeight = layout_.bitmap->height;
        if (bits != 8)
            windowFinding(window_.fileLine, "file",
                          "the window's bitmap has " + std::to_string(bits) +
                              " bits per pixel; the simulator shows 8-bit, 256-colour panel bitmaps",
                          false);
        if (layout_.sizeMm) layout_.unitsPerPixel = double(*layout_.sizeMm) / layout_.bitmapWidth;
        layout_.seeThroughPixels = SeeThroughPixels(*layout_.bitmap);
        if (layout_.seeThroughPixels)
            windowFinding(window_.fileLine, "file",
                          SeeThroughShare(layout_.seeThroughPixels, size_t(layout_.bitmapWidth) * layout_.bitmapHeight) +
                              " of the window's bitmap is pure black (0, 0, 0), which the simulator does not draw: the "
                              "view outside shows through there",
                          false);
    }

    GaugeLayout place(const GaugeLine& line) {
        GaugeLayout gauge;
        gauge.line = line;
        gauge.label = line.file + "!" + (line.namesGauge ? line.gaugeName : "?");
        const FoundGauge found = finder_.find(line.file);
        if (found.path.empty()) {
            error(gauge, notFound(line, found));
        } else {
            gauge.path = found.path;
            if (const auto chosen = chooseGauge(gauge)) {
                gauge.label = line.file + "!" + chosen->name;
                if (found.inPanelFolder)
                    error(gauge, "found only beside panel.cfg (" + found.path +
                                     "), where only later simulators look; Flight Simulator 98 loads gauges from its "
                                     "Gauges folder, " + finder_.describe(finder_.folders().back()));
                else if (placedOnce(gauge, *chosen)) {
                    gauge.drawable = chosen->width > 0 && chosen->height > 0;
                    if (!gauge.drawable) error(gauge, found.path + ": its gauge's background bitmap cannot be read");
                }
            }
        }
        gauge.rect = PixelRect(layout_, line, gauge.gauge);
        const UnitSize size = SizeInUnits(layout_, line, gauge.gauge);
        gauge.unitsWide = size.width;
        gauge.unitsHigh = size.height;
        return gauge;
    }

    std::string notFound(const GaugeLine& line, const FoundGauge& found) const {
        std::vector<std::string> folders;
        bool relative = false;
        for (const std::string& folder : found.looked) {
            folders.push_back(finder_.describe(folder));
            relative = relative || (!files::IsAbsolutePath(folders.back()) && folders.back() != "beside panel.cfg");
        }
        std::string text = "no " + line.file + ".gau in " + List(folders) + (relative ? " (folders relative to panel.cfg)" : "");
        const std::string& file = line.file;
        if (file.size() > 4 && files::Lower(file.substr(file.size() - 4)) == ".gau")
            return text + "; the simulator adds '.gau' to FILE itself: " + LineWith(line, file.substr(0, file.size() - 4));
        return text + (found.nearest ? "; nearest there: " + *found.nearest : "");
    }

    static std::string Identity(const std::string& path, const std::string& gauge) {
        return files::Lower(path) + "\n" + gauge;
    }

    // The simulator opens windows in the order of their numbers: a gauge placed in one it opens
    // before this one is placed already.
    void claimEarlierWindows() {
        for (const PanelWindow& earlier : source_.config.windows) {
            if (earlier.number >= window_.number || !earlier.opened) continue;
            for (const GaugeLine& line : earlier.gauges) {
                const FoundGauge found = finder_.find(line.file);
                if (found.path.empty() || found.inPanelFolder) continue;
                try {
                    const std::vector<ModuleGauge> gauges = ReadModuleGauges(found.path);
                    const bool named = std::any_of(gauges.begin(), gauges.end(),
                                                   [&](const ModuleGauge& g) { return g.name == line.gaugeName; });
                    if (line.namesGauge && !named) continue;
                    placements_.emplace(Identity(found.path, line.namesGauge ? line.gaugeName : gauges.front().name),
                                        Placement{line, earlier.section});
                } catch (const PanelError&) {
                }
            }
        }
    }

    // The simulator loads a module once, and a gauge's records are the module's own static data:
    // each gauge of a file can be placed once. False, with the finding, for a second placement.
    bool placedOnce(GaugeLayout& gauge, const ModuleGauge& chosen) {
        // One call both looks up and claims: for a new key it records this line, otherwise the map
        // is unchanged and `first` points at the earlier placement that the finding reports.
        // Calling this twice for the same gauge would therefore report it against itself.
        const auto [first, isNew] = placements_.emplace(Identity(gauge.path, chosen.name), Placement{gauge.line, window_.section});
        if (isNew) return true;
        const std::string file = gauge.line.file + ".gau";
        const Placement& placed = first->second;
        // The section is added only when the earlier placement is in another window; within one
        // window the line number is enough.
        error(gauge, file + " is placed already by " + placed.line.key + " (line " + std::to_string(placed.line.line) +
                         (placed.section == window_.section ? "" : ", [" + placed.section + "]") +
                         "): the simulator loads a module once, so its gauge can be placed once; for a second one, "
                         "copy " + file + " under another name and place that");
        return false;
    }

    // The module's gauge the line means: the one named after '!', else the file's first. The
    // gauge's size for its box goes to gauge.gauge: that gauge's, or the file's first when the
    // name is not there.
    std::optional<ModuleGauge> chooseGauge(GaugeLayout& gauge) {
        const GaugeLine& line = gauge.line;
        std::vector<ModuleGauge> gauges;
        try {
            gauges = ReadModuleGauges(gauge.path);
        } catch (const PanelError& problem) {
            // gauge.gauge stays empty here, so without W, H the box falls back to UnknownSize
            // pixels square.
            error(gauge, problem.what());
            return std::nullopt;
        }
        // Set before the name is looked up, so that a line with a wrong name still gets a box of a
        // likely size. It needs at least one gauge in the list.
        gauge.gauge = gauges.front();
        if (!line.namesGauge) return gauges.front();
        std::vector<std::string> names;
        for (const ModuleGauge& each : gauges) {
            // The match is exact, case included; a name differing only in case is an error with a
            // hint, not a match.
            if (each.name == line.gaugeName) {
                gauge.gauge = each;
                return each;
            }
            names.push_back(each.name);
        }
        std::vector<std::string> quoted;
        for (const std::string& name : names) quoted.push_back(Quoted(name));
        std::string text = gauge.path + " has no gauge named " + Quoted(line.gaugeName) + "; it has " + List(quoted);
        // Looked for before the nearest name, so that the hint can say that case is the only
        // difference.
        const auto sameButCase = std::find_if(names.begin(), names.end(),
                                              [&](const std::string& n) { return SameIgnoringCase(n, line.gaugeName); });
        if (sameButCase != names.end()) text += " (" + Quoted(*sameButCase) + " differs only in case)";
        else if (const auto nearest = NearestName(line.gaugeName, names)) text += " (nearest: " + Quoted(*nearest) + ")";
        error(gauge, text);
        return std::nullopt;
    }

    // Placement is told in the file's units: the window's size_mm wide.
    void checkBounds() {
        // Without a bitmap there are no edges to compare with, and readBitmap has already reported
        // why.
        if (!layout_.bitmap) return;
        const int w = layout_.bitmapWidth, h = layout_.bitmapHeight;
        std::string where = "the window's bitmap (" + Size(w, h) + ")";
        // For size_mm=500 over a 1000 x 400 bitmap this reads "500 x 200 units", the height worked
        // out from the bitmap's shape.
        if (layout_.sizeMm)
            where = "the window (" + Size(*layout_.sizeMm, std::lround(h * layout_.unitsPerPixel)) + " units: size_mm=" +
                    std::to_string(*layout_.sizeMm) + " over its " + Size(w, h) + " bitmap)";
        for (GaugeLayout& gauge : layout_.gauges) {
            const GaugeRect& r = gauge.rect;
            // The message speaks in units, to match the numbers in the file, while the tests below
            // use the pixel rectangle.
            const UnitSize size = SizeInUnits(layout_, gauge.line, gauge.gauge);
            const std::string what = Size(std::lround(size.width), std::lround(size.height)) + " at " +
                                     std::to_string(gauge.line.x) + ", " + std::to_string(gauge.line.y);
            // A gauge gets at most one of these: an error when none of it can be seen, a warning
            // when some of it can.
            if (r.outside(w, h)) error(gauge, what + " lies wholly outside " + where);
            else if (!r.inside(w, h)) warning(gauge, what + " lies partly outside " + where);
        }
    }

    void checkOverlaps() {
        auto& gauges = layout_.gauges;
        // Each pair is compared once and the warning goes on the later line, whose gauge is
        // painted on top. Three gauges that all overlap give one warning on the second and two on
        // the third. Gauges that will only be boxes count as well.
        for (size_t j = 0; j < gauges.size(); ++j)
            for (size_t i = 0; i < j; ++i)
                if (gauges[i].rect.overlaps(gauges[j].rect))
                    warning(gauges[j], "overlaps " + gauges[i].line.key + " (line " + std::to_string(gauges[i].line.line) + ")");
    }

    const PanelSource& source_;
    const PanelWindow& window_;
    GaugeFinder finder_;
    WindowLayout layout_;
    struct Placement {
        GaugeLine line;
        std::string section;
    };
    std::map<std::string, Placement> placements_;  // by module path, lower case, and gauge name: the first
};

}  // namespace

// The window's own findings go in before the gauges', and the sort is stable, so findings on the
// same line keep that order.
PanelFindings WindowLayout::allFindings() const {
    PanelFindings all = findings;
    for (const GaugeLayout& gauge : gauges) all.insert(all.end(), gauge.findings.begin(), gauge.findings.end());
    SortFindings(all);
    return all;
}

GaugeRect PixelRect(const WindowLayout& window, const GaugeLine& line, const ModuleGauge& gauge) {
    const double k = window.pixelsPerUnit();
    const UnitSize size = SizeInUnits(window, line, gauge);
    // The edges rounded, not the size, so that gauges that meet in units meet in pixels.
    const int left = ToPixel(line.x * k), top = ToPixel(line.y * k);
    // At half a pixel per unit, a gauge at X 3 with W 3 runs from pixel 2 (1.5 rounded) to 3, and
    // a neighbour at X 6 starts at 3. Rounding its width of 1.5 to 2 would make them overlap.
    const int right = ToPixel((line.x + size.width) * k), bottom = ToPixel((line.y + size.height) * k);
    // A gauge smaller than a pixel still gets one pixel each way, so no rectangle is empty.
    return {left, top, std::max(1, right - left), std::max(1, bottom - top)};
}

WindowLayout LayOutWindow(const PanelSource& source, const PanelWindow& window, const std::vector<std::string>& gaugeDirs) {
    return WindowLayer(source, window, gaugeDirs).run();
}

}  // namespace panel::panelcfg
