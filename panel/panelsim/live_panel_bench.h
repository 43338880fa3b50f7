// live_panel_bench.h - `panelsim bench`'s live panel case: a window as large as a real main panel,
// 1280 x 960, with 30 gauges, timed on the server as the live page asks it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace panel::panelsim {

// Builds the panels in a temporary folder from copies of `modules` (the first placed 29 or 30
// times, the second once), times them and prints the figures to `out`. Throws PanelError.
void BenchLivePanel(const std::vector<std::string>& modules, std::ostream& out);

}  // namespace panel::panelsim
