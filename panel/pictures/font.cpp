// font.cpp - text as stb_easy_font's quads, filled.
#include "pictures/font.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_easy_font.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace panel::pictures {

int TextWidth(const std::string& text, int scale) {
    std::string copy = text;
    return stb_easy_font_width(copy.data()) * scale;
}

void PaintText(RgbImage& image, int left, int top, const std::string& text, Rgb colour, int scale, int clipRight,
              int clipBottom) {
    // Room for every quad: 64 bytes each, at most 11 a character ('X'). (Sized by stb_easy_font's
    // average of 270 bytes a character, a line of digits lost its last ones.)
    std::vector<char> buffer(text.size() * 11 * 64 + 64);
    std::string copy = text;
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
    const int right = std::min(clipRight, image.width), bottom = std::min(clipBottom, image.height);
    const float* vertex = reinterpret_cast<const float*>(buffer.data());
    for (int q = 0; q < quads; ++q, vertex += 16) {  // 4 vertices of x, y, z, colour
        const int x0 = left + static_cast<int>(std::lround(vertex[0] * scale));
        const int y0 = top + static_cast<int>(std::lround(vertex[1] * scale));
        const int x1 = left + static_cast<int>(std::lround(vertex[8] * scale));
        const int y1 = top + static_cast<int>(std::lround(vertex[9] * scale));
        for (int y = std::max(y0, 0); y < std::min(y1, bottom); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, right); ++x) image.set(x, y, colour);
    }
}

}  // namespace panel::pictures
