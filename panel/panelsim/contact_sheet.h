// contact_sheet.h - frames laid out in a grid, each with its label underneath.
//
// Rows of about sqrt(n) frames, left to right then top to bottom, on a dark grey sheet; each cell
// is as large as the largest frame, and wider than the widest label by a glyph's space, so that
// no label leaves its cell. The layout is known from the sizes and labels alone, so a sheet's
// size can be checked before any frame is drawn, and frames are placed one by one as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/rgb_image.h"

namespace panel::panelsim {

class ContactSheet {
public:
    ContactSheet(int frameWidth, int frameHeight, std::vector<std::string> labels);

    int width() const { return width_; }
    int height() const { return height_; }
    // Allocates the sheet (width() x height() pixels) and draws the labels.
    void start();
    // Frame `index`, centred in its cell above its label.
    void place(size_t index, const pictures::RgbImage& frame);
    const pictures::RgbImage& image() const { return sheet_; }

private:
    int frameW_, frameH_, labelScale_, cellW_, cellH_, columns_;
    int width_ = 0, height_ = 0;
    std::vector<std::string> labels_;
    pictures::RgbImage sheet_;
};

}  // namespace panel::panelsim
