// svg_plot.h - a line plot as an SVG document: axes with ticks at 1-2-5 steps and their
// numbers, axis titles, a title, one polyline per series with a dot at each sample. A sample
// whose y is not finite breaks its line and is marked on the x axis with a cross. A step series
// (an image set's whole-numbered result) changes where the module was found to change it, each
// such edge marked with its value; where no edge is known it changes halfway between samples.
#pragma once

#include <string>
#include <vector>

namespace panel::panelsim {

// Where a step series changes between two samples: at `x`, to `after`.
struct StepEdge {
    double x;
    double after;
    std::string label;  // x as the plot prints it
};

struct PlotSeries {
    std::string name;
    std::vector<double> y;  // one per x
    bool steps = false;     // a whole-numbered state, drawn as steps
    // For a step series, edges[i] lists the changes between samples i - 1 and i in order; when
    // it is missing or empty the step is drawn halfway.
    std::vector<std::vector<StepEdge>> edges;
};

struct PlotContent {
    std::string title;
    std::string xTitle;
    std::string yTitle;
    std::vector<double> x;  // finite, in the order sampled
    std::vector<PlotSeries> series;
};

std::string RenderSvgPlot(const PlotContent& plot);

// Tick positions covering [low, high] at a step of 1, 2 or 5 times a power of ten, about
// `wanted` of them.
std::vector<double> NiceTicks(double low, double high, int wanted);

// A tick's number with as many digits as tell ticks `step` apart ("30000.0015", not "30000").
std::string TickLabel(double value, double step);

}  // namespace panel::panelsim
