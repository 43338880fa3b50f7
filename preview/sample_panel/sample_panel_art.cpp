// sample_panel_art - draws the sample aircraft's main panel: OUT.bmp, 800 x 420, 8 bits with a
// 256-colour palette, as the simulator shows panel bitmaps.
//
// A period twin-engine instrument board in grey-green crinkle paint under a curved glareshield.
// Above the glareshield the bitmap is pure black: the cut-out through which the simulator shows
// the view ahead. The board has recesses where panel.cfg puts the gauges (kept in step with it
// by hand; its size_mm=800 makes a unit a pixel): two manifold pressure dials, left engine at
// the dial's own size and right engine scaled to 200 units, and two angle-of-attack indexers,
// one at its default width of 57 units and one 63 x 126. Recesses are near black, never pure
// black, so they stay solid in the simulator.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/bmp.h"
#include "art/canvas.h"
#include "art/font.h"
#include "art/noise.h"

namespace {

using art::Canvas;
using art::Point;
using art::Rgb;

constexpr int Width = 800, Height = 420;

const Rgb Paint{64, 72, 64};
const Rgb Recess{22, 24, 22};
const Rgb Bezel{34, 36, 34};
const Rgb Screw{150, 150, 142};
const Rgb Lettering{226, 220, 198};
const Rgb Glareshield{40, 40, 38};

// Where panel.cfg places the gauges: round dials by centre and radius, lamp columns by box.
struct Dial { Point centre; double radius; };
struct Column { double x0, y0, x1, y1; };
const Dial LeftDial{{185, 221}, 155.5};    // Verrack at (30, 66), 311 x 311
const Dial RightDial{{472, 220}, 100};     // Verrack2 at (372, 120), scaled to 200
const Column NativeIndexer{612, 80, 669, 194};  // Ostlin at (612, 80), its default 57 x 114
const Column LargeIndexer{700, 70, 763, 196};   // Ostlin2 at (700, 70), scaled to 63 x 126
const Column MissingIndexer{640, 250, 682, 334}; // where the mistyped line wants one

// The glareshield's lower edge: an arch, lowest at the sides.
double GlareshieldEdge(double x) {
    const double t = (x - Width / 2.0) / (Width / 2.0);
    return 30 + 22 * t * t;
}

class Rect : public art::Shape {
public:
    Rect(double x0, double y0, double x1, double y1, double round) : b_{x0, y0, x1, y1}, r_(round) {}
    double distance(double x, double y) const override {
        const double cx = (b_.x0 + b_.x1) / 2, cy = (b_.y0 + b_.y1) / 2;
        const double qx = std::fabs(x - cx) - ((b_.x1 - b_.x0) / 2 - r_), qy = std::fabs(y - cy) - ((b_.y1 - b_.y0) / 2 - r_);
        return std::hypot(std::fmax(qx, 0), std::fmax(qy, 0)) + std::fmin(std::fmax(qx, qy), 0.0) - r_;
    }
    art::Box bounds() const override { return b_; }

private:
    art::Box b_;
    double r_;
};

void PaintFace(Canvas& canvas) {
    // Crinkle paint: fine grain over slow mottling, each pixel's own.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double grain = art::hash01(x, y, 7) - 0.5;
            const double mottle = art::fractalNoise(x / 40.0, y / 40.0, 11, 3) - 0.5;
            const double k = 1 + 0.10 * grain + 0.16 * mottle;
            canvas.at(x, y) = Paint * k;
        }
}

void ScrewAt(Canvas& canvas, Point p) {
    canvas.fill(art::Disc(p, 4.5), Bezel);
    canvas.fill(art::Disc(p, 3.5), Screw);
    canvas.fill(art::thickSegment({p.x - 3, p.y + 1.2}, {p.x + 3, p.y - 1.2}, 1.1), Bezel);
}

void DialHole(Canvas& canvas, const Dial& dial) {
    canvas.fill(art::Disc(dial.centre, dial.radius + 6), Bezel);
    canvas.fill(art::Disc(dial.centre, dial.radius + 2), Recess);
    const double d = (dial.radius + 13) / std::sqrt(2.0);
    for (const Point s : {Point{-d, -d}, Point{d, -d}, Point{-d, d}, Point{d, d}})
        ScrewAt(canvas, {dial.centre.x + s.x, dial.centre.y + s.y});
}

void ColumnHole(Canvas& canvas, const Column& c) {
    canvas.fill(Rect(c.x0 - 5, c.y0 - 5, c.x1 + 5, c.y1 + 5, 4), Bezel);
    canvas.fill(Rect(c.x0 - 1, c.y0 - 1, c.x1 + 1, c.y1 + 1, 1), Recess);
    ScrewAt(canvas, {(c.x0 + c.x1) / 2, c.y0 - 11});
    ScrewAt(canvas, {(c.x0 + c.x1) / 2, c.y1 + 11});
}

void Placard(Canvas& canvas, const std::string& text, Point centre, double height) {
    art::TextStyle style;
    style.height = height;
    style.stroke = height / 6;
    style.tracking = height / 4;
    canvas.fill(art::textCentredAt(text, style, centre), Lettering);
}

void DrawBoard(Canvas& canvas) {
    PaintFace(canvas);
    // The board's edge, inset and riveted, and a shadow under the glareshield's lip.
    canvas.fill(Rect(8, 64, Width - 8, Height - 8, 10), {0, 0, 0}, 0.18);
    canvas.fill(Rect(12, 68, Width - 12, Height - 12, 8), Paint, 0.35);
    for (int y = 96; y < Height - 12; y += 48) {
        ScrewAt(canvas, {20.0, double(y)});
        ScrewAt(canvas, {Width - 20.0, double(y)});
    }
    canvas.paint({0, 0, double(Width), 80}, [](double x, double y) {
        const double below = y - GlareshieldEdge(x);
        return art::Paint{{0, 0, 0}, below > 0 ? 0.45 * std::exp(-below / 9) : 0};
    });

    DialHole(canvas, LeftDial);
    DialHole(canvas, RightDial);
    for (const Column& c : {NativeIndexer, LargeIndexer, MissingIndexer}) ColumnHole(canvas, c);

    Placard(canvas, "LEFT ENGINE", {LeftDial.centre.x, 398}, 9);
    Placard(canvas, "RIGHT ENGINE", {RightDial.centre.x, 345}, 9);
    Placard(canvas, "AOA", {(NativeIndexer.x0 + NativeIndexer.x1) / 2, 224}, 9);
    Placard(canvas, "AOA", {(LargeIndexer.x0 + LargeIndexer.x1) / 2, 224}, 9);
    Placard(canvas, "STBY AOA", {(MissingIndexer.x0 + MissingIndexer.x1) / 2, 360}, 9);

    // The glareshield: a dark padded band, and pure black above it, the cut-out.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const double edge = GlareshieldEdge(x + 0.5);
            if (y + 0.5 < edge - 14) canvas.at(x, y) = {0, 0, 0};
            else if (y + 0.5 < edge) canvas.at(x, y) = Glareshield * (1 + 0.08 * (art::hash01(x, y, 3) - 0.5));
        }
}

// The board in 256 colours, black first. Only the cut-out may be pure black: a board pixel that
// the palette would make black takes the nearest colour that is not.
art::IndexedImage Palettise(const Canvas& canvas) {
    const art::Rgb8 black{0, 0, 0};
    art::IndexedImage image = art::quantise(canvas, {black});
    const auto distance = [](art::Rgb8 a, art::Rgb8 b) {
        const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
        return dr * dr + dg * dg + db * db;
    };
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const Rgb c = canvas.at(x, y);
            uint8_t& index = image.index[static_cast<size_t>(y) * Width + x];
            if ((c.r == 0 && c.g == 0 && c.b == 0) || image.palette[index] != black) continue;
            const art::Rgb8 want = art::toRgb8(c);
            int best = -1;
            for (int i = 0; i < 256; ++i)
                if (image.palette[i] != black && (best < 0 || distance(image.palette[i], want) < distance(image.palette[best], want)))
                    best = i;
            index = static_cast<uint8_t>(best);
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_panel_art OUT.bmp\n");
        return 2;
    }
    Canvas canvas(Width, Height, Paint);
    DrawBoard(canvas);
    std::string error;
    if (!art::writeBmp(argv[1], Palettise(canvas), &error)) {
        std::fprintf(stderr, "sample_panel_art: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
