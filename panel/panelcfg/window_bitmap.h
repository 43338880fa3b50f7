// window_bitmap.h - a panel window's bitmap: an 8-bit (palette) or 24-bit Windows BMP, read
// through stb_image.
#pragma once

#include <string>

#include "frame.h"

// Throws PanelError ("PATH: problem") when the file is missing, no BMP, of another depth, or
// damaged.
RgbImage ReadWindowBitmap(const std::string& path);

// The same, from the file's bytes; `path` names it in errors.
RgbImage DecodeWindowBitmap(const std::string& path, const std::string& bytes);
