// gauge_placement.cpp - gauge boxes sized and checked against the bitmap and each other.
#include "gauge_placement.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Turns gauge lines into rectangles and reports those that leave the bitmap or cover one another.
// GaugeBox takes the size from the line first and from the native size second. The two checks read
// boxes paired with their lines, so each box needs a non-null line, and they only append findings.
std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

GaugeRect GaugeBox(const GaugeLine& line, int nativeWidth, int nativeHeight) {
    GaugeRect rect{line.x, line.y, UnknownGaugeSize, UnknownGaugeSize};
    if (line.width) {
        rect.width = *line.width;
        if (line.height) {
            rect.height = *line.height;
        } else if (nativeWidth) {
            // The double keeps the product from overflowing an int, and the clamp comes before the
            // cast. 40 wide from 200 x 100 gives 20; from 200 x 1 it gives 0.2, rounds to 0 and is
            // raised to 1.
            const double shape = std::round(double(*line.width) * nativeHeight / nativeWidth);
            rect.height = static_cast<int>(std::clamp(shape, 1.0, double(MaxKeptShapeHeight)));
        } else {
            rect.height = *line.width;
        }
    } else if (nativeWidth > 0) {
        rect.width = nativeWidth;
        rect.height = nativeHeight;
    }
    return rect;
}

void CheckBounds(const std::vector<PlacedBox>& boxes, int width, int height, PanelFindings& findings) {
    const std::string where = "the window's bitmap (" + Size(width, height) + ")";
    for (const PlacedBox& box : boxes) {
        const GaugeRect& r = box.rect;
        const std::string what = Size(r.width, r.height) + " at " + std::to_string(r.x) + ", " + std::to_string(r.y);
        // Tested first, because a box wholly outside is also not inside and would otherwise get
        // only the warning.
        if (r.outside(width, height))
            findings.push_back({box.line->line, box.line->key, what + " lies wholly outside " + where, true});
        else if (!r.inside(width, height))
            findings.push_back({box.line->line, box.line->key, what + " lies partly outside " + where, false});
    }
}

void CheckOverlaps(const std::vector<PlacedBox>& boxes, PanelFindings& findings) {
    // With i below j each pair is compared once, so three boxes covering one another give three
    // findings, two of them on the third.
    for (size_t j = 0; j < boxes.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (boxes[i].rect.overlaps(boxes[j].rect))
                findings.push_back({boxes[j].line->line, boxes[j].line->key,
                                    "overlaps " + boxes[i].line->key + " (line " + std::to_string(boxes[i].line->line) + ")",
                                    false});
}
