// outside_view.cpp - see-through black replaced by the outside view.
#include "panelcfg/outside_view.h"

namespace {

constexpr int CheckerSquare = 8;
constexpr Rgb CheckerLight{255, 255, 255}, CheckerDark{204, 204, 204};
constexpr Rgb SkyTop{58, 110, 190}, SkyBottom{182, 210, 236};

constexpr Rgb SeeThrough{0, 0, 0};

uint8_t Between(uint8_t from, uint8_t to, int step, int steps) {
    return static_cast<uint8_t>(from + ((to - from) * step + steps / 2) / steps);
}

// Neither pattern holds pure black, so the result has no see-through pixel left.
Rgb Outside(OutsideView outside, int x, int y, int height) {
    if (outside == OutsideView::Checker) return (x / CheckerSquare + y / CheckerSquare) % 2 ? CheckerDark : CheckerLight;
    const int steps = height > 1 ? height - 1 : 1;
    return {Between(SkyTop.r, SkyBottom.r, y, steps), Between(SkyTop.g, SkyBottom.g, y, steps),
            Between(SkyTop.b, SkyBottom.b, y, steps)};
}

}  // namespace

std::optional<OutsideView> ParseOutsideView(const std::string& text) {
    if (text == "checker") return OutsideView::Checker;
    if (text == "sky") return OutsideView::Sky;
    if (text == "black") return OutsideView::Black;
    return std::nullopt;
}

RgbImage WindowUnderGauges(const RgbImage& bitmap, OutsideView outside) {
    RgbImage image = bitmap;
    if (outside == OutsideView::Black) return image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.get(x, y) == SeeThrough) image.set(x, y, Outside(outside, x, y, image.height));
    return image;
}

size_t SeeThroughPixels(const RgbImage& bitmap) {
    size_t count = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) count += bitmap.get(x, y) == SeeThrough;
    return count;
}
