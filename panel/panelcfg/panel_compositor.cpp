// panel_compositor.cpp - gauge frames placed, boxes and their labels.
#include "panelcfg/panel_compositor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_easy_font.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int LabelMargin = 3;     // pixels between the outline and the text
constexpr int LabelLineHeight = 10;

void FillRect(RgbImage& image, int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) image.set(x, y, colour);
}

// The text's quads from stb_easy_font, filled, clipped to the given bounds.
void DrawLine(RgbImage& image, int left, int top, const std::string& text, int clipRight, int clipBottom) {
    std::vector<char> buffer(text.size() * 300 + 64);  // stb_easy_font: about 270 bytes a character
    std::string copy = text;
    unsigned char colour[4] = {BoxColour.r, BoxColour.g, BoxColour.b, 255};
    const int quads = stb_easy_font_print(0, 0, copy.data(), colour, buffer.data(), static_cast<int>(buffer.size()));
    const float* vertex = reinterpret_cast<const float*>(buffer.data());
    for (int q = 0; q < quads; ++q, vertex += 16) {  // 4 vertices of x, y, z, colour
        const int x0 = left + static_cast<int>(std::lround(vertex[0])), y0 = top + static_cast<int>(std::lround(vertex[1]));
        const int x1 = left + static_cast<int>(std::lround(vertex[8])), y1 = top + static_cast<int>(std::lround(vertex[9]));
        FillRect(image, x0, y0, std::min(x1, clipRight), std::min(y1, clipBottom), BoxColour);
    }
}

// `label` cut into lines that fit `width` pixels: after the '!' and at spaces where it can,
// inside a word only where one word is wider than the box.
std::vector<std::string> Wrap(const std::string& label, int width) {
    const auto fits = [&](std::string text) {  // a space that ends a line takes no room
        if (!text.empty() && text.back() == ' ') text.pop_back();
        return stb_easy_font_width(text.data()) <= width;
    };
    std::vector<std::string> words;  // each ends with its '!' or space
    std::string word;
    for (char c : label) {
        word += c;
        if (c == '!' || c == ' ') words.push_back(std::move(word)), word.clear();
    }
    if (!word.empty()) words.push_back(word);

    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty() && !fits(line + w)) {
            lines.push_back(line);
            line.clear();
        }
        for (char c : w) {
            if (!line.empty() && !fits(line + c)) {
                lines.push_back(line);
                line.clear();
            }
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}


}  // namespace

void PlaceFrame(RgbImage& window, const RgbImage& frame, const GaugeRect& rect) {
    DrawScaled(window, frame, rect.x, rect.y, rect.width, rect.height);
}

void DrawGaugeBox(RgbImage& window, const GaugeRect& rect, const std::string& label) {
    const int x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    FillRect(window, rect.x, rect.y, x1, rect.y + 1, BoxColour);
    FillRect(window, rect.x, y1 - 1, x1, y1, BoxColour);
    FillRect(window, rect.x, rect.y, rect.x + 1, y1, BoxColour);
    FillRect(window, x1 - 1, rect.y, x1, y1, BoxColour);
    const int textWidth = rect.width - 2 * LabelMargin;
    if (textWidth <= 0) return;
    int top = rect.y + LabelMargin;
    for (const std::string& line : Wrap(label, textWidth)) {
        if (top + LabelLineHeight > y1 - 1) break;
        DrawLine(window, rect.x + LabelMargin, top, line, x1 - 1, y1 - 1);
        top += LabelLineHeight;
    }
}
