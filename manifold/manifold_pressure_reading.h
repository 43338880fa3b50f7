// manifold_pressure_reading.h - the needle's value routine of the manifold pressure gauge.
#pragma once

#include "gauge_records.h"

// The reading in inches of mercury, within 10 to 60, from the pressure source (thousandths of an
// inch), corrected by CorrectionInput / 4000 while CorrectionGate stands at 3000 or more.
double GAUGE_CALL ManifoldPressureReading(HostVariable* source);
