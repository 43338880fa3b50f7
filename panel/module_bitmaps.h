// module_bitmaps.h - the bitmaps of a loaded module, read from its own resources (RT_BITMAP) as
// the simulator reads them: uncompressed device-independent bitmaps of 8 bits per pixel with a
// palette. Every header field is bound-checked against the resource's size before it is used, so
// a malformed bitmap is a PanelError naming the resource and what is wrong, never a wild read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

// Bitmap resource `id` of `module` (an HMODULE) as RGB. Throws PanelError("bitmap <id>: ...").
RgbImage LoadModuleBitmap(void* module, int32_t id);

struct BitmapSummary {
    int32_t id;
    int width;
    int height;
    int bitsPerPixel;
    std::string problem;  // empty when the bitmap loads
};

// Every bitmap resource of the module with a numeric id, in id order.
std::vector<BitmapSummary> ListModuleBitmaps(void* module);

// Reads a DIB held in memory (a BITMAPINFOHEADER, its palette and its rows).
RgbImage DecodeDib(const uint8_t* bytes, size_t size);
