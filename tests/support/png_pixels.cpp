// png_pixels.cpp - PNGs decoded through stb_image, a decoder of its own.
#include "png_pixels.h"

#include <algorithm>

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

using namespace panel::pictures;

RgbImage PngPixels(const std::string& png) {
    int w = 0, h = 0, n = 0;
    // Asking for 3 channels makes stb_image convert every PNG to RGB, alpha dropped, so the buffer
    // holds w * h * 3 bytes; n only receives the file's own channel count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &w, &h, &n, 3);
    RgbImage image;
    // Null means nothing was decoded, so there is no buffer to free.
    if (!pixels) return image;
    image = RgbImage(w, h);
    std::copy(pixels, pixels + image.pixels.size(), image.pixels.begin());
    stbi_image_free(pixels);
    return image;
}

testing::AssertionResult SamePicture(const std::string& png, const std::string& expected) {
    const RgbImage got = PngPixels(png), want = PngPixels(expected);
    // Without this check two undecodable inputs, both empty, would have equal sizes and pass as
    // the same picture.
    if (got.empty() || want.empty())
        return testing::AssertionFailure() << (got.empty() ? "the answer" : "the expected file") << " is no PNG";
    if (got.width != want.width || got.height != want.height)
        return testing::AssertionFailure() << got.width << " x " << got.height << " pixels, not " << want.width << " x " << want.height;
    // Goes row by row, so the difference named is the topmost one, and the leftmost in that row.
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (!(got.get(x, y) == want.get(x, y))) return testing::AssertionFailure() << "the pixels differ first at " << x << ", " << y;
    return testing::AssertionSuccess();
}
