// dial_geometry.h - a needle dial's geometry, written once per dial in a header that both the
// module's records and its artwork program include, so that the needle the module turns and the
// face the artwork draws cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gauge_records.h"

// One point of the needle's scale: where on the face the needle points to show `value`. A
// dial's marks run clockwise as the values rise.
struct DialMark {
    int32_t x;
    int32_t y;
    double value;
};

// The needle bitmap: its size, the pivot it turns about and a point at its tip, in its pixels.
struct NeedleShape {
    int32_t width;
    int32_t height;
    Point pivot;
    Point tip;
};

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
