// Ostlin's lamps in the composed frame: each state lights exactly its lamps, found by their
// saturated colours in their cells; a failure acts on the lamp image set as documented.
#include <gtest/gtest.h>

#include "frame_probe.h"

using namespace panel::pictures;

namespace {

struct Cell {
    const char* name;
    int top, bottom;  // rows, inclusive; columns 3 to 38
    bool (*lit)(Rgb);
};

bool Green(Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; }
bool Yellow(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 60; }
bool Red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool Saturated(Rgb c) { return Green(c) || Yellow(c) || Red(c); }

const Cell Cells[] = {{"green", 2, 23, Green}, {"yellow", 27, 56, Yellow}, {"red", 60, 80, Red}};

// Which lamps the frame shows lit, as a string of g/y/r, and no saturated pixel out of place.
std::string LitLamps(const RgbImage& frame) {
    std::string lit;
    for (const Cell& cell : Cells) {
        int own = 0, stray = 0;
        for (int y = cell.top; y <= cell.bottom; ++y)
            for (int x = 3; x <= 38; ++x) {
                const Rgb c = frame.get(x, y);
                if (cell.lit(c)) ++own;
                else if (Saturated(c)) ++stray;
            }
        EXPECT_EQ(stray, 0) << "another lamp's colour in the " << cell.name << " cell";
        if (own > 20) lit += cell.name[0];
    }
    return lit;
}

struct LampCase {
    const char* label;
    double enable, inhibit, aoa;
    const char* lit;
};

class OstlinLamps : public testing::TestWithParam<LampCase> {};

TEST_P(OstlinLamps, LightExactlyTheStatesLamps) {
    const LampCase& c = GetParam();
    ModuleOnPanel m(OSTLIN_PATH);
    DriveOneFrame(m, {{331, c.enable}, {60, c.inhibit}, {349, c.aoa}});
    ASSERT_EQ(m.panel.frame().width, 42);
    ASSERT_EQ(m.panel.frame().height, 84);
    EXPECT_EQ(LitLamps(m.panel.frame()), c.lit);
}

INSTANTIATE_TEST_SUITE_P(
    States, OstlinLamps,
    testing::Values(LampCase{"state1", 1, 0, 30000, "r"}, LampCase{"state2", 1, 0, 24800, "yr"},
                    LampCase{"state3", 1, 0, 24000, "y"}, LampCase{"state4", 1, 0, 21000, "gy"},
                    LampCase{"state5", 1, 0, 10000, "g"}, LampCase{"disabled", 0, 0, 24000, ""},
                    LampCase{"inhibited", 1, 1, 24000, ""}, LampCase{"nothingSet", 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Failure 1 is bound to action 2 on the lamps: they go dark, and the frame is the bare
// background, whatever the state; with the failure cleared they light again.
TEST(OstlinFailure, DarkensTheLampsUntilCleared) {
    ModuleOnPanel m(OSTLIN_PATH);
    m.panel.failures().activate(1);
    DriveOneFrame(m, {{331, 1}, {349, 24000}});
    const RgbImage& background = m.panel.stateOf(m.root())->images.front();
    EXPECT_TRUE(DifferingPixels(m.panel.frame(), background).empty());
    EXPECT_EQ(LitLamps(m.panel.frame()), "");

    m.panel.failures().deactivate(1);
    m.gauge->onUpdate();
    m.gauge->onDraw();
    m.panel.rethrowFault();
    EXPECT_EQ(LitLamps(m.panel.frame()), "y");
}

TEST(OstlinFailure, OtherCodesLeaveTheLampsAlone) {
    ModuleOnPanel m(OSTLIN_PATH);
    m.panel.failures().activate(2);
    DriveOneFrame(m, {{331, 1}, {349, 10000}});
    EXPECT_EQ(LitLamps(m.panel.frame()), "g");
    EXPECT_TRUE(m.panel.warnings().empty());
}

}  // namespace
