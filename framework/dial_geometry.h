// dial_geometry.h - a needle dial's geometry, written once per dial in a header that both the
// module's records and its artwork program include, so that the needle the module turns and the
// face the artwork draws cannot drift apart.
//
// Angles are bearings in degrees: clockwise from straight up, as a dial is read, with y counting
// rows downwards. Everything here is constexpr, so a module's scale table is computed by the
// compiler (C++20 has no constexpr sine: Sine and Cosine below are the kit's own, accurate to a
// few units in the last place of a double, which the dial's whole pixels never see).
//
//   MarksOnArc(arc, values)        the scale's points laid on an arc, rounded to whole pixels
//   NeedleBearing(pivot, marks, v) where the panel points the needle for the reading v
//   ScaleTableOf(marks)            the needle's scale table, as its record points at it
#pragma once

#include <cstddef>
#include <cstdint>

#include "gauge_records.h"

namespace dial {

inline constexpr double Pi = 3.14159265358979323846;

// Whole number nearest to v, halves away from zero.
constexpr int32_t Round(double v) {
    const auto whole = static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
    return whole;
}

namespace detail {

constexpr double Floor(double v) {
    const auto whole = static_cast<double>(static_cast<int64_t>(v));
    return whole > v ? whole - 1 : whole;
}

// sin and cos of x in [-pi/4, pi/4] by their Taylor series, nested from the smallest term
// outwards: the first left-out term is below 2^-55 of the result.
constexpr double SinSeries(double x) {
    const double x2 = x * x;
    double sum = 1;
    for (int n = 8; n >= 1; --n) sum = 1 - x2 / ((2 * n) * (2 * n + 1)) * sum;
    return x * sum;
}
constexpr double CosSeries(double x) {
    const double x2 = x * x;
    double sum = 1;
    for (int n = 9; n >= 1; --n) sum = 1 - x2 / ((2 * n - 1) * (2 * n)) * sum;
    return sum;
}

// 1. Reduce the bearing to [0, 360) exactly (whole turns are whole numbers of degrees).
// 2. Take the nearest quarter turn q; the rest r lies in [-45, 45] degrees.
// 3. sin(90q + r) is sin r, cos r, -sin r or -cos r by q.
constexpr double SineOfDegrees(double degrees, int shiftQuarters) {
    double d = degrees - 360 * Floor(degrees / 360);
    const double q = Floor(d / 90 + 0.5);
    d -= 90 * q;
    const double r = d * (Pi / 180);
    switch ((static_cast<int>(q) + shiftQuarters) % 4) {
    case 0: return SinSeries(r);
    case 1: return CosSeries(r);
    case 2: return -SinSeries(r);
    default: return -CosSeries(r);
    }
}

// atan x for x in [0, 1]: above tan 15 degrees, shifted by 30 degrees to below it, where the
// series' terms fall by at least 0.072 each.
constexpr double ArctanUnit(double x) {
    constexpr double Tan30 = 0.57735026918962576451;
    constexpr double Tan15 = 0.26794919243112270647;
    double base = 0;
    if (x > Tan15) {
        x = (x - Tan30) / (1 + x * Tan30);
        base = Pi / 6;
    }
    const double x2 = x * x;
    double power = x, sum = x;
    for (int n = 1; n <= 14; ++n) {
        power *= -x2;
        sum += power / (2 * n + 1);
    }
    return base + sum;
}

}  // namespace detail

constexpr double Sine(double degrees) { return detail::SineOfDegrees(degrees, 0); }
constexpr double Cosine(double degrees) { return detail::SineOfDegrees(degrees, 1); }

// The bearing of (dx, dy) from the origin, in [0, 360); 0 for (0, 0).
constexpr double BearingOf(double dx, double dy) {
    const double up = -dy;  // rows count downwards
    const double ax = dx < 0 ? -dx : dx, ay = up < 0 ? -up : up;
    if (ax == 0 && ay == 0) return 0;
    // The angle from straight up towards the x axis, within the quadrant, in [0, 90].
    const double a = ax <= ay ? detail::ArctanUnit(ax / ay) : Pi / 2 - detail::ArctanUnit(ay / ax);
    const double inQuadrant = a * (180 / Pi);
    if (dx >= 0) return up >= 0 ? inQuadrant : 180 - inQuadrant;
    return up >= 0 ? (inQuadrant == 0 ? 0 : 360 - inQuadrant) : 180 + inQuadrant;
}

}  // namespace dial

// One point of the needle's scale: where on the face the needle points to show `value`. A
// dial's marks run clockwise as the values rise.
struct DialMark {
    int32_t x;
    int32_t y;
    double value;
};

// A dial's marks, in order: a range for loops, with size() for std::size.
template <size_t N>
struct MarkList {
    DialMark marks[N];
    constexpr const DialMark* begin() const { return marks; }
    constexpr const DialMark* end() const { return marks + N; }
    constexpr size_t size() const { return N; }
    constexpr const DialMark& operator[](size_t i) const { return marks[i]; }
};

// The needle bitmap: its size, the pivot it turns about and a point at its tip, in its pixels.
struct NeedleShape {
    int32_t width;
    int32_t height;
    Point pivot;
    Point tip;
};

// An arc of a dial face: its centre and radius in the face's pixels (fractions allowed: a painted
// graduation's centre seldom falls on a pixel), the bearing of the first value, and the clockwise
// sweep from the first value to the last.
struct DialArc {
    double centreX;
    double centreY;
    double radius;
    double startDegrees;
    double sweepDegrees;
};

// The point of `arc` for `value` on a graduation linear in angle from `first` to `last`, not
// rounded: what the artwork paints along.
struct ArcPoint {
    double x;
    double y;
};
constexpr double BearingOnArc(const DialArc& arc, double first, double last, double value) {
    return arc.startDegrees + arc.sweepDegrees * (value - first) / (last - first);
}
constexpr ArcPoint PointOnArc(const DialArc& arc, double bearing, double radius) {
    return {arc.centreX + radius * dial::Sine(bearing), arc.centreY - radius * dial::Cosine(bearing)};
}

// The scale's points laid on `arc` for `values` (rising; the first at startDegrees, the last a
// sweep further), each rounded to the whole pixel nearest the arc, as a scale table holds them.
template <size_t N>
constexpr MarkList<N> MarksOnArc(const DialArc& arc, const double (&values)[N]) {
    static_assert(N >= 2, "a scale has two marks at least");
    MarkList<N> list{};
    for (size_t i = 0; i < N; ++i) {
        const ArcPoint p = PointOnArc(arc, BearingOnArc(arc, values[0], values[N - 1], values[i]), arc.radius);
        list.marks[i] = {dial::Round(p.x), dial::Round(p.y), values[i]};
    }
    return list;
}

// `marks` with mark i moved by whole pixels: for a point that must stand off the arc, where a
// published table or the paint puts it.
template <size_t N>
constexpr MarkList<N> MarkMoved(MarkList<N> marks, size_t i, int32_t dx, int32_t dy) {
    marks.marks[i].x += dx;
    marks.marks[i].y += dy;
    return marks;
}

// Where the panel points a needle turning about `pivot` to show `value`: the bearing of each
// mark about the pivot, unwrapped clockwise along the table (each raised by whole turns until it
// is at least the one before), then a straight line in angle between the two marks whose values
// enclose `value`, held at the first and last mark beyond the ends (and at the first for a value
// that is not a number). For the artwork's red lines and minor ticks: paint them where the
// needle will stand. The result may exceed 360 on a dial that passes straight up.
template <size_t N>
constexpr double NeedleBearing(Point pivot, const MarkList<N>& marks, double value) {
    double bearings[N] = {};
    for (size_t i = 0; i < N; ++i) {
        double b = dial::BearingOf(marks[i].x - pivot.x, marks[i].y - pivot.y);
        if (i > 0)
            while (b < bearings[i - 1]) b += 360;
        bearings[i] = b;
    }
    if (!(value > marks[0].value)) return bearings[0];
    if (value >= marks[N - 1].value) return bearings[N - 1];
    size_t high = 1;
    while (marks[high].value <= value) ++high;
    const double t = (value - marks[high - 1].value) / (marks[high].value - marks[high - 1].value);
    return bearings[high - 1] + t * (bearings[high] - bearings[high - 1]);
}

// A needle's scale table as its record points at it, built from the dial's marks.
template <size_t N>
struct ScaleTable {
    ScalePoint points[N];
};

template <size_t N>
constexpr ScaleTable<N> ScaleTableOf(const DialMark (&marks)[N]) {
    ScaleTable<N> table{};
    for (size_t i = 0; i < N; ++i) table.points[i] = {marks[i].x, marks[i].y, marks[i].value, {}};
    return table;
}
template <size_t N>
constexpr ScaleTable<N> ScaleTableOf(const MarkList<N>& marks) {
    return ScaleTableOf(marks.marks);
}
