// gauge_finder.h - where a gaugeNN line's FILE.gau is, looked for as the simulator would.
//
// The folders, in order: each --gauges DIR; the simulator's own Gauges folder, three levels
// above panel.cfg (Aircraft\PLANE\Panel\panel.cfg -> Gauges\); then the folder of the panel.cfg
// the windows come from (an alias's), where only later simulators look. File names match
// without regard to case, as on Windows.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace panel::panelcfg {

struct FoundGauge {
    std::string path;                    // empty when no folder holds the file
    bool inPanelFolder = false;          // found only beside panel.cfg
    std::vector<std::string> looked;     // the folders searched, in order
    std::optional<std::string> nearest;  // when not found: a close .gau file name in those folders
};

class GaugeFinder {
public:
    // `windowsPath`: the panel.cfg the windows come from, when an alias borrows them.
    GaugeFinder(const std::string& cfgPath, const std::vector<std::string>& gaugeDirs,
                const std::string& windowsPath = "");

    // `file` is FILE as the line writes it, without ".gau".
    FoundGauge find(const std::string& file);

    const std::vector<std::string>& folders() const { return folders_; }
    const std::string& panelFolder() const { return panelFolder_; }

    // `folder` as a user reads it in a finding: "beside panel.cfg", as written when absolute,
    // else relative to the given panel.cfg's folder (../../../Gauges), not the current one.
    std::string describe(const std::string& folder) const;

private:
    const std::vector<std::string>& filesIn(const std::string& folder);

    std::vector<std::string> folders_;  // the simulator's order, panel.cfg's folder excluded
    std::string cfgFolder_;             // the given panel.cfg's
    std::string panelFolder_;           // the windows' panel.cfg's
    bool backslashes_ = false;          // the given path is written with '\\' alone
    std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace panel::panelcfg
