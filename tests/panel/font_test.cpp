// The one font: every character of a long line is drawn (the glyphs' quads all fit their
// buffer), within its measured width and height, and clipped where asked.
#include <gtest/gtest.h>

#include <string>

#include "pictures/font.h"

using namespace panel::pictures;

namespace {

// The columns and rows that hold ink, as [first, last]; last < first when none.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Ink InkOf(const RgbImage& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.get(x, y) != Rgb{0, 0, 0}) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(Font, DrawsEveryCharacterOfALongLineWithinItsWidth) {
    struct Case { std::string text; int scale; } cases[] = {
        {std::string(40, '0'), 1}, {std::string(40, '8'), 2}, {"0152=45000 XXXXXXXXXXXXXXXXXXXX", 3}};
    for (const Case& c : cases) {
        const int width = TextWidth(c.text, c.scale);
        RgbImage image(width + 10, FontLineHeight * c.scale + 10);
        PaintText(image, 5, 5, c.text, {255, 255, 255}, c.scale);
        const Ink ink = InkOf(image);
        EXPECT_EQ(ink.left, 5) << c.text;
        // The last character is inked to within its advance of the measured end.
        EXPECT_GT(ink.right, 5 + width - FontAdvance * c.scale) << c.text << ": its last characters are missing";
        EXPECT_LT(ink.right, 5 + width) << c.text;
        EXPECT_EQ(ink.top, 5) << c.text;
        EXPECT_EQ(ink.bottom, 5 + FontHeight * c.scale - 1) << c.text;
    }
}

TEST(Font, ClipsToTheGivenBounds) {
    RgbImage image(100, 20);
    PaintText(image, 0, 0, "888888", {255, 255, 255}, 1, 10, 4);
    const Ink ink = InkOf(image);
    EXPECT_EQ(ink.right, 9);
    EXPECT_EQ(ink.bottom, 3);
}

}  // namespace
