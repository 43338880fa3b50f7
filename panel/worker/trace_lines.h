// trace_lines.h - service calls and element values as `trace` prints them, one line each:
//
//   PHASE  ENTRY NAME(ARGUMENTS) -> RESULT
//   PHASE  value of ELEMENT = VALUE [(failure action NAME)]
//
// Arguments are 32-bit words in hex; a variable record is followed by its variable number. A call
// made inside another service is indented one step further.
#pragma once

#include <string>

#include "gauge_worker.h"

std::string TraceLine(const std::string& phase, const TracedCall& call);
std::string ReadingLine(const std::string& phase, const ElementReading& reading);

// A number as labels and listings show it: the shortest form that reads back ("45000", "0.5").
std::string FormatValue(double value);
