// contact_sheet.h - frames laid out in a grid, each with its label underneath.
#pragma once

#include <string>
#include <vector>

#include "frame.h"

struct LabelledFrame {
    RgbImage frame;
    std::string label;
};

// Rows of about sqrt(n) frames, left to right then top to bottom, on a dark grey sheet. Frames
// of different sizes each get a cell as large as the largest.
RgbImage ComposeContactSheet(const std::vector<LabelledFrame>& frames);
