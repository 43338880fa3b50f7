// panel_options.h - what `panelsim panel` is asked to do: the panel.cfg, the window, where the
// gauges are, the values and failures they run with, and the picture or the check wanted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "panelcfg/outside_view.h"

namespace panel::panelcfg {

struct PanelOptions {
    std::string cfgPath;
    std::string window;                              // a number or an ident; empty: the first
    std::vector<std::string> gaugeDirs;              // --gauges, in order
    std::vector<std::pair<uint32_t, double>> sets;   // --set VAR=VALUE
    std::vector<uint32_t> failures;                  // --fail CODE
    int scale = 1;
    OutsideView outside = OutsideView::Checker;      // --outside: what shows through see-through black
    std::string output;                              // -o; empty: no picture
    bool check = false;                              // --check: findings only, on stdout
};

}  // namespace panel::panelcfg
