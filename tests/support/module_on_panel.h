// module_on_panel.h - a built module loaded by the panel, for tests: the panel, the module, its one
// gauge and root, and helpers to read the trace.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gauge_life.h"
#include "core/loaded_module.h"
#include "core/panel_system.h"

struct ModuleOnPanel {
    explicit ModuleOnPanel(const char* path) : module(path), gauge(module.gauges().at(0)) {
        panel::core::AttachModule(module, panel);
    }

    ElementBase* root() const { return gauge->elements[0]; }
    template <typename Record>
    Record* rootAs() const { return reinterpret_cast<Record*>(root()); }

    // The module's whole image as it stands now, to compare before and after.
    std::vector<unsigned char> snapshot() const {
        auto* base = reinterpret_cast<const unsigned char*>(module.image().base);
        return {base, base + module.image().size};
    }
    size_t offsetOf(const void* address) const {
        return reinterpret_cast<uintptr_t>(address) - module.image().base;
    }

    // The routine behind the image's entry point, the loader's entry.
    using EntryPoint = int(__stdcall*)(void*, DWORD, void*);
    EntryPoint entryPoint() const {
        auto* base = reinterpret_cast<const unsigned char*>(module.image().base);
        auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        return reinterpret_cast<EntryPoint>(const_cast<unsigned char*>(base) + nt->OptionalHeader.AddressOfEntryPoint);
    }

    panel::core::PanelSystem panel;
    panel::core::LoadedModule module;
    GaugeRecord* gauge;
};

inline uint32_t Word(const void* address) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

// Bytes of a double, to set a variable to an exact bit pattern.
inline double DoubleFromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
