// outside_view.h - a window's see-through black: the pixels of its bitmap that are pure black
// (0, 0, 0) are not drawn by the simulator, so the view outside shows through them (a windscreen,
// the gaps between instrument housings). A picture of the window shows something there that no
// panel colour can be taken for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "pictures/rgb_image.h"

// What a picture shows through see-through black.
enum class OutsideView {
    Checker,  // a light checkerboard, 8-pixel squares (the default)
    Sky,      // a sky, deep blue at the top of the window to pale at the bottom
    Black,    // pure black, as the bitmap holds it
};

// "checker", "sky" or "black"; none for anything else.
std::optional<OutsideView> ParseOutsideView(const std::string& text);

// The window's bitmap as `panel` draws it under its gauges: each pure black pixel replaced by the
// outside view at that pixel, the rest as it is. The gauges go over this, their own black clear.
RgbImage WindowUnderGauges(const RgbImage& bitmap, OutsideView outside);

// How many pixels of `bitmap` are see-through.
size_t SeeThroughPixels(const RgbImage& bitmap);
