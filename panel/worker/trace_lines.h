// trace_lines.h - service calls and element values as `trace` prints them, one line each:
//
//   PHASE  ENTRY NAME(ARGUMENTS) -> RESULT
//   PHASE  value of ELEMENT = VALUE [(failure action NAME)]
//
// Arguments are 32-bit words in hex; a variable record is followed by its variable number. A call
// made inside another service is indented one step further.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "worker/gauge_answers.h"

namespace panel::worker {

std::string TraceLine(const std::string& phase, const TracedCall& call);
// The same line, with its \n, appended to `out` from a call's parts (`variable` null for none).
void AppendTraceLine(std::string& out, const std::string& phase, uint32_t entry, std::string_view name,
                     const std::vector<uint32_t>& args, uint32_t result, uint32_t depth, const uint32_t* variable);
std::string ReadingLine(const std::string& phase, const ElementReading& reading);
void AppendReadingLine(std::string& out, const std::string& phase, const std::string& element, double value,
                       uint32_t failureAction);

// A number as labels and listings show it: the shortest form that reads back ("45000", "0.5").
std::string FormatValue(double value);

}  // namespace panel::worker
