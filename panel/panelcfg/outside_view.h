// outside_view.h - a window's see-through black: the pixels of its bitmap that are pure black
// (0, 0, 0) are not drawn by the simulator, so the view outside shows through them (a windscreen,
// the gaps between instrument housings). A picture of the window shows something there that no
// panel colour can be taken for: WindowBackground (panel_drawing.h) draws it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "pictures/rgb_image.h"

namespace panel::panelcfg {

// What a picture shows through see-through black.
enum class OutsideView {
    Checker,  // a light checkerboard, 8-pixel squares (the default)
    Sky,      // a sky, deep blue at the top of the window to pale at the bottom
    Black,    // pure black, as the bitmap holds it
};

// "checker", "sky" or "black"; none for anything else.
std::optional<OutsideView> ParseOutsideView(const std::string& text);

// The colour `outside` shows at pixel (x, y) of a window `height` pixels high: never pure black.
// For Black, which shows the bitmap as it is, none.
std::optional<pictures::Rgb> OutsideColour(OutsideView outside, int x, int y, int height);

// Whether a pixel of a window's bitmap is see-through.
inline bool IsSeeThrough(pictures::Rgb pixel) { return pixel == pictures::Rgb{0, 0, 0}; }

// How many pixels of `bitmap` are see-through.
size_t SeeThroughPixels(const pictures::RgbImage& bitmap);

}  // namespace panel::panelcfg
