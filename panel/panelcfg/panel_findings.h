// panel_findings.h - what `panelsim panel` finds wrong in a panel.cfg, one line each:
//
//   PANEL.CFG:LINE: KEY: problem
//
// KEY is the line's key as written (gauge03, file) or the section ([Window01]). An error keeps
// a gauge (or the whole window) off the panel in the simulator; a warning does not.
#pragma once

#include <string>
#include <vector>

namespace panel::panelcfg {

struct PanelFinding {
    int line = 0;
    std::string key;
    std::string text;
    bool error = true;
    std::string file;  // the panel.cfg the line is in when it is not the one given (an alias's)
};

using PanelFindings = std::vector<PanelFinding>;

// The finding as printed, `cfgPath` as the user gave it (the finding's own file when it has one).
std::string FormatFinding(const std::string& cfgPath, const PanelFinding& finding);

// Sorted by line, stable among the findings of one line.
void SortFindings(PanelFindings& findings);

}  // namespace panel::panelcfg
