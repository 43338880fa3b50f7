// png_output.h - frames as 24-bit PNG files.
#pragma once

#include <string>

#include "pictures/rgb_image.h"

// The PNG bytes of `image`, each pixel enlarged to a `scale` x `scale` block.
std::string EncodePng(const RgbImage& image, int scale = 1);

// Encodes and writes all or nothing (see output_file.h).
void WritePng(const std::string& path, const RgbImage& image, int scale = 1);
