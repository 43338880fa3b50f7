// canvas.cpp - shape distance functions and the supersampling compositor of canvas.h.
#include "art/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

// Computes signed distances to shapes and blends their supersampled coverage into a canvas of
// doubles. A fill wraps the shape in a painter that gives alpha 0 outside it, then hands that to
// paint, which limits the scan to the shape's bounds and the clip rectangle. Sampling asks only
// whether a distance is negative, so a shape needs just a distance and matching bounds to be
// drawn. The coverage function shares the sample grid with paint and therefore agrees with what a
// fill would draw.
constexpr int kGrid = 8;  // samples per pixel along each axis

// Offsets run from -0.4375 to 0.4375 in steps of 0.125, symmetric about the pixel centre.
double sampleOffset(int k) { return (k + 0.5) / kGrid - 0.5; }

// Length of (dx, dy). Not std::hypot: under Wine's msvcrt, where the build runs these programs,
// hypot made the dial face take 13 s instead of 3. These lengths are a few hundred pixels at
// most, far from where squaring could overflow or lose precision.
double length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // t is the position of the foot of the perpendicular along a-b, clamped to the ends: for a =
    // (0, 0), b = (10, 0), p = (13, 4), 1.3 becomes 1 and the distance is 5. A zero-length segment
    // takes t = 0 and acts as a point.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

double Disc::distance(double x, double y) const { return length(x - c_.x, y - c_.y) - r_; }

Box Disc::bounds() const { return {c_.x - r_, c_.y - r_, c_.x + r_, c_.y + r_}; }

double Annulus::distance(double x, double y) const {
    const double d = length(x - c_.x, y - c_.y);
    // The larger of the two is the side being violated, or the nearer rim when inside. With radii
    // 5 and 8, distance 6 from the centre gives -1 and distance 3 gives 2.
    return std::max(d - ro_, ri_ - d);
}

Box Annulus::bounds() const { return {c_.x - ro_, c_.y - ro_, c_.x + ro_, c_.y + ro_}; }

Polygon::Polygon(std::vector<Point> vertices) : v_(std::move(vertices)) {
    box_ = {1e300, 1e300, -1e300, -1e300};
    for (const Point& p : v_) {
        box_.x0 = std::min(box_.x0, p.x);
        box_.y0 = std::min(box_.y0, p.y);
        box_.x1 = std::max(box_.x1, p.x);
        box_.y1 = std::max(box_.y1, p.y);
    }
}

double Polygon::distance(double x, double y) const {
    // Nearest edge gives the magnitude; crossings of a ray to +x give the side (even-odd).
    double best = 1e300;
    bool inside = false;
    const size_t n = v_.size();
    // j trails i and starts at the last vertex, which adds the closing edge.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = v_[j], b = v_[i];
        best = std::min(best, segmentDistance({x, y}, a, b));
        // Counting an end as above only when strictly greater makes a vertex level with the ray
        // count once where the outline passes through. Horizontal edges never pass this test, so
        // the division below has a nonzero divisor.
        if ((a.y > y) != (b.y > y)) {
            const double xc = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xc) inside = !inside;
        }
    }
    return inside ? -best : best;
}

Box Polygon::bounds() const { return box_; }

void Strokes::segment(Point a, Point b) { seg_.push_back({a, b}); }

void Strokes::polyline(const std::vector<Point>& pts) {
    // A single point becomes a zero-length segment, which draws as a round dot as wide as the pen.
    if (pts.size() == 1) segment(pts[0], pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) segment(pts[i - 1], pts[i]);
}

double Strokes::distance(double x, double y) const {
    double best = 1e300;
    for (const Seg& s : seg_) best = std::min(best, segmentDistance({x, y}, s.a, s.b));
    // Subtracting the half width from the nearest centreline distance is what rounds the caps and
    // joins.
    return best - hw_;
}

Box Strokes::centrelineBounds() const {
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const Seg& s : seg_) {
        for (const Point& p : {s.a, s.b}) {
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    }
    return b;
}

Box Strokes::bounds() const { return centrelineBounds().grown(hw_); }

void Strokes::translate(double dx, double dy) {
    for (Seg& s : seg_) {
        s.a.x += dx;
        s.b.x += dx;
        s.a.y += dy;
        s.b.y += dy;
    }
}

Polygon thickSegment(Point a, Point b, double width) {
    const double len = length(b.x - a.x, b.y - a.y);
    // The normal of a-b, scaled to half the width; a and b must differ because their distance is
    // the divisor. From (0, 0) to (10, 0) at width 4 it is (0, 2).
    const double nx = -(b.y - a.y) / len * width / 2, ny = (b.x - a.x) / len * width / 2;
    return Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

Canvas::Canvas(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, fill) {}

void Canvas::paint(const Box& area, const Painter& painter) { paint(area, painter, 0, 0, w_ - 1, h_ - 1); }

void Canvas::paint(const Box& area, const Painter& painter, int cx0, int cy0, int cx1, int cy1) {
    // Pixel i spans i-0.5 to i+0.5, so bounds of 2.6 to 7.4 select pixels 3 to 7. The clip limits
    // are taken as given and must lie on the canvas.
    const int x0 = std::max(cx0, static_cast<int>(std::floor(area.x0 + 0.5)));
    const int y0 = std::max(cy0, static_cast<int>(std::floor(area.y0 + 0.5)));
    const int x1 = std::min(cx1, static_cast<int>(std::ceil(area.x1 - 0.5)));
    const int y1 = std::min(cy1, static_cast<int>(std::ceil(area.y1 - 0.5)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            Rgb sum;
            double alpha = 0;
            for (int j = 0; j < kGrid; ++j) {
                for (int i = 0; i < kGrid; ++i) {
                    const Paint p = painter(x + sampleOffset(i), y + sampleOffset(j));
                    if (p.alpha <= 0) continue;
                    sum = sum + p.colour * p.alpha;
                    alpha += p.alpha;
                }
            }
            if (alpha <= 0) continue;
            constexpr double n = kGrid * kGrid;
            Rgb& dst = at(x, y);
            // `sum` is already weighted by alpha, so it is divided by the sample count and not by
            // alpha. With 32 of 64 samples opaque at 255 over black, the result is 0 * 0.5 + 8160
            // / 64 = 127.5.
            dst = dst * (1 - alpha / n) + sum * (1 / n);
        }
    }
}

void Canvas::fill(const Shape& shape, Rgb colour, double opacity) {
    paint(shape.bounds().grown(1), [&](double x, double y) {
        return shape.contains(x, y) ? Paint{colour, opacity} : Paint{colour, 0};
    });
}

void Canvas::fill(const Shape& shape, const std::function<Rgb(double, double)>& colour) {
    paint(shape.bounds().grown(1), [&](double x, double y) {
        // The colour function is called only for samples inside the shape.
        return shape.contains(x, y) ? Paint{colour(x, y), 1} : Paint{{}, 0};
    });
}

double Canvas::coverage(const Shape& shape, int x, int y) {
    int in = 0;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) in += shape.contains(x + sampleOffset(i), y + sampleOffset(j));
    return in / static_cast<double>(kGrid * kGrid);
}

}  // namespace art
