// Tests of the six Ostlin lamp pictures as built: format, the shared frame, black cells, and
// which lamps each picture shows lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bitmap_file.h"

namespace {

using art::IndexedImage;
using art::Rgb8;
using artwork_test::isBlack;

constexpr int kWidth = 42, kHeight = 84;

std::string lampsFile(int state) { return "ostlin/lamps_" + std::to_string(state) + ".bmp"; }

struct Cell {
    const char* name;
    int y0, y1;    // rows, inclusive; columns are 3-38 for every cell
    Rgb8 colour;   // the lamp's colour when lit
};
const Cell kCells[3] = {{"top", 2, 23, {0, 255, 0}}, {"middle", 27, 56, {255, 255, 0}}, {"bottom", 60, 80, {255, 0, 0}}};

bool inFrame(int x, int y) {
    return x <= 2 || x >= 39 || y <= 1 || (y >= 24 && y <= 26) || (y >= 57 && y <= 59) || y >= 81;
}

// A pixel of the lamp's own hue at no less than 80% strength.
bool isLit(Rgb8 c, Rgb8 lamp) {
    auto near = [](int got, int full) { return full ? got >= 204 : got <= 30; };
    return near(c.r, lamp.r) && near(c.g, lamp.g) && near(c.b, lamp.b);
}
// A pixel of an unlit lamp's grey body.
bool isDarkLamp(Rgb8 c) { return c.r == c.g && c.g == c.b && c.r >= 95 && c.r <= 110; }

class OstlinLamps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int s = 0; s < 6; ++s) images_[s] = artwork_test::loadArtwork(lampsFile(s));
    }
    static IndexedImage images_[6];
};
IndexedImage OstlinLamps::images_[6];

TEST(OstlinBitmaps, AreEightBitPalettisedAtTheirSize) {
    for (int s = 0; s < 6; ++s) artwork_test::expectPalettisedBmp(lampsFile(s), kWidth, kHeight);
}

// Every picture has the same frame, so switching images never moves it; the cells are black
// along their borders, where no lamp or glow reaches.
TEST_F(OstlinLamps, FrameIsIdenticalAndCellBordersAreBlack) {
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(lampsFile(s));
        ASSERT_EQ(images_[s].width, kWidth);
        ASSERT_EQ(images_[s].height, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgb8 c = images_[s].colourAt(x, y);
                if (inFrame(x, y))
                    ASSERT_EQ(c, (Rgb8{57, 57, 57})) << "frame at (" << x << ", " << y << ")";
                const bool border = x == 3 || x == 38 || y == 2 || y == 23 || y == 27 || y == 56 || y == 60 || y == 80;
                if (!inFrame(x, y) && border) ASSERT_TRUE(isBlack(c)) << "cell border at (" << x << ", " << y << ")";
            }
    }
}

// Lamp states 0-5: which of top, middle, bottom is lit. A lit lamp shows its saturated colour
// and no grey; a dark one shows mottled grey (both tones) and none of its colour.
TEST_F(OstlinLamps, EachStateLightsItsLamps) {
    const bool lit[6][3] = {{false, false, false}, {false, false, true}, {false, true, true},
                            {false, true, false},  {true, true, false},  {true, false, false}};
    for (int s = 0; s < 6; ++s)
        for (int l = 0; l < 3; ++l) {
            const Cell& cell = kCells[l];
            SCOPED_TRACE(testing::Message() << lampsFile(s) << ", " << cell.name << " lamp");
            int colour = 0, grey = 0, low = 0, high = 0;
            for (int y = cell.y0; y <= cell.y1; ++y)
                for (int x = 3; x <= 38; ++x) {
                    const Rgb8 c = images_[s].colourAt(x, y);
                    colour += isLit(c, cell.colour);
                    grey += isDarkLamp(c);
                    low += c == Rgb8{99, 99, 99};
                    high += c == Rgb8{107, 107, 107};
                }
            if (lit[s][l]) {
                EXPECT_GT(colour, 60);
                EXPECT_EQ(grey, 0);
            } else {
                EXPECT_EQ(colour, 0);
                EXPECT_GT(grey, 60);
                EXPECT_GT(low, 10) << "not mottled";
                EXPECT_GT(high, 10) << "not mottled";
            }
        }
}

// Where each symbol stands: the box of the pixels brighter than 15% of the lamp's body
// (grey 107 when dark, its colour when lit), in state 0 and lit in states 4 and 1; and the
// ring's hole.
TEST_F(OstlinLamps, SymbolsStandInTheirPlaces) {
    struct Case {
        int state, cell;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{0, 0, 9, 5, 33, 21},  {0, 1, 9, 30, 33, 54}, {0, 2, 9, 62, 33, 78},
                          {4, 0, 9, 5, 33, 21},  {4, 1, 9, 30, 33, 54}, {1, 2, 9, 62, 33, 78}};
    for (const Case& c : cases) {
        const Cell& cell = kCells[c.cell];
        SCOPED_TRACE(testing::Message() << lampsFile(c.state) << ", " << cell.name << " lamp");
        int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
        for (int y = cell.y0; y <= cell.y1; ++y)
            for (int x = 3; x <= 38; ++x) {
                const Rgb8 p = images_[c.state].colourAt(x, y);
                if (std::max({p.r, p.g, p.b}) < (c.state == 0 ? 16 : 38)) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        EXPECT_NEAR(x0, c.x0, 1);
        EXPECT_NEAR(x1, c.x1, 1);
        EXPECT_NEAR(y0, c.y0, 1);
        EXPECT_NEAR(y1, c.y1, 1);
        if (c.cell == 1) {
            const Rgb8 hole = images_[c.state].colourAt(21, 42);
            EXPECT_LT(std::max({hole.r, hole.g, hole.b}), 50) << "ring has no hole";
        }
    }
}

}  // namespace
