// contact_sheet.cpp - the grid of labelled frames.
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "bitmap_font.h"

namespace {
constexpr int Gap = 6;
constexpr Rgb SheetColour{48, 48, 52};
constexpr Rgb LabelColour{235, 235, 225};
}  // namespace

RgbImage ComposeContactSheet(const std::vector<LabelledFrame>& frames) {
    if (frames.empty()) return {};
    int frameW = 0, frameH = 0;
    for (const LabelledFrame& f : frames) frameW = std::max(frameW, f.frame.width), frameH = std::max(frameH, f.frame.height);
    // Labels are legible at twice the font's size beside a large gauge.
    const int scale = frameW >= 150 ? 2 : 1;
    int labelW = 0;
    for (const LabelledFrame& f : frames) labelW = std::max(labelW, TextWidth(f.label, scale));
    const int cellW = std::max(frameW, labelW), cellH = frameH + Gap / 2 + GlyphHeight * scale;
    const int n = static_cast<int>(frames.size());
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    const int rows = (n + columns - 1) / columns;

    RgbImage sheet(Gap + columns * (cellW + Gap), Gap + rows * (cellH + Gap), SheetColour);
    for (int i = 0; i < n; ++i) {
        const int left = Gap + (i % columns) * (cellW + Gap), top = Gap + (i / columns) * (cellH + Gap);
        const LabelledFrame& f = frames[i];
        Blit(sheet, f.frame, left + (cellW - f.frame.width) / 2, top, false);
        DrawText(sheet, left + (cellW - TextWidth(f.label, scale)) / 2, top + frameH + Gap / 2, f.label, LabelColour, scale);
    }
    return sheet;
}
