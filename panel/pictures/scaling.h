// scaling.h - pictures resized with black as the clear colour: a gauge's frame fitted to the
// rectangle a panel gives it.
#pragma once

#include "pictures/rgb_image.h"

namespace panel::pictures {

// `frame` resized to width x height. Black stays transparent: each target pixel averages the
// source pixels it covers that are not black, and is black when most of them are.
RgbImage ScaleFrame(const RgbImage& frame, int width, int height);

// `frame` scaled to width x height with its top left at (left, top), drawn over `target`: black
// stays clear, and the rest is clipped.
void DrawScaled(RgbImage& target, const RgbImage& frame, int left, int top, int width, int height);

}  // namespace panel::pictures
