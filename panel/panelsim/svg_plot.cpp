// svg_plot.cpp - the plot's geometry and markup.
#include "panelsim/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace panel::panelsim {

namespace {

// Renders series over a shared x axis as one SVG text. The range of the data is widened where it
// is empty, y is padded, and two lambdas map values to pixels for everything drawn afterwards.
// Elements are written in paint order, since later SVG elements cover earlier ones: background,
// grid, frame, then the series, with the step labels last. The tick helpers choose a round spacing
// and the digits needed to tell neighbouring ticks apart.
constexpr double Width = 720, Height = 440;
// The margins leave a plot area of 720 - 80 - 24 = 616 by 440 - 48 - 64 = 328 units.
constexpr double Left = 80, Right = 24, Top = 48, Bottom = 64;
constexpr double LegendLine = 16;  // each series names itself in a line below the plot
const char* const Colours[] = {"#1f5fbf", "#c0392b", "#2e8b57", "#8e44ad"};

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}


std::string Coord(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A range that is never empty: a single value gets one unit either side.
void Widen(double& low, double& high) {
    // The padding is one unit or 5% of the value, whichever is larger: 0 becomes -1 to 1, and 100
    // becomes 95 to 105. Without it the pixel mapping would divide by zero.
    if (!(high > low)) {
        const double pad = std::max(1.0, std::fabs(low) * 0.05);
        low -= pad;
        high += pad;
    }
}

}  // namespace

// Takes the smallest step of 1, 2, 5 or 10 times a power of ten that is no finer than the range
// divided by `wanted`. For 0 to 10 with 6 wanted, 1.67 rounds up to 2 and the ticks are 0, 2, 4,
// 6, 8, 10. The number wanted is a target, not a promise.
std::vector<double> NiceTicks(double low, double high, int wanted) {
    std::vector<double> ticks;
    if (!(high > low) || wanted < 1) return ticks;
    const double rough = (high - low) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    // The small tolerances keep a tick that rounding would put just outside either end of the
    // range.
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

std::string TickLabel(double value, double step) {
    if (!(step > 0) || !std::isfinite(value)) return "0";
    // Adding steps up can leave a tiny remainder where zero is meant; it would otherwise print as
    // "-0" or in exponent form.
    if (std::fabs(value) < step * 1e-6) return "0";
    // Digits down to the step's first digit: fixed-point where that reads well, else exponent.
    const int stepDigit = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    char text[48];
    if (std::fabs(value) < 1e15 && stepDigit >= -12) {
        std::snprintf(text, sizeof text, "%.*f", std::max(0, -stepDigit), value);
    } else {
        const int valueDigit = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        // Here the precision counts significant digits: 1.2e16 with a step of 2e15 needs 16 - 15 +
        // 1 = 2. The upper limit of 17 is as many as a double can need.
        std::snprintf(text, sizeof text, "%.*g", std::clamp(valueDigit - stepDigit + 1, 1, 17), value);
    }
    return text;
}

std::string RenderSvgPlot(const PlotContent& plot) {
    double xLow = 0, xHigh = 0, yLow = INFINITY, yHigh = -INFINITY;
    if (!plot.x.empty()) {
        xLow = *std::min_element(plot.x.begin(), plot.x.end());
        xHigh = *std::max_element(plot.x.begin(), plot.x.end());
    }
    for (const PlotSeries& s : plot.series)
        for (double y : s.y)
            if (std::isfinite(y)) yLow = std::min(yLow, y), yHigh = std::max(yHigh, y);
    // With no finite y the range is still infinite; zero lets Widen make it -1 to 1, so an empty
    // plot still gets axes.
    if (!std::isfinite(yLow)) yLow = yHigh = 0;
    Widen(xLow, xHigh);
    Widen(yLow, yHigh);
    // Only y is padded, to keep curves off the frame; x runs to its edges.
    const double yPad = (yHigh - yLow) * 0.05;
    yLow -= yPad;
    yHigh += yPad;

    const double plotW = Width - Left - Right, plotH = Height - Top - Bottom;
    auto px = [&](double x) { return Left + (x - xLow) / (xHigh - xLow) * plotW; };
    // SVG's y grows downwards, so the lowest value maps to 48 + 328 = 376 and the highest to 48.
    auto py = [&](double y) { return Top + plotH - (y - yLow) / (yHigh - yLow) * plotH; };

    std::ostringstream svg;
    // The extra half line is room below the last name: two series give 440 + 16 * 2.5 = 480.
    const double fullHeight = Height + LegendLine * (plot.series.size() + 0.5);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Width << "\" height=\"" << fullHeight
        << "\" viewBox=\"0 0 " << Width << " " << fullHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "<text x=\"" << Width / 2 << "\" y=\"26\" text-anchor=\"middle\" font-size=\"15\">" << Escape(plot.title)
        << "</text>\n";
    // Grid, ticks and their numbers.
    const std::vector<double> xTicks = NiceTicks(xLow, xHigh, 8), yTicks = NiceTicks(yLow, yHigh, 6);
    // With fewer than two ticks the whole range stands in for the step, which is used only to
    // choose the labels' digits.
    const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : xHigh - xLow;
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : yHigh - yLow;
    for (double t : xTicks) {
        const std::string x = Coord(px(t));
        svg << "<line x1=\"" << x << "\" y1=\"" << Top << "\" x2=\"" << x << "\" y2=\"" << Top + plotH
            << "\" stroke=\"#e4e4e4\"/>\n";
        svg << "<line x1=\"" << x << "\" y1=\"" << Top + plotH << "\" x2=\"" << x << "\" y2=\"" << Top + plotH + 5
            << "\" stroke=\"black\"/>\n";
        svg << "<text x=\"" << x << "\" y=\"" << Top + plotH + 18 << "\" text-anchor=\"middle\">" << TickLabel(t, xStep)
            << "</text>\n";
    }
    for (double t : yTicks) {
        const std::string y = Coord(py(t));
        svg << "<line x1=\"" << Left << "\" y1=\"" << y << "\" x2=\"" << Left + plotW << "\" y2=\"" << y
            << "\" stroke=\"#e4e4e4\"/>\n";
        svg << "<line x1=\"" << Left - 5 << "\" y1=\"" << y << "\" x2=\"" << Left << "\" y2=\"" << y
            << "\" stroke=\"black\"/>\n";
        svg << "<text x=\"" << Left - 8 << "\" y=\"" << y << "\" text-anchor=\"end\" dominant-baseline=\"middle\">"
            << TickLabel(t, yStep) << "</text>\n";
    }
    svg << "<rect x=\"" << Left << "\" y=\"" << Top << "\" width=\"" << plotW << "\" height=\"" << plotH
        << "\" fill=\"none\" stroke=\"black\"/>\n";
    svg << "<text x=\"" << Left + plotW / 2 << "\" y=\"" << Height - 18 << "\" text-anchor=\"middle\">"
        << Escape(plot.xTitle) << "</text>\n";
    svg << "<text transform=\"translate(20 " << Top + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">"
        << Escape(plot.yTitle) << "</text>\n";

    // The series: polylines broken where y is not finite; edge labels go over them.
    std::ostringstream edges;
    for (size_t s = 0; s < plot.series.size(); ++s) {
        const PlotSeries& series = plot.series[s];
        const char* colour = Colours[s % 4];
        std::string points;
        auto flush = [&] {
            if (!points.empty())
                svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"" << points
                    << "\"/>\n";
            points.clear();
        };
        for (size_t i = 0; i < plot.x.size() && i < series.y.size(); ++i) {
            // A cross on the bottom edge marks the sample without a value. Flushing empties the
            // points, so the next finite sample starts a new line instead of bridging the gap.
            if (!std::isfinite(series.y[i])) {
                flush();
                const double x = px(plot.x[i]), y = Top + plotH;
                svg << "<path d=\"M" << Coord(x - 4) << " " << Coord(y - 4) << "l8 8m0 -8l-8 8\" stroke=\"" << colour
                    << "\"/>\n";
                continue;
            }
            // Points are pending only if the previous sample was finite, which makes reading y[i -
            // 1] valid here.
            if (series.steps && !points.empty()) {
                const bool found = i < series.edges.size() && !series.edges[i].empty();
                double level = series.y[i - 1];
                // Without a located edge the jump is drawn halfway between the two samples, and
                // gets no label.
                if (!found) {
                    const double middle = (px(plot.x[i - 1]) + px(plot.x[i])) / 2;
                    points += Coord(middle) + "," + Coord(py(level)) + " " + Coord(middle) + "," +
                              Coord(py(series.y[i])) + " ";
                }
                // Each edge extends the line at the old level to its x, then goes vertically to
                // its `after`. From level 0, edges to 1 and then 3 draw two risers. They must be
                // in x order, and the last `after` should equal this sample's y, or the closing
                // stretch slants.
                for (const StepEdge& edge : found ? series.edges[i] : std::vector<StepEdge>{}) {
                    const double x = px(edge.x);
                    points += Coord(x) + "," + Coord(py(level)) + " " + Coord(x) + "," + Coord(py(edge.after)) + " ";
                    edges << "<text x=\"" << Coord(x + 3) << "\" y=\"" << Coord(py(std::max(level, edge.after)) - 6)
                          << "\" font-size=\"10\" fill=\"" << colour << "\">" << Escape(edge.label) << "</text>\n";
                    level = edge.after;
                }
            }
            points += Coord(px(plot.x[i])) + "," + Coord(py(series.y[i])) + " ";
            svg << "<circle cx=\"" << Coord(px(plot.x[i])) << "\" cy=\"" << Coord(py(series.y[i]))
                << "\" r=\"2.5\" fill=\"" << colour << "\"/>\n";
        }
        flush();
        svg << "<text x=\"" << Left << "\" y=\"" << Height + LegendLine * (s + 1) << "\" fill=\"" << colour << "\">"
            << Escape(series.name) << "</text>\n";
    }
    svg << edges.str() << "</svg>\n";
    return svg.str();
}

}  // namespace panel::panelsim
