// rgb_image.h - a 24-bit RGB picture, rows top to bottom: a composed frame, or a bitmap of a module
// as the panel holds it after loading. Black (0, 0, 0) is the transparent colour of every element
// drawn over another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace panel::pictures {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 3 bytes, R G B

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {0, 0, 0});

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
    Rgb get(int x, int y) const { const uint8_t* p = at(x, y); return {p[0], p[1], p[2]}; }
    void set(int x, int y, Rgb c) { uint8_t* p = at(x, y); p[0] = c.r; p[1] = c.g; p[2] = c.b; }
    void fill(Rgb c);
};

// Copies `source` with its top left at (left, top), clipped to `target`. With `blackIsClear`,
// black pixels of the source leave the target as it is.
void Blit(RgbImage& target, const RgbImage& source, int left, int top, bool blackIsClear);

// Each pixel becomes a factor x factor block (nearest-neighbour enlargement).
RgbImage Enlarge(const RgbImage& source, int factor);

}  // namespace panel::pictures
