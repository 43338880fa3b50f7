// save_request.h - the body of the live panel's POST /save, read: the window and the page's moves.
//
//   {"window": N, "moves": [{"key": "gauge00", "readText": LINE, "x": X, "y": Y[, "w": W, "h": H]}...]}
//
// readText is the gauge's line as the page was given it (its Windows-1252 bytes again); a move
// with w and h resizes the gauge too.
#pragma once

#include <string_view>
#include <vector>

#include "panelcfg/gauge_line_edits.h"

namespace panel::view {

struct SaveRequest {
    int window = 0;
    std::vector<panelcfg::GaugeMove> moves;  // each of `window`
};

// Throws BadRequest naming what is wrong ("the JSON body: ...").
SaveRequest ReadSaveRequest(std::string_view body);

}  // namespace panel::view
