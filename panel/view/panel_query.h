// panel_query.h - what one request asks of the live panel: the query of the single-gauge viewer
// (VAR=VALUE, fail=, scale=; frame_query.h), plus
//     window=N        the window, by number, ident, section or title, as --window takes it
//     gaugeNN=X,Y     an unsaved move of that gauge line, in the window's units;
//     gaugeNN=X,Y,W,H a move and resize: the window as it will be once saved
//     since=S         /layers: what the page holds, as the previous answer named it
#pragma once

#include <string>
#include <vector>

#include "panelcfg/gauge_line_edits.h"
#include "view/frame_query.h"

namespace panel::view {

struct PanelRequest {
    std::string window;
    FrameSettings settings;
    std::vector<panelcfg::GaugeMove> moves;
    std::string since;
};

// Reads a request's query; throws BadRequest.
PanelRequest ParsePanelQuery(const std::string& query);

}  // namespace panel::view
