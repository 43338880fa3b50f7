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
// The scale: 0 to 60 clockwise over three quarters of a turn, from the lower left over the top to
// the lower right, 76 pixels from the pivot, where the artwork paints a mark under each point.
inline constexpr double DialValues[] = {0, 10, 20, 30, 40, 50, 60};
inline constexpr DialArc DialScaleArc = {
    .centreX = DialPivot.x, .centreY = DialPivot.y, .radius = 76, .startDegrees = -135, .sweepDegrees = 270};
inline constexpr MarkList DialMarks = MarksOnArc(DialScaleArc, DialValues);
