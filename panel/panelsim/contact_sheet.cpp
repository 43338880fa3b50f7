// contact_sheet.cpp - the grid of labelled frames.
#include "panelsim/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "pictures/font.h"

namespace panel::panelsim {

namespace {
constexpr int Gap = 6;
constexpr pictures::Rgb SheetColour{48, 48, 52};
constexpr pictures::Rgb LabelColour{235, 235, 225};
}  // namespace

ContactSheet::ContactSheet(int frameWidth, int frameHeight, std::vector<std::string> labels)
    : frameW_(frameWidth), frameH_(frameHeight), labels_(std::move(labels)) {
    // Labels are legible at twice the font's size beside a large gauge.
    labelScale_ = frameW_ >= 150 ? 2 : 1;
    int labelW = 0;
    for (const std::string& label : labels_) labelW = std::max(labelW, pictures::TextWidth(label, labelScale_));
    // A character's advance of space between neighbouring labels, so that none runs into the next.
    cellW_ = std::max(frameW_, labelW + pictures::FontAdvance * labelScale_);
    cellH_ = frameH_ + Gap / 2 + pictures::FontHeight * labelScale_;
    const int n = static_cast<int>(labels_.size());
    // Five labels give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows. The lower bound of 1 keeps
    // an empty label list from dividing by zero in the next line.
    columns_ = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const int rows = std::max(1, (n + columns_ - 1) / columns_);
    // One gap comes before the first cell and one follows each cell, so three columns have four
    // gaps.
    width_ = Gap + columns_ * (cellW_ + Gap);
    height_ = Gap + rows * (cellH_ + Gap);
}

// Must run before place(): it replaces the whole sheet, and any frame already placed would be
// lost.
void ContactSheet::start() {
    sheet_ = pictures::RgbImage(width_, height_, SheetColour);
    for (size_t i = 0; i < labels_.size(); ++i) {
        const int left = Gap + static_cast<int>(i % columns_) * (cellW_ + Gap);
        const int top = Gap + static_cast<int>(i / columns_) * (cellH_ + Gap);
        pictures::PaintText(sheet_, left + (cellW_ - pictures::TextWidth(labels_[i], labelScale_)) / 2,
                            top + frameH_ + Gap / 2, labels_[i], LabelColour, labelScale_);
    }
}

void ContactSheet::place(size_t index, const pictures::RgbImage& frame) {
    // The same cell arithmetic as in start(), and the two must stay in step or frames part from
    // their labels. With three columns, index 4 falls in the second column of the second row.
    const int left = Gap + static_cast<int>(index % columns_) * (cellW_ + Gap);
    const int top = Gap + static_cast<int>(index / columns_) * (cellH_ + Gap);
    // Centred by the frame's own width, so one narrower than the cell still sits in the middle;
    // vertically it starts at the cell's top.
    pictures::Blit(sheet_, frame, left + (cellW_ - frame.width) / 2, top, false);
}

}  // namespace panel::panelsim
