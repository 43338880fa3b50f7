// element_kinds.h - the kinds of element record, named and measured once for the checker, which
// reads them as bytes, and for the panel, which follows them in the loaded module.
#pragma once

#include <cstddef>
#include <cstdint>

namespace panel::check {

// The most elements a gauge's tree may hold: far more than any gauge has; it bounds every walk.
constexpr size_t MaxTreeElements = 1024;

// "image", "needle", "image set": the kind as messages say it; "unknown" for any other.
const char* ElementKindName(uint32_t kind);
// "ImageElement", "NeedleElement", "ImageSetElement": the record's type; "element" for any other.
const char* ElementRecordName(uint32_t kind);
// The record's size in bytes; 0 for a kind that is none of the three.
size_t ElementRecordSize(uint32_t kind);

}  // namespace panel::check
