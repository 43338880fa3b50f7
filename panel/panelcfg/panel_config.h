// panel_config.h - an aircraft's panel.cfg, read as Flight Simulator 98 reads it.
//
// The file is INI-like: [Window Titles] names the windows (Window00=Main Panel), and each
// [WindowNN] section describes one window:
//
//   file=panel.bmp                 the window's bitmap, relative to panel.cfg's folder
//   size_mm=800                    the window's width in units; gauges are placed in units
//   ident=MAIN_PANEL               a name to choose the window by
//   gauge00=Verrack, 20, 40        FILE, X, Y[, W[, H]]: FILE.gau at (X, Y) in units, W units
//   gauge01=Ostlin, 300, 40, 21    wide (the gauge's default width without W), H high (else
//                                  keeping the gauge's shape)
//
// One unit is (bitmap width / size_mm) pixels; a window without size_mm= is placed in pixels.
//
// The simulator opens one window for each title, Window00, Window01 and on up to the first
// number missing or Window63, and only then reads each one's [WindowNN] section. A section no
// title opens, a title past a break in the numbers or past Window63, and a title without its
// section are findings; a window not opened is still read, to be drawn when asked for.
//
// A section [fltsim] with alias=PATH borrows another aircraft's panel (see panel_source.h).
//
// Section names and keys are matched without regard to case, lines may end in CR LF, and a
// comment runs from `//` or `;` to the end of the line. Other sections and keys (position=,
// [Default View], [8 Bit Colors]...) are passed over; one that looks like a mistyped gauge key
// (guage03, gauge 02) or window section ([Window 00]) is warned of. FILE is the gauge file's name without ".gau" and may hold
// dots (Twin.Altimeter). The form FILE!GAUGE NAME of later simulators is read too, with a
// warning.
//
// A line the simulator could not use is left out of its window and becomes a finding: the
// window's own when the line is in a window's section, the file's otherwise.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panelcfg/panel_findings.h"

namespace panel::panelcfg {

// One gaugeNN line, its numbers as written, in the window's units.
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
    bool opened = false;    // the simulator opens it: its title is in the unbroken run from Window00
    std::string ident;
    std::string file;       // the bitmap as written, empty when no file= line
    int fileLine = 0;
    std::optional<int> sizeMm;  // size_mm=, when it gives a width of at least 1 unit
    int sizeMmLine = 0;
    std::vector<GaugeLine> gauges;  // in file order, each key once
    PanelFindings findings;         // the lines of its section left out or warned of
};

// One WindowNN=TITLE line of [Window Titles].
struct WindowTitle {
    int number = 0;
    int line = 0;
    std::string key;        // as written: Window01
    std::string title;
};

// The simulator opens Window00 to Window63 at most.
constexpr int MaxWindows = 64;

struct PanelConfig {
    std::vector<PanelWindow> windows;  // each [WindowNN] section, in file order
    std::vector<WindowTitle> titles;   // [Window Titles], in file order, each number once
    bool hasTitles = false;            // a [Window Titles] section is there
    std::string alias;                 // [fltsim] alias=, as written; empty when none
    int aliasLine = 0;
    PanelFindings findings;            // the lines outside any window's section
};

// Reads the text of a panel.cfg.
PanelConfig ParsePanelConfig(const std::string& text);

// Reads the file; throws PanelError ("PATH: problem") when it cannot be read.
PanelConfig ReadPanelConfig(const std::string& path);

// The window `choice` names: its number (0, 00, 7), its ident, its section name (Window01) or
// its title, without regard to case; the first window for an empty choice. Null when none.
const PanelWindow* ChooseWindow(const PanelConfig& config, const std::string& choice);

}  // namespace panel::panelcfg
