// bmp.h - palettised images: the quantiser that turns a Canvas into 8-bit indices with a
// 256-entry palette, and the writer and reader of 8-bit uncompressed Windows BMP files.
//
// File layout written: BITMAPFILEHEADER (14 bytes), BITMAPINFOHEADER (40 bytes, biBitCount 8,
// BI_RGB, biClrUsed 256), 256 RGBQUAD palette entries, then the rows bottom-up, each padded
// to a multiple of 4 bytes. The reader accepts 8-bit uncompressed files, its header checked as
// every reader of bitmaps checks one (pictures/bitmap_header.h); it exists for the tests that
// look at the artwork.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/canvas.h"

namespace art {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb8& o) const { return !(*this == o); }
};

// Rounds a canvas colour to 8 bits per channel (clamped, halves away from zero).
Rgb8 toRgb8(Rgb c);

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<Rgb8> palette;         // always 256 entries
    std::vector<std::uint8_t> index;   // width * height, top row first
    Rgb8 colourAt(int x, int y) const { return palette[index[static_cast<size_t>(y) * width + x]]; }
};

// Builds a 256-entry palette for the canvas and maps every pixel to it.
//  1. Each pixel is rounded to 8 bits; `reserved` colours take entries 0.. in the order given
//     (black should come first), so pixels of those colours stay exact.
//  2. If the other distinct colours fit in the remaining entries they are kept exactly, in
//     ascending RGB order. Otherwise a median cut over their histogram (fixed tie rules)
//     yields one averaged colour per box.
//  3. Every pixel maps to its nearest entry (squared RGB distance, lowest index on ties).
// Unused entries are black. The result depends only on the pixel values.
IndexedImage quantise(const Canvas& canvas, const std::vector<Rgb8>& reserved);

std::vector<std::uint8_t> encodeBmp(const IndexedImage& image);
// Writes the file; returns false with a message in `error` on failure.
bool writeBmp(const std::string& path, const IndexedImage& image, std::string* error);

// Parses an 8-bit BI_RGB BMP (either row order). Returns false with a message on anything else.
bool decodeBmp(const std::vector<std::uint8_t>& bytes, IndexedImage* out, std::string* error);
bool readBmp(const std::string& path, IndexedImage* out, std::string* error);

}  // namespace art
