// scaling.cpp - pictures resized with black as the clear colour.
#include "pictures/scaling.h"

#include <algorithm>
#include <vector>

namespace panel::pictures {

namespace {

constexpr int MaxSamples = 8;  // per axis, per target pixel

int Samples(int source, int target) { return std::clamp((source + target - 1) / target, 1, MaxSamples); }

// The source column (or row) of each of the n samples of each target pixel t in [first, last) of
// a frame `source` pixels across scaled to `target`: n samples spread evenly over the source
// pixels it covers. Worked out once per scaling, not once per pixel.
std::vector<int> SamplePlaces(int source, int target, int n, int first, int last) {
    std::vector<int> places;
    places.reserve(static_cast<size_t>(std::max(0, last - first)) * n);
    for (int t = first; t < last; ++t)
        for (int i = 0; i < n; ++i)
            places.push_back(std::min(static_cast<int>((t + (i + 0.5) / n) * source / target), source - 1));
    return places;
}

// Calls put(tx, ty, colour) for each target pixel of [x0, x1) x [y0, y1) of `frame` scaled to
// width x height: the mean of its samples that are not black, or black when most of them are.
template <typename Put>
void Scale(const RgbImage& frame, int width, int height, int x0, int x1, int y0, int y1, Put put) {
    const int nx = Samples(frame.width, width), ny = Samples(frame.height, height);
    const std::vector<int> columns = SamplePlaces(frame.width, width, nx, x0, x1);
    const std::vector<int> rows = SamplePlaces(frame.height, height, ny, y0, y1);
    for (int ty = y0; ty < y1; ++ty) {
        const int* row = &rows[static_cast<size_t>(ty - y0) * ny];
        for (int tx = x0; tx < x1; ++tx) {
            const int* column = &columns[static_cast<size_t>(tx - x0) * nx];
            int r = 0, g = 0, b = 0, shown = 0;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const uint8_t* c = frame.at(column[i], row[j]);
                    if ((c[0] | c[1] | c[2]) == 0) continue;
                    r += c[0], g += c[1], b += c[2], ++shown;
                }
            if (shown == 0 || shown * 2 < nx * ny) {
                put(tx, ty, Rgb{0, 0, 0});
                continue;
            }
            // A mean of colours that are not black can still round to black; keep the pixel shown.
            const Rgb mean{static_cast<uint8_t>((r + shown / 2) / shown), static_cast<uint8_t>((g + shown / 2) / shown),
                           static_cast<uint8_t>((b + shown / 2) / shown)};
            put(tx, ty, mean == Rgb{0, 0, 0} ? Rgb{1, 1, 1} : mean);
        }
    }
}

}  // namespace

RgbImage ScaleFrame(const RgbImage& frame, int width, int height) {
    if (frame.width == width && frame.height == height) return frame;
    RgbImage scaled(width, height);
    if (frame.empty()) return scaled;
    Scale(frame, width, height, 0, width, 0, height, [&](int x, int y, Rgb c) { scaled.set(x, y, c); });
    return scaled;
}

// Only the part of the rectangle inside the target is computed, so a frame scaled far past the
// target costs no more than the target.
void DrawScaled(RgbImage& target, const RgbImage& frame, int left, int top, int width, int height) {
    if (frame.empty() || width <= 0 || height <= 0) return;
    const int x0 = std::max(left, 0), x1 = std::min(left + width, target.width);
    const int y0 = std::max(top, 0), y1 = std::min(top + height, target.height);
    if (x0 >= x1 || y0 >= y1) return;
    Scale(frame, width, height, x0 - left, x1 - left, y0 - top, y1 - top, [&](int x, int y, Rgb c) {
        if (c != Rgb{0, 0, 0}) target.set(x + left, y + top, c);
    });
}

}  // namespace panel::pictures
