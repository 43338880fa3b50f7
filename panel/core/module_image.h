// module_image.h - the address range of a loaded module, so that the panel follows a module's
// records only where they can lie: a pointer outside the image is a fault of the module, reported
// as such, never dereferenced.
//
// The loader also notes which of the image's pages are readable and which writable as Windows
// mapped them (a section's characteristics decide), so that a record in a page the panel may not
// read, or must write but may not, is refused rather than faulted on. An image made without
// that note (a test's own records) is taken as readable and writable throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace panel::core {

struct ModuleImage {
    uintptr_t base = 0;
    size_t size = 0;

    struct Pages {
        uintptr_t from, to;  // [from, to)
        bool writable;
    };
    std::vector<Pages> readablePages;  // in address order; empty when not noted
    bool pagesNoted = false;

    bool contains(const void* address, size_t bytes) const {
        return inImage(address, bytes) && (!pagesNoted || within(address, bytes, false));
    }
    template <typename Record>
    bool holds(const Record* record) const { return contains(record, sizeof(Record)); }

    // True when the panel may write these bytes: inside the image, in writable pages.
    bool writable(const void* address, size_t bytes) const {
        return inImage(address, bytes) && (!pagesNoted || within(address, bytes, true));
    }

private:
    bool inImage(const void* address, size_t bytes) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        return at >= base && bytes <= size && at - base <= size - bytes;
    }
    // All of [address, address + bytes) in consecutive noted pages (of writable ones if asked).
    bool within(const void* address, size_t bytes, bool mustWrite) const {
        uintptr_t at = reinterpret_cast<uintptr_t>(address);
        const uintptr_t end = at + bytes;
        for (const Pages& p : readablePages) {
            if (at < p.from) return false;
            if (at >= p.to) continue;
            if (mustWrite && !p.writable) return false;
            if (end <= p.to) return true;
            at = p.to;
        }
        return false;
    }
};

}  // namespace panel::core
