// scaling.cpp - pictures resized with black as the clear colour.
#include "pictures/scaling.h"

#include <algorithm>

namespace {

constexpr int MaxSamples = 8;  // per axis, per target pixel

// Target pixel (tx, ty) of `frame` scaled to width x height, or black when it stays clear.
// `nx` x `ny` samples, spread evenly over the source pixels it covers.
Rgb ScaledPixel(const RgbImage& frame, int width, int height, int nx, int ny, int tx, int ty) {
    int r = 0, g = 0, b = 0, shown = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int sx = static_cast<int>((tx + (i + 0.5) / nx) * frame.width / width);
            const int sy = static_cast<int>((ty + (j + 0.5) / ny) * frame.height / height);
            const Rgb c = frame.get(std::min(sx, frame.width - 1), std::min(sy, frame.height - 1));
            if (c == Rgb{0, 0, 0}) continue;
            r += c.r, g += c.g, b += c.b, ++shown;
        }
    if (shown == 0 || shown * 2 < nx * ny) return {0, 0, 0};
    // A mean of colours that are not black can still round to black; keep the pixel shown.
    const Rgb mean{static_cast<uint8_t>((r + shown / 2) / shown), static_cast<uint8_t>((g + shown / 2) / shown),
                   static_cast<uint8_t>((b + shown / 2) / shown)};
    return mean == Rgb{0, 0, 0} ? Rgb{1, 1, 1} : mean;
}

int Samples(int source, int target) { return std::clamp((source + target - 1) / target, 1, MaxSamples); }

}  // namespace

RgbImage ScaleFrame(const RgbImage& frame, int width, int height) {
    if (frame.width == width && frame.height == height) return frame;
    RgbImage scaled(width, height);
    if (frame.empty()) return scaled;
    const int nx = Samples(frame.width, width), ny = Samples(frame.height, height);
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx) scaled.set(tx, ty, ScaledPixel(frame, width, height, nx, ny, tx, ty));
    return scaled;
}

// Only the part of the rectangle inside the target is computed, so a frame scaled far past the
// target costs no more than the target.
void DrawScaled(RgbImage& target, const RgbImage& frame, int left, int top, int width, int height) {
    if (frame.empty() || width <= 0 || height <= 0) return;
    const int nx = Samples(frame.width, width), ny = Samples(frame.height, height);
    for (int y = std::max(top, 0); y < std::min(top + height, target.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, target.width); ++x) {
            const Rgb c = ScaledPixel(frame, width, height, nx, ny, x - left, y - top);
            if (c != Rgb{0, 0, 0}) target.set(x, y, c);
        }
}

