// artwork.cpp - draws the gauge's two bitmaps to the dial's geometry (dial.h):
//   OUTDIR/dial_face.bmp  the face: a dark disc with a mark and a figure at each scale point,
//                         and a minor tick halfway between each two
//   OUTDIR/needle.bmp     the needle, pointing right from its pivot to its tip
// Run at build time; the same bytes come out on every run. Exits non-zero if a scale point is not
// on the paint of its mark, so the needle never points off the graduation.
#include <cmath>
#include <cstdio>
#include <string>

#include "art/bmp.h"
#include "art/canvas.h"
#include "art/font.h"
#include "dial.h"

namespace {

constexpr art::Rgb8 Black{0, 0, 0};
constexpr art::Rgb8 Face{40, 40, 44};
constexpr art::Rgb8 Paint{232, 228, 210};
constexpr art::Rgb8 Counterweight{90, 90, 90};
art::Rgb rgb(art::Rgb8 c) { return {double(c.r), double(c.g), double(c.b)}; }

// A point `r` pixels from the pivot, on the line through the mark.
art::Point alongMark(const DialMark& mark, double r) {
    const double dx = mark.x - DialPivot.x, dy = mark.y - DialPivot.y, at = std::sqrt(dx * dx + dy * dy);
    return {DialPivot.x + dx * r / at, DialPivot.y + dy * r / at};
}
double radiusOf(const DialMark& mark) {
    const double dx = mark.x - DialPivot.x, dy = mark.y - DialPivot.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool drawFace(const std::string& path, std::string* error) {
    art::Canvas c(DialSize, DialSize);
    c.fill(art::Disc({double(DialPivot.x), double(DialPivot.y)}, DialSize / 2.0 - 2), rgb(Face));
    // Minor ticks halfway between the marks, where the panel will point the needle for those
    // values (NeedleBearing: straight in angle between two marks).
    for (size_t i = 1; i < DialMarks.size(); ++i) {
        const double value = (DialMarks[i - 1].value + DialMarks[i].value) / 2;
        const double bearing = NeedleBearing(DialPivot, DialMarks, value) * 3.14159265358979323846 / 180;
        const double r = radiusOf(DialMarks[i]);
        const art::Point inner{DialPivot.x + (r - 4) * std::sin(bearing), DialPivot.y - (r - 4) * std::cos(bearing)};
        const art::Point outer{DialPivot.x + (r + 8) * std::sin(bearing), DialPivot.y - (r + 8) * std::cos(bearing)};
        c.fill(art::thickSegment(inner, outer, 2), rgb(Paint));
    }
    const art::TextStyle figures{12, 1.8, 1.5};
    for (const DialMark& mark : DialMarks) {
        const double r = radiusOf(mark);
        c.fill(art::thickSegment(alongMark(mark, r - 8), alongMark(mark, r + 8), 4), rgb(Paint));
        c.fill(art::textCentredAt(std::to_string(static_cast<int>(mark.value)), figures, alongMark(mark, r - 22)),
               rgb(Paint));
    }
    const art::IndexedImage image = art::quantise(c, {Black, Face, Paint});
    for (const DialMark& mark : DialMarks)
        if (image.colourAt(mark.x, mark.y) != Paint) {
            *error = "scale point (" + std::to_string(mark.x) + ", " + std::to_string(mark.y) + ") is not on its mark";
            return false;
        }
    return art::writeBmp(path, image, error);
}

// Whole pixels, row by row: the panel turns and smooths the needle.
bool drawNeedle(const std::string& path, std::string* error) {
    art::Canvas c(DialNeedle.width, DialNeedle.height);
    const int mid = DialNeedle.pivot.y;
    for (int y = 0; y < DialNeedle.height; ++y)
        for (int x = 0; x < DialNeedle.width; ++x) {
            const int dx = x - DialNeedle.pivot.x, dy = y - mid;
            if (dx * dx + dy * dy <= 25) c.at(x, y) = rgb(Counterweight);            // the hub
            else if (x > DialNeedle.pivot.x && x < DialNeedle.tip.x && std::abs(dy) <= 1) c.at(x, y) = rgb(Paint);
        }
    return art::writeBmp(path, art::quantise(c, {Black, Counterweight, Paint}), error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string error;
    if (!drawFace(dir + "/dial_face.bmp", &error) || !drawNeedle(dir + "/needle.bmp", &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
