// font.h - a monoline stroke font for instrument lettering: figures 0-9, capitals A-Z and
// space, upright sans-serif with round terminals, in the manner of the engraved and
// painted dial lettering of 1930s-40s aircraft instruments.
//
// Glyphs are centrelines in a unit box (cap height 1, y down). Laying out text maps them to
// pixels so that the *ink* (centreline plus half the pen) fills the requested height; the
// pen width is given in pixels and is the same at any horizontal scale, so condensed text
// keeps even strokes.
#pragma once

#include <string>

#include "art/canvas.h"

namespace art {

struct TextStyle {
    double height = 10;   // ink height of a capital, pixels
    double stroke = 1.5;  // pen width, pixels
    double tracking = 1;  // gap between the ink of neighbouring glyphs, pixels
    double xscale = 1;    // horizontal scale of the glyph centrelines
};

// The text as strokes with its ink box's top-left corner at (0, 0).
// Characters other than 0-9, A-Z and space are skipped.
Strokes layoutText(const std::string& text, const TextStyle& style);

// The text with its ink box centred on `centre`.
Strokes textCentredAt(const std::string& text, const TextStyle& style, Point centre);

// The text condensed or widened so that its ink spans x0..x1, top at `top`; style.xscale is
// replaced by the scale that fits.
Strokes textFitted(const std::string& text, TextStyle style, double x0, double x1, double top);

}  // namespace art
