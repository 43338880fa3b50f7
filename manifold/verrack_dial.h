// verrack_dial.h - the Verrack dial's geometry: the records turn the needle by it and the
// artwork program draws the face and needle to it (and refuses a face that misses a mark).
#pragma once

#include "dial_geometry.h"

// The dial face, resource 200.
inline constexpr int32_t VerrackDialSize = 311;
// Where the needle turns, on the face.
inline constexpr Point VerrackPivot = {155, 156};
// The needle, resource 300: pointing right along row 10, turning about the middle of its
// counterweight; its tip is the column past its last.
inline constexpr NeedleShape VerrackNeedle = {.width = 135, .height = 21, .pivot = {17, 10}, .tip = {135, 10}};
// Clockwise from the lower left over the top; the reading never passes 60 (entry 5).
inline constexpr DialMark VerrackMarks[] = {
    {37, 190, 10.0},  {56, 82, 20.0},   {155, 31, 30.0}, {255, 81, 40.0},
    {275, 188, 50.0}, {201, 270, 60.0}, {91, 260, 70.0}, {51, 221, 75.0},
};
