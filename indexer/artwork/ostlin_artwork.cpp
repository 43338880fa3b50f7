// ostlin_artwork - draws the six pictures of the Ostlin angle-of-attack indexer:
//   OUTDIR/lamps_0.bmp .. OUTDIR/lamps_5.bmp, 42 x 84 each, one per lamp state:
//   0 all dark, 1 bottom (red) lit, 2 middle and bottom, 3 middle, 4 top and middle, 5 top.
// The bare background of the gauge is lamps_0.bmp as well. The frame is drawn from the same
// integer layout in every picture, so it is identical pixel for pixel; only the lamps differ.
#include <cmath>
#include <cstdio>
#include <string>

#include "art/bmp.h"
#include "art/canvas.h"
#include "art/noise.h"

namespace {

using art::Canvas;
using art::Rgb;
using art::Rgb8;

constexpr int kWidth = 42, kHeight = 84;

constexpr Rgb8 kBlack{0, 0, 0};
constexpr Rgb8 kFrame{57, 57, 57};
constexpr Rgb8 kDarkLow{99, 99, 99}, kDarkHigh{107, 107, 107};
constexpr Rgb8 kGreen{0, 255, 0}, kYellow{255, 255, 0}, kRed{255, 0, 0};
Rgb rgb(Rgb8 c) { return {double(c.r), double(c.g), double(c.b)}; }

// A cell of the frame: inclusive pixel rows, columns 3-38 for all three.
struct Cell {
    int y0, y1;
};
constexpr int kCellX0 = 3, kCellX1 = 38;
constexpr Cell kTopCell{2, 23}, kMiddleCell{27, 56}, kBottomCell{60, 80};

bool isFrame(int x, int y) {
    if (x < kCellX0 || x > kCellX1) return true;
    for (const Cell& c : {kTopCell, kMiddleCell, kBottomCell})
        if (y >= c.y0 && y <= c.y1) return false;
    return true;
}

// Chevron pointing down (top lamp) or up (bottom lamp, mirrored about row 41.5). Outer edges
// meet at the point; the inner edges run parallel to them 6 px further in along each row.
art::Polygon chevron(bool pointingUp) {
    const double top = 4.5, tip = 21.5;
    const double slope = (tip - top) / (21 - 8.5);
    const double notch = top + (21 - 14.5) * slope;
    auto y = [&](double v) { return pointingUp ? 83 - v : v; };
    return art::Polygon({{8.5, y(top)}, {14.5, y(top)}, {21, y(notch)}, {27.5, y(top)}, {33.5, y(top)}, {21, y(tip)}});
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::fmin(1.0, std::fmax(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// Draws one lamp in its cell, over black. `depth` is how far a sample lies inside the
// symbol (negative outside).
//  - Lit: the lamp's colour at full strength inside, fading over the outer pixel or so as
//    the diffuser softens the edge, and a faint halo spilling onto the black cell.
//  - Dark: unlit diffuser glass, mottled between two greys chosen per pixel, with the edge
//    falling off to black over a pixel and a half.
// The outermost ring of the cell's pixels is left black, so no halo ever touches the frame.
void drawLamp(Canvas& c, const art::Shape& symbol, const Cell& cell, bool lit, Rgb8 colour, unsigned seed) {
    const art::Box area{double(kCellX0) - 0.5, cell.y0 - 0.5, kCellX1 + 0.5, cell.y1 + 0.5};
    c.paint(
        area,
        [&](double x, double y) {
            const double depth = -symbol.distance(x, y);
            if (lit) {
                if (depth >= 0) return art::Paint{rgb(colour) * (0.45 + 0.55 * smoothstep(0, 1.3, depth)), 1};
                // Halo: a tight fringe and a wide faint bloom, faded out before the cell's edge.
                const double edge = std::fmin(std::fmin(x - kCellX0, kCellX1 - x), std::fmin(y - cell.y0, cell.y1 - y));
                const double halo = 0.15 * std::exp(depth / 0.8) + 0.07 * std::exp(depth / 3.0);
                return art::Paint{rgb(colour) * (halo * smoothstep(1, 3, edge)), 1};
            }
            if (depth < 0) return art::Paint{{}, 1};
            const int px = static_cast<int>(std::floor(x + 0.5)), py = static_cast<int>(std::floor(y + 0.5));
            const double n = 0.7 * art::fractalNoise(px / 2.3, py / 2.3, seed, 2) + 0.3 * art::hash01(px, py, seed + 7);
            const Rgb grey = rgb(n > 0.5 ? kDarkHigh : kDarkLow);
            return art::Paint{grey * (0.25 + 0.75 * smoothstep(0, 1.4, depth)), 1};
        },
        kCellX0 + 1, cell.y0 + 1, kCellX1 - 1, cell.y1 - 1);
}

Canvas drawLamps(int state) {
    // Which lamps each state lights: top (green), middle (yellow), bottom (red).
    constexpr bool kLit[6][3] = {{false, false, false}, {false, false, true}, {false, true, true},
                                 {false, true, false},  {true, true, false},  {true, false, false}};
    Canvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isFrame(x, y)) c.at(x, y) = rgb(kFrame);
    drawLamp(c, chevron(false), kTopCell, kLit[state][0], kGreen, 31);
    drawLamp(c, art::Annulus({21, 42}, 6.5, 12.5), kMiddleCell, kLit[state][1], kYellow, 32);
    drawLamp(c, chevron(true), kBottomCell, kLit[state][2], kRed, 33);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostlin_artwork OUTDIR\n");
        return 2;
    }
    for (int state = 0; state < 6; ++state) {
        const std::string path = std::string(argv[1]) + "/lamps_" + std::to_string(state) + ".bmp";
        std::string error;
        const art::IndexedImage img =
            art::quantise(drawLamps(state), {kBlack, kFrame, kDarkLow, kDarkHigh, kGreen, kYellow, kRed});
        if (!art::writeBmp(path, img, &error)) {
            std::fprintf(stderr, "ostlin_artwork: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
