// dial.h - the dial's geometry, in one place: the records turn the needle by it and the artwork
// program draws the face and the needle to it, so the two cannot drift apart.
#pragma once

#include "dial_geometry.h"

// The face, FACE_BITMAP: DialSize pixels square.
inline constexpr int32_t DialSize = 200;
// Where the needle turns, on the face.
inline constexpr Point DialPivot = {100, 100};
// The needle, NEEDLE_BITMAP: pointing right along row 5 from its pivot to its tip.
inline constexpr NeedleShape DialNeedle = {.width = 90, .height = 11, .pivot = {10, 5}, .tip = {90, 5}};
// The scale, clockwise as the values rise: from the lower left over the top to the lower right,
// 76 pixels from the pivot, where the artwork paints a mark under each point.
inline constexpr DialMark DialMarks[] = {
    {46, 154, 0.0}, {24, 100, 10.0},  {46, 46, 20.0},   {100, 24, 30.0},
    {154, 46, 40.0}, {176, 100, 50.0}, {154, 154, 60.0},
};
