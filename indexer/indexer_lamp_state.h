// indexer_lamp_state.h - the lamp image set's value routine of the angle-of-attack indexer.
#pragma once

#include "gauge_records.h"

// Lamp states, the images of the set: which of the column's lamps are lit.
enum IndexerState {
    AllDark = 0,
    RedLit = 1,             // bottom chevron
    YellowAndRedLit = 2,
    YellowLit = 3,          // ring
    GreenAndYellowLit = 4,
    GreenLit = 5,           // top chevron
    LampStates,             // the number of states, the image set's imageCount
};

// The lamp state, 0 to 5, from the angle-of-attack source and the enable and inhibit variables
// as the latest onUpdate refreshed them. Reads only; calls no service.
double GAUGE_CALL IndexerLampState(HostVariable* source);
