// panel_layout.h - one window of a panel.cfg laid out as the simulator would lay it out: its
// bitmap read, each gaugeNN line's file found and its gauge's records read, each gauge given its
// rectangle in the bitmap's pixels, and every problem a finding on its line.
//
// A gauge's X, Y, W and H are in the window's units (see panel_config.h). Without W it is its
// record's defaultSize units wide; without H its height keeps the shape of its root bitmap. A
// gauge that cannot be drawn (no such file, no such gauge name, a file found only beside
// panel.cfg, a second placement of a file) keeps its rectangle and is drawn as a box.
//
// Nothing here runs a module; panel_drawing.h runs the gauges and composes the picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panelcfg/module_records.h"
#include "panelcfg/panel_compositor.h"
#include "panelcfg/panel_config.h"
#include "panelcfg/panel_findings.h"
#include "panelcfg/panel_source.h"
#include "pictures/rgb_image.h"

namespace panel::panelcfg {

struct GaugeLayout {
    GaugeLine line;           // as written: key, line number, file, gauge name, X, Y, W, H in units
    std::string path;         // the module file found; empty when none
    ModuleGauge gauge;        // the line's gauge as its records say (the file's first, for the box's
                              // size, when the line names one it lacks); empty when not read
    std::string label;        // FILE!NAME, the label of its box ("?" for a name not known)
    GaugeRect rect;           // in the bitmap's pixels
    double unitsWide = 0, unitsHigh = 0;  // its size in the window's units, the rectangle's source
    bool drawable = false;    // to be drawn through its module: found, placeable, its bitmap known
    PanelFindings findings;   // this line's, in order
};

struct WindowLayout {
    int number = 0;           // NN of [WindowNN]
    std::string section;      // the header as written: Window00
    std::string title, ident;
    std::string cfgPath;      // the panel.cfg the window is read from
    std::string bitmapPath;   // empty when the window names no bitmap
    std::optional<pictures::RgbImage> bitmap;  // none when it cannot be read: then nothing is drawn
    int bitmapWidth = 0, bitmapHeight = 0;
    std::optional<int> sizeMm;       // the window's width in units, when size_mm= gives it
    double unitsPerPixel = 1;        // size_mm / bitmap width; 1 without size_mm or bitmap
    size_t seeThroughPixels = 0;     // the bitmap's pure black, where the view outside shows
    std::vector<GaugeLayout> gauges; // one per gaugeNN line read, in file order
    PanelFindings findings;          // the window's own: its section, file=, size_mm=, lines left out

    double pixelsPerUnit() const { return 1 / unitsPerPixel; }
    // All findings of the window and its gauges, by line.
    PanelFindings allFindings() const;
};

// Lays out `window` of `source`, looking for gauge files in `gaugeDirs` first (see
// gauge_finder.h). Reads the bitmap and the modules' records; runs nothing.
WindowLayout LayOutWindow(const PanelSource& source, const PanelWindow& window,
                          const std::vector<std::string>& gaugeDirs);

// The rectangle in pixels of a gauge placed at `line`'s X, Y, W, H in `window`'s units, with
// `gauge`'s default width and shape where the line gives no W or H (a square 64 pixels wide when
// the gauge is not known).
GaugeRect PixelRect(const WindowLayout& window, const GaugeLine& line, const ModuleGauge& gauge);

}  // namespace panel::panelcfg
