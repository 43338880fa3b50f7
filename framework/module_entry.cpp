// module_entry.cpp - what every gauge module has but its gauge: the import list, the empty start
// and stop routines, and the library entry point.
//
// A module links no C run-time library (Windows 95 has no msvcrt.dll), so ModuleEntryPoint is the
// loader's entry itself. It calls DllMain, which reports success for every reason and does
// nothing else: every record already holds its built value, and nothing is ever freed.
#include "module_descriptor.h"
#include "panel_services.h"

extern "C" {

constinit ImportTable ModuleImports = {{{PanelServiceTableId, nullptr}, {0, nullptr}}};

void GAUGE_CALL ModuleStart() {}
void GAUGE_CALL ModuleStop() {}

int GAUGE_CALL DllMain(void* /*module*/, uint32_t /*reason*/, void* /*reserved*/) { return 1; }

int GAUGE_CALL ModuleEntryPoint(void* module, uint32_t reason, void* reserved) {
    return DllMain(module, reason, reserved);
}

}  // extern "C"
