// panel_config.h - an aircraft's panel.cfg, read as Flight Simulator 98 reads it.
//
// The file is INI-like: [Window Titles] names the windows (Window00=Main Panel), and each
// [WindowNN] section describes one window:
//
//   file=panel.bmp                 the window's bitmap, relative to panel.cfg's folder
//   ident=MAIN_PANEL               a name to choose the window by
//   gauge00=Verrack, 20, 40        FILE, X, Y[, W[, H]]: FILE.gau at (X, Y) of the bitmap,
//   gauge01=Ostlin, 300, 40, 21    scaled to width W (and height H, else keeping the aspect)
//
// Section names and keys are matched without regard to case, lines may end in CR LF, and a
// comment runs from `//` or `;` to the end of the line. Other sections and keys (size_mm=,
// position=, [Default View], [8 Bit Colors]...) are passed over. FILE is the gauge file's name
// without ".gau" and may hold dots (Twin.Altimeter). The form FILE!GAUGE NAME of later
// simulators is read too, with a warning.
//
// A line the simulator could not use is left out of its window and becomes a finding.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panel_findings.h"

struct GaugeLine {
    int line = 0;
    std::string key;        // as written: "gauge03"
    std::string file;       // FILE, without ".gau"
    std::string gaugeName;  // GAUGE NAME of the FILE!GAUGE NAME form, else empty
    bool namesGauge = false;
    int x = 0, y = 0;
    std::optional<int> width, height;
};

struct PanelWindow {
    int number = 0;         // NN of [WindowNN]
    int line = 0;           // the section's header line
    std::string section;    // the header as written, without brackets
    std::string title;      // from [Window Titles], empty when not listed
    std::string ident;
    std::string file;       // the bitmap as written, empty when no file= line
    int fileLine = 0;
    std::vector<GaugeLine> gauges;  // in file order, each key once
};

struct PanelConfig {
    std::vector<PanelWindow> windows;  // in file order
    PanelFindings findings;            // lines left out, and the FILE!GAUGE NAME warnings
};

// Reads the text of a panel.cfg.
PanelConfig ParsePanelConfig(const std::string& text);

// Reads the file; throws PanelError ("PATH: problem") when it cannot be read.
PanelConfig ReadPanelConfig(const std::string& path);
