// indexer_records.h - the module-level records of the indexer that its code uses beyond the gauge
// record itself: the two gating variables, refreshed by onUpdate and read by the lamp routine.
#pragma once

#include "gauge_records.h"

// All lamps dark while this reads 0 (or is not a number).
extern HostVariable IndexerEnable;
// All lamps dark while this reads anything but 0 (a NaN counts as 0).
extern HostVariable IndexerInhibit;
