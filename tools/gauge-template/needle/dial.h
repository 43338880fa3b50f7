// dial.h - the dial's geometry, in one place: the records turn the needle by it and the artwork
// program draws the face and the needle to it, so the two cannot drift apart.
#pragma once

#include "dial_geometry.h"
#include "gauge_facts.h"

// The face, FACE_BITMAP: DialSize pixels square, DEFAULT_SIZE in CMakeLists.txt, so that a
// panel.cfg line naming no width shows it 1:1 on a panel whose unit is a pixel.
inline constexpr int32_t DialSize = GaugeDefaultSize;
// Where the needle turns: the face's centre.
inline constexpr Point DialPivot = {DialSize / 2, DialSize / 2};
// The needle, NEEDLE_BITMAP: pointing right along row 5 from its pivot to its tip.
inline constexpr NeedleShape DialNeedle = {.width = 90, .height = 11, .pivot = {10, 5}, .tip = {90, 5}};
// The scale: 0 to 60 clockwise over three quarters of a turn, from the lower left over the top to
// the lower right, 76 pixels from the pivot, where the artwork paints a mark under each point.
inline constexpr double DialValues[] = {0, 10, 20, 30, 40, 50, 60};
inline constexpr DialArc DialScaleArc = {
    .centreX = DialPivot.x, .centreY = DialPivot.y, .radius = 76, .startDegrees = -135, .sweepDegrees = 270};
inline constexpr MarkList DialMarks = MarksOnArc(DialScaleArc, DialValues);
