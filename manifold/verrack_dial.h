// verrack_dial.h - the Verrack dial's geometry: the records turn the needle by it and the
// artwork program draws the face and needle to it (and refuses a face that misses a mark).
#pragma once

#include <iterator>

#include "dial_geometry.h"

// The dial face, resource 200.
inline constexpr int32_t VerrackDialSize = 311;
// Where the needle turns, on the face.
inline constexpr Point VerrackPivot = {155, 156};
// The needle, resource 300: pointing right along row 10, turning about the middle of its
// counterweight; its tip is the column past its last.
inline constexpr NeedleShape VerrackNeedle = {.width = 135, .height = 21, .pivot = {17, 10}, .tip = {135, 10}};

// The scale's points: 5.3 degrees an inch, 30 just left of straight up, on an arc 123.6 pixels
// about a centre near the painted ring's (the needle's pivot is a pixel off it, which the
// points' bearings about the pivot absorb). Clockwise from the lower left over the top; the
// reading never passes 60 (entry 5).
inline constexpr double VerrackScaleValues[] = {10, 20, 30, 40, 50, 60, 70, 75};
inline constexpr DialArc VerrackScaleArc = {
    .centreX = 155.85, .centreY = 154.95, .radius = 123.6,
    .startDegrees = (10 - 30) * 5.3 - 0.58, .sweepDegrees = (75 - 10) * 5.3,
};
// The point for 40 stands a pixel right of and below the arc, as the dial's published table has
// it: on the paint of its long mark all the same (the artwork refuses a point off its mark).
inline constexpr MarkList VerrackMarks = MarkMoved(MarksOnArc(VerrackScaleArc, VerrackScaleValues), 3, 1, 1);
constexpr bool VerrackMarksArePublished() {
    constexpr Point published[] = {{37, 190}, {56, 82}, {155, 31}, {255, 81}, {275, 188}, {201, 270}, {91, 260}, {51, 221}};
    for (size_t i = 0; i < std::size(published); ++i)
        if (VerrackMarks[i].x != published[i].x || VerrackMarks[i].y != published[i].y) return false;
    return true;
}
static_assert(VerrackMarksArePublished(), "the scale's points are the dial's published table");
