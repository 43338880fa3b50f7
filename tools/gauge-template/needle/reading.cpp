// reading.cpp - the needle's value routine: the source is in thousandths, the scale in units.
#include "reading.h"

double GAUGE_CALL Reading(HostVariable* source) { return source->value / 1000.0; }
