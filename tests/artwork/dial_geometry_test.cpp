// The dial kit's compile-time geometry (framework/dial_geometry.h) against the host's own maths:
// its sine, cosine and bearings against std::sin, std::cos and std::atan2, its marks against
// the same arc rounded with std::sin, and its needle bearing against the panel's own rule
// (core/needle_renderer.h), which is what turns the needle on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "core/needle_renderer.h"
#include "framework/dial_geometry.h"
#include "verrack_dial.h"

using namespace panel::core;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Every eighth of a degree over three turns either way, and the quarter turns' neighbours.
TEST(DialGeometry, SineAndCosineAgreeWithTheHostsOwn) {
    // The host's sine in long double, of the angle reduced to one turn exactly first (a double's
    // degrees * pi / 180 is itself rounded by as much as the kit is allowed to be off).
    constexpr long double PiLong = 3.14159265358979323846264338327950288L;
    long double worst = 0;
    for (int step = -8 * 1080; step <= 8 * 1080; ++step) {
        const double degrees = step / 8.0 + (step % 3) * 1e-9;
        const long double radians = std::fmod(static_cast<long double>(degrees), 360.0L) * PiLong / 180;
        worst = std::fmax(worst, std::fabs(dial::Sine(degrees) - std::sin(radians)));
        worst = std::fmax(worst, std::fabs(dial::Cosine(degrees) - std::cos(radians)));
    }
    // Three units in the last place of 1; a pixel's rounding would need an error of 1e-9 to move.
    EXPECT_LT(worst, 6.7e-16L);
    EXPECT_EQ(dial::Sine(0), 0.0);
    EXPECT_EQ(dial::Cosine(0), 1.0);
    EXPECT_EQ(dial::Sine(90), 1.0);
    EXPECT_EQ(dial::Cosine(180), -1.0);
}

TEST(DialGeometry, BearingsAgreeWithAtan2) {
    double worst = 0;
    for (int dy = -40; dy <= 40; ++dy)
        for (int dx = -40; dx <= 40; ++dx) {
            if (dx == 0 && dy == 0) continue;
            double expected = std::atan2(double(dx), double(-dy)) * 180 / Pi;
            if (expected < 0) expected += 360;
            const double got = dial::BearingOf(dx, dy);
            EXPECT_GE(got, 0) << dx << ", " << dy;
            EXPECT_LT(got, 360) << dx << ", " << dy;
            worst = std::fmax(worst, std::fabs(std::remainder(got - expected, 360.0)));
        }
    EXPECT_LT(worst, 1e-12);
    struct Case {
        double dx, dy, bearing;
    } cases[] = {{0, -1, 0}, {1, 0, 90}, {0, 1, 180}, {-1, 0, 270}, {1, -1, 45}, {-1, -1, 315}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(dial::BearingOf(c.dx, c.dy), c.bearing, 1e-12) << c.dx << ", " << c.dy;
}

// MarksOnArc against the same arc worked with std::sin and std::cos: the same whole pixels, for
// Verrack's arc and for arcs in every quarter of the dial.
TEST(DialGeometry, MarksAreTheArcRoundedToWholePixels) {
    const DialArc arcs[] = {
        VerrackScaleArc,
        {.centreX = 100, .centreY = 100, .radius = 76, .startDegrees = -135, .sweepDegrees = 270},
        {.centreX = 60.5, .centreY = 40.25, .radius = 33.3, .startDegrees = 200, .sweepDegrees = 150},
        {.centreX = 0, .centreY = 0, .radius = 500, .startDegrees = -720, .sweepDegrees = 359},
    };
    constexpr double values[] = {-5, 0, 0.5, 10, 20, 35, 40, 75};
    for (const DialArc& arc : arcs) {
        const MarkList<std::size(values)> marks = MarksOnArc(arc, values);
        for (size_t i = 0; i < std::size(values); ++i) {
            const double bearing = arc.startDegrees + arc.sweepDegrees * (values[i] - values[0]) /
                                                          (values[std::size(values) - 1] - values[0]);
            const double x = arc.centreX + arc.radius * std::sin(bearing * Pi / 180);
            const double y = arc.centreY - arc.radius * std::cos(bearing * Pi / 180);
            EXPECT_EQ(marks[i].x, std::lround(x)) << "arc radius " << arc.radius << ", value " << values[i];
            EXPECT_EQ(marks[i].y, std::lround(y)) << "arc radius " << arc.radius << ", value " << values[i];
            EXPECT_EQ(marks[i].value, values[i]);
        }
    }
}

// The bearing NeedleBearing gives is the one the panel turns the needle to (its screen angle is
// measured from +x, a quarter turn before the bearing), over Verrack's table and beyond its
// ends, and for a value that is not a number.
TEST(DialGeometry, NeedleBearingIsThePanelsRule) {
    const ScaleTable<std::size(VerrackMarks)> table = ScaleTableOf(VerrackMarks);
    const NeedleScale panel(table.points, std::size(table.points), VerrackPivot);
    for (double value = 0; value <= 85; value += 0.25) {
        const double panelBearing = panel.angleFor(value) * 180 / Pi + 90;
        EXPECT_NEAR(std::remainder(NeedleBearing(VerrackPivot, VerrackMarks, value) - panelBearing, 360.0), 0, 1e-9)
            << "reading " << value;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(NeedleBearing(VerrackPivot, VerrackMarks, nan), NeedleBearing(VerrackPivot, VerrackMarks, 10));
    // Held at both ends; straight in angle between two marks.
    EXPECT_EQ(NeedleBearing(VerrackPivot, VerrackMarks, -1e300), NeedleBearing(VerrackPivot, VerrackMarks, 10));
    EXPECT_EQ(NeedleBearing(VerrackPivot, VerrackMarks, 1e300), NeedleBearing(VerrackPivot, VerrackMarks, 75));
    const double at40 = NeedleBearing(VerrackPivot, VerrackMarks, 40), at50 = NeedleBearing(VerrackPivot, VerrackMarks, 50);
    EXPECT_NEAR(NeedleBearing(VerrackPivot, VerrackMarks, 42.5), at40 + (at50 - at40) / 4, 1e-12);
    // Clockwise and unwrapped past straight up: 20 is before 30, whose bearing is a whole turn.
    EXPECT_LT(NeedleBearing(VerrackPivot, VerrackMarks, 20), NeedleBearing(VerrackPivot, VerrackMarks, 30));
}

static_assert(dial::Round(2.5) == 3 && dial::Round(-2.5) == -3 && dial::Round(-2.4) == -2 && dial::Round(0.49) == 0);

}  // namespace
