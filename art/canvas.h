// canvas.h - RGB canvas and anti-aliased shape filling for the gauge artwork programs.
//
// Coordinates: pixel (i, j) is column i, row j, and its centre is the point (i, j); it covers
// [i-0.5, i+0.5] x [j-0.5, j+0.5]. Layouts given as "pixel x, row y" therefore need no
// half-pixel shifts. Channels are doubles on the 0..255 scale; they are rounded only when
// the canvas is quantised (bmp.h).
//
// Shapes are signed distance functions (negative inside, in pixels). Filling supersamples
// each pixel on a fixed 8x8 grid, so unions, sharp corners and thin strokes all get exact
// area coverage and the result does not depend on drawing order within one shape.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace art {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

struct Point {
    double x = 0, y = 0;
};

// Axis-aligned bounds in canvas coordinates.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Box grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

class Shape {
public:
    virtual ~Shape() = default;
    // Signed distance from (x, y) to the outline: < 0 inside.
    virtual double distance(double x, double y) const = 0;
    virtual Box bounds() const = 0;
    bool contains(double x, double y) const { return distance(x, y) < 0; }
};

class Disc : public Shape {
public:
    Disc(Point c, double radius) : c_(c), r_(radius) {}
    double distance(double x, double y) const override;
    Box bounds() const override;

private:
    Point c_;
    double r_;
};

// The ring between two radii about one centre.
class Annulus : public Shape {
public:
    Annulus(Point c, double inner, double outer) : c_(c), ri_(inner), ro_(outer) {}
    double distance(double x, double y) const override;
    Box bounds() const override;

private:
    Point c_;
    double ri_, ro_;
};

// A closed polygon, even-odd rule; vertices in either winding.
class Polygon : public Shape {
public:
    explicit Polygon(std::vector<Point> vertices);
    double distance(double x, double y) const override;
    Box bounds() const override;

private:
    std::vector<Point> v_;
    Box box_;
};

// A union of round-capped thick segments: strokes of the font, or any polyline drawn with a pen.
class Strokes : public Shape {
public:
    explicit Strokes(double halfWidth) : hw_(halfWidth) {}
    void segment(Point a, Point b);
    void polyline(const std::vector<Point>& pts);
    bool empty() const { return seg_.empty(); }
    double distance(double x, double y) const override;
    Box bounds() const override;
    Box centrelineBounds() const;
    // Moves every segment by (dx, dy).
    void translate(double dx, double dy);

private:
    struct Seg {
        Point a, b;
    };
    double hw_;
    std::vector<Seg> seg_;
};

// A rectangle of the given width around the segment a-b, square (butt) ends at a and b.
Polygon thickSegment(Point a, Point b, double width);

// What a paint function returns for one sample: colour and opacity.
struct Paint {
    Rgb colour;
    double alpha = 1;
};
using Painter = std::function<Paint(double x, double y)>;

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});
    int width() const { return w_; }
    int height() const { return h_; }
    Rgb& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Rgb& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }

    // Composites a paint function over the pixels meeting `area`, averaging the 8x8 samples
    // of each pixel (premultiplied) and blending "over" what is there.
    void paint(const Box& area, const Painter& painter);
    // The same, only inside `clip` (pixel rectangle, inclusive).
    void paint(const Box& area, const Painter& painter, int cx0, int cy0, int cx1, int cy1);
    // Fills a shape with one colour at the given opacity.
    void fill(const Shape& shape, Rgb colour, double opacity = 1);
    // Fills a shape with a colour that varies by position.
    void fill(const Shape& shape, const std::function<Rgb(double x, double y)>& colour);

    // Fraction of pixel (x, y) that lies inside `shape`, on the same sample grid as fill().
    static double coverage(const Shape& shape, int x, int y);

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

}  // namespace art
