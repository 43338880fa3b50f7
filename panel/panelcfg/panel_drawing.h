// panel_drawing.h - one window of a panel.cfg checked and drawn, as `panelsim panel` does it.
//
// The window is laid out (panel_layout.h); each gauge that can be is drawn through its module
// after one update with the given variables and failures. A gauge that cannot be drawn (see
// panel_layout.h, or a module panelsim cannot run) is an outlined box labelled FILE!NAME. Every
// problem found is a finding on its line. The picture is the window's bitmap with its gauges:
// there is none when the bitmap cannot be read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panelcfg/outside_view.h"
#include "panelcfg/panel_config.h"
#include "panelcfg/panel_layout.h"
#include "panelcfg/panel_options.h"
#include "pictures/rgb_image.h"

namespace panel::panelcfg {

// Runs each drawable gauge of `layout` once: one update with `options`' values and failures, then
// one frame. The frames are in the order of layout.gauges, none for a gauge not run or that
// panelsim cannot run (a warning on its line: the simulator may well run it).
std::vector<std::optional<pictures::RgbImage>> RunGauges(WindowLayout& layout, const PanelOptions& options);

// The warning on a gauge's line when panelsim cannot run its module: a box is drawn, though the
// simulator may well run it.
std::string CannotRunWarning(const std::string& problem);

// The window's bitmap as `panel` draws it under the gauges: each see-through (pure black) pixel
// showing `outside` at that pixel, the rest as it is. The first step of ComposeWindow; the live
// panel's page draws the gauges over it itself. None when the bitmap could not be read.
std::optional<pictures::RgbImage> WindowBackground(const WindowLayout& layout, OutsideView outside);

// The window's background (WindowBackground) with each gauge's frame scaled to its rectangle
// over it, the gauge's black clear, and a box for each gauge without one. None when the bitmap
// could not be read.
std::optional<pictures::RgbImage> ComposeWindow(const WindowLayout& layout,
                                                const std::vector<std::optional<pictures::RgbImage>>& frames,
                                                OutsideView outside);

struct DrawnWindow {
    WindowLayout layout;          // with the gauges' run warnings
    std::optional<pictures::RgbImage> image;  // when drawn and the bitmap could be read
};

// Lays out, runs and (with `draw`) composes `window` of `source`.
DrawnWindow DrawPanelWindow(const PanelOptions& options, const PanelSource& source, const PanelWindow& window,
                            bool draw);

}  // namespace panel::panelcfg
