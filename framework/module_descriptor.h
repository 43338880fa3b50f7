// module_descriptor.h - builds a module's Linkage record around its one gauge.
//
// Both modules hold the same descriptor but for the gauge it lists: module id 0x13, the empty
// start and stop routines, three zero words, and the null-ended gauge list.
#pragma once

#include "gauge_records.h"

extern "C" void GAUGE_CALL ModuleStart();
extern "C" void GAUGE_CALL ModuleStop();

constexpr Linkage ModuleDescriptor(GaugeRecord* gauge) {
    return Linkage{LinkageModuleId, ModuleStart, ModuleStop, {0, 0, 0}, {gauge, nullptr}};
}
