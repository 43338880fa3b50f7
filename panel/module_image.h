// module_image.h - the address range of a loaded module, so that the panel follows a module's
// records only where they can lie: a pointer outside the image is a fault of the module, reported
// as such, never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModuleImage {
    uintptr_t base = 0;
    size_t size = 0;

    bool contains(const void* address, size_t bytes) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        return at >= base && bytes <= size && at - base <= size - bytes;
    }
    template <typename Record>
    bool holds(const Record* record) const { return contains(record, sizeof(Record)); }
};
