// frame_probe.h - reading composed frames in tests: a gauge driven to one frame, and the pixels
// where two frames differ.
#pragma once

#include <cmath>
#include <vector>

#include "module_on_panel.h"

struct Pixel {
    int x, y;
};

// Installs, updates once with `vars` set, draws; the frame is m.panel.frame().
inline void DriveOneFrame(ModuleOnPanel& m, std::initializer_list<std::pair<uint32_t, double>> vars) {
    for (const auto& [id, value] : vars) m.panel.variables().set(id, value);
    m.gauge->onInstall(0);
    m.gauge->onInitialize();
    m.gauge->onUpdate();
    m.gauge->onDraw();
    m.panel.rethrowFault();
}

inline std::vector<Pixel> DifferingPixels(const panel::pictures::RgbImage& a, const panel::pictures::RgbImage& b) {
    std::vector<Pixel> out;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.get(x, y) == b.get(x, y))) out.push_back({x, y});
    return out;
}

// Clockwise screen angle of (x, y) about (cx, cy), in degrees.
inline double AngleAbout(double cx, double cy, double x, double y) {
    return std::atan2(y - cy, x - cx) * 57.29577951308232;
}
