// bitmap_font.h - a tiny built-in 5 x 7 pixel font for the labels of contact sheets: digits,
// the signs of a number (. - + e), '=', ':', ' ', and the letters of "nan", "inf" and "x".
// Any other character draws as a hollow box, so a missing glyph shows rather than vanishes.
#pragma once

#include <string>

#include "pictures/rgb_image.h"

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int GlyphAdvance = 6;  // one blank column between characters

// The width of `text` in pixels at `scale`.
int TextWidth(const std::string& text, int scale);
// Draws `text` with its top left at (left, top), each font pixel a scale x scale block, clipped.
void DrawText(RgbImage& image, int left, int top, const std::string& text, Rgb colour, int scale);
