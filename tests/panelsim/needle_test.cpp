// Where Verrack's needle lands in the composed frame: its tip found as the needle pixel farthest
// from the pivot, compared with the scale table's points.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/needle_renderer.h"
#include "frame_probe.h"

using namespace panel::pictures;
using namespace panel::core;

namespace {

constexpr double PivotX = 155, PivotY = 156;

struct Tip {
    double x, y, radius;
};

// The needle pixel farthest from the pivot: where the frame differs from the bare dial.
Tip NeedleTip(double pressure) {
    ModuleOnPanel m(VERRACK_PATH);
    DriveOneFrame(m, {{152, pressure}});
    const RgbImage& dial = m.panel.stateOf(m.root())->images.front();
    EXPECT_EQ(m.panel.frame().width, dial.width);
    EXPECT_EQ(m.panel.frame().height, dial.height);
    Tip tip{0, 0, -1};
    for (const Pixel& p : DifferingPixels(m.panel.frame(), dial)) {
        const double r = std::hypot(p.x - PivotX, p.y - PivotY);
        if (r > tip.radius) tip = {double(p.x), double(p.y), r};
    }
    return tip;
}

// Distance of the tip from the ray that starts at the pivot and passes through (x, y).
double DistanceFromRay(const Tip& tip, double x, double y) {
    const double dx = x - PivotX, dy = y - PivotY, length = std::hypot(dx, dy);
    const double along = ((tip.x - PivotX) * dx + (tip.y - PivotY) * dy) / length;
    EXPECT_GT(along, 0) << "the needle points away from the point";
    return std::fabs((tip.x - PivotX) * dy - (tip.y - PivotY) * dx) / length;
}

TEST(VerrackNeedle, PointsAtTheScaleEntriesForTheEndReadings) {
    struct Case { double pressure; int x, y; } cases[] = {{10000, 37, 190}, {60000, 201, 270}, {5000, 37, 190}, {75000, 201, 270}};
    for (const Case& c : cases) {
        const Tip tip = NeedleTip(c.pressure);
        EXPECT_LE(DistanceFromRay(tip, c.x, c.y), 3.0) << "pressure " << c.pressure << " tip (" << tip.x << ", " << tip.y << ")";
        // The bitmap is 118 px from pivot to tip; the turned, anti-aliased tip stays within 2 px of it.
        EXPECT_NEAR(tip.radius, 118, 2.5) << "pressure " << c.pressure;
    }
}

TEST(VerrackNeedle, ReadingBetweenEntriesIsInterpolatedInAngle) {
    // 25 lies halfway between entry 1 (56, 82) = 20 and entry 2 (155, 31) = 30; 47.5 three
    // quarters of the way from entry 3 (255, 81) = 40 to entry 4 (275, 188) = 50.
    struct Case { double pressure; int x0, y0, x1, y1; double t; } cases[] = {
        {25000, 56, 82, 155, 31, 0.5}, {47500, 255, 81, 275, 188, 0.75}};
    for (const Case& c : cases) {
        const double a0 = AngleAbout(PivotX, PivotY, c.x0, c.y0), a1 = AngleAbout(PivotX, PivotY, c.x1, c.y1);
        const double expected = a0 + c.t * (a1 - a0);
        const Tip tip = NeedleTip(c.pressure);
        const double got = AngleAbout(PivotX, PivotY, tip.x, tip.y);
        EXPECT_NEAR(got, expected, 1.5) << "pressure " << c.pressure;
    }
}

TEST(VerrackNeedle, IsDrawnAntiAliased) {
    // Along the turned shaft some pixels are blends: neither the dial's nor the needle's colours.
    ModuleOnPanel m(VERRACK_PATH);
    DriveOneFrame(m, {{152, 45000}});
    const RgbImage& dial = m.panel.stateOf(m.root())->images.front();
    const RgbImage& needle = m.panel.stateOf(reinterpret_cast<const ElementBase*>(m.root()->children[0]))->images.front();
    std::set<uint32_t> own;
    auto key = [](Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    for (int y = 0; y < needle.height; ++y)
        for (int x = 0; x < needle.width; ++x) own.insert(key(needle.get(x, y)));
    int blended = 0;
    for (const Pixel& p : DifferingPixels(m.panel.frame(), dial))
        if (!own.count(key(m.panel.frame().get(p.x, p.y)))) ++blended;
    EXPECT_GT(blended, 50);
}

// The angle table itself, on small tables: clockwise unwrapping across the +x axis, holding
// at the ends, and a reading that is not a number resting on the first entry.
TEST(NeedleScale, InterpolatesUnwrappedAndHoldsAtTheEnds) {
    const Point pivot{0, 0};
    // Points at screen angles 270 (up), 0 (right), 90 (down), 180 (left), i.e. -90, 0, 90, 180:
    // then on past the start to up again, which must unwrap to 270, not fall back to -90.
    const ScalePoint table[] = {{0, -10, 0, {}}, {10, 0, 1, {}}, {0, 10, 2, {}}, {-10, 0, 3, {}}, {0, -10, 4, {}}};
    NeedleScale scale(table, 5, pivot);
    const double deg = 57.29577951308232;
    struct Case { double reading, degrees; } cases[] = {
        {0, -90}, {0.5, -45}, {1, 0}, {2.25, 112.5}, {3.5, 225}, {4, 270},
        {-7, -90}, {99, 270}, {-INFINITY, -90}, {INFINITY, 270}, {NAN, -90}};
    for (const Case& c : cases) EXPECT_NEAR(scale.angleFor(c.reading) * deg, c.degrees, 1e-9) << c.reading;
}

}  // namespace
