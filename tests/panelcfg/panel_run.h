// panel_run.h - `panelsim panel` run in the test's process on a small simulator folder, and the
// drawn picture read back.
#pragma once

#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panelcfg/panel_compositor.h"
#include "pictures/rgb_image.h"

namespace panel_run {

// The colour of the fixture's panel bitmaps.
constexpr panel::pictures::Rgb Background{40, 50, 60};

struct Outcome {
    int code;
    std::string out, err;
};

// `panelsim panel ARGS...`.
Outcome Panel(std::vector<std::string> args);

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text);

// The PNG at `path`; empty when there is none.
panel::pictures::RgbImage ReadPng(const std::string& path);

// The smallest rectangle holding every pixel of `image` inside `area` that is not `empty`.
panel::panelcfg::GaugeRect Extent(const panel::pictures::RgbImage& image, const panel::panelcfg::GaugeRect& area,
                                  panel::pictures::Rgb empty = Background);

// "W x H at X, Y".
std::string Text(const panel::panelcfg::GaugeRect& r);

bool Exists(const std::string& path);

// How a Simulator's panel.cfg lists its windows' titles.
enum class Titles {
    Listed,     // each [WindowNN] of the text gets a title after it, so the simulator opens them all
    AsWritten,  // the text alone
};

// A simulator folder: both gauges in Gauges/, the panel in Aircraft/Twin/Panel/ on an 8-bit
// bitmap, as the simulator shows them. A text without [Window Titles] gets one after its last
// line unless asked otherwise, so the lines keep their numbers.
struct Simulator {
    panel_fixture::TempTree tree;
    std::string cfg;
    Simulator(const std::string& text, int width, int height, Titles titles = Titles::Listed);
    // Another copy of a module in Gauges/, for a second gauge of its kind.
    void copy(const char* module, const std::string& name) const;
};

}  // namespace panel_run
