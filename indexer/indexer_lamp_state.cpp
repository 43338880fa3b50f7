// indexer_lamp_state.cpp - selects the lit lamps from angle-of-attack thresholds.
//
// The first rule that applies gives the state:
//   1. enable equal to 0 (either zero) or not a number  -> all dark
//   2. inhibit anything but 0 (either zero) or not a number              -> all dark
//   3. x > 25206 -> 1;  4. x > 24566 -> 2;  5. x >= 23125 -> 3;  6. x >= 19152 -> 4;  7. else 5
// Comparisons are exact, with no tolerance and no memory; a NaN source passes no threshold and so
// gives 5, as 0 does. Written with ordered comparisons only, so each NaN rule falls out of the
// x87's unordered result rather than a separate test.
#include "indexer_lamp_state.h"

#include "indexer_records.h"

double GAUGE_CALL IndexerLampState(HostVariable* source) {
    const double x = source->value;
    const double enable = IndexerEnable.value;
    const double inhibit = IndexerInhibit.value;

    if (!(enable < 0.0 || enable > 0.0)) return AllDark;
    if (inhibit < 0.0 || inhibit > 0.0) return AllDark;
    if (x > 25206.0) return RedLit;
    if (x > 24566.0) return YellowAndRedLit;
    if (x >= 23125.0) return YellowLit;
    if (x >= 19152.0) return GreenAndYellowLit;
    return GreenLit;
}
