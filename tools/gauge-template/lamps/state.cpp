// state.cpp - the lamps' value routine: dark below 1000, then green, amber from 2000, red from
// 3000. Ordered comparisons only, so a source that is not a number passes none and shows dark.
#include "state.h"

#include "lamps.h"

double GAUGE_CALL LampStateOf(HostVariable* source) {
    const double x = source->value;
    if (x >= 3000.0) return RedLit;
    if (x >= 2000.0) return AmberLit;
    if (x >= 1000.0) return GreenLit;
    return AllDark;
}
