// Tests of the drawing kit's own guarantees that the artwork relies on: exact reserved
// colours through quantisation, BMP row padding, and area-true anti-aliasing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "art/bmp.h"
#include "art/canvas.h"

namespace {

using art::Rgb8;

// More distinct colours than a palette holds, so the median cut runs: the reserved colours
// must still come out exact, at their entries, and the rest close to what was drawn.
TEST(ArtKitQuantise, KeepsReservedColoursExactWhenColoursMustMerge) {
    art::Canvas c(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) c.at(x, y) = {x * 6.0 + 1, y * 8.0 + 1, (x * y) % 200 + 30.0};
    c.at(0, 0) = {};
    c.at(5, 5) = {57, 57, 57};
    c.at(7, 9) = {198, 189, 148};
    const std::vector<Rgb8> reserved{{0, 0, 0}, {57, 57, 57}, {198, 189, 148}};

    const art::IndexedImage img = art::quantise(c, reserved);
    ASSERT_EQ(img.palette.size(), 256u);
    for (size_t i = 0; i < reserved.size(); ++i) EXPECT_EQ(img.palette[i], reserved[i]);
    EXPECT_EQ(img.index[0], 0);
    EXPECT_EQ(img.colourAt(5, 5), (Rgb8{57, 57, 57}));
    EXPECT_EQ(img.colourAt(7, 9), (Rgb8{198, 189, 148}));

    double worst = 0;
    std::set<int> used;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgb8 want = art::toRgb8(c.at(x, y)), got = img.colourAt(x, y);
            worst = std::max(worst, std::hypot(want.r - got.r, want.g - got.g, want.b - got.b));
            used.insert(img.index[y * 40 + x]);
        }
    EXPECT_LT(worst, 40.0);
    EXPECT_GT(used.size(), 200u);
    EXPECT_EQ(art::encodeBmp(img), art::encodeBmp(art::quantise(c, reserved))) << "not deterministic";
}

// Widths that are not a multiple of 4 need padded rows; the file must round-trip exactly.
TEST(ArtKitBmp, RoundTripsOddWidthsWithPaddedRows) {
    for (int width : {1, 3, 5, 8}) {
        SCOPED_TRACE(width);
        art::IndexedImage img;
        img.width = width;
        img.height = 3;
        img.palette.resize(256);
        for (int i = 0; i < 256; ++i) img.palette[i] = {Rgb8{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)}};
        for (int i = 0; i < width * 3; ++i) img.index.push_back(static_cast<uint8_t>(i * 37 + 1));
        const std::vector<uint8_t> bytes = art::encodeBmp(img);
        ASSERT_EQ(bytes.size(), 54u + 1024u + (width + 3) / 4 * 4 * 3u);
        // Bottom-up: the file's first row is the picture's last.
        EXPECT_EQ(bytes[54 + 1024], img.index[2 * width]);

        art::IndexedImage back;
        std::string error;
        ASSERT_TRUE(art::decodeBmp(bytes, &back, &error)) << error;
        EXPECT_EQ(back.width, width);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(back.index, img.index);
        EXPECT_EQ(back.palette, img.palette);

        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
        EXPECT_FALSE(art::decodeBmp(cut, &back, &error)) << "accepted a truncated file";
    }
}

// Coverage sums to the shape's area, and an edge through pixel centres half-covers them.
TEST(ArtKitCanvas, CoverageIsAreaTrue) {
    art::Canvas c(40, 40);
    c.fill(art::Disc({19.3, 20.1}, 11.5), {255, 255, 255});
    double area = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) area += c.at(x, y).r / 255;
    EXPECT_NEAR(area, 3.14159265 * 11.5 * 11.5, 1.5);

    art::Canvas h(4, 4);
    h.fill(art::Polygon({{-1, -1}, {1, -1}, {1, 5}, {-1, 5}}), {200, 100, 50});
    EXPECT_NEAR(h.at(0, 2).r, 200, 1e-9);
    EXPECT_NEAR(h.at(1, 2).r, 100, 1e-9);
    EXPECT_EQ(h.at(2, 2).r, 0);
}

}  // namespace
