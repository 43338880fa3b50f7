// state.h - the image set's value routine and the simulator variable it reads.
#pragma once

#include "gauge_facts.h"  // StateVariable, from CMakeLists.txt
#include "gauge_records.h"

// The lamp state (lamps.h) from the refreshed source. Reads only; calls no service.
double GAUGE_CALL LampStateOf(HostVariable* source);
