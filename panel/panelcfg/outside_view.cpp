// outside_view.cpp - what shows through see-through black, and how much of a bitmap it is.
#include "panelcfg/outside_view.h"

namespace panel::panelcfg {

using pictures::Rgb;

namespace {

constexpr int CheckerSquare = 8;
constexpr Rgb CheckerLight{255, 255, 255}, CheckerDark{204, 204, 204};
constexpr Rgb SkyTop{58, 110, 190}, SkyBottom{182, 210, 236};

uint8_t Between(uint8_t from, uint8_t to, int step, int steps) {
    return static_cast<uint8_t>(from + ((to - from) * step + steps / 2) / steps);
}

}  // namespace

std::optional<OutsideView> ParseOutsideView(const std::string& text) {
    if (text == "checker") return OutsideView::Checker;
    if (text == "sky") return OutsideView::Sky;
    if (text == "black") return OutsideView::Black;
    return std::nullopt;
}

// Neither pattern holds pure black, so a picture drawn with it has no see-through pixel left.
std::optional<Rgb> OutsideColour(OutsideView outside, int x, int y, int height) {
    if (outside == OutsideView::Black) return std::nullopt;
    if (outside == OutsideView::Checker) return (x / CheckerSquare + y / CheckerSquare) % 2 ? CheckerDark : CheckerLight;
    const int steps = height > 1 ? height - 1 : 1;
    return Rgb{Between(SkyTop.r, SkyBottom.r, y, steps), Between(SkyTop.g, SkyBottom.g, y, steps),
               Between(SkyTop.b, SkyBottom.b, y, steps)};
}

size_t SeeThroughPixels(const pictures::RgbImage& bitmap) {
    size_t count = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) count += IsSeeThrough(bitmap.get(x, y));
    return count;
}

}  // namespace panel::panelcfg
