// Tests of the Verrack dial face and needle bitmaps as built: the geometry that the needle's
// scale table and placement depend on, measured from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bitmap_file.h"
#include "verrack_dial.h"

namespace {

using art::IndexedImage;
using art::Rgb8;
using artwork_test::isBlack;
using artwork_test::loadArtwork;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRingX = 155.6, kRingY = 154.5;  // centre of the graduation ring
constexpr double kPivotX = VerrackPivot.x, kPivotY = VerrackPivot.y;  // where the needle turns

// How cream a pixel is: 0 for the dark face or band, 1 for the marking paint (198, 189, 148).
double creaminess(Rgb8 c) { return std::clamp((c.g - 24.0) / (189.0 - 24.0), 0.0, 1.0); }
bool isCream(Rgb8 c) { return std::abs(c.r - 198) <= 16 && std::abs(c.g - 189) <= 16 && std::abs(c.b - 148) <= 16; }

// Clockwise from straight up about the ring centre, in degrees [0, 360).
double bearing(double x, double y) {
    const double a = std::atan2(x - kRingX, -(y - kRingY)) * 180 / kPi;
    return a < 0 ? a + 360 : a;
}
double angleDiff(double a, double b) { return std::remainder(a - b, 360.0); }
double markBearing(int value) { return std::fmod((value - 30) * 5.3 + 360, 360); }

// Both pictures, read once for the suite: `at` looks at the dial, `needleAt` at the needle.
class VerrackArtwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dial_ = new IndexedImage(loadArtwork("verrack/dial_face.bmp"));
        needle_ = new IndexedImage(loadArtwork("verrack/needle.bmp"));
    }
    static void TearDownTestSuite() {
        delete dial_;
        delete needle_;
    }
    static Rgb8 at(int x, int y) { return dial_->colourAt(x, y); }
    static Rgb8 needleAt(int x, int y) { return needle_->colourAt(x, y); }
    static IndexedImage* dial_;
    static IndexedImage* needle_;
};
IndexedImage* VerrackArtwork::dial_ = nullptr;
IndexedImage* VerrackArtwork::needle_ = nullptr;

TEST(VerrackBitmaps, AreEightBitPalettisedAtTheirSizes) {
    artwork_test::expectPalettisedBmp("verrack/dial_face.bmp", 311, 311);
    artwork_test::expectPalettisedBmp("verrack/needle.bmp", 135, 21);
}

// Each point of the needle's scale table, as the module holds it, must sit on the paint of the
// long mark for its value: cream, at the right bearing, at a radius where only a long mark
// reaches in.
TEST_F(VerrackArtwork, ScalePointsLieOnTheirLongMarks) {
    for (const DialMark& mark : VerrackMarks) {
        const struct {
            int x, y, value;
        } c = {mark.x, mark.y, static_cast<int>(mark.value)};
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        const double r = std::hypot(c.x - kPivotX, c.y - kPivotY);
        EXPECT_GE(r, 122.0);
        EXPECT_LE(r, 125.0);
        EXPECT_TRUE(isCream(at(c.x, c.y)));
        EXPECT_LT(std::fabs(angleDiff(bearing(c.x, c.y), markBearing(c.value))), 1.0);
        // Down the mark's own radius, 109 px from the ring centre: still paint (a short mark
        // would have ended by 112).
        const double a = markBearing(c.value) * kPi / 180;
        const int ix = static_cast<int>(std::lround(kRingX + 109 * std::sin(a)));
        const int iy = static_cast<int>(std::lround(kRingY - 109 * std::cos(a)));
        EXPECT_TRUE(isCream(at(ix, iy))) << "mark does not reach in at (" << ix << ", " << iy << ")";
    }
}

// The 66 marks, found from the paint: in the ring 116-126 px out (which both long and short
// marks cross) the cream near each expected bearing must exist and be centred within a
// degree of (v - 30) * 5.3; at 109 px only the multiples of 5 have paint (a figure's corner
// may just touch that radius, hence the margins); the band in the 16 degrees from 75 round
// to 10 is bare.
TEST_F(VerrackArtwork, GraduationHasSixtySixMarksAtTheirBearings) {
    constexpr double kHalfStep = 5.3 / 2;
    for (int v = 10; v <= 75; ++v) {
        SCOPED_TRACE(testing::Message() << "mark " << v);
        double weight = 0, sum = 0, inner = 0;
        for (int y = 0; y < 311; ++y)
            for (int x = 0; x < 311; ++x) {
                const double r = std::hypot(x - kRingX, y - kRingY);
                const double d = angleDiff(bearing(x, y), markBearing(v));
                if (std::fabs(d) >= kHalfStep) continue;
                const double w = creaminess(at(x, y));
                if (r >= 116 && r <= 126) {
                    weight += w;
                    sum += w * d;
                }
                if (r >= 108.5 && r <= 110.5 && std::fabs(d) < 1.5) inner += w;
            }
        ASSERT_GT(weight, 5.0) << "no mark";
        EXPECT_LT(std::fabs(sum / weight), 1.0);
        if (v % 5 == 0)
            EXPECT_GT(inner, 4.0) << "long mark does not reach in";
        else
            EXPECT_LT(inner, 1.0) << "short mark reaches in like a long one";
    }
    double gap = 0;
    for (int y = 0; y < 311; ++y)
        for (int x = 0; x < 311; ++x) {
            const double r = std::hypot(x - kRingX, y - kRingY), b = bearing(x, y);
            if (r >= 110 && r <= 130 && b > markBearing(75) + 2 && b < markBearing(10) - 2) gap += creaminess(at(x, y));
        }
    EXPECT_LT(gap, 0.1);
}

TEST_F(VerrackArtwork, IsPureBlackOutsideTheFace) {
    int stray = 0;
    for (int y = 0; y < 311; ++y)
        for (int x = 0; x < 311; ++x)
            if (std::hypot(x - 156, y - 154) > 132 && !isBlack(at(x, y))) ++stray;
    EXPECT_EQ(stray, 0);
}

// A plain dark face at the centre, where the needle's hub will turn: no pure black holes and
// nothing painted; the band around the edge is near black with a blue cast.
TEST_F(VerrackArtwork, FaceIsPlainDarkGreyAndBandIsBlueTinted) {
    for (int y = 141; y <= 171; ++y)
        for (int x = 140; x <= 170; ++x) {
            const Rgb8 c = at(x, y);
            ASSERT_TRUE(c.r >= 14 && c.r <= 34 && c.r == c.g && c.g == c.b)
                << "(" << x << ", " << y << ") is (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
        }
    double red = 0, blue = 0;
    int n = 0;
    for (int y = 0; y < 311; ++y)
        for (int x = 0; x < 311; ++x) {
            const double r = std::hypot(x - kRingX, y - kRingY);
            const Rgb8 c = at(x, y);
            if (r < 111 || r > 125 || creaminess(c) > 0) continue;
            red += c.r;
            blue += c.b;
            ++n;
        }
    ASSERT_GT(n, 1000);
    EXPECT_LT(red / n, 20.0);
    EXPECT_GT(blue / n - red / n, 6.0);
}

// Figures and legends, each found as the bounding box of the paint in a window about where
// it belongs.
TEST_F(VerrackArtwork, FiguresAndLegendsStandWhereTheyBelong) {
    struct Case {
        const char* what;
        double cx, cy;            // expected centre of the ink
        double height, width;     // expected ink size
        double tolerance;         // on centre and size
    };
    const Case cases[] = {
        {"10", 70, 180, 30, 33, 4},   {"20", 88, 100, 30, 33, 3},   {"30", 155, 64, 30, 33, 3},
        {"40", 220, 98, 30, 33, 3},   {"50", 236, 178, 30, 33, 3},  {"60", 193, 236, 30, 33, 3},
        {"70", 117, 228, 30, 33, 3},  {"15", 64, 137, 21, 23, 4},   {"25", 114, 73, 21, 23, 3},
        {"35", 197, 74, 21, 23, 3},   {"45", 244, 137, 21, 23, 3},  {"55", 222, 214, 21, 23, 3},
        {"65", 148, 246, 21, 23, 3},  {"75", 83, 208, 21, 23, 3},
        {"MANIFOLD", 155, 107, 15, 0, 1.5}, {"PRESSURE", 155, 131, 15, 0, 1.5},
        {"INCHES OF MERCURY", 156, 190.5, 8, 87, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Legends of open width are searched between the figures 20 and 40.
        const double wx = c.width > 0 ? c.width / 2 + 2 : 45, wy = c.height / 2 + 2;
        int x0 = 999, y0 = 999, x1 = -1, y1 = -1;
        for (int y = static_cast<int>(std::ceil(c.cy - wy)); y <= c.cy + wy; ++y)
            for (int x = static_cast<int>(std::ceil(c.cx - wx)); x <= c.cx + wx; ++x)
                if (creaminess(at(x, y)) > 0.5 && std::hypot(x - kRingX, y - kRingY) < 105) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "no paint";
        EXPECT_NEAR((x0 + x1) / 2.0, c.cx, c.tolerance);
        EXPECT_NEAR((y0 + y1) / 2.0, c.cy, c.tolerance);
        EXPECT_NEAR(y1 - y0 + 1, c.height, c.tolerance);
        if (c.width > 0) EXPECT_NEAR(x1 - x0 + 1, c.width, c.width * 0.25);
    }
}

// The hub the panel turns the needle about is the counterweight's centre.
TEST_F(VerrackArtwork, CounterweightIsASpoolCentredOnTheHub) {
    int x0 = 999, y0 = 999, x1 = -1, y1 = -1;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 135; ++x)
            if (needleAt(x, y) == Rgb8{33, 33, 33}) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0);
    EXPECT_EQ((x0 + x1) / 2.0, 17.0);
    EXPECT_EQ((y0 + y1) / 2.0, 10.0);
    EXPECT_EQ(x1 - x0 + 1, 35);
    EXPECT_EQ(y1 - y0 + 1, 21);
    // The waist between the flanges is open above and below the bar.
    EXPECT_TRUE(isBlack(needleAt(17, 2)));
    EXPECT_TRUE(isBlack(needleAt(17, 18)));
    EXPECT_EQ(needleAt(17, 4), (Rgb8{33, 33, 33}));
    EXPECT_EQ(needleAt(3, 0), (Rgb8{33, 33, 33}));
}

// Shaft rows per column, narrowing to the one-row tip on row 10; everything else is black.
TEST_F(VerrackArtwork, ShaftNarrowsToItsTipOnRowTen) {
    struct Case {
        int fromX, toX, top, bottom;
    };
    const Case cases[] = {{35, 111, 6, 14}, {112, 118, 7, 13}, {119, 125, 8, 12}, {126, 132, 9, 11}, {133, 134, 10, 10}};
    for (const Case& c : cases)
        for (int x = c.fromX; x <= c.toX; ++x)
            for (int y = 0; y < 21; ++y) {
                const bool lit = !isBlack(needleAt(x, y));
                ASSERT_EQ(lit, y >= c.top && y <= c.bottom) << "column " << x << ", row " << y;
            }
}

// Lit from above: the upper rows of the shaft are brighter than the lower ones.
TEST_F(VerrackArtwork, ShaftIsLitFromAbove) {
    for (int x : {40, 100, 115, 122, 129}) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        int top = 0;
        while (isBlack(needleAt(x, top))) ++top;
        int bottom = 20;
        while (isBlack(needleAt(x, bottom))) --bottom;
        const Rgb8 up = needleAt(x, top), down = needleAt(x, bottom);
        EXPECT_TRUE(isCream(up));
        EXPECT_GT(up.r + up.g + up.b, down.r + down.g + down.b + 120);
    }
}

}  // namespace
