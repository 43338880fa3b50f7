// manifold_records.h - the module-level records of the manifold pressure gauge that its code
// uses beyond the gauge record itself: the two correction variables the reading refreshes.
#pragma once

#include "gauge_records.h"

// Divided by 4000, a proportional correction of the reading.
extern HostVariable CorrectionInput;
// The correction applies only while this reads 3000 or more.
extern HostVariable CorrectionGate;
