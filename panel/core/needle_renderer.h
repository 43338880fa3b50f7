// needle_renderer.h - sets a needle against its scale table and draws it turned.
//
// Angles are screen angles in radians: measured from the +x axis, growing clockwise on the
// screen (y counts rows downwards). A scale point's angle is that of the direction from the
// needle's `position` to the point. Along the table the angles are unwrapped, each raised by
// whole turns until it is at least the one before, so a dial that passes straight up (or any
// other direction) interpolates the short way round, as the graduation runs.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/gauge_records.h"
#include "pictures/rgb_image.h"

namespace panel::core {

class NeedleScale {
public:
    // The table as the module holds it; `values` must rise strictly (checked by the caller).
    NeedleScale(const ScalePoint* points, uint32_t count, Point position);

    // The angle showing `reading`: linear in angle between the two entries whose values enclose
    // it, held at the first and last entry beyond the table's ends. A reading that is not a
    // number shows as the first entry, the dial's resting place.
    double angleFor(double reading) const;

    const std::vector<double>& values() const { return values_; }
    const std::vector<double>& angles() const { return angles_; }

private:
    std::vector<double> values_;
    std::vector<double> angles_;
};

enum class NeedleSampling {
    Bilinear,  // anti-aliased: each frame pixel blends the four needle pixels around its source
    Nearest,   // each frame pixel takes the one nearest needle pixel (the bench's reference)
};

struct NeedlePose {
    Point position;  // where the pivot lands in the frame
    Point offset;    // the pivot in the needle bitmap
    Point axis;      // a second needle pixel; the needle points from `offset` towards it
    double angle;    // the screen angle to point at
};

// Draws `needle` over `frame`, black needle pixels transparent.
void DrawNeedle(pictures::RgbImage& frame, const pictures::RgbImage& needle, const NeedlePose& pose,
                NeedleSampling sampling);

}  // namespace panel::core
