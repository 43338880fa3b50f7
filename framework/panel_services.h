// panel_services.h - the panel system's service table as a module sees it, and the one way to
// call a service.
//
// The panel system writes the address of its PanelServiceTable (consecutive routine pointers,
// numbered from 0) into the module's ImportTable before it calls any gauge routine. A module
// keeps no copy: every call reads the address from ImportTable afresh, so the panel may swap the
// table between any two calls. A module never inspects what a service returns; it only hands the
// last result back to its caller.
#pragma once

#include "gauge_records.h"

// Entry numbers of the PanelServiceTable that the modules use.
enum PanelService : uint32_t {
    QueryElements = 24,         // (root)
    InstallElements = 25,       // (root, installData); fills the root's loadedImage
    InitializeElements = 26,    // (root)
    UpdateElements = 27,        // (root); refreshes each source and calls its value routine
    GenerateElements = 28,      // (root, generateData)
    DrawElements = 29,          // (root)
    ReleaseElements = 31,       // (root)
    InstallMouseAreas = 32,     // (first MouseArea, GaugeRecord, root's loadedImage + 4 bytes)
    RegisterMouseAreas = 33,    // (first MouseArea, GaugeRecord)
    UnregisterMouseAreas = 34,  // (first MouseArea, GaugeRecord)
    PrepareVariable = 38,       // (module-level HostVariable)
    RefreshVariable = 40,       // (module-level HostVariable); on return its value is current
};

// The module's import list, defined once by the framework and exported as `ImportTable`.
extern "C" ImportTable ModuleImports;

// Calls one panel service with 32-bit arguments (records by address) and hands back its result.
template <typename... Args>
inline uint32_t CallService(PanelService entry, Args... args) {
    static_assert(((sizeof(Args) == 4) && ...), "panel services take 32-bit arguments");
    typedef uint32_t(GAUGE_CALL * Service)(Args...);
    // Read through a volatile view: the table address is the panel system's to change at will.
    void* const* table = static_cast<void* const*>(
        *static_cast<void* volatile*>(&ModuleImports.entries[0].tableAddress));
    return reinterpret_cast<Service>(table[entry])(args...);
}
