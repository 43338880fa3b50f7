// panel_drawing.cpp - a laid-out window's gauges run once and composed on its bitmap.
#include "panelcfg/panel_drawing.h"

#include <algorithm>
#include <map>

#include "files/panel_error.h"
#include "panelcfg/nearest_name.h"
#include "panelcfg/panel_compositor.h"
#include "worker/gauge_worker.h"

namespace panel::panelcfg {

using pictures::RgbImage;

// A module panelsim cannot run is a box; it would still run in the simulator, so that is a
// warning only.
std::vector<std::optional<RgbImage>> RunGauges(WindowLayout& layout, const PanelOptions& options) {
    // One slot per gauge under the same index, which is how ComposeWindow pairs them. A slot left
    // empty means a box.
    std::vector<std::optional<RgbImage>> frames(layout.gauges.size());
    std::map<std::string, RgbImage> byPath;  // a module's FILE!NAME lines share its one run
    for (size_t i = 0; i < layout.gauges.size(); ++i) {
        GaugeLayout& gauge = layout.gauges[i];
        if (!gauge.drawable) continue;
        const auto known = byPath.find(gauge.path);
        if (known != byPath.end()) {
            frames[i] = known->second;
            continue;
        }
        const auto warn = [&](const std::string& text) {
            // The panel.cfg's path is added only when the layout comes from another one than the
            // options name, so the line number is not looked up in the wrong file.
            gauge.findings.push_back({gauge.line.line, gauge.line.key, text, false,
                                      layout.cfgPath == options.cfgPath ? "" : layout.cfgPath});
        };
        try {
            worker::GaugeWorker worker(gauge.path);
            // Variables and failures are handed over before install() and update(), so the single
            // update already runs after them.
            for (const auto& [variable, value] : options.sets) worker.set(variable, value);
            for (uint32_t code : options.failures) worker.fail(code, true);
            worker.install();
            worker.update();
            frames[i] = worker.draw();
            worker.release();
            for (const std::string& text : worker.takeWarnings()) warn(text);
            // Reached only when the whole run succeeded, so a module that failed is tried again
            // for its next gauge line, and each such line gets its own warning.
            byPath[gauge.path] = *frames[i];
        } catch (const files::PanelError& problem) {
            // The throw may come after draw() has filled the slot; clearing it keeps the picture
            // in step with the warning, which speaks of a box.
            frames[i].reset();
            warn(CannotRunWarning(problem.what()));
        }
    }
    return frames;
}

std::string CannotRunWarning(const std::string& problem) {
    return "panelsim cannot run it, so it is drawn as a box: " + problem;
}

// Works on a copy, so layout.bitmap keeps its black pixels and can be drawn again with another
// view.
std::optional<RgbImage> WindowBackground(const WindowLayout& layout, OutsideView outside) {
    if (!layout.bitmap) return std::nullopt;
    RgbImage image = *layout.bitmap;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (IsSeeThrough(image.get(x, y)))
                if (const auto colour = OutsideColour(outside, x, y, image.height)) image.set(x, y, *colour);
    return image;
}

std::optional<RgbImage> ComposeWindow(const WindowLayout& layout, const std::vector<std::optional<RgbImage>>& frames,
                                      OutsideView outside) {
    // The outside goes in before the gauges: PlaceFrame leaves a frame's black pixels undrawn, and
    // the filled background then shows through them.
    std::optional<RgbImage> background = WindowBackground(layout, outside);
    if (!background) return std::nullopt;
    RgbImage& image = *background;
    // Gauges are drawn in layout order, so a later one covers an earlier one where they overlap. A
    // frames list shorter than the gauges gives boxes for the rest.
    for (size_t i = 0; i < layout.gauges.size(); ++i) {
        const GaugeLayout& gauge = layout.gauges[i];
        if (i < frames.size() && frames[i]) PlaceFrame(image, *frames[i], gauge.rect);
        else DrawGaugeBox(image, gauge.rect, gauge.label);
    }
    return background;
}

DrawnWindow DrawPanelWindow(const PanelOptions& options, const PanelSource& source, const PanelWindow& window,
                            bool draw) {
    DrawnWindow drawn{LayOutWindow(source, window, options.gaugeDirs), std::nullopt};
    // Runs even when no picture is wanted, because it adds the warnings about modules to
    // drawn.layout.
    const auto frames = RunGauges(drawn.layout, options);
    if (draw) drawn.image = ComposeWindow(drawn.layout, frames, options.outside);
    return drawn;
}

}  // namespace panel::panelcfg
