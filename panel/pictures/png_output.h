// png_output.h - frames as 24-bit PNG files.
#pragma once

#include <string>

#include "pictures/rgb_image.h"

namespace panel::pictures {

// How hard zlib works: the smallest file (what is kept: `show`, `sweep`, `panel`, the previews),
// or a frame at once (a viewer's /frame.png, which the page shows and forgets).
enum class PngCompression { Smallest, Fast };

// The PNG bytes of `image`, each pixel enlarged to a `scale` x `scale` block.
std::string EncodePng(const RgbImage& image, int scale = 1, PngCompression compression = PngCompression::Smallest);

// Encodes (smallest) and writes all or nothing (see output_file.h).
void WritePng(const std::string& path, const RgbImage& image, int scale = 1);

}  // namespace panel::pictures
