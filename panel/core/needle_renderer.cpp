// needle_renderer.cpp - the needle's angle and its rotated drawing by inverse mapping.
#include "core/needle_renderer.h"

#include <algorithm>
#include <cmath>

namespace panel::core {

namespace {

constexpr double TwoPi = 6.283185307179586;

// Narrows [first, last] to the t where low <= start + slope * t <= high; false when none is left.
bool ClipLinear(double start, double slope, double low, double high, double& first, double& last) {
    if (std::fabs(slope) < 1e-12) return start >= low && start <= high && first <= last;
    double a = (low - start) / slope, b = (high - start) / slope;
    if (a > b) std::swap(a, b);
    first = std::max(first, a);
    last = std::min(last, b);
    return std::ceil(first) <= std::floor(last);
}

}  // namespace

NeedleScale::NeedleScale(const ScalePoint* points, uint32_t count, Point position) {
    for (uint32_t i = 0; i < count; ++i) {
        double angle = std::atan2(static_cast<double>(points[i].y - position.y),
                                  static_cast<double>(points[i].x - position.x));
        if (i > 0)
            while (angle < angles_.back()) angle += TwoPi;
        values_.push_back(points[i].value);
        angles_.push_back(angle);
    }
}

double NeedleScale::angleFor(double reading) const {
    if (values_.empty()) return 0.0;
    if (std::isnan(reading) || reading <= values_.front()) return angles_.front();
    if (reading >= values_.back()) return angles_.back();
    // The first entry whose value is above the reading; the one before it is at or below.
    const size_t high = static_cast<size_t>(std::upper_bound(values_.begin(), values_.end(), reading) - values_.begin());
    const size_t low = high - 1;
    const double t = (reading - values_[low]) / (values_[high] - values_[low]);
    return angles_[low] + t * (angles_[high] - angles_[low]);
}

void DrawNeedle(pictures::RgbImage& frame, const pictures::RgbImage& needle, const NeedlePose& pose,
                NeedleSampling sampling) {
    // 1. The turn that takes the bitmap's own direction (offset to axis) onto the wanted angle.
    const double own = std::atan2(static_cast<double>(pose.axis.y - pose.offset.y),
                                  static_cast<double>(pose.axis.x - pose.offset.x));
    const double turn = pose.angle - own;
    const double c = std::cos(turn), s = std::sin(turn);

    // 2. The frame pixels the turned bitmap can reach: its corners (pixel edges, half a pixel
    //    out from the outer pixel centres) mapped forwards, plus one pixel for the blend.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (double cx : {-0.5, needle.width - 0.5})
        for (double cy : {-0.5, needle.height - 0.5}) {
            const double dx = cx - pose.offset.x, dy = cy - pose.offset.y;
            const double fx = pose.position.x + c * dx - s * dy;
            const double fy = pose.position.y + s * dx + c * dy;
            minX = std::min(minX, fx), maxX = std::max(maxX, fx);
            minY = std::min(minY, fy), maxY = std::max(maxY, fy);
        }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(maxX)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(maxY)) + 1);

    // 3. Each frame pixel centre maps back into the bitmap (pixel centres at whole numbers): the
    //    pivot's centre onto the offset's centre, so a needle at rest covers its bitmap exactly.
    const int w = needle.width, h = needle.height;
    // Bilinear reads the pixels on both sides of (u, v), so it reaches one pixel further.
    const double margin = sampling == NeedleSampling::Nearest ? 0.5 : 1.0;
    for (int y = y0; y <= y1; ++y) {
        const double dy = y - pose.position.y;
        const double dx0 = x0 - pose.position.x;
        const double u0 = pose.offset.x + c * dx0 + s * dy;
        const double v0 = pose.offset.y - s * dx0 + c * dy;
        // The run of x along this row whose (u, v) falls on the bitmap: u and v are linear in x.
        double first = 0, last = x1 - x0;
        if (!ClipLinear(u0, c, -margin, w - 1 + margin, first, last) ||
            !ClipLinear(v0, -s, -margin, h - 1 + margin, first, last))
            continue;
        const int from = static_cast<int>(std::ceil(first)), to = static_cast<int>(std::floor(last));
        double u = u0 + c * from, v = v0 - s * from;
        uint8_t* out = frame.at(x0 + from, y);
        for (int i = from; i <= to; ++i, u += c, v -= s, out += 3) {
            if (sampling == NeedleSampling::Nearest) {
                // u, v >= -0.5 here, so truncation of u + 0.5 rounds to nearest.
                const int nu = static_cast<int>(u + 0.5), nv = static_cast<int>(v + 0.5);
                if (nu < 0 || nv < 0 || nu >= w || nv >= h) continue;
                const uint8_t* p = needle.at(nu, nv);
                if (p[0] | p[1] | p[2]) out[0] = p[0], out[1] = p[1], out[2] = p[2];
                continue;
            }
            // 4. Bilinear: the four pixels around (u, v), black and outside ones clear. Their
            //    weighted colours are already scaled by coverage (black adds nothing), so the
            //    blend is out = out * (1 - coverage) + sum.
            // u, v >= -1 here, so truncation after adding 1 is floor.
            const int iu = static_cast<int>(u + 1.0) - 1, iv = static_cast<int>(v + 1.0) - 1;
            if (iu < -1 || iv < -1 || iu >= w || iv >= h) continue;
            const double tu = u - iu, tv = v - iv;
            const double weight[4] = {(1 - tu) * (1 - tv), tu * (1 - tv), (1 - tu) * tv, tu * tv};
            const int su[4] = {iu, iu + 1, iu, iu + 1}, sv[4] = {iv, iv, iv + 1, iv + 1};
            double coverage = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                if (su[k] < 0 || sv[k] < 0 || su[k] >= w || sv[k] >= h) continue;
                const uint8_t* p = needle.at(su[k], sv[k]);
                if (!(p[0] | p[1] | p[2])) continue;
                coverage += weight[k];
                r += weight[k] * p[0], g += weight[k] * p[1], b += weight[k] * p[2];
            }
            if (coverage <= 0) continue;
            const double keep = 1 - coverage;
            // Both terms are non-negative and sum to at most 255: truncating x + 0.5 rounds.
            out[0] = static_cast<uint8_t>(std::min(255.0, out[0] * keep + r + 0.5));
            out[1] = static_cast<uint8_t>(std::min(255.0, out[1] * keep + g + 0.5));
            out[2] = static_cast<uint8_t>(std::min(255.0, out[2] * keep + b + 0.5));
        }
    }
}

}  // namespace panel::core
