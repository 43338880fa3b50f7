// png_pixels.h - PNGs compared by what they show: a viewer's frames are compressed for speed and
// the files of `show` and `panel` for size, so their bytes differ while their pixels must not.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pictures/rgb_image.h"

// The pixels of a PNG, decoded by stb_image; empty when it is no PNG.
panel::pictures::RgbImage PngPixels(const std::string& png);

// Whether two PNGs are the same picture: the same size and every pixel the same.
testing::AssertionResult SamePicture(const std::string& png, const std::string& expected);
