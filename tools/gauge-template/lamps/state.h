// state.h - the image set's value routine and the simulator variable it reads.
#pragma once

#include "gauge_records.h"

// The variable the lamps show (docs/variables.txt lists those our gauges read).
enum : uint32_t { StateVariable = 152 };

// The lamp state (lamps.h) from the refreshed source. Reads only; calls no service.
double GAUGE_CALL LampStateOf(HostVariable* source);
