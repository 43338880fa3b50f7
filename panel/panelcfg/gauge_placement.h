// gauge_placement.h - the box a gaugeNN line gives its gauge on the window, and what is wrong with
// where it lies: wholly or partly off the window's bitmap, over another gauge.
#pragma once

#include <vector>

#include "panel_compositor.h"
#include "panel_config.h"
#include "panel_findings.h"

// The box of a gauge whose size nothing tells: no file, or no readable bitmap.
constexpr int UnknownGaugeSize = 64;

// The tallest box a width alone gives: far past any window, and with any Y still inside an int.
constexpr int MaxKeptShapeHeight = 1000000000;

// At the line's X, Y: W x H, or W wide keeping the gauge's shape (at most MaxKeptShapeHeight
// high), or the gauge's own size.
// `nativeWidth` x `nativeHeight` is that size, 0 x 0 when unknown (an UnknownGaugeSize box).
GaugeRect GaugeBox(const GaugeLine& line, int nativeWidth, int nativeHeight);

struct PlacedBox {
    const GaugeLine* line = nullptr;
    GaugeRect rect;
};

// A box wholly outside the window's `width` x `height` bitmap is an error on its line, one partly
// outside a warning.
void CheckBounds(const std::vector<PlacedBox>& boxes, int width, int height, PanelFindings& findings);

// A warning on the later line of each two boxes that overlap.
void CheckOverlaps(const std::vector<PlacedBox>& boxes, PanelFindings& findings);
