// A gauge written for another panel system, standing in a panel beside one panelsim runs: its
// module calls a service panelsim does not provide. panelsim.exe, run as a pilot runs it, still
// draws the panel, with that gauge as a box the size its records give, and says why.
#include <gtest/gtest.h>

#include "child_process.h"
#include "panel_fixture.h"
#include "panel_run.h"
#include "panelcfg/panel_compositor.h"

using namespace panel::pictures;
using namespace panel::panelcfg;

namespace {

TEST(ForeignGauge, IsDrawnAsABoxWithoutEndingTheCommand) {
    const panel_fixture::TempTree tree;
    tree.copy(OSTLIN_PATH, "Gauges/Ostlin.gau");
    tree.copy(FOREIGN_GAUGE_PATH, "Gauges/ForeignGauge.gau");
    tree.write("Aircraft/Twin/Panel/panel.bmp", panel_fixture::SolidBmp(120, 100, {40, 50, 60}, 8));
    const std::string cfg = tree.write("Aircraft/Twin/Panel/panel.cfg",
                                       "[Window00]\nfile=panel.bmp\ngauge00=ForeignGauge, 10, 8, 42\ngauge01=Ostlin, 70, 8, 42\n");
    const std::string png = tree.path("panel.png");
    const ChildRun run = RunChild("\"" PANELSIM_EXE "\" panel \"" + cfg + "\" --set 331=1 --set 349=30000 -o \"" + png + "\"",
                                  tree.path("output.txt"));

    EXPECT_EQ(run.exitCode, 0u) << run.output;  // a warning: the simulator could run it
    EXPECT_NE(run.output.find(":3: gauge00: warning: panelsim cannot run it, so it is drawn as a box"), std::string::npos)
        << run.output;
    const RgbImage picture = panel_run::ReadPng(png);
    ASSERT_FALSE(picture.empty()) << "no picture";
    const auto at = [&](int x, int y) { return picture.get(x, y); };
    // The box takes the 42 x 84 of the module's background bitmap; Ostlin beside it is drawn
    // with its red lamp lit.
    EXPECT_EQ(at(10, 8), BoxColour);
    EXPECT_EQ(at(10 + 41, 8 + 83), BoxColour);
    EXPECT_EQ(at(10 + 42, 8 + 83), (Rgb{40, 50, 60}));
    const auto redIn = [&](int top, int bottom) {  // lit red pixels in those rows of the indexer
        int red = 0;
        for (int y = 8 + top; y <= 8 + bottom; ++y)
            for (int x = 70; x < 70 + 42; ++x) red += at(x, y).r > 200 && at(x, y).g < 80;
        return red;
    };
    EXPECT_GT(redIn(60, 80), 20);
    EXPECT_EQ(redIn(2, 56), 0);
}

}  // namespace
