// panel_compositor.h - a panel window drawn: gauge frames placed and scaled on the window's
// bitmap, and boxes where a gauge cannot be drawn.
#pragma once

#include <string>

#include "pictures/rgb_image.h"
#include "pictures/scaling.h"

namespace panel::panelcfg {

struct GaugeRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool overlaps(const GaugeRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    bool inside(int w, int h) const { return x >= 0 && y >= 0 && x + width <= w && y + height <= h; }
    bool outside(int w, int h) const { return x >= w || y >= h || x + width <= 0 || y + height <= 0; }
};

// `frame` scaled to `rect` and drawn over `window`, black transparent, clipped (DrawScaled).
void PlaceFrame(pictures::RgbImage& window, const pictures::RgbImage& frame, const GaugeRect& rect);

// An outlined box over `rect`, `label` written inside it from the top left, wrapped to its width.
void DrawGaugeBox(pictures::RgbImage& window, const GaugeRect& rect, const std::string& label);

// The colour of a box's outline and label.
constexpr pictures::Rgb BoxColour{255, 96, 208};

}  // namespace panel::panelcfg
