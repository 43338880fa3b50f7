// svg_plot.h - a line plot as an SVG document: axes with ticks at 1-2-5 steps and their
// numbers, axis titles, a title, one polyline per series with a dot at each sample. A sample
// whose y is not finite breaks its line and is marked on the x axis with a cross.
#pragma once

#include <string>
#include <vector>

struct PlotSeries {
    std::string name;
    std::vector<double> y;  // one per x
    bool steps = false;     // a whole-numbered state: drawn as steps halfway between samples
};

struct PlotSpec {
    std::string title;
    std::string xTitle;
    std::string yTitle;
    std::vector<double> x;  // finite, in the order sampled
    std::vector<PlotSeries> series;
};

std::string RenderSvgPlot(const PlotSpec& plot);

// Tick positions covering [low, high] at a step of 1, 2 or 5 times a power of ten, about
// `wanted` of them.
std::vector<double> NiceTicks(double low, double high, int wanted);
