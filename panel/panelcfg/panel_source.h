// panel_source.h - the panel.cfg whose windows an aircraft shows: the one given, or the one its
// [fltsim] alias= borrows.
//
// alias=PATH names another aircraft's panel folder relative to the simulator's Aircraft folder,
// two levels above panel.cfg (Aircraft/PLANE/Panel/panel.cfg): alias=Twin\Panel reads
// Aircraft/Twin/Panel/panel.cfg, and its bitmaps come from that folder. Either separator may be
// written and names match without regard to case; the path found is named as the disk spells it. A borrowed panel.cfg may borrow in turn; a
// missing folder or file, or an alias back to a panel already on the way, is a finding.
#pragma once

#include <string>

#include "panelcfg/panel_config.h"

namespace panel::panelcfg {

struct PanelSource {
    std::string cfgPath;      // as the user gave it
    std::string windowsPath;  // the panel.cfg the windows come from: cfgPath, or an alias's target
    PanelConfig config;       // that file's; each finding from another file than cfgPath names it
    PanelFindings findings;   // every file's lines outside any window (config.findings among them),
                              // and the aliases' problems
};

// Reads `cfgPath` and follows its aliases. Throws PanelError ("PATH: problem") when the given
// file cannot be read; a borrowed file that cannot be read is a finding on its alias= line.
PanelSource ReadPanelSource(const std::string& cfgPath);

}  // namespace panel::panelcfg
