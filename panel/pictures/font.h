// font.h - the one font panelsim draws text in: stb_easy_font's glyphs (ASCII, proportional,
// 7 pixels above the baseline and 2 below it for descenders), for the labels of contact sheets
// and of the boxes on a drawn panel.
#pragma once

#include <climits>
#include <string>

#include "pictures/rgb_image.h"

namespace panel::pictures {

constexpr int FontHeight = 7;       // a digit's or a capital's height, the baseline at its foot
constexpr int FontAdvance = 6;      // a digit's advance: 4 pixels and 2 between
constexpr int FontLineHeight = 10;  // descenders and a pixel between lines

// The width of `text` at `scale`: its characters' advances, the last one's space included.
int TextWidth(const std::string& text, int scale = 1);

// Draws `text` with its top left at (left, top), each font pixel a scale x scale block, clipped
// to the image and to the columns before `clipRight` and the rows before `clipBottom`.
// (Not DrawText: windows.h makes that name DrawTextA.)
void PaintText(RgbImage& image, int left, int top, const std::string& text, Rgb colour, int scale = 1,
               int clipRight = INT_MAX, int clipBottom = INT_MAX);

}  // namespace panel::pictures
