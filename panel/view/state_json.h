// state_json.h - /state.json: the gauge, its variables and failures, and what its latest update
// left. Values are strings as the command line takes them ("45000", "nan", "-inf"), since JSON
// numbers cannot hold every double a gauge may be given.
#pragma once

#include <string>

#include "view/module_view.h"

namespace panel::view {

std::string StateJson(const ViewState& state);
// /frame.json: one update's element values, calls and fault.
std::string FrameRecordJson(const FrameRecord& record);

}  // namespace panel::view
