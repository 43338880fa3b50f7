// panel_drawing.h - one window of a panel.cfg checked and drawn, as `panelsim panel` does it.
//
// For each gaugeNN line of the window: find FILE.gau, read its gauge's name and size from the
// module's records, place it at X, Y scaled to W[, H], and draw it through its module after one
// update with the given variables and failures. A gauge that cannot be drawn (no such file, no
// such gauge name, a module panelsim cannot run) is an outlined box labelled FILE!NAME. Every
// problem found is a finding on its line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "panel_config.h"

struct PanelOptions {
    std::string cfgPath;
    std::string window;                              // a number or an ident; empty: the first
    std::vector<std::string> gaugeDirs;              // --gauges, in order
    std::vector<std::pair<uint32_t, double>> sets;   // --set VAR=VALUE
    std::vector<uint32_t> failures;                  // --fail CODE
    int scale = 1;
    std::string output;                              // -o; empty: no picture
    bool check = false;                              // --check: findings only, on stdout
};

// The window `choice` names: its number (0, 00, 7), its ident, its section name (Window01) or
// its title, without regard to case; the first window for an empty choice. Null when none.
const PanelWindow* ChooseWindow(const PanelConfig& config, const std::string& choice);

struct DrawnWindow {
    RgbImage image;           // the window's bitmap with its gauges; black where none could be read
    PanelFindings findings;   // this window's, by line
};

// Checks and draws `window` of the panel.cfg at `options.cfgPath`. With `draw` false the gauges
// still run (a gauge that cannot is a finding) but nothing is composed.
DrawnWindow DrawPanelWindow(const PanelOptions& options, const PanelWindow& window, bool draw);
