// window_bitmap.h - a panel window's bitmap: an 8-bit (palette) or 24-bit Windows BMP, read
// through stb_image.
#pragma once

#include <string>

#include "pictures/bitmap_header.h"
#include "pictures/rgb_image.h"

namespace panel::panelcfg {

// What a panel window's bitmap may be: 8 bits (a palette) or 24, either header.
inline const pictures::BitmapRules WindowBitmapRules{{8, 24}, true};

// Throws PanelError ("PATH: problem") when the file is missing, no BMP, of another depth,
// compressed, cut short or otherwise damaged. `bitsPerPixel`, when given, gets 8 or 24.
pictures::RgbImage ReadWindowBitmap(const std::string& path, unsigned* bitsPerPixel = nullptr);

// The same, from the file's bytes; `path` names it in errors.
pictures::RgbImage DecodeWindowBitmap(const std::string& path, const std::string& bytes,
                                      unsigned* bitsPerPixel = nullptr);

}  // namespace panel::panelcfg
