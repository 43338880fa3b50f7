// verrack_artwork - draws the Verrack manifold pressure gauge's two bitmaps:
//   OUTDIR/dial_face.bmp  (resource 200, 311 x 311): the graduated dial face
//   OUTDIR/needle.bmp     (resource 300, 135 x 21):  the needle, pointing right along row 10
// Drawn to the dial's geometry (verrack_dial.h), which the module's records use too. Run at build
// time; the same bytes come out on every run. Exits non-zero, writing nothing further, if the
// drawn graduation misses a point of the needle's scale table.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/bmp.h"
#include "art/canvas.h"
#include "art/font.h"
#include "art/noise.h"
#include "verrack_dial.h"

namespace {

using art::Canvas;
using art::Point;
using art::Rgb;
using art::Rgb8;

constexpr double kPi = 3.14159265358979323846;

// Colours.
constexpr Rgb8 kBlack{0, 0, 0};
constexpr Rgb8 kCream{198, 189, 148};
constexpr Rgb8 kCounterweight{33, 33, 33};
constexpr Rgb8 kOlive{123, 115, 66};
Rgb rgb(Rgb8 c) { return {double(c.r), double(c.g), double(c.b)}; }

// The face's own geometry, in dial face pixels; the pivot and the marks are the module's.
constexpr Point kRingCentre{155.6, 154.5};  // centre of the graduation ring
constexpr double kFaceRadius = 130;
constexpr double kBandInner = 108, kBandOuter = 128;
constexpr double kMarkOuter = 127.3;
constexpr double kLongInner = 107, kLongWidth = 4.7;
constexpr double kShortInner = 112.7, kShortWidth = 2.3;
constexpr double kDegreesPerInch = 5.3;
// The whole graduation sits a fifth of a degree anticlockwise of (v - 30) * 5.3, which
// centres the long marks on the needle's scale points (they lie up to 2 px either side of
// the nominal radii); well within the degree that the needle may disagree with the dial.
constexpr double kGraduationTwist = -0.22;


struct Figure {
    int value;
    Point centre;
};
constexpr Figure kFigures[] = {{10, {70, 180}},  {15, {64, 137}},  {20, {88, 100}},  {25, {114, 73}},
                               {30, {155, 64}},  {35, {197, 74}},  {40, {220, 98}},  {45, {244, 137}},
                               {50, {236, 178}}, {55, {222, 214}}, {60, {193, 236}}, {65, {148, 246}},
                               {70, {117, 228}}, {75, {83, 208}}};

double markAngle(int value) { return ((value - 30) * kDegreesPerInch + kGraduationTwist) * kPi / 180; }

Point onRadius(double angle, double r) {
    return {kRingCentre.x + r * std::sin(angle), kRingCentre.y - r * std::cos(angle)};
}

art::Polygon mark(int value) {
    const bool major = value % 5 == 0;
    const double a = markAngle(value);
    return art::thickSegment(onRadius(a, major ? kLongInner : kShortInner), onRadius(a, kMarkOuter),
                             major ? kLongWidth : kShortWidth);
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::fmin(1.0, std::fmax(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// Painted surface of the face: flat black lacquer with a faint grain, and a slight
// darkening at the rim where the bezel shades it.
Rgb faceColour(double x, double y) {
    const int px = static_cast<int>(std::floor(x + 0.5)), py = static_cast<int>(std::floor(y + 0.5));
    const double r = std::hypot(x - kRingCentre.x, y - kRingCentre.y);
    const double grain = (art::hash01(px, py, 11) - 0.5) * 3.0 + (art::fractalNoise(x / 9, y / 9, 12, 3) - 0.5) * 3.0;
    const double rim = 1 - 0.45 * smoothstep(126, 130, r);
    const double v = (24 + grain) * rim;
    return {v, v, v};
}

// The graduation band: near-black with a cold blue cast, the same grain.
Rgb bandColour(double x, double y) {
    const int px = static_cast<int>(std::floor(x + 0.5)), py = static_cast<int>(std::floor(y + 0.5));
    const double grain = (art::hash01(px, py, 21) - 0.5) * 2.5 + (art::fractalNoise(x / 7, y / 7, 22, 3) - 0.5) * 2.0;
    return {10 + grain, 13 + grain, 24 + grain * 1.2};
}

bool drawDialFace(const std::string& path, std::string* error) {
    Canvas c(VerrackDialSize, VerrackDialSize);
    c.fill(art::Disc(kRingCentre, kFaceRadius), faceColour);
    c.fill(art::Annulus(kRingCentre, kBandInner, kBandOuter), bandColour);

    for (int v = 10; v <= 75; ++v) c.fill(mark(v), rgb(kCream));

    const art::TextStyle large{30, 3.6, 3.0};
    const art::TextStyle small{21, 2.7, 1.8};
    for (const Figure& f : kFigures)
        c.fill(art::textCentredAt(std::to_string(f.value), f.value % 10 == 0 ? large : small, f.centre), rgb(kCream));

    // Legends: rows 100-114 and 124-138 centred on x 155; the unit line spans x 113-199, rows 187-194.
    const art::TextStyle legend{15, 2.0, 1.6};
    c.fill(art::textCentredAt("MANIFOLD", legend, {155, 107}), rgb(kCream));
    c.fill(art::textCentredAt("PRESSURE", legend, {155, 131}), rgb(kCream));
    const art::TextStyle unit{8, 1.2, 1.0};
    c.fill(art::textFitted("INCHES OF MERCURY", unit, 112.5, 199.5, 186.5), rgb(kCream));

    const art::IndexedImage img = art::quantise(c, {kBlack, kCream});

    // The needle's scale table relies on these pixels: refuse to ship a dial that misses them.
    for (const DialMark& p : VerrackMarks) {
        const int value = static_cast<int>(p.value);
        const double r = std::hypot(p.x - VerrackPivot.x, p.y - VerrackPivot.y);
        const double cover = Canvas::coverage(mark(value), p.x, p.y);
        if (img.colourAt(p.x, p.y) != kCream || cover < 1 || r < 122 || r > 125) {
            *error = "scale point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") for " +
                     std::to_string(value) + " is not on its long mark";
            return false;
        }
    }
    return art::writeBmp(path, img, error);
}

// The needle is laid out on whole pixels, so it is drawn row by row without anti-aliasing;
// the panel turns and smooths it.
bool drawNeedle(const std::string& path, std::string* error) {
    constexpr int kWidth = VerrackNeedle.width, kHeight = VerrackNeedle.height, kMid = VerrackNeedle.pivot.y;
    Canvas c(kWidth, kHeight);
    // Counterweight: a spool seen from the side, flat dark grey.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x <= 34; ++x) {
            const bool flange = x <= 6 || x >= 28;
            if (flange || (y >= 4 && y <= 16)) c.at(x, y) = rgb(kCounterweight);
        }
    // Shaft: half-height per column (4 up to 111, then one less every 7 columns, 0 at the tip).
    auto halfHeight = [](int x) { return x <= 111 ? 4 : x >= 133 ? 0 : 3 - (x - 112) / 7; };
    for (int x = 35; x < kWidth; ++x) {
        const int h = halfHeight(x);
        for (int y = kMid - h; y <= kMid + h; ++y) {
            // Lit from above: cream on the upper rows, olive in the shadow below the ridge,
            // with the ridge row itself between the two.
            const double t = h == 0 ? 0.25 : (y - (kMid - h)) / double(2 * h);
            c.at(x, y) = t < 0.5 ? rgb(kCream) : t > 0.5 ? rgb(kOlive) : art::mix(rgb(kCream), rgb(kOlive), 0.35);
        }
    }
    return art::writeBmp(path, art::quantise(c, {kBlack, kCounterweight, kCream, kOlive}), error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: verrack_artwork OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    if (!drawDialFace(dir + "/dial_face.bmp", &error) || !drawNeedle(dir + "/needle.bmp", &error)) {
        std::fprintf(stderr, "verrack_artwork: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
