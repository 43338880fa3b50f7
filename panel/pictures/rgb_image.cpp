// rgb_image.cpp - the RGB picture and its two copies.
#include "pictures/rgb_image.h"

#include <algorithm>
#include <cstring>

namespace panel::pictures {

// Fills, overlays and enlarges pictures held as one packed array of R, G, B bytes, row after row
// with no padding. The dimensions and the array have to agree, because at() turns a coordinate
// into an offset without checking it; the constructor sizes the array from the dimensions, and
// Enlarge sets all three by hand.
RgbImage::RgbImage(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {
    // The parameter `fill` hides the method of that name, hence `this->`.
    this->fill(fill);
}

void RgbImage::fill(Rgb c) {
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
    }
}

void Blit(RgbImage& target, const RgbImage& source, int left, int top, bool blackIsClear) {
    // In target columns: left = -2 with a source 5 wide gives 0 to 3, read from source column 2
    // on.
    const int x0 = std::max(0, left), x1 = std::min(target.width, left + source.width);
    const int y0 = std::max(0, top), y1 = std::min(target.height, top + source.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* from = source.at(x0 - left, y - top);
        uint8_t* to = target.at(x0, y);
        if (!blackIsClear) {
            std::memcpy(to, from, static_cast<size_t>(x1 - x0) * 3);
            continue;
        }
        for (int x = x0; x < x1; ++x, from += 3, to += 3)
            if (from[0] | from[1] | from[2]) std::memcpy(to, from, 3);
    }
}

RgbImage Enlarge(const RgbImage& source, int factor) {
    if (factor <= 1) return source;
    RgbImage out;
    out.width = source.width * factor;
    out.height = source.height * factor;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    const size_t rowBytes = static_cast<size_t>(out.width) * 3;
    // Each source row is widened once into the first of its output rows, then copied down.
    for (int y = 0; y < source.height; ++y) {
        uint8_t* first = out.at(0, y * factor);
        const uint8_t* from = source.at(0, y);
        for (int x = 0; x < source.width; ++x, from += 3)
            for (int i = 0; i < factor; ++i, first += 3) std::memcpy(first, from, 3);
        // `first` has moved past the row by now, so its start is looked up again.
        for (int i = 1; i < factor; ++i) std::memcpy(out.at(0, y * factor + i), out.at(0, y * factor), rowBytes);
    }
    return out;
}

}  // namespace panel::pictures
