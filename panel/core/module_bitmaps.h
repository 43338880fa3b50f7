// module_bitmaps.h - the bitmaps of a module, as the simulator reads them: uncompressed
// device-independent bitmaps of 8 bits per pixel with a palette. Their bytes come from the
// module file as the module checker read it (never from the system's resource functions, which
// trust the file). Every header field is bound-checked against the resource's size before it is
// used, so a malformed bitmap is a PanelError naming the resource and what is wrong.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pictures/rgb_image.h"

namespace panel::core {

// Each bitmap resource's bytes (a BITMAPINFOHEADER, its palette and its rows), by id.
using BitmapResources = std::map<int32_t, std::vector<uint8_t>>;

// Bitmap `id` as RGB. Throws PanelError("bitmap <id>: ...").
pictures::RgbImage LoadModuleBitmap(const BitmapResources& bitmaps, int32_t id);

struct BitmapSummary {
    int32_t id;
    int width;
    int height;
    int bitsPerPixel;
    std::string problem;  // empty when the bitmap loads
};

// Every bitmap, in id order.
std::vector<BitmapSummary> ListModuleBitmaps(const BitmapResources& bitmaps);

// Reads a DIB held in memory (a BITMAPINFOHEADER, its palette and its rows).
pictures::RgbImage DecodeDib(const uint8_t* bytes, size_t size);

}  // namespace panel::core
