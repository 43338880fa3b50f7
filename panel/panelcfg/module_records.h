// module_records.h - a gauge module's gauges as its records say, read from the file's bytes.
//
// The module is never loaded: its name and size come from the same bounds-checked reading of
// the file that `panelsim check` does, so a gauge panelsim cannot run still gets a box of the
// size it would take. A gauge's shape is its root element's bitmap; its width on a panel, when
// the panel.cfg line gives none, is the record's defaultSize in the window's units.
#pragma once

#include <string>
#include <vector>

namespace panel::panelcfg {

struct ModuleGauge {
    std::string name;            // the gauge record's name
    int width = 0, height = 0;   // its root bitmap's size; 0 when that bitmap cannot be read
    int defaultSize = 0;         // the record's defaultSize: its width in units without W
};

// The gauges listed by Linkage, in order. Throws PanelError ("PATH: problem") when the file
// cannot be read or holds no gauge record that can be followed.
std::vector<ModuleGauge> ReadModuleGauges(const std::string& path);

// The same, from the file's bytes; `path` names it in errors.
std::vector<ModuleGauge> ModuleGaugesOf(const std::string& path, const std::string& bytes);

}  // namespace panel::panelcfg
