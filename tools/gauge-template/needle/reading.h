// reading.h - the needle's value routine and the simulator variable it reads.
#pragma once

#include "gauge_facts.h"  // ReadingVariable, from CMakeLists.txt
#include "gauge_records.h"

// The reading in the scale's units (dial.h) from the refreshed source. Reads only; calls no
// service; a value past either end of the scale leaves the needle at that end.
double GAUGE_CALL Reading(HostVariable* source);
