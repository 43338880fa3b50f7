// artwork.cpp - draws the gauge's lamp pictures to the layout in lamps.h: OUTDIR/lamps_K.bmp for
// each state K, a row of three lamps with the state's lamp lit (none in state 0). Run at build
// time; the same bytes come out on every run.
#include <cmath>
#include <cstdio>
#include <string>

#include "art/bmp.h"
#include "art/canvas.h"
#include "lamps.h"

namespace {

constexpr art::Rgb8 Black{0, 0, 0};
constexpr art::Rgb8 Housing{36, 36, 40};
constexpr art::Rgb8 Dark{70, 70, 70};
constexpr art::Rgb8 Lit[] = {{60, 210, 80}, {240, 170, 30}, {230, 50, 40}};  // green, amber, red
art::Rgb rgb(art::Rgb8 c) { return {double(c.r), double(c.g), double(c.b)}; }

bool drawState(int state, const std::string& path, std::string* error) {
    art::Canvas c(PanelWidth, PanelHeight);
    for (int y = 1; y < PanelHeight - 1; ++y)
        for (int x = 1; x < PanelWidth - 1; ++x) c.at(x, y) = rgb(Housing);
    for (int lamp = 0; lamp < 3; ++lamp) {
        const art::Point centre{11.0 + LampSpacing * lamp, PanelHeight / 2.0};
        c.fill(art::Disc(centre, LampRadius), rgb(state == lamp + 1 ? Lit[lamp] : Dark));
    }
    return art::writeBmp(path, art::quantise(c, {Black, Housing, Dark, Lit[0], Lit[1], Lit[2]}), error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    std::string error;
    for (int state = 0; state < int(GaugeImageCount); ++state)
        if (!drawState(state, std::string(argv[1]) + "/lamps_" + std::to_string(state) + ".bmp", &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
    return 0;
}
